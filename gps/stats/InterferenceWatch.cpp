#include "gps/stats/InterferenceWatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Two epochs show the same sky when at least this share of the satellites listed in both is within
// kSameElevation degrees: satellites move about half a degree a minute.
constexpr double kSameSkyShare = 0.5;
constexpr double kSameElevation = 3.0;
constexpr int kSkyCompared = 4; // fewer listed satellites say nothing about the sky
// Ticks further apart than this count as a pause, not as time in a state.
constexpr double kLongestCounted = 10.0;
// Epochs further apart than this leave no baseline: the satellites moved by degrees meanwhile.
constexpr double kBaselineGap = 300.0;

int SecondsIndex(InterferenceKind kind, InterferenceLevel level)
{
    return 1 + 2 * static_cast<int>(kind) + (level == InterferenceLevel::Critical ? 1 : 0);
}

} // namespace

InterferenceWatch::InterferenceWatch(const InterferenceThresholds& thresholds)
    : m_t(thresholds), m_judge(m_t), m_motion(m_t)
{
    m_sky.reserve(GnssSatelliteList::kCapacity);
    m_nextSky.reserve(GnssSatelliteList::kCapacity);
}

InterferenceLevel InterferenceWatch::Level(InterferenceKind kind) const
{
    const KindState& s = m_kinds[static_cast<int>(kind)];
    return s.open ? m_events[*s.open].level : InterferenceLevel::Clear;
}

void InterferenceWatch::Restart()
{
    m_motion.Restart();
    m_hadFix = false;
    m_fixLostAt.reset();
}

void InterferenceWatch::CountSeconds(double elapsed)
{
    if (elapsed <= 0 || elapsed > kLongestCounted)
        return;
    bool any = false;
    for (int k = 0; k < kInterferenceKindCount; ++k)
        if (m_kinds[k].open) {
            m_seconds[SecondsIndex(static_cast<InterferenceKind>(k), m_events[*m_kinds[k].open].level)] += elapsed;
            any = true;
        }
    if (!any)
        m_seconds[0] += elapsed;
}

bool InterferenceWatch::SkyChanged(const GnssSatelliteList& sky)
{
    m_nextSky.clear();
    for (const GnssSatellite& s : sky)
        if (s.bHasPosition)
            m_nextSky.push_back({s.system, s.nNumber, s.dElevation});
    bool changed = false;
    if (static_cast<int>(m_sky.size()) >= kSkyCompared && static_cast<int>(m_nextSky.size()) >= kSkyCompared) {
        // Both lists are sorted by system and number.
        int same = 0;
        auto a = m_sky.begin();
        for (const SkyEntry& b : m_nextSky) {
            while (a != m_sky.end() && std::pair(a->system, a->number) < std::pair(b.system, b.number))
                ++a;
            if (a != m_sky.end() && a->system == b.system && a->number == b.number &&
                std::abs(a->elevation - b.elevation) <= kSameElevation)
                ++same;
        }
        changed = same < kSameSkyShare * static_cast<double>(std::min(m_sky.size(), m_nextSky.size()));
    }
    std::swap(m_sky, m_nextSky);
    return changed;
}

void InterferenceWatch::FixState(bool fix)
{
    if (m_hadFix && !fix) {
        m_fixLostAt = m_runSeconds;
        for (const KindState& s : m_kinds)
            if (s.open && !m_events[*s.open].fixLostAfter)
                m_events[*s.open].fixLostAfter = m_runSeconds - m_events[*s.open].startSeconds;
    } else if (!m_hadFix && fix && m_fixLostAt) {
        for (const KindState& s : m_kinds) {
            const auto index = s.open ? s.open : s.lastClosed;
            if (!index)
                continue;
            InterferenceEvent& e = m_events[*index];
            const bool recent = !e.endSeconds || m_runSeconds - *e.endSeconds <= m_t.fixContext;
            if (recent && e.fixLostAfter && !e.fixRegainedAfter)
                e.fixRegainedAfter = m_runSeconds - e.startSeconds;
        }
        m_fixLostAt.reset();
    }
    m_hadFix = fix;
}

std::span<const InterferenceWatch::EventChange> InterferenceWatch::Epoch(const FieldEpoch& epoch,
                                                                         const GnssSatelliteList& sky)
{
    m_changes.clear();
    if (m_lastTick) {
        const double elapsed = static_cast<std::int32_t>(epoch.tickMs - *m_lastTick) / 1000.0;
        CountSeconds(elapsed);
        // After a long silence the satellites stand elsewhere: the baselines start again, and an
        // event still open ends with the last epoch seen. Ticks stepping back come from a replay of
        // recordings joined together: besides, what came before is no reference for where or when
        // the receiver is.
        if (elapsed < 0 || elapsed > kBaselineGap) {
            for (KindState& s : m_kinds)
                if (s.open)
                    Close(s, m_runSeconds, m_lastUtc);
            for (KindState& s : m_kinds)
                s.suspectEpochs = s.criticalEpochs = 0;
            m_judge.Clear();
        }
        if (elapsed < 0)
            m_motion.Restart();
        m_clock += elapsed;
        m_runSeconds += std::max(0.0, elapsed);
    }
    m_lastTick = epoch.tickMs;
    m_lastUtc = epoch.utc;

    if (SkyChanged(sky)) {
        m_judge.Clear();
        m_motion.Restart();
    }
    FixState(epoch.fix != FixKind::None);

    bool quiet = true;
    for (const KindState& s : m_kinds)
        quiet = quiet && !s.open && s.suspectEpochs == 0;
    const SignalJudge::Result signals = m_judge.Judge(sky, m_runSeconds, quiet && epoch.fix != FixKind::None);
    m_bandLevels = signals.bands;
    m_bandChanges = signals.medianChanges;
    KindJudgement spoofing = signals.kinds[static_cast<int>(InterferenceKind::Spoofing)];
    MergeJudgement(spoofing, m_motion.Judge(epoch, m_clock));
    const KindJudgement& jamming = signals.kinds[static_cast<int>(InterferenceKind::Jamming)];
    if (jamming.level != InterferenceLevel::Clear || !JammedBandsSilent(signals))
        Step(InterferenceKind::Jamming, jamming, epoch);
    else
        m_kinds[static_cast<int>(InterferenceKind::Jamming)].clearEpochs = 0;
    Step(InterferenceKind::Spoofing, spoofing, epoch);
    return m_changes;
}

