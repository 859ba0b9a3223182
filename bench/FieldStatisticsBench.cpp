// The field statistics' cost: one epoch taken, the figures of a run read out, and the epoch cutting
// of one line.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "gps/nmea/ParsedLine.h"
#include "gps/stats/FieldEpochs.h"
#include "gps/stats/FieldStatistics.h"

namespace {

// An epoch of a multi-system receiver with 24 used satellites, its fix a few metres off.
FieldEpoch EpochAt(std::uint32_t i, std::span<const SignalReading> signals)
{
    FieldEpoch e;
    e.tickMs = i * 100;
    e.fix = FixKind::ThreeD;
    e.position = GeoPoint{48.137 + (i % 97) * 1e-6, 11.575 + (i % 89) * 1e-6, 519.0 + (i % 7)};
    e.hdop = 0.7;
    e.pdop = 1.3;
    e.used = 24;
    e.inView = 31;
    e.usedSignals = signals;
    return e;
}

std::array<SignalReading, 24> Signals()
{
    std::array<SignalReading, 24> s;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = {static_cast<GnssSystem>(i % 4), 30.0 + static_cast<double>(i % 17)};
    return s;
}

void BM_AddEpoch(benchmark::State& state)
{
    const auto signals = Signals();
    FieldStatistics statistics;
    std::uint32_t i = 0;
    for (auto _ : state)
        statistics.AddEpoch(EpochAt(i++, signals));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddEpoch);

// Reading the figures out of a run with `range(0)` fixes (the reservoir holds at most 65,536).
void BM_Accuracy(benchmark::State& state)
{
    const auto signals = Signals();
    FieldStatistics statistics;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        statistics.AddEpoch(EpochAt(static_cast<std::uint32_t>(i), signals));
    for (auto _ : state)
        benchmark::DoNotOptimize(statistics.Accuracy());
}
BENCHMARK(BM_Accuracy)->Arg(600)->Arg(36000)->Arg(864000)->Unit(benchmark::kMillisecond);

void BM_EpochCutting(benchmark::State& state)
{
    const std::u16string lines[] = {
        u"$GNGGA,013345.00,4808.2200,N,01134.5000,E,1,24,0.7,519.0,M,47.0,M,,*7B",
        u"$GNGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,1.3,0.7,1.1,1*37",
        u"$GPGSV,3,1,12,01,06,157,10,03,62,104,21,05,20,208,26,07,56,057,25,1*69",
        u"$GNRMC,013345.00,A,4808.2200,N,01134.5000,E,0.0,0.0,090307,,,A*4B",
    };
    GnssSatelliteList sky;
    FieldEpochBuilder builder;
    std::uint32_t tick = 0;
    for (auto _ : state)
        for (const std::u16string& line : lines)
            benchmark::DoNotOptimize(builder.Take(ParsedLine(line), tick += 25, sky));
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_EpochCutting);

} // namespace

BENCHMARK_MAIN();
