#pragma once

#include "ReceivedLines.h"

#include "gps/nmea/LineCutter.h"
#include "gps/nmea/ParsedLine.h"
#include "gps/stats/FieldEpochQueue.h"
#include "platform/core/Tick.h"
#include "ui/field/FieldPpg.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The bytes satlook-sim writes for `seconds` of a run with these options (--write, --duration).
inline std::string SimulatedRun(QStringList options, int seconds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.nmea"));
    options << QStringLiteral("--write") << path << QStringLiteral("--duration") << QString::number(seconds);
    QProcess sim;
    sim.start(QStringLiteral(SATLOOK_SIM_PATH), options);
    EXPECT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Hands a simulated run's lines to the queue as a reader would that took them one second an
// epoch from `tick` on, and flushes it.
inline void QueueSimulatedRun(FieldEpochQueue& queue, const std::string& bytes, std::uint32_t tick)
{
    ReceivedLines lines(true);
    LineCutter cutter;
    cutter.EndLinesAtLineFeed();
    std::u16string lastTime;
    cutter.Feed(bytes, [&](std::u16string_view text) {
        const ParsedLine parsed(text);
        const GgaSentence* gga = parsed.Gga();
        if (gga && gga->time != lastTime) {
            lastTime = gga->time;
            tick += 1000;
        }
        lines.Line(text, [&](const ReceivedLine& line) { queue.OnLine(line, tick); });
    });
    queue.Flush();
}

// Hands a simulated run of `seconds` to the page as a reader in the all-systems mode that just took
// its newest epoch would, one second an epoch, with the interference watch's readings; with
// `survey`, the run's site survey goes to the page too.
inline void FeedSimulatedRun(CFieldPpg& page, const std::string& bytes, int seconds, bool survey = false)
{
    const auto queue = std::make_shared<FieldEpochQueue>(InterferenceThresholds{}, survey);
    const std::uint32_t tick = platform::GetTickCount32() - static_cast<std::uint32_t>(seconds) * 1000;
    page.LinkStarted(tick);
    QueueSimulatedRun(*queue, bytes, tick);
    for (const FieldEpochQueue::Epoch& epoch : queue->Take()) {
        page.AddEpoch(epoch.View());
        ASSERT_TRUE(epoch.interference);
        page.AddInterference(1, epoch.epoch.tickMs, *epoch.interference);
    }
    if (survey)
        page.SetSurvey([queue](const std::function<void(const SiteSurvey&)>& read) { queue->ReadSurvey(read); });
}