// An open jamming event holds while its bands track too few signals to be judged: signals lost
// longer than lostMemory no longer count as fallen, and a receiver may drop lost satellites from
// its list, yet neither says the jamming ended. It closes once its bands track enough signals again
// and they are judged clear (or not judged at all, their baselines being gone).
bool InterferenceWatch::JammedBandsSilent(const SignalJudge::Result& judged) const
{
    const KindState& s = m_kinds[static_cast<int>(InterferenceKind::Jamming)];
    if (!s.open)
        return false;
    const std::uint8_t bands = m_events[*s.open].bands;
    for (int b = 0; b < kFrequencyBandCount; ++b)
        if ((bands & (1u << b)) && judged.trackedSignals[b] >= m_t.minSignals)
            return false;
    return true;
}

void InterferenceWatch::Open(InterferenceKind kind, KindState& s)
{
    if (m_events.size() >= kMaxEvents)
        Drop();
    InterferenceEvent e;
    e.kind = kind;
    e.level = s.criticalEpochs >= m_t.openEpochs && m_runSeconds - s.criticalSince >= m_t.openSeconds
                  ? InterferenceLevel::Critical
                  : InterferenceLevel::Warning;
    e.startSeconds = s.suspectSince;
    e.startUtc = s.suspectUtc;
    e.bands = s.pending.bands;
    e.evidence = s.pending.evidence;
    if (!m_hadFix && m_fixLostAt && *m_fixLostAt >= e.startSeconds - m_t.fixContext)
        e.fixLostAfter = *m_fixLostAt - e.startSeconds;
    s.evidenceLevel = s.pending.level;
    s.open = m_events.size();
    m_events.push_back(e);
    m_changes.push_back({Change::Opened, e});
}

void InterferenceWatch::Close(KindState& s, double endSeconds, std::optional<double> endUtc)
{
    InterferenceEvent& e = m_events[*s.open];
    e.endSeconds = endSeconds;
    e.endUtc = endUtc;
    m_changes.push_back({Change::Closed, e});
    s.lastClosed = s.open;
    s.open.reset();
    s.suspectEpochs = s.criticalEpochs = s.clearEpochs = 0;
}

void InterferenceWatch::Drop()
{
    // The oldest closed event goes; an open one is never dropped.
    const auto closed = std::find_if(m_events.begin(), m_events.end(), [](const auto& e) { return e.endSeconds; });
    if (closed == m_events.end())
        return;
    const auto index = static_cast<std::size_t>(closed - m_events.begin());
    m_events.erase(closed);
    ++m_dropped;
    for (KindState& s : m_kinds) {
        if (s.open && *s.open > index)
            --*s.open;
        if (s.lastClosed)
            s.lastClosed =
                *s.lastClosed == index ? std::nullopt : std::optional(*s.lastClosed - (*s.lastClosed > index));
    }
}

void InterferenceWatch::Step(InterferenceKind kind, const KindJudgement& judged, const FieldEpoch& epoch)
{
    KindState& s = m_kinds[static_cast<int>(kind)];
    if (judged.level == InterferenceLevel::Clear) {
        s.criticalEpochs = 0;
        if (!s.open) {
            s.suspectEpochs = 0;
            return;
        }
        if (s.clearEpochs++ == 0) {
            s.clearSince = m_runSeconds;
            s.clearUtc = epoch.utc;
        }
        if (s.clearEpochs >= m_t.clearEpochs && m_runSeconds - s.clearSince >= m_t.clearSeconds)
            Close(s, s.clearSince, s.clearUtc);
        return;
    }

    s.clearEpochs = 0;
    if (s.suspectEpochs++ == 0) {
        s.suspectSince = m_runSeconds;
        s.suspectUtc = epoch.utc;
        s.pending = {};
    }
    if (judged.level == InterferenceLevel::Critical) {
        if (s.criticalEpochs++ == 0)
            s.criticalSince = m_runSeconds;
    } else {
        s.criticalEpochs = 0;
    }
    if (!s.open) {
        MergeJudgement(s.pending, judged);
        if (s.suspectEpochs >= m_t.openEpochs && m_runSeconds - s.suspectSince >= m_t.openSeconds)
            Open(kind, s);
        return;
    }
    InterferenceEvent& e = m_events[*s.open];
    e.bands |= judged.bands;
    if (judged.level > s.evidenceLevel) {
        e.evidence = judged.evidence;
        s.evidenceLevel = judged.level;
    } else {
        e.evidence.cues |= judged.evidence.cues;
    }
    if (e.level == InterferenceLevel::Warning && s.criticalEpochs >= m_t.openEpochs &&
        m_runSeconds - s.criticalSince >= m_t.openSeconds) {
        e.level = InterferenceLevel::Critical;
        m_changes.push_back({Change::LevelChanged, e});
    }
}
