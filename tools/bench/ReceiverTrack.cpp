#include "ReceiverTrack.h"

#include "gps/nmea/GnssSignals.h"
#include "gps/receiver/FixReading.h"
#include "gps/sky/NmeaDecoder.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t EpochTick(std::int64_t ms)
{
    return static_cast<std::uint32_t>(std::max<std::int64_t>(ms, 0));
}

} // namespace

std::optional<std::int64_t> BenchStepOutcome::TtffMs() const
{
    if (!firstFixMs || (step.start && !step.resetSent))
        return std::nullopt;
    return std::max<std::int64_t>(*firstFixMs - step.atMs, 0);
}

template <class Point> void ReceiverTrack::Thinned<Point>::Add(const Point& point, std::size_t limit)
{
    if (seen++ % stride != 0)
        return;
    points.push_back(point);
    if (points.size() < limit)
        return;
    // Full: keep every second point from now on, and every second of those kept so far.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); i += 2)
        points[kept++] = points[i];
    points.resize(kept);
    stride *= 2;
    seen = 0;
}

ReceiverTrack::ReceiverTrack(std::optional<GeoPoint> reference, std::int64_t holdMs, std::int64_t timeoutMs,
                             const InterferenceThresholds& interference, bool connectionHolds)
    : m_holdMs(holdMs), m_timeoutMs(timeoutMs), m_connectionHolds(connectionHolds),
      m_all(reference), m_byStart{HoldStatistics(reference), HoldStatistics(reference), HoldStatistics(reference)},
      m_watch(interference)
{}

void ReceiverTrack::BeginStep(const BenchStep& step)
{
    BenchStepOutcome outcome;
    outcome.step = step;
    m_steps.push_back(std::move(outcome));
    m_firstFix.Begin(step.atMs, step.resetSent);
    if (step.start == StartKind::Cold && step.resetSent)
        m_watch.Restart();
}

bool ReceiverTrack::StepDone(std::int64_t nowMs) const
{
    if (m_steps.empty())
        return false;
    const BenchStepOutcome& current = m_steps.back();
    if (current.firstFixMs)
        return nowMs >= *current.firstFixMs + m_holdMs;
    return nowMs - current.step.atMs > m_timeoutMs;
}

void ReceiverTrack::Line(const ReceivedLine& line, std::int64_t ms)
{
    m_lastMs = ms;
    if (const auto closed = m_epochs.Line(line, EpochTick(ms)))
        Epoch(*closed);
    if (m_steps.empty())
        return;
    BenchStepOutcome& current = m_steps.back();
    current.receivedLines = true;
    const std::u16string_view text = line.sentence.Text();
    if (current.firstFixMs || text.empty() || text[0] != u'$' || !line.sentence.ChecksumValid())
        return;
    const std::optional<FixReading> reading = ReadFix(line.sentence);
    // A fix after the timeout does not count.
    if (!reading || (reading->fix && ms - current.step.atMs > m_timeoutMs))
        return;
    if (m_firstFix.Observe(reading->fix))
        current.firstFixMs = std::max(ms, current.step.atMs);
}

void ReceiverTrack::Finish()
{
    if (const auto epoch = m_epochs.Flush())
        Epoch(*epoch);
    PauseAfter(m_all, m_lastMs);
    for (HoldStatistics& holds : m_byStart)
        PauseAfter(holds, m_lastMs);
}

std::optional<std::int64_t> ReceiverTrack::HoldEndAt(std::int64_t ms, std::optional<StartKind>& start,
                                                     std::size_t* step) const
{
    // An epoch belongs to the current step's hold or, when it began before the step did, to the
    // one before.
    const std::size_t n = m_steps.size();
    for (std::size_t i = n; i > 0 && i + 2 > n; --i) {
        const BenchStepOutcome& s = m_steps[i - 1];
        if ((s.step.run > 0 || m_connectionHolds) && s.firstFixMs && ms >= *s.firstFixMs &&
            ms < *s.firstFixMs + m_holdMs) {
            start = s.step.start;
            if (step)
                *step = i - 1;
            return *s.firstFixMs + m_holdMs;
        }
    }
    return std::nullopt;
}

void ReceiverTrack::Epoch(const FieldEpoch& epoch)
{
    const std::int64_t ms = epoch.tickMs;
    if (!m_firstEpochMs)
        m_firstEpochMs = epoch.tickMs;
    m_watch.Epoch(epoch, m_epochs.Sky());
    if (!m_steps.empty() && m_steps.back().firstFixMs)
        m_survey.Epoch(epoch, m_epochs.Sky());
    if (const auto top4 = StrongestSignals(epoch.usedSignals).top4)
        m_cn0.Add({static_cast<double>(ms) / 1000.0, *top4}, kMaxCn0Points);
    for (const GnssSatellite& s : m_epochs.Sky()) {
        if (s.dSnr <= 0 || !s.bHasPosition || !(s.dElevation >= 0 && s.dElevation <= 90) ||
            !(s.dAzimuth >= 0 && s.dAzimuth < 360))
            continue;
        const int azimuth = static_cast<int>(s.dAzimuth) / kSkyStep;
        const int elevation = std::min(static_cast<int>(s.dElevation) / kSkyStep, kElevationCells - 1);
        SkyCell& cell = m_sky[azimuth][elevation];
        cell.sum += s.dSnr;
        ++cell.count;
    }

    std::optional<StartKind> start;
    std::size_t step = 0;
    const std::optional<std::int64_t> holdEnd = HoldEndAt(ms, start, &step);
    if (!holdEnd) {
        PauseAfter(m_all, ms);
        for (HoldStatistics& holds : m_byStart)
            PauseAfter(holds, ms);
        return;
    }
    AddToHold(m_all, epoch, *holdEnd);
    if (start)
        AddToHold(m_byStart[static_cast<int>(*start)], epoch, *holdEnd);
    AddSatellites();
    if (epoch.position) {
        m_fixes.Add(*epoch.position, kMaxDeviationPoints);
        m_steps[step].hold.Add(ms, *epoch.position);
    }
}

void ReceiverTrack::AddSatellites()
{
    for (const GnssSatellite& s : m_epochs.Sky()) {
        const std::u16string label = SatelliteLabel(s);
        const std::string id(label.begin(), label.end()); // letters and digits only
        const auto add = [&](int signalId, double cn0) {
            const std::string_view band = BandName(s.system, signalId);
            if (cn0 <= 0 || band.empty())
                return;
            SkyCell& cell = m_satelliteCn0[{id, std::string(band)}];
            cell.sum += cn0;
            ++cell.count;
        };
        if (s.nSignals == 0)
            add(PrimarySignal(s.system), s.dSnr);
        for (int i = 0; i < s.nSignals && i < GnssSatellite::kMaxSignals; ++i)
            add(s.signalEntries[i].nSignalId, s.signalEntries[i].dSnr);
    }
}

void ReceiverTrack::AddToHold(HoldStatistics& holds, const FieldEpoch& epoch, std::int64_t holdEnd)
{
    if (holds.holdEnd && *holds.holdEnd != holdEnd)
        holds.statistics.Pause(EpochTick(*holds.holdEnd));
    holds.holdEnd = holdEnd;
    holds.statistics.AddEpoch(epoch);
}

void ReceiverTrack::PauseAfter(HoldStatistics& holds, std::int64_t ms)
{
    if (!holds.holdEnd)
        return;
    holds.statistics.Pause(EpochTick(std::min(ms, *holds.holdEnd)));
    holds.holdEnd.reset();
}
