// Stop while a cold start waits on the GPS daemon's control socket: the Setup page on the offscreen
// platform, COM6 pinned to a loopback daemon of the bench's own (it answers the watch request and
// sends a sentence), GPSD_SOCKET naming a control socket that takes the request and never answers.
// Each round starts the page, presses Cold Start, waits until the request has arrived and presses
// Stop; a second series presses Stop with no cold start in flight. Prints how long the Stop click
// took (median and worst) in milliseconds for both.
//
// Usage: bench_cold_start_stop [ROUNDS]   (default 10)
#include "app/resources/SatlookResources.h"
#include "ui/ResourceIds.h"
#include "ui/setup/GeneralPpg.h"

#include "LoopbackServer.h"
#include "SetupPageSurroundings.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace resource_ids::setup;

const std::string kDaemonWatching =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\n"
    "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/ttyACM0\"}]}\n"
    "{\"class\":\"WATCH\",\"enable\":true,\"nmea\":true}\n"
    "$GPRMC,101010,A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,*2C\r\n";

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("Stop %s: %zu rounds, median %.1f ms, worst %.1f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir config;
    QTemporaryDir emptySysfs;
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString socketPath = folder.filePath("gpsd.sock");
    qputenv("GPSD_SOCKET", QFile::encodeName(socketPath));
    QApplication application(argc, argv);

    LoopbackServer daemon([](LoopbackServer& s, int client) {
        if (s.Send(client, kDaemonWatching))
            s.Listen(client);
    });
    LoopbackServer control(ListenOnPath(socketPath.toStdString()), [](LoopbackServer& s, int client) {
        s.Listen(client); // never answers
    });
    if (!control.Ok())
        return 1;

    const auto portMap =
        SetUpSurroundings(emptySysfs.path(), 6, QStringLiteral("gpsd://127.0.0.1:%1/dev/ttyACM0").arg(daemon.Port()),
                          platform::ui::MessageAnswer::Ok);

    app::CSatlookResources resources;
    CGeneralPpg page(resources, portMap);
    page.CreatePageWindow();
    page.show();
    const auto log = [&] { return page.Edit(kLog)->toPlainText(); };

    std::vector<double> withColdStart, without;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool coldStart = round % 2 == 0;
        // Running once the new connection's sentence is in the log (the start clears it first).
        const int connections = daemon.Connections();
        page.Button(kStartStop)->click();
        if (!QTest::qWaitFor([&] { return daemon.Connections() > connections && log().contains("$GPRMC"); }, 15000))
            return 1;
        if (coldStart) {
            const std::size_t before = control.Received().size();
            page.Button(kColdStart)->click();
            if (!QTest::qWaitFor([&] { return control.Received().size() > before; }, 10000))
                return 1;
        }
        const Clock::time_point asked = Clock::now();
        page.Button(kStartStop)->click();
        (coldStart ? withColdStart : without)
            .push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    }
    page.DestroyPageWindow();
    Print("with a cold start waiting on the control socket", withColdStart);
    Print("with no cold start in flight", without);
    return 0;
}
