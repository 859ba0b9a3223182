/*
 * Counts received lines, times the waits for a fix and turns both, with the figures of the closed
 * epochs, into JSON. Line hands its input to m_epochs; an epoch closed by it goes to the
 * statistics, the watch and an optional survey, and then the line's own fix state is read. The
 * public calls other than KeepSurvey and FixJson take m_mutex, while Epoch, FixState, SignalEpoch
 * and FirstEpochSeconds expect it held. ColdStartSent or ColdStartFailed settles a requested cold
 * start.
 */
#include "FieldReport.h"

#include "gps/receiver/FixReading.h"
#include "gps/sky/NmeaDecoder.h"
#include "tools/InterferenceJson.h"
#include "tools/RecordJson.h"
#include "tools/StatisticsJson.h"
#include "tools/SurveyJson.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The mean of the four strongest signals in view, used or not; none with fewer than four.
std::optional<double> StrongestFourInViewMean(std::vector<double>& snr)
{
    if (snr.size() < 4)
        return std::nullopt;
    // Only the first four places get sorted, and the caller's vector is left reordered. With 30,
    // 45, 38, 41 and 42 the mean is (45 + 42 + 41 + 38) / 4 = 41.5.
    std::partial_sort(snr.begin(), snr.begin() + 4, snr.end(), std::greater<>());
    return (snr[0] + snr[1] + snr[2] + snr[3]) / 4;
}

// To `perUnit` steps of a unit: the quotient of two whole numbers prints as its shortest decimal.
double Rounded(double value, double perUnit)
{
    return std::round(value * perUnit) / perUnit;
}

// Unsigned subtraction gives the true distance across a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
// The signed reading then limits a span to less than 2^31 ms, about 24.8 days.
std::uint32_t Since(std::uint32_t start, std::uint32_t tick)
{
    // The tick count wraps; a tick from before the start (none is expected) counts as no time.
    const auto d = static_cast<std::int32_t>(tick - start);
    return d > 0 ? static_cast<std::uint32_t>(d) : 0;
}

} // namespace

void FieldReport::PortOpened(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    if (m_runStart)
        return;
    m_runStart = tick;
    m_firstFix.Begin(tick, false);
    m_waitAfter = After::Start;
}

void FieldReport::PortClosed(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    FixState(false, tick);
    m_statistics.Interrupt(tick);
}

std::vector<std::string> FieldReport::ReaderStopped()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> lines;
    if (const auto epoch = m_epochs.Flush())
        Epoch(*epoch, lines);
    return lines;
}

void FieldReport::Epoch(const FieldEpoch& epoch, std::vector<std::string>& lines)
{
    m_statistics.AddEpoch(epoch);
    // Set before the watch's changes are written, because FirstEpochSeconds goes into their lines.
    if (!m_firstEpochTick)
        m_firstEpochTick = epoch.tickMs;
    for (const InterferenceWatch::EventChange& change : m_watch.Epoch(epoch, m_epochs.Sky())) {
        auto& reached = m_eventsReached[static_cast<int>(change.event.kind)];
        // An event that opens already critical passes both tests, so it counts once as a warning
        // and once as critical.
        if (change.change == InterferenceWatch::Change::Opened)
            ++reached[static_cast<int>(InterferenceLevel::Warning)];
        if (change.change != InterferenceWatch::Change::Closed && change.event.level == InterferenceLevel::Critical)
            ++reached[static_cast<int>(InterferenceLevel::Critical)];
        AppendInterferenceChangeJson(lines.emplace_back(), change, FirstEpochSeconds());
    }
    if (m_survey) {
        if (const auto outcome = m_survey->Epoch(epoch, m_epochs.Sky()); outcome != SurveyKeeper::Outcome::Going)
            m_surveyStopped = outcome;
    }
}

bool FieldReport::FinishSurvey()
{
    std::lock_guard lock(m_mutex);
    return !m_survey || m_survey->Finish();
}

