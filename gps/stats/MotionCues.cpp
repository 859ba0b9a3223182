#include "gps/stats/MotionCues.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kEarthRadius = 6371000.0;
constexpr double kRadians = std::numbers::pi / 180.0;
// Fixes further apart than this break the drift window: the velocities between are unknown.
constexpr double kDriftGap = 2.5;
// Below this speed a receiver's course means nothing: its velocity counts as zero.
constexpr double kCourseSpeed = 0.3;
// A drift must exceed twice the scatter of the reported velocity and three standard errors of the
// positions' velocity (beyond 99 % of their noise) before it counts.
constexpr double kReportedScatters = 2.0;
constexpr double kFitUncertainties = 3.0;

double LongitudeStep(const GeoPoint& origin, const GeoPoint& p)
{
    const double dLon = p.longitude - origin.longitude;
    return dLon > 180 ? dLon - 360 : dLon < -180 ? dLon + 360 : dLon;
}

// Metres east and north of `origin` (equirectangular: exact enough below 100 km).
std::pair<double, double> Offset(const GeoPoint& origin, const GeoPoint& p)
{
    return {kEarthRadius * LongitudeStep(origin, p) * kRadians *
                std::cos((origin.latitude + p.latitude) / 2 * kRadians),
            kEarthRadius * (p.latitude - origin.latitude) * kRadians};
}

InterferenceLevel StepLevel(double value, double warning, double critical)
{
    return value >= critical  ? InterferenceLevel::Critical
           : value >= warning ? InterferenceLevel::Warning
                              : InterferenceLevel::Clear;
}

} // namespace

double GroundDistance(const GeoPoint& a, const GeoPoint& b)
{
    const auto [east, north] = Offset(a, b);
    return std::hypot(east, north);
}

void MotionCues::Restart()
{
    m_last.reset();
    m_stepFrom.reset();
    m_lastTime.reset();
    m_timeStepFrom.reset();
    m_window.clear();
}

KindJudgement MotionCues::Judge(const FieldEpoch& epoch, double clock)
{
    KindJudgement out;
    if (epoch.fix == FixKind::None || !epoch.position) {
        m_window.clear();
        return out;
    }
    JudgePosition(epoch, clock, out);
    JudgeDrift(epoch, clock, out);
    JudgeTime(epoch, clock, out);
    return out;
}

void MotionCues::JudgePosition(const FieldEpoch& epoch, double clock, KindJudgement& out)
{
    const Place now{*epoch.position, clock, epoch.speed.value_or(0), std::max(1.0, epoch.hdop.value_or(1))};
    // How far `from` could have come by now.
    const auto excess = [&](const Place& from) {
        const double reach = m_t.positionNoise * std::max(from.hdop, now.hdop) +
                             (std::max(from.speed, now.speed) + m_t.speedMargin) * std::max(0.0, clock - from.clock);
        return GroundDistance(from.point, now.point) - reach;
    };
    if (m_stepFrom && clock - m_stepFrom->clock > m_t.jumpHold)
        m_stepFrom.reset();
    double beyond = 0;
    if (m_stepFrom) {
        beyond = excess(*m_stepFrom);
        if (beyond <= 0)
            m_stepFrom.reset();
    } else if (m_last) {
        beyond = excess(*m_last);
        if (beyond > 0)
            m_stepFrom = m_last;
    }
    m_last = now;
    if (beyond <= 0)
        return;
    out.level = StepLevel(beyond, 0, m_t.positionNoise);
    out.evidence.cues |= kCuePositionJump;
    out.evidence.positionJump = beyond;
}

void MotionCues::JudgeDrift(const FieldEpoch& epoch, double clock, KindJudgement& out)
{
    if (!m_window.empty() && (clock - m_window.back().clock > kDriftGap || clock < m_window.back().clock))
        m_window.clear();
    const double speed = epoch.speed.value_or(0);
    if (!epoch.speed || (speed >= kCourseSpeed && !epoch.course)) {
        m_window.clear();
        return;
    }
    const double heading = speed >= kCourseSpeed ? *epoch.course * kRadians : 0;
    const double moving = speed >= kCourseSpeed ? speed : 0;
    m_window.push_back({clock, moving * std::sin(heading), moving * std::cos(heading), *epoch.position});
    while (clock - m_window.front().clock > m_t.driftWindow)
        m_window.erase(m_window.begin());
    if (clock - m_window.front().clock < m_t.driftWindow * 0.8 || m_window.size() < 3)
        return;
    const double mismatch = UnexplainedDrift();
    KindJudgement drift;
    drift.level = StepLevel(mismatch, m_t.driftWarning, m_t.driftCritical);
    if (drift.level == InterferenceLevel::Clear)
        return;
    drift.evidence.cues = kCuePositionDrift;
    drift.evidence.drift = mismatch;
    if (drift.level >= out.level) {
        drift.evidence.positionJump = out.evidence.positionJump;
        drift.evidence.cues |= out.evidence.cues;
        out = drift;
    } else {
        out.evidence.cues |= kCuePositionDrift;
        out.evidence.drift = mismatch;
    }
}

