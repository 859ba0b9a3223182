#include "Analyze.h"

#include "StepRecording.h"

#include "gps/nmea/LineCutter.h"
#include "gps/nmea/TextToNumber.h"
#include "gps/sky/LinePipeline.h"
#include "tools/InputFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A recording without a times file holds as long as it lasts.
constexpr std::int64_t kWholeRecordingMs = std::numeric_limits<std::int64_t>::max() / 4;

struct TimesEntry {
    bool reopened = false; // "O MS"; otherwise "B END MS"
    std::uint64_t end = 0;
    std::int64_t ms = 0;
};

// Lines of a text file, each at most kMaxLineBytes, read in pieces.
class LineReader {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    bool Open(const std::string& path, std::string& error)
    {
        m_path = path;
        return m_file.Open(path, error);
    }
    // False at the end (error empty) or on a failure (error set).
    bool Next(std::string& line, std::string& error)
    {
        for (;;) {
            const std::size_t newline = m_buffer.find('\n', m_start);
            if (newline != std::string::npos || (m_ended && m_start < m_buffer.size())) {
                const std::size_t end = newline == std::string::npos ? m_buffer.size() : newline;
                line.assign(m_buffer, m_start, end - m_start);
                m_start = newline == std::string::npos ? m_buffer.size() : newline + 1;
                return true;
            }
            if (m_ended)
                return false;
            if (m_buffer.size() - m_start > kMaxLineBytes) {
                error = m_path + ": a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
                return false;
            }
            m_buffer.erase(0, m_start);
            m_start = 0;
            std::size_t got = 0;
            if (!m_file.Read(kMaxLineBytes, m_buffer, got, error))
                return false;
            m_ended = got == 0;
        }
    }

private:
    std::string m_path;
    InputFile m_file;
    std::string m_buffer;
    std::size_t m_start = 0;
    bool m_ended = false;
};

struct StepFile {
    std::string path;
    StepHeader header;
};

bool ReadTimesHeader(const std::string& path, StepHeader& header, std::string& error)
{
    LineReader times;
    std::string line;
    if (!times.Open(path, error))
        return false;
    if (!times.Next(line, error)) {
        if (error.empty())
            error = path + ": it is empty";
        return false;
    }
    std::string why;
    const auto parsed = ParseStepHeader(line, why);
    if (!parsed) {
        error = path + ": " + why;
        return false;
    }
    header = *parsed;
    return true;
}

bool ParseTimesLine(const std::string& line, TimesEntry& entry)
{
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    entry.reopened = kind == "O";
    if (kind == "B")
        fields >> entry.end;
    fields >> entry.ms;
    return (kind == "B" || kind == "O") && !fields.fail() && entry.ms >= 0 && entry.ms <= kMaxStepHeaderMs;
}

