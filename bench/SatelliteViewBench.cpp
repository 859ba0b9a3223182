// Time per drawing of the sky plot and of the signal bars with the demonstration satellites, and
// per relayout of the GPS Info page, in portrait at scale 1 (240 x 320) and scale 2 (480 x 640).
// The all-systems drawings run on a field epoch of 43 satellites of five systems and on a list
// filled to its capacity. The redraw at size runs the page in a page area of a maximised window
// on a 1920 x 1080 desktop and of a 360 x 720 phone (at the device pixel ratio QT_SCALE_FACTOR
// gives), and the sky background drawn afresh at sides a zoomed page shows.
#include "FourSystemSky.h"
#include "ModeReader.h"
#include "app/resources/SatlookResources.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/NmeaDecoder.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"

#include <QStackedWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

GpsData DemoRecord()
{
    GpsData data{};
    for (const std::u16string_view line : {kDemoGga, kDemoGsa, kDemoGsv1, kDemoGsv2, kDemoGsv3, kDemoRmc})
        DecodeSentence(line, data, nullptr);
    return data;
}

// A GPS Info page with its window, on a portrait screen at the benchmark's scale.
struct OpenPage {
    explicit OpenPage(int scale)
    {
        platform::ui::SetScreenSizeOverride(scale == 2 ? QSize(480, 640) : QSize(240, 320));
        page = std::make_unique<CStatusPpg>(resources);
        page->CreatePageWindow();
    }
    ~OpenPage()
    {
        page.reset();
        platform::ui::SetScreenSizeOverride(std::nullopt);
    }
    app::CSatlookResources resources;
    std::unique_ptr<CStatusPpg> page;
};

void BM_DrawSkyView(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    const GpsData demo = DemoRecord();
    for (auto _ : state)
        open.page->DrawSkyView(demo.satellites);
    benchmark::DoNotOptimize(open.page->SkyBuffer().constBits());
}
BENCHMARK(BM_DrawSkyView)->ArgName("scale")->Arg(1)->Arg(2);

void BM_DrawSignalBars(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    const GpsData demo = DemoRecord();
    for (auto _ : state)
        open.page->DrawSignalBars(demo.satellites);
    benchmark::DoNotOptimize(open.page->BarsBuffer().constBits());
}
BENCHMARK(BM_DrawSignalBars)->ArgName("scale")->Arg(1)->Arg(2);

// Argument 0: the field epoch; 1: the list filled to its capacity.
GnssSatelliteList SkyOfCase(std::int64_t sky)
{
    return sky == 0 ? FourSystemSky() : CrowdedSky();
}

void BM_DrawAllSystemsSkyView(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    SwitchModeByReader(*open.page, true);
    const GnssSatelliteList list = SkyOfCase(state.range(1));
    for (auto _ : state)
        open.page->DrawAllSystemsSkyView(&list);
    benchmark::DoNotOptimize(open.page->SkyBuffer().constBits());
}
BENCHMARK(BM_DrawAllSystemsSkyView)->ArgNames({"scale", "crowded"})->ArgsProduct({{1, 2}, {0, 1}});

void BM_DrawAllSystemsSignalBars(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    SwitchModeByReader(*open.page, true);
    const GnssSatelliteList list = SkyOfCase(state.range(1));
    for (auto _ : state)
        open.page->DrawAllSystemsSignalBars(&list);
    benchmark::DoNotOptimize(open.page->BarsBuffer().constBits());
}
BENCHMARK(BM_DrawAllSystemsSignalBars)->ArgNames({"scale", "crowded"})->ArgsProduct({{1, 2}, {0, 1}});

// A GPS Info page in a page area of the size a sheet gives it on the screen.
struct PageInArea {
    PageInArea(QSize screen, QSize area)
    {
        platform::ui::SetScreenSizeOverride(screen);
        page = new CStatusPpg(resources);
        pages.addWidget(page);
        pages.resize(area);
        page->CreatePageWindow();
        pages.show();
    }
    ~PageInArea() { platform::ui::SetScreenSizeOverride(std::nullopt); }
    app::CSatlookResources resources;
    QStackedWidget pages;
    CStatusPpg* page; // owned by the page area
};

// Argument 0: maximised on a 1920 x 1080 desktop; 1: a 360 x 720 phone.
void BM_RedrawAtSize(benchmark::State& state)
{
    const bool phone = state.range(0) == 1;
    PageInArea open(phone ? QSize(360, 720) : QSize(1920, 1080), phone ? QSize(360, 654) : QSize(1898, 990));
    const GpsData demo = DemoRecord();
    for (auto _ : state) {
        open.page->DrawSkyView(demo.satellites);
        open.page->DrawSignalBars(demo.satellites);
    }
    state.counters["zoom"] = open.page->Zoom();
    state.counters["sky_px"] = open.page->SkyRect().width();
    state.counters["ratio"] = open.page->devicePixelRatioF();
}
BENCHMARK(BM_RedrawAtSize)->ArgName("phone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of resizing a window on a 1920 x 1080 desktop: the page area changes, the page zooms
// anew and redraws both pictures at their new size.
void BM_ResizeStep(benchmark::State& state)
{
    PageInArea open({1920, 1080}, {1200, 800});
    int step = 0;
    for (auto _ : state) {
        open.pages.resize(1200 + (step % 2) * 40, 800 + (step % 2) * 30);
        ++step;
    }
    state.counters["sky_px"] = open.page->SkyRect().width();
}
BENCHMARK(BM_ResizeStep)->Unit(benchmark::kMillisecond);

void BM_SkyBackgroundAtSize(benchmark::State& state)
{
    const app::CSatlookResources resources;
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const QImage sky = resources.PictureAtSize(resource_ids::pictures::kSkyPortrait, QSize(side, side));
        benchmark::DoNotOptimize(sky.constBits());
    }
}
BENCHMARK(BM_SkyBackgroundAtSize)->ArgName("side")->Arg(242)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RelayoutPage(benchmark::State& state)
{
    OpenPage open(static_cast<int>(state.range(0)));
    const int templateId = platform::ui::TemplateFor(resource_ids::kGpsInfoTemplates, platform::ui::ScreenSize());
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ui::RelayoutFromTemplate(open.resources, open.page.get(), templateId));
}
BENCHMARK(BM_RelayoutPage)->ArgName("scale")->Arg(1)->Arg(2);

} // namespace