// The positions' velocity (a straight line fitted to them) against the mean reported velocity, less
// what the scatter of either explains: a receiver whose reported velocity scatters from second to
// second (a phone walking, speed near zero) or whose positions scatter about the line (weak signals,
// coarse positions) cannot be held to a finer match.
double MotionCues::UnexplainedDrift()
{
    const double n = static_cast<double>(m_window.size());
    const GeoPoint& origin = m_window.front().point;
    m_offsets.clear();
    // The window spans seconds, metres to a few hundred: the origin's parallel scales them all.
    const double metresPerDegreeEast = kEarthRadius * kRadians * std::cos(origin.latitude * kRadians);
    double t = 0, east = 0, north = 0, reportedEast = 0, reportedNorth = 0;
    for (const Velocity& v : m_window) {
        const std::pair offset{metresPerDegreeEast * LongitudeStep(origin, v.point),
                               kEarthRadius * (v.point.latitude - origin.latitude) * kRadians};
        m_offsets.push_back(offset);
        t += v.clock;
        east += offset.first;
        north += offset.second;
        reportedEast += v.east;
        reportedNorth += v.north;
    }
    t /= n;
    east /= n;
    north /= n;
    reportedEast /= n;
    reportedNorth /= n;
    double tt = 0, te = 0, tn = 0, reportedScatter = 0;
    for (std::size_t i = 0; i < m_window.size(); ++i) {
        const Velocity& v = m_window[i];
        const auto [e, no] = m_offsets[i];
        tt += (v.clock - t) * (v.clock - t);
        te += (v.clock - t) * (e - east);
        tn += (v.clock - t) * (no - north);
        reportedScatter +=
            (v.east - reportedEast) * (v.east - reportedEast) + (v.north - reportedNorth) * (v.north - reportedNorth);
    }
    const double slopeEast = te / tt, slopeNorth = tn / tt;
    double residuals = 0;
    for (std::size_t i = 0; i < m_window.size(); ++i) {
        const auto [e, no] = m_offsets[i];
        const double dt = m_window[i].clock - t;
        const double offEast = e - east - slopeEast * dt, offNorth = no - north - slopeNorth * dt;
        residuals += offEast * offEast + offNorth * offNorth;
    }
    // Standard error of the fitted velocity, and standard deviation of the reported one.
    const double fitUncertainty = std::sqrt(residuals / (n - 2) / tt);
    reportedScatter = std::sqrt(reportedScatter / n);
    const double mismatch = std::hypot(slopeEast - reportedEast, slopeNorth - reportedNorth);
    return mismatch - kReportedScatters * reportedScatter - kFitUncertainties * fitUncertainty;
}

void MotionCues::JudgeTime(const FieldEpoch& epoch, double clock, KindJudgement& out)
{
    if (!epoch.utc)
        return;
    const Time now{*epoch.utc, clock};
    const auto step = [&](const Time& from) { return (now.utc - from.utc) - (now.clock - from.clock); };
    if (m_timeStepFrom && clock - m_timeStepFrom->clock > m_t.jumpHold)
        m_timeStepFrom.reset();
    double stepped = 0;
    if (m_timeStepFrom) {
        stepped = step(*m_timeStepFrom);
        if (std::abs(stepped) < m_t.timeWarning)
            m_timeStepFrom.reset();
    } else if (m_lastTime) {
        stepped = step(*m_lastTime);
        if (std::abs(stepped) >= m_t.timeWarning)
            m_timeStepFrom = m_lastTime;
    }
    m_lastTime = now;
    const InterferenceLevel level = StepLevel(std::abs(stepped), m_t.timeWarning, m_t.timeCritical);
    if (level == InterferenceLevel::Clear)
        return;
    out.level = std::max(out.level, level);
    out.evidence.cues |= kCueTimeJump;
    out.evidence.timeJump = stepped;
}
