#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "gps/stats/SurveyTypes.h"

// One signal's C/N0 over time, thinned with age: a point per second for the last kFineSeconds, per
// minute for the last kMinuteSeconds, per quarter hour for the last kQuarterSeconds; older points
// go. Each tier holds a bounded number of points, whatever the times fed (steps back are ignored).
class SignalHistory {
public:
    static constexpr double kFineSeconds = 300;          // five minutes
    static constexpr double kMinuteSeconds = 6 * 3600;   // six hours
    static constexpr double kQuarterSeconds = 8 * 86400; // eight days: a week's survey and a day
    static constexpr std::array<std::uint32_t, 3> kSteps = {1, 60, 900};
    static constexpr std::array<std::size_t, 3> kTierPoints = {300, 360, 768};
    static constexpr std::size_t kMaxPoints = 300 + 360 + 768;

    // A reading at `utc`; an older one than the newest kept is ignored.
    void Add(double utc, double cn0);
    // Puts back a stored point (oldest first, as History gives them).
    void Restore(const SurveyHistoryPoint& point);

    // Oldest first.
    std::vector<SurveyHistoryPoint> Points() const;
    std::size_t Size() const;
    // Bytes the points take, with the containers' own.
    std::size_t MemoryBytes() const;

private:
    struct Point {
        std::uint32_t start = 0; // seconds since 1970, the start of its step
        float sum = 0;           // of its readings
        std::uint32_t readings = 0;
    };
    void Age(double now);
    void Put(int tier, const Point& point);

    std::array<std::deque<Point>, 3> m_tiers;
};