double FieldReport::FirstEpochSeconds() const
{
    return m_runStart && m_firstEpochTick ? Since(*m_runStart, *m_firstEpochTick) / 1000.0 : 0.0;
}

void FieldReport::ColdStartSent(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    // An empty m_beforeColdStart means that no request came first, so the wait begins here.
    // Otherwise ColdStartRequested has begun it and just its start moves, unless a fix has ended
    // the wait meanwhile.
    if (!std::exchange(m_beforeColdStart, std::nullopt)) {
        m_firstFix.Begin(tick, true);
        m_waitAfter = After::ColdStart;
    } else if (m_firstFix.WaitingSince()) {
        m_firstFix.MoveStart(tick);
    }
}

void FieldReport::ColdStartRequested(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    // This copy of the running wait, taken before Begin overwrites it, is what ColdStartFailed
    // puts back.
    m_beforeColdStart = Wait{m_firstFix, m_waitAfter};
    m_firstFix.Begin(tick, true);
    m_waitAfter = After::ColdStart;
    m_watch.Restart();
}

void FieldReport::ColdStartFailed()
{
    std::lock_guard lock(m_mutex);
    if (const auto before = std::exchange(m_beforeColdStart, std::nullopt)) {
        m_firstFix = before->firstFix;
        m_waitAfter = before->after;
    }
}

FieldReport::LineOutcome FieldReport::Line(const ReceivedLine& line, std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    LineOutcome outcome;
    m_bAllSystems = line.allSystems;
    if (m_survey)
        m_survey->Line(line.sentence);
    if (const auto closed = m_epochs.Line(line, tick))
        Epoch(*closed, outcome.interference);
    // The exchange empties the member, so a stop is reported with one line and not again with the
    // next.
    if (const auto stopped = std::exchange(m_surveyStopped, std::nullopt)) {
        outcome.surveyStopped = stopped;
        outcome.surveyError = m_survey->Error();
    }
    ++m_lines;
    if (line.code != kCodeNone)
        ++m_decoded;
    const ParsedLine& sentence = line.sentence;
    if (sentence.Rmc())
        SignalEpoch();
    const std::u16string_view text = sentence.Text();
    // Text without a leading $ has counted as a line but does not count as a checksum failure.
    if (text.empty() || text[0] != u'$')
        return outcome;
    if (!sentence.ChecksumValid()) {
        ++m_checksumFailures;
        return outcome;
    }
    const auto reading = ReadFix(sentence);
    if (!reading)
        return outcome;
    FixState(reading->fix, tick);
    m_mostUsed = std::max(m_mostUsed, reading->used);
    // Read before Observe, since that call may end the wait and its start would be gone. A wait
    // begun at tick 1000 with the fix at 31500 gives 30500 ms.
    const auto since = m_firstFix.WaitingSince();
    if (since && m_firstFix.Observe(reading->fix))
        outcome.fix = Fix{Since(static_cast<std::uint32_t>(*since), tick), m_waitAfter};
    return outcome;
}

void FieldReport::SignalEpoch()
{
    std::vector<double> all;
    std::vector<double> bySystem[kGnssSystemCount];
    for (const GnssSatellite& s : m_epochs.Sky()) {
        // Satellites without a positive strength are left out, so they cannot fill one of the four
        // places. Three from one system add nothing to that system's figure but still count
        // towards the overall one.
        if (s.dSnr > 0) {
            all.push_back(s.dSnr);
            bySystem[static_cast<int>(s.system)].push_back(s.dSnr);
        }
    }
    auto add = [](SignalFigure& figure, std::vector<double>& snr) {
        if (const auto mean = StrongestFourInViewMean(snr)) {
            figure.sum += *mean;
            ++figure.epochs;
        }
    };
    add(m_strongest, all);
    for (int system = 0; system < kGnssSystemCount; ++system)
        add(m_strongestBySystem[system], bySystem[system]);
}

