#pragma once

#include "gps/stats/FieldStatistics.h"
#include "gps/stats/Geodesy.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Fixes near 0°N 0°E, where east, north and up are the earth-centred y, z and x: a fix given in
// metres there lies exactly that far from the point in its tangent plane.
inline GeoPoint NearNullIsland(double east, double north, double up)
{
    constexpr double kEquatorialRadius = 6378137.0;
    const Geodetic point = ToGeodetic({kEquatorialRadius + up, east, north});
    return {point.latitude, point.longitude, point.height};
}

// Epochs one second apart and the signals they refer to.
struct EpochRun {
    std::vector<FieldEpoch> epochs;
    std::vector<std::vector<SignalReading>> signals;
};

// A receiver standing still at 0°N 0°E, 2 m above the ellipsoid, with Gaussian noise of `sigma`
// metres east and north; four systems of signals, GPS strongest.
inline EpochRun NoisyRun(std::uint32_t firstTick, int count, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    EpochRun run;
    run.signals.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double wave = 2.0 * std::sin(i / 40.0);
        run.signals[i] = {{GnssSystem::Gps, 44 + wave},       {GnssSystem::Gps, 42 + wave},
                          {GnssSystem::Gps, 40 + wave},       {GnssSystem::Glonass, 37 - wave},
                          {GnssSystem::Glonass, 35 - wave},   {GnssSystem::Galileo, 39 + noise(random) / sigma},
                          {GnssSystem::BeiDou, 33 + wave / 2}};
        FieldEpoch epoch;
        epoch.tickMs = firstTick + static_cast<std::uint32_t>(i) * 1000;
        epoch.fix = FixKind::ThreeD;
        epoch.position = NearNullIsland(noise(random), noise(random), 2.0 + 1.5 * noise(random));
        epoch.hdop = 0.9;
        epoch.used = 7;
        epoch.inView = 12;
        epoch.usedSignals = run.signals[i];
        run.epochs.push_back(epoch);
    }
    return run;
}
