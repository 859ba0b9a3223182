// How long the window's event loop stalls while the Setup page opens a serial port, sends a cold
// start and stops: the Setup and GPS Info pages in the sheet on the offscreen platform, COM1
// pinned to a pseudo-terminal. A second handle on the terminal, taken before the page opens it,
// fills the terminal's output queue once the page runs, so that the cold start's write waits for
// its time-out as at a receiver that takes no bytes. Each round: Start, Cold Start, Stop. Prints
// the longest gap of a 5 ms timer during each step (median and worst over the rounds) and how
// long the Stop click took, in milliseconds.
//
// Usage: bench_gui_stall [ROUNDS]   (default 5)
#include "app/resources/SatlookResources.h"
#include "platform/ui/PropertySheet.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include "PtyPair.h"
#include "SetupPageSurroundings.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace resource_ids::setup;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The longest gap between two ticks of a 5 ms timer while `action` runs from the event loop and
// the loop then runs on for `ms`.
double LongestGap(const std::function<void()>& action, int ms)
{
    double longest = 0;
    Clock::time_point last = Clock::now();
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    });
    QEventLoop loop;
    ticks.start(5);
    QTimer::singleShot(5, action);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // The gap up to the last tick, and an action still running when the loop ended.
    return std::max(longest, Ms(Clock::now() - last));
}

// Fills the terminal's queue towards the master end (nobody reads it) until it takes no more: the
// kernel moves bytes on to the master's side a moment later, so fill again until none went.
void FillOutput(int fd)
{
    const std::string block(256, 'x');
    for (bool wrote = true; wrote;) {
        wrote = false;
        while (::write(fd, block.data(), block.size()) > 0)
            wrote = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-38s median %7.1f ms, worst %7.1f ms\n", what, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir config;
    QTemporaryDir emptySysfs;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication application(argc, argv);

    PtyPair pty;
    if (!pty.Ok())
        return 1;
    // Taken before the page holds the terminal exclusively.
    const int filler = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (filler < 0)
        return 1;
    const auto portMap = SetUpSurroundings(emptySysfs.path(), 1, QString::fromStdString(pty.SlavePath()),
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
    QPushButton* startStop = setup.Button(kStartStop);
    QPushButton* coldStart = setup.Button(kColdStart);

    std::vector<double> openGaps, coldStartGaps, stopGaps, stopClicks;
    for (int round = 0; round < rounds; ++round) {
        // The start timer fires 100 ms after the click; the port is open well within the rest.
        openGaps.push_back(LongestGap([&] { startStop->click(); }, 700));
        if (!coldStart->isEnabled()) {
            std::fprintf(stderr, "the port did not open\n");
            return 1;
        }
        FillOutput(filler);
        coldStartGaps.push_back(LongestGap([&] { coldStart->click(); }, 2000));
        pty.ReceiveFor(std::chrono::milliseconds(50)); // drains the queue
        stopGaps.push_back(LongestGap(
            [&] {
                const Clock::time_point asked = Clock::now();
                startStop->click();
                stopClicks.push_back(Ms(Clock::now() - asked));
            },
            500));
    }
    sheet.close();
    ::close(filler);

    std::printf("%d rounds; longest gap of a 5 ms timer during each step:\n", rounds);
    Print("serial open (Start)", openGaps);
    Print("serial cold start (output queue full)", coldStartGaps);
    Print("Stop", stopGaps);
    Print("Stop click returned after", stopClicks);
    return 0;
}
