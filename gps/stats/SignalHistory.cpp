/*
 * Thins one signal's readings into three queues, passing the oldest points down from seconds to
 * minutes to quarter hours. Add first ages the queues, then puts the new reading into the finest;
 * ageing and a full queue both hand points on through Put. Points carry a sum and a number of
 * readings, not a mean, so merging weighs each reading the same.
 */
#include "gps/stats/SignalHistory.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::array<double, 3> kTierSeconds = {SignalHistory::kFineSeconds, SignalHistory::kMinuteSeconds,
                                                SignalHistory::kQuarterSeconds};

} // namespace

void SignalHistory::Add(double utc, double cn0)
{
    if (!std::isfinite(utc) || utc < 0 || utc >= std::numeric_limits<std::uint32_t>::max())
        return;
    const auto start = static_cast<std::uint32_t>(utc);
    // Coarser tiers hold the start of their step, so a second within a tier's newest step still
    // passes; only a time before it is refused.
    for (const auto& tier : m_tiers)
        if (!tier.empty() && tier.back().start > start)
            return;
    Age(utc);
    Put(0, {start, static_cast<float>(cn0), 1});
}

void SignalHistory::Restore(const SurveyHistoryPoint& point)
{
    for (std::size_t tier = 0; tier < kSteps.size(); ++tier)
        if (kSteps[tier] == point.step && point.readings > 0 && point.utc >= 0 &&
            point.utc < std::numeric_limits<std::uint32_t>::max()) {
            // Points gives out means, so the sum is rebuilt: a mean of 40 over 60 readings goes
            // back as 2400.
            Put(static_cast<int>(tier), {static_cast<std::uint32_t>(point.utc),
                                         static_cast<float>(point.cn0 * point.readings), point.readings});
            return;
        }
}

void SignalHistory::Age(double now)
{
    // Finest tier first, so after a long gap a point can fall through several tiers in one call.
    for (std::size_t tier = 0; tier < m_tiers.size(); ++tier) {
        auto& points = m_tiers[tier];
        while (!points.empty() && points.front().start < now - kTierSeconds[tier]) {
            if (tier + 1 < m_tiers.size())
                Put(static_cast<int>(tier + 1), points.front());
            points.pop_front();
        }
    }
}

void SignalHistory::Put(int tier, const Point& point)
{
    auto& points = m_tiers[static_cast<std::size_t>(tier)];
    const std::uint32_t step = kSteps[static_cast<std::size_t>(tier)];
    // Start 1000 becomes 960 in the minute tier and 900 in the quarter-hour tier.
    const std::uint32_t start = point.start - point.start % step;
    if (!points.empty() && points.back().start == start) {
        points.back().sum += point.sum;
        points.back().readings += point.readings;
        return;
    }
    if (!points.empty() && points.back().start > start)
        return; // older than what the tier holds
    points.push_back({start, point.sum, point.readings});
    // Ageing alone can leave one too many: at 1000 the second 700 is not yet older than 300 s, so
    // 700 to 1000 makes 301 points and 700 moves on.
    if (points.size() > kTierPoints[static_cast<std::size_t>(tier)]) {
        if (static_cast<std::size_t>(tier) + 1 < m_tiers.size())
            Put(tier + 1, points.front());
        points.pop_front();
    }
}

std::vector<SurveyHistoryPoint> SignalHistory::Points() const
{
    std::vector<SurveyHistoryPoint> out;
    out.reserve(Size());
    // Coarsest tier first, since it holds the oldest points.
    for (std::size_t tier = m_tiers.size(); tier-- > 0;)
        for (const Point& p : m_tiers[tier])
            out.push_back(
                {static_cast<double>(p.start), static_cast<double>(p.sum) / p.readings, kSteps[tier], p.readings});
    return out;
}

std::size_t SignalHistory::Size() const
{
    return m_tiers[0].size() + m_tiers[1].size() + m_tiers[2].size();
}

std::size_t SignalHistory::MemoryBytes() const
{
    // A deque keeps its points in blocks of 512 bytes and a map of block pointers.
    constexpr std::size_t kBlock = 512, kPerBlock = kBlock / sizeof(Point), kMap = 8 * sizeof(void*);
    std::size_t bytes = 0;
    for (const auto& tier : m_tiers)
        bytes += kMap + (tier.size() / kPerBlock + 1) * kBlock;
    return bytes;
}
