// Latency from the last byte of an RMC sentence at the serial port to the GPS Info page's Time
// text: the Setup page and the GPS Info page on the offscreen platform, the receiver started with
// the page's Start button on a pseudo-terminal, RMC sentences written into its master end one
// epoch at a time at varying phases of the reader's poll, and the Time field watched from the
// event loop. Prints the median and the worst case (and a few more quantiles) in milliseconds.
//
// Usage: bench_info_latency [EPOCHS]   (default 100)
#include "app/resources/SatlookResources.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include "NmeaLines.h"
#include "PtyPair.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using resource_ids::info::kTime;
using resource_ids::setup::kColdStart;
using resource_ids::setup::kStartStop;

double Quantile(std::vector<double> sorted, double q)
{
    const std::size_t i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[i];
}

} // namespace

int main(int argc, char** argv)
{
    const int epochs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    QTemporaryDir config;
    QTemporaryDir emptySysfs;
    QTemporaryDir runtime;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication application(argc, argv);

    PtyPair receiver;
    if (!receiver.Ok()) {
        std::perror("bench_info_latency: pseudo-terminal");
        return 1;
    }
    auto portMap = std::make_shared<platform::PortMap>(emptySysfs.path());
    portMap->Pin(1, QString::fromStdString(receiver.SlavePath()));
    platform::InstallPortMapResolver(portMap);
    {
        QSettings settings = platform::UserSettings();
        settings.setValue(QStringLiteral("PortName"), QStringLiteral("COM1:"));
        settings.setValue(QStringLiteral("BaudRate"), 115200);
    }
    platform::ui::SetScreenSizeOverride(QSize(240, 320));
    platform::ui::SetMessageBoxHook([](const platform::ui::MessageRequest& request) {
        std::fprintf(stderr, "bench_info_latency: message box: %s\n", qPrintable(request.text));
        QApplication::exit(1);
        return platform::ui::MessageAnswer::No;
    });

    app::CSatlookResources resources;
    CStatusPpg info(resources);
    CGeneralPpg setup(resources, portMap);
    setup.m_pStatusPage = &info;
    setup.CreatePageWindow();
    info.CreatePageWindow();
    info.show();

    std::mt19937 random(7);
    // The pause after a change before the next sentence spans more than one batch period (about
    // 1.2 s), so that the sentences fall on every phase of the reader's batches.
    std::uniform_int_distribution<int> pause(0, 1300);
    std::vector<double> latencies;
    QString shown = info.GetDlgItemText(kTime);
    Clock::time_point written{};
    Clock::time_point nextWrite = Clock::now() + std::chrono::seconds(1);
    bool waiting = false;
    int second = 0;

    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (!setup.Button(kColdStart)->isEnabled())
            return; // not running yet
        if (waiting) {
            const QString text = info.GetDlgItemText(kTime);
            if (text == shown)
                return;
            shown = text;
            latencies.push_back(std::chrono::duration<double, std::milli>(now - written).count());
            waiting = false;
            if (static_cast<int>(latencies.size()) == epochs) {
                QApplication::exit(0);
                return;
            }
            nextWrite = now + std::chrono::milliseconds(pause(random));
        } else if (now >= nextWrite) {
            const std::string sentence = RmcLine(++second);
            if (!receiver.Send(sentence)) {
                std::perror("bench_info_latency: write");
                QApplication::exit(1);
                return;
            }
            written = Clock::now();
            waiting = true;
        }
    });
    watch.start(1);
    setup.Button(kStartStop)->click();

    const int status = QApplication::exec();
    watch.stop();
    setup.DestroyPageWindow();
    info.DestroyPageWindow();
    if (status != 0 || latencies.empty())
        return 1;

    std::sort(latencies.begin(), latencies.end());
    std::printf("epochs %zu\n", latencies.size());
    std::printf("latency_ms min %.1f median %.1f p90 %.1f worst %.1f\n", latencies.front(), Quantile(latencies, 0.5),
                Quantile(latencies, 0.9), latencies.back());
    return 0;
}
