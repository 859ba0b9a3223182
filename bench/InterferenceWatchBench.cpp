// The interference watch's cost per epoch: a multi-system receiver standing under an open sky,
// undisturbed (the usual case: baselines learnt, nothing suspect) and jammed (every signal judged
// lost or fallen, an event open).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "gps/stats/InterferenceWatch.h"

namespace {

constexpr GnssSystem kSystems[] = {GnssSystem::Gps, GnssSystem::Glonass, GnssSystem::Galileo, GnssSystem::BeiDou};

// `count` satellites of four systems spread over the sky, each on L1 and L5 (GLONASS on L1 and
// L2), C/N0 rising with elevation and moving by a dB-Hz from epoch to epoch; `fall` dB-Hz less on
// every signal.
GnssSatelliteList Sky(int count, std::uint32_t epoch, double fall)
{
    GnssSatelliteList sky;
    sky.nCount = count;
    const int perSystem = (count + 3) / 4; // sorted by system and number, as receivers' lists are
    for (int i = 0; i < count; ++i) {
        GnssSatellite& s = sky.entries[i];
        s.system = kSystems[i / perSystem];
        s.nNumber = 1 + i % perSystem;
        s.dElevation = 10 + (i * 37) % 80;
        s.dAzimuth = (i * 53) % 360;
        s.bHasPosition = true;
        s.bUsed = 1;
        s.nSignals = 2;
        const double cn0 =
            34 + s.dElevation / 7 + static_cast<double>((epoch + static_cast<std::uint32_t>(i)) % 3) - fall;
        s.signalEntries[0] = {1, cn0};
        s.signalEntries[1] = {s.system == GnssSystem::Glonass ? 3 : 7, cn0 - 3};
        s.dSnr = cn0;
    }
    return sky;
}

FieldEpoch Fix(std::uint32_t epoch)
{
    FieldEpoch e;
    e.tickMs = epoch * 1000;
    e.fix = FixKind::ThreeD;
    e.position = GeoPoint{48.137 + (epoch % 97) * 1e-6, 11.575 + (epoch % 89) * 1e-6, 519.0};
    e.hdop = 0.7;
    e.utc = 1772878502.0 + epoch;
    e.speed = 0.1;
    e.course = 45;
    return e;
}

// `range(0)` satellites; the watch has learnt its baselines over the first 120 epochs.
void Run(benchmark::State& state, double fall)
{
    const int count = static_cast<int>(state.range(0));
    InterferenceWatch watch;
    std::uint32_t epoch = 0;
    for (; epoch < 120; ++epoch)
        watch.Epoch(Fix(epoch), Sky(count, epoch, 0));
    // The skies of three epochs in turn, made beforehand: only the watch is measured.
    const GnssSatelliteList skies[] = {Sky(count, 0, fall), Sky(count, 1, fall), Sky(count, 2, fall)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(watch.Epoch(Fix(epoch), skies[epoch % 3]));
        ++epoch;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["events"] = static_cast<double>(watch.Events().size());
}

void BM_WatchEpochUndisturbed(benchmark::State& state)
{
    Run(state, 0);
}
BENCHMARK(BM_WatchEpochUndisturbed)->Arg(12)->Arg(32)->Arg(64);

void BM_WatchEpochJammed(benchmark::State& state)
{
    Run(state, 14);
}
BENCHMARK(BM_WatchEpochJammed)->Arg(12)->Arg(32)->Arg(64);

} // namespace

BENCHMARK_MAIN();
