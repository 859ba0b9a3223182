#include "gps/stats/ElevationCurve.h"

#include <algorithm>
#include <cmath>

void Cn0Histogram::Add(double cn0)
{
    const int bin = std::clamp(static_cast<int>(std::floor(cn0)), 0, kBins - 1);
    ++counts[static_cast<std::size_t>(bin)];
    sum += cn0;
    ++total;
}

void Cn0Histogram::Merge(const Cn0Histogram& other)
{
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] += other.counts[i];
    sum += other.sum;
    total += other.total;
}

std::optional<double> Cn0Histogram::Mean() const
{
    if (total == 0)
        return std::nullopt;
    return sum / static_cast<double>(total);
}

std::optional<double> Cn0Histogram::Percentile(double share) const
{
    if (total == 0)
        return std::nullopt;
    // The smallest bin with more than `share` of the readings at or below it.
    const double wanted = std::clamp(share, 0.0, 1.0) * static_cast<double>(total);
    std::uint64_t below = 0;
    for (int i = 0; i < kBins; ++i) {
        below += counts[static_cast<std::size_t>(i)];
        if (static_cast<double>(below) > wanted || below == total)
            return i;
    }
    return kBins - 1;
}

void FollowingMean::Add(double cn0, int memory)
{
    count = std::min<std::uint32_t>(count + 1, static_cast<std::uint32_t>(memory));
    value += static_cast<float>((cn0 - value) / count);
}

ElevationCurve::ElevationCurve(int memory) : m_memory(std::max(1, memory)) {}

int ElevationCurve::BinOf(double elevation)
{
    return std::clamp(static_cast<int>(elevation / kBinDegrees), 0, kBins - 1);
}

void ElevationCurve::Add(FrequencyBand band, double elevation, double cn0)
{
    Bin& bin = m_bins[static_cast<int>(band)][BinOf(elevation)];
    bin.readings.Add(cn0);
    bin.following.Add(cn0, m_memory);
}

void ElevationCurve::MergeHistogram(FrequencyBand band, int bin, const Cn0Histogram& readings)
{
    m_bins[static_cast<int>(band)][std::clamp(bin, 0, kBins - 1)].readings.Merge(readings);
}

const Cn0Histogram& ElevationCurve::Histogram(FrequencyBand band, int bin) const
{
    return m_bins[static_cast<int>(band)][std::clamp(bin, 0, kBins - 1)].readings;
}

const FollowingMean& ElevationCurve::Following(FrequencyBand band, double elevation) const
{
    return m_bins[static_cast<int>(band)][BinOf(elevation)].following;
}

void ElevationCurve::Clear()
{
    m_bins = {};
}
