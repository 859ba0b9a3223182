// The Field page's cost: per epoch added while the page is hidden (statistics and signal history,
// nothing drawn), and per refresh of the shown page (figures and both pictures, as on showing it
// and once a second after) over runs of 600 and 100,000 fixes, portrait at scale 1 and 2.
#include "NoisyEpochs.h"
#include "app/resources/SatlookResources.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/field/FieldPpg.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct OpenPage {
    explicit OpenPage(int scale)
    {
        platform::ui::SetScreenSizeOverride(scale == 2 ? QSize(480, 640) : QSize(240, 320));
        page = std::make_unique<CFieldPpg>(resources);
        page->CreatePageWindow();
        page->resize(page->minimumSize());
    }
    ~OpenPage()
    {
        page.reset();
        platform::ui::SetScreenSizeOverride(std::nullopt);
    }
    app::CSatlookResources resources;
    std::unique_ptr<CFieldPpg> page;
};

void BM_FieldAddEpochHidden(benchmark::State& state)
{
    OpenPage open(1);
    const EpochRun run = NoisyRun(0, 10000, 3.0, 1);
    std::size_t i = 0;
    for (auto _ : state) {
        FieldEpoch epoch = run.epochs[i % run.epochs.size()];
        epoch.tickMs = static_cast<std::uint32_t>(i * 100); // 10 epochs a second
        open.page->AddEpoch(epoch);
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(i));
}
BENCHMARK(BM_FieldAddEpochHidden);

void BM_FieldRefreshShown(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    const EpochRun run = NoisyRun(0, 10000, 3.0, 1);
    for (std::int64_t i = 0; i < state.range(1); ++i) {
        FieldEpoch epoch = run.epochs[static_cast<std::size_t>(i) % run.epochs.size()];
        epoch.tickMs = static_cast<std::uint32_t>(i * 100);
        open.page->AddEpoch(epoch);
    }
    open.page->show();
    for (auto _ : state) {
        // Showing the page refreshes it at once.
        open.page->hide();
        open.page->show();
    }
    benchmark::DoNotOptimize(open.page->DeviationBuffer().constBits());
}
BENCHMARK(BM_FieldRefreshShown)
    ->ArgNames({"scale", "fixes"})
    ->Args({1, 600})
    ->Args({2, 600})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond);

} // namespace
