#include "Analyze.h"

#include "StepRecording.h"

#include "gps/LineCutter.h"
#include "gps/LinePipeline.h"
#include "gps/TextToNumber.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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

struct StepFile {
    std::string path;
    StepHeader header;
    std::vector<TimesEntry> times;
    std::string bytes;
};

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bytes = std::move(text).str();
    return true;
}

bool ReadTimes(const std::string& path, StepFile& file, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::string why;
    const auto header = ParseStepHeader(line, why);
    if (!header) {
        error = path + ": " + why;
        return false;
    }
    file.header = *header;
    for (int number = 2; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        std::string kind;
        TimesEntry entry;
        fields >> kind;
        entry.reopened = kind == "O";
        if (kind == "B")
            fields >> entry.end;
        fields >> entry.ms;
        if ((kind != "B" && kind != "O") || fields.fail()) {
            error = path + ": line " + std::to_string(number) + " is neither \"B END MS\" nor \"O MS\"";
            return false;
        }
        file.times.push_back(entry);
    }
    return true;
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

bool CampaignReplay::Load(const std::vector<std::string>& paths, std::optional<GeoPoint> reference, std::string& error)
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
        if (!ReadTimes(StepRecording::TimesPath(path), file, error) || !ReadWholeFile(path, file.bytes, error))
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
        auto& track =
            *m_tracks.emplace_back(std::make_unique<ReceiverTrack>(m_campaign.reference, last.holdMs, last.timeoutMs));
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
            std::uint64_t offset = 0;
            for (const TimesEntry& entry : file.times) {
                if (entry.reopened) {
                    replay = std::make_unique<Replay>(last.network);
                    continue;
                }
                if (!begun) {
                    track.BeginStep(step);
                    begun = true;
                }
                if (entry.end < offset || entry.end > file.bytes.size()) {
                    receiver.problems.push_back({static_cast<double>(entry.ms) / 1000.0,
                                                 file.path + " ends before its times do: it was cut short"});
                    break;
                }
                const std::string_view chunk(file.bytes.data() + offset, entry.end - offset);
                offset = entry.end;
                recogniser.Bytes(chunk);
                replay->Feed(chunk, [&](const ReceivedLine& line) {
                    recogniser.Line(line.sentence);
                    track.Line(line, entry.ms);
                });
            }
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
        std::string bytes;
        if (!ReadWholeFile(path, bytes, error))
            return false;
        ReceiverResult receiver;
        receiver.source = path;
        auto& track = *m_tracks.emplace_back(
            std::make_unique<ReceiverTrack>(m_campaign.reference, kWholeRecordingMs, kWholeRecordingMs, true));
        receiver.track = &track;
        track.BeginStep({0, std::nullopt, 0, false});
        FamilyRecogniser recogniser;
        recogniser.Bytes(bytes);
        // Times from the receiver's clock: from its first time on, across midnight.
        std::optional<double> firstTime;
        double dayOffset = 0, lastTime = 0;
        std::int64_t ms = 0;
        Replay replay(false);
        replay.Feed(bytes, [&](const ReceivedLine& line) {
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
        track.Finish();
        receiver.family = recogniser.Family();
        receiver.identity = recogniser.Identity();
        m_results.push_back(std::move(receiver));
    }
    return true;
}
