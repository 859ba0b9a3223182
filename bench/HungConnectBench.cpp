// The window while a network source's connect hangs: the Setup and GPS Info pages in the sheet on
// the offscreen platform, COM4 pinned to a loopback listener whose accept queue is full (so the
// connect waits for its 3 s time-out), Start pressed, then a switch between the two pages every
// 100 ms for 2.5 s. Prints how long each switch took until the event loop was free again (median
// and worst) and the longest gap of a 5 ms timer meanwhile, in milliseconds.
//
// Usage: bench_hung_connect
#include "app/resources/SatlookResources.h"
#include "platform/ui/PropertySheet.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include "LoopbackServer.h"
#include "SetupPageSurroundings.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    QTemporaryDir emptySysfs;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication application(argc, argv);

    FullListener listener;
    if (!listener.Ok())
        return 1;

    const auto portMap =
        SetUpSurroundings(emptySysfs.path(), 4, QStringLiteral("tcp://127.0.0.1:%1").arg(listener.Port()),
                          platform::ui::MessageAnswer::No);

    app::CSatlookResources resources;
    CStatusPpg info(resources);
    CGeneralPpg setup(resources, portMap);
    setup.m_pStatusPage = &info;
    platform::ui::CPropertySheet sheet;
    sheet.AddPage(&setup);
    sheet.AddPage(&info);
    sheet.show();
    QApplication::processEvents();

    std::vector<double> switches;
    double longestGap = 0;
    Clock::time_point lastTick = Clock::now();
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, Ms(now - lastTick));
        lastTick = now;
    });
    QTimer pageSwitch;
    int next = 1;
    QObject::connect(&pageSwitch, &QTimer::timeout, [&] {
        const Clock::time_point asked = Clock::now();
        sheet.SetActivePage(next);
        next = 1 - next;
        // Free again once an event posted now has been handled.
        QTimer::singleShot(0, [&switches, asked] { switches.push_back(Ms(Clock::now() - asked)); });
    });

    const Clock::time_point start = Clock::now();
    setup.Button(resource_ids::setup::kStartStop)->click();
    const double startClick = Ms(Clock::now() - start);
    lastTick = Clock::now();
    ticks.start(5);
    pageSwitch.start(100);
    QTimer::singleShot(2500, [] { QApplication::quit(); });
    QApplication::exec();
    ticks.stop();
    pageSwitch.stop();
    sheet.close(); // gives the opening up

    std::sort(switches.begin(), switches.end());
    if (switches.empty())
        return 1;
    std::printf("Start click returned after %.1f ms\n", startClick);
    std::printf("page switches during the hung connect: %zu, median %.2f ms, worst %.2f ms\n", switches.size(),
                switches[switches.size() / 2], switches.back());
    std::printf("longest gap of a 5 ms timer: %.1f ms\n", longestGap);
    return 0;
}