// The recordings named: files as given, folders searched for *.nmea files.
std::vector<std::string> RecordingPaths(const std::vector<std::string>& paths, std::string& error)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".nmea")
                found.push_back(it->path().string());
        if (ec) {
            error = path + ": " + ec.message();
            return {};
        }
        if (found.empty()) {
            error = path + ": holds no recording (*.nmea)";
            return {};
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Seconds of the day a GGA or RMC with a valid checksum gives, if any.
std::optional<double> SentenceTime(const ParsedLine& line)
{
    std::u16string_view time;
    if (const GgaSentence* gga = line.GgaFields())
        time = gga->time;
    else if (const RmcSentence* rmc = line.RmcFields())
        time = rmc->time;
    if (time.size() < 6)
        return std::nullopt;
    const int hours = TextToInt(time.substr(0, 2));
    const int minutes = TextToInt(time.substr(2, 2));
    const double seconds = TextToDouble(time.substr(4));
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// A recording's bytes through the reader's own cutting and decoding: each line reaches the track as
// the reader would have handed it on.
class Replay {
public:
    explicit Replay(bool network)
    {
        if (network)
            m_cutter.EndLinesAtLineFeed();
    }
    template <class OnLine> void Feed(std::string_view bytes, OnLine&& onLine)
    {
        m_cutter.Feed(bytes, [&](std::u16string_view text) {
            const ParsedLine line(text);
            const int code = m_pipeline.Decode(line, m_record, nullptr, {true, true});
            onLine(m_pipeline.Received(line, code, m_record));
        });
    }

private:
    LineCutter m_cutter;
    LinePipeline m_pipeline;
    GpsData m_record{};
};

} // namespace

bool CampaignReplay::Load(const std::vector<std::string>& paths, std::optional<GeoPoint> reference, std::string& error,
                          std::size_t chunkBytes)
{
    const std::vector<std::string> files = RecordingPaths(paths, error);
    if (files.empty())
        return false;

    // Timed recordings by receiver: its folder and its source.
    std::map<std::pair<std::string, std::string>, std::vector<StepFile>> timed;
    std::vector<std::string> untimed;
    for (const std::string& path : files) {
        std::error_code ec;
        if (!fs::exists(StepRecording::TimesPath(path), ec)) {
            untimed.push_back(path);
            continue;
        }
        StepFile file;
        file.path = path;
        if (!ReadTimesHeader(StepRecording::TimesPath(path), file.header, error))
            return false;
        const std::string folder = fs::path(path).parent_path().string();
        timed[{folder, file.header.source}].push_back(std::move(file));
    }

    bool haveSettings = false;
    std::vector<std::pair<std::int64_t, StartKind>> firstRunStarts;
    std::vector<std::pair<int, StartKind>> steps;
    for (auto& [key, stepFiles] : timed) {
        std::sort(stepFiles.begin(), stepFiles.end(), [](const StepFile& a, const StepFile& b) {
            return std::pair(a.header.step.run > 0, a.header.step.atMs) <
                   std::pair(b.header.step.run > 0, b.header.step.atMs);
        });
        const StepHeader& last = stepFiles.back().header;
        if (!haveSettings) {
            haveSettings = true;
            m_campaign.holdMs = last.holdMs;
            m_campaign.timeoutMs = last.timeoutMs;
            m_campaign.allSystems = last.allSystems;
            m_campaign.reference = reference ? reference : last.reference;
        }
        ReceiverResult receiver;
        receiver.source = key.second;
        receiver.family = last.family;
        receiver.reset = last.reset;
        auto& track = *m_tracks.emplace_back(
            std::make_unique<ReceiverTrack>(m_campaign.reference, last.holdMs, last.timeoutMs, m_interference));
        receiver.track = &track;
        FamilyRecogniser recogniser;
        auto replay = std::make_unique<Replay>(last.network);
        for (const StepFile& file : stepFiles) {
            const BenchStep& step = file.header.step;
            if (step.start) {
                if (step.run == 1)
                    firstRunStarts.emplace_back(step.atMs, *step.start);
                steps.emplace_back(step.run, *step.start);
            }
            // As live: the connection begins when the port opens, a start with its first bytes.
            bool begun = !step.start;
            if (begun)
                track.BeginStep(step);
            InputFile bytes;
            LineReader times;
            std::string line;
            if (!bytes.Open(file.path, error) || !times.Open(StepRecording::TimesPath(file.path), error) ||
                !times.Next(line, error))
                return false;
            std::uint64_t offset = 0;
            for (int number = 2; times.Next(line, error); ++number) {
                TimesEntry entry;
                if (!ParseTimesLine(line, entry)) {
                    error = StepRecording::TimesPath(file.path) + ": line " + std::to_string(number) +
                            " is neither \"B END MS\" nor \"O MS\"";
                    return false;
                }
                if (entry.reopened) {
                    replay = std::make_unique<Replay>(last.network);
                    continue;
                }
                if (!begun) {
                    track.BeginStep(step);
                    begun = true;
                }
                bool cutShort = entry.end < offset || entry.end > bytes.Size();
                while (!cutShort && offset < entry.end) {
                    std::string chunk;
                    std::size_t got = 0;
                    if (!bytes.Read(static_cast<std::size_t>(std::min<std::uint64_t>(entry.end - offset, chunkBytes)),
                                    chunk, got, error))
                        return false;
                    cutShort = got == 0;
                    offset += got;
                    recogniser.Bytes(chunk);
                    replay->Feed(chunk, [&](const ReceivedLine& received) {
                        recogniser.Line(received.sentence);
                        track.Line(received, entry.ms);
                    });
                }
                if (cutShort) {
                    receiver.problems.push_back({static_cast<double>(entry.ms) / 1000.0,
                                                 file.path + " ends before its times do: it was cut short"});
                    break;
                }
            }
            if (!error.empty())
                return false;
        }
        track.Finish();
        if (!receiver.family)
            receiver.family = recogniser.Family();
        receiver.identity = recogniser.Identity();
        m_results.push_back(std::move(receiver));
    }

    std::sort(firstRunStarts.begin(), firstRunStarts.end());
    for (const auto& [at, start] : firstRunStarts)
        if (std::find(m_campaign.starts.begin(), m_campaign.starts.end(), start) == m_campaign.starts.end())
            m_campaign.starts.push_back(start);
    for (const auto& [run, start] : steps) {
        m_campaign.runs = std::max(m_campaign.runs, run);
        const auto position = std::find(m_campaign.starts.begin(), m_campaign.starts.end(), start);
        if (position == m_campaign.starts.end())
            continue;
        const int index = (run - 1) * static_cast<int>(m_campaign.starts.size()) +
                          static_cast<int>(position - m_campaign.starts.begin());
        m_campaign.stepsBegun = std::max(m_campaign.stepsBegun, index + 1);
    }
    if (!haveSettings)
        m_campaign.reference = reference;

    for (const std::string& path : untimed) {
        InputFile bytes;
        if (!bytes.Open(path, error))
            return false;
        ReceiverResult receiver;
        receiver.source = path;
        auto& track = *m_tracks.emplace_back(std::make_unique<ReceiverTrack>(m_campaign.reference, kWholeRecordingMs,
                                                                             kWholeRecordingMs, m_interference, true));
        receiver.track = &track;
        track.BeginStep({0, std::nullopt, 0, false});
        FamilyRecogniser recogniser;
        // Times from the receiver's clock: from its first time on, across midnight.
        std::optional<double> firstTime;
        double dayOffset = 0, lastTime = 0;
        std::int64_t ms = 0;
        Replay replay(false);
        for (std::size_t got = 1; got > 0;) {
            std::string chunk;
            if (!bytes.Read(chunkBytes, chunk, got, error))
                return false;
            recogniser.Bytes(chunk);
            replay.Feed(chunk, [&](const ReceivedLine& line) {
                if (const auto time = SentenceTime(line.sentence)) {
                    if (!firstTime)
                        firstTime = lastTime = *time;
                    if (*time + dayOffset < lastTime - 43200)
                        dayOffset += 86400;
                    lastTime = *time + dayOffset;
                    ms = static_cast<std::int64_t>((lastTime - *firstTime) * 1000.0 + 0.5);
                }
                recogniser.Line(line.sentence);
                track.Line(line, ms);
            });
        }
        track.Finish();
        receiver.family = recogniser.Family();
        receiver.identity = recogniser.Identity();
        m_results.push_back(std::move(receiver));
    }
    return true;
}
