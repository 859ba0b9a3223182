// Cost of the Setup page's port list steps on this machine's device directory: the refresh runs on
// the user-interface thread every 3 seconds while the receiver is stopped.
#include "platform/ports/PortMap.h"
#include "ui/setup/PortList.h"

#include <QComboBox>

#include <benchmark/benchmark.h>

namespace {

void BM_FillPortList(benchmark::State& state)
{
    platform::PortMap map;
    for (auto _ : state) {
        QComboBox list;
        FillPortList(list, map, QStringLiteral("COM1:"));
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_FillPortList)->Unit(benchmark::kMicrosecond);

void BM_RefreshPortList(benchmark::State& state)
{
    platform::PortMap map;
    QComboBox list;
    FillPortList(list, map, QStringLiteral("COM1:"));
    for (auto _ : state) {
        RefreshPortList(list, map);
        benchmark::DoNotOptimize(list.currentIndex());
    }
}
BENCHMARK(BM_RefreshPortList)->Unit(benchmark::kMicrosecond);

} // namespace
