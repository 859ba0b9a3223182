#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gps/nmea/FrequencyBands.h"

// C/N0 readings counted in 1 dB-Hz bins from 0 to 63 (readings above go to the top bin, below 0 to
// the bottom one), with their exact sum: the mean is exact, the median and percentiles are exact to
// a bin. NMEA sends whole dB-Hz, so for its readings a bin is a value.
struct Cn0Histogram {
    static constexpr int kBins = 64;

    std::array<std::uint32_t, kBins> counts{};
    double sum = 0.0;
    std::uint64_t total = 0;

    void Add(double cn0);
    // Adds another histogram's readings (a stored survey's, or a row of cells).
    void Merge(const Cn0Histogram& other);
    std::optional<double> Mean() const;
    // The reading below which `share` (0 to 1) of the readings lie: the lower edge of its bin.
    std::optional<double> Percentile(double share) const;
    std::optional<double> Median() const { return Percentile(0.5); }
};

// A mean that follows slow changes: a plain mean of the first `memory` readings, then an
// exponential one of that length.
struct FollowingMean {
    float value = 0;
    std::uint32_t count = 0;
    void Add(double cn0, int memory);
};

// C/N0 against elevation per frequency band, in 10-degree bins (0-10 ... 80-90, the zenith in the
// top bin): the installation's baseline. Each bin keeps both a histogram of every reading (median
// and spread) and a following mean (what the interference watch compares against). Memory is fixed.
class ElevationCurve {
public:
    static constexpr int kBins = 9;
    static constexpr double kBinDegrees = 10.0;

    // `memory`: the following mean's length in readings.
    explicit ElevationCurve(int memory);

    // The bin of an elevation; below 0 counts in the bottom bin, above 90 in the top one.
    static int BinOf(double elevation);

    void Add(FrequencyBand band, double elevation, double cn0);
    // Readings counted elsewhere, into one bin's histogram (a stored survey's cells when it goes on).
    void MergeHistogram(FrequencyBand band, int bin, const Cn0Histogram& readings);

    const Cn0Histogram& Histogram(FrequencyBand band, int bin) const;
    const FollowingMean& Following(FrequencyBand band, double elevation) const;
    void Clear();

private:
    struct Bin {
        Cn0Histogram readings;
        FollowingMean following;
    };
    int m_memory;
    std::array<std::array<Bin, kBins>, kFrequencyBandCount> m_bins{};
};