void FieldReport::FixState(bool fix, std::uint32_t tick)
{
    // Only a change of state acts: repeated fixes keep the first tick, and repeated losses add no
    // time.
    if (fix && !m_fixSince) {
        m_fixSince = tick;
    } else if (!fix && m_fixSince) {
        m_fixMs += Since(*m_fixSince, tick);
        m_fixSince.reset();
    }
}

std::string FieldReport::SummaryJson(std::uint32_t tick, bool partial) const
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t runMs = m_runStart ? Since(*m_runStart, tick) : 0;
    // A fix still held is added for this summary alone and the members stay untouched, so a
    // partial summary does not disturb the final one.
    const std::uint64_t fixMs = m_fixMs + (m_fixSince ? Since(*m_fixSince, tick) : 0);
    std::string json = partial ? R"({"msg":"summary","partial":true,"seconds":)" : R"({"msg":"summary","seconds":)";
    AppendJsonNumber(json, runMs / 1000.0);
    json += R"(,"lines":)" + std::to_string(m_lines);
    json += R"(,"decoded":)" + std::to_string(m_decoded);
    json += R"(,"checksum_failures":)" + std::to_string(m_checksumFailures);
    json += R"(,"fix_share":)";
    // A run of no length would divide by zero and gives 0 instead. With 45,678 ms of fix in 60,000
    // ms the share is 0.7613, printed as 0.761.
    AppendJsonNumber(json, runMs == 0 ? 0.0 : Rounded(std::min(1.0, static_cast<double>(fixMs) / runMs), 1000));
    auto appendFigure = [&json](const SignalFigure& figure) {
        if (figure.epochs == 0)
            json += "null";
        else
            AppendJsonNumber(json, Rounded(figure.sum / static_cast<double>(figure.epochs), 10));
    };
    json += R"(,"top4_snr":)";
    appendFigure(m_strongest);
    json += R"(,"max_used":)" + std::to_string(m_mostUsed);
    if (m_bAllSystems) {
        // Only the systems that had four signals at some epoch, in the list's system order.
        json += R"(,"top4_snr_by_system":{)";
        bool first = true;
        for (int system = 0; system < kGnssSystemCount; ++system) {
            if (m_strongestBySystem[system].epochs == 0)
                continue;
            json += first ? "\"" : ",\"";
            json += SystemLetter(static_cast<GnssSystem>(system));
            json += "\":";
            appendFigure(m_strongestBySystem[system]);
            first = false;
        }
        json += '}';
    }
    json += ',';
    AppendAccuracyJson(json, m_statistics);
    // Only for a run that moved, so that a standing receiver's summary stays as it was.
    if (m_statistics.Moving())
        json += R"(,"moving":true)";
    json += ',';
    AppendFixJson(json, m_statistics, tick);
    json += ',';
    AppendSignalsJson(json, m_statistics);
    json += ',';
    AppendInterferenceJson(json, m_watch, FirstEpochSeconds());
    if (m_survey) {
        json += ',';
        AppendSurveyJson(json, m_survey->Survey());
    }
    return json + "}";
}

void FieldReport::ReadFigures(const std::function<void(const Figures&)>& read) const
{
    std::lock_guard lock(m_mutex);
    // The figures refer to the report's own members, so they are good only until read returns.
    // Calling a locking method of this report from inside read would lock the mutex a second time.
    read(Figures{m_lines, m_checksumFailures, m_statistics, m_watch, m_epochs.Sky(), m_eventsReached,
                 m_survey ? &m_survey->Survey() : nullptr});
}

std::string FieldReport::FixJson(const Fix& fix)
{
    return R"({"msg":"fix","ttff_ms":)" + std::to_string(fix.ttffMs) + R"(,"after":")" +
           (fix.after == After::Start ? "start" : "cold-start") + "\"}";
}
