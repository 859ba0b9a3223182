#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceEvent.h"
#include "gps/stats/InterferenceThresholds.h"

// The spoofing cues in where and when a receiver says it is: a position further from the last fix
// than the reported speed allows (however long without a fix between them), a position moving
// unlike the reported velocity, UTC stepping against the arrival clock. Only fixes are judged, and
// the first fix after the start or a restart is the reference, never a jump: a receiver's first
// position and the clock it sets after a cold start are not spoofing. A step stays suspect while
// the new position or time cannot be explained from the old one, for at most jumpHold.
class MotionCues {
public:
    explicit MotionCues(const InterferenceThresholds& thresholds) : m_t(thresholds) {}

    // `clock` is the arrival clock in seconds (it may step back in a replay).
    KindJudgement Judge(const FieldEpoch& epoch, double clock);
    // The receiver restarted (a cold start, another receiver): nothing before is a reference.
    void Restart();

private:
    struct Place {
        GeoPoint point;
        double clock = 0;
        double speed = 0;
        double hdop = 1; // at least 1
    };
    struct Velocity {
        double clock, east, north; // the reported velocity, m/s
        GeoPoint point;
    };

    void JudgePosition(const FieldEpoch& epoch, double clock, KindJudgement& out);
    void JudgeDrift(const FieldEpoch& epoch, double clock, KindJudgement& out);
    void JudgeTime(const FieldEpoch& epoch, double clock, KindJudgement& out);
    // m/s of the window's drift beyond what its scatter explains.
    double UnexplainedDrift();

    const InterferenceThresholds& m_t;
    std::optional<Place> m_last;     // the last fix
    std::optional<Place> m_stepFrom; // the fix before a position step still suspect
    struct Time {
        double utc, clock;
    };
    std::optional<Time> m_lastTime, m_timeStepFrom;
    std::vector<Velocity> m_window;                   // the fixes of the last driftWindow seconds, oldest first
    std::vector<std::pair<double, double>> m_offsets; // each fix east and north of the oldest, metres
};

// Metres between two places on the ground (equirectangular: exact enough below 100 km).
double GroundDistance(const GeoPoint& a, const GeoPoint& b);
