// The field statistics of the simulator's own sentences: a receiver standing still with Gaussian
// noise of known spread, over thousands of epochs, decoded and cut into epochs as a run does.
#include "EpochSentences.h"
#include "SkyModel.h"

#include "gps/nmea/LineCutter.h"
#include "gps/sky/AllSystemsDecoder.h"
#include "gps/sky/GpsData.h"
#include "gps/stats/FieldEpochs.h"
#include "gps/stats/FieldStatistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

TEST(SimAccuracy, CepAndDrmsOfNoiseWithAKnownSpread)
{
    // Horizontal errors of independent N(0, s) east and north are Rayleigh distributed: the median is
    // s * sqrt(2 ln 2) = 1.1774 s, and 2DRMS = 2 sqrt(2) s.
    const double s = 3.0;
    const int epochs = 2200;
    for (const std::uint64_t seed : {1u, 2u}) {
        sim::SkyModel sky(seed, 0, 0.1);
        sky.SetStatic();
        sky.SetPositionNoise(s, seed);
        LineCutter cutter;
        AllSystemsDecoder decoder;
        GpsData data{};
        FieldEpochBuilder builder;
        FieldStatistics statistics;
        const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
        for (int i = 0; i < epochs; ++i) {
            const auto tick = static_cast<std::uint32_t>(i * 100);
            for (const std::string& line : sim::EpochSentences(sky, start + std::chrono::milliseconds(tick), i, false))
                cutter.Feed(line, [&](std::u16string_view l) {
                    const ParsedLine parsed(l);
                    decoder.Decode(parsed, data, nullptr);
                    if (const auto epoch = builder.Take(parsed, tick, data.gnssSatellites))
                        statistics.AddEpoch(*epoch);
                });
            sky.Step();
        }
        if (const auto epoch = builder.Flush(data.gnssSatellites))
            statistics.AddEpoch(*epoch);

        const auto a = statistics.Accuracy();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->samples, static_cast<std::size_t>(epochs));
        EXPECT_NEAR(a->cep50, 1.1774 * s, 0.1 * 1.1774 * s) << "seed " << seed;
        EXPECT_NEAR(a->drms2, 2 * std::sqrt(2.0) * s, 0.1 * 2 * std::sqrt(2.0) * s) << "seed " << seed;
        EXPECT_NEAR(*a->sigmaUp, 1.5 * s, 0.1 * 1.5 * s) << "seed " << seed;
        EXPECT_EQ(statistics.Fix(epochs * 100).fixEpochs, static_cast<std::size_t>(epochs));
        EXPECT_TRUE(statistics.Signals().top4Cn0);
    }
}

} // namespace
