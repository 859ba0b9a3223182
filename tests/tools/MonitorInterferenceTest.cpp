// satlook-monitor's interference watch: a simulated run written straight to a file, sent to the
// monitor through a pseudo-terminal at the receiver's own pace, and the same file through
// satlook-bench analyze.
#include "JsonValue.h"
#include "PtyPair.h"
#include "SimProcess.h"
#include "TextFile.h"

#include "gps/receiver/ColdStart.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Jamming of L1 by 12 dB from 60 s for 30 s, twenty times faster so that the run takes seconds: 20
// epochs a second, the first fix after 0.4 s, and the watch's times a twentieth of their defaults
// (its counts of epochs stay as they are).
constexpr auto kEpochPeriod = 50ms;
const std::vector<std::string> kRun = {"--seed",    "2",     "--static",    "--systems",  "gps,galileo",
                                       "--signals", "l1,l5", "--rate",      "20",         "--ttff",
                                       "0.4",       "--jam", "3,1.5,12,l1", "--duration", "7.5"};
const std::vector<std::string> kWatch = {"--interference", "open_seconds=0.1", "--interference", "clear_seconds=0.4",
                                         "--interference", "lost_memory=1.5",  "--interference", "fix_context=3",
                                         "--interference", "jump_hold=1.5",    "--interference", "drift_window=0.5"};

// The recording cut into epochs, each from its GGA on.
std::vector<std::string> Epochs(const std::string& recording)
{
    std::vector<std::string> epochs;
    for (const std::string& line : TextLines(recording)) {
        if (epochs.empty() || line.find("GGA,") != std::string::npos)
            epochs.emplace_back();
        epochs.back() += line + "\n";
    }
    return epochs;
}

// The text of the member `key` (an object without objects inside) in a JSON text, from `from` on.
std::string ObjectText(const std::string& json, const std::string& key, std::size_t from = 0)
{
    const std::size_t at = json.find("\"" + key + "\":{", from);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + key.size() + 3;
    return json.substr(begin, json.find('}', begin) + 1 - begin);
}

class MonitorInterference : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_recording = (fs::path(m_dir.path().toStdString()) / "jam.nmea").string();
        std::vector<std::string> args = kRun;
        args.insert(args.end(), {"--write", m_recording});
        const ProgramResult sim = runToEnd(SATLOOK_SIM_PATH, args);
        ASSERT_EQ(sim.status, 0) << sim.err;
    }

    // The monitor's output for the recording sent at its pace, the monitor ended once it printed
    // every line.
    std::string Monitored()
    {
        const std::vector<std::string> epochs = Epochs(ReadFile(m_recording));
        const auto lineCount = static_cast<long>(TextLines(ReadFile(m_recording)).size());
        PtyPair pty;
        EXPECT_TRUE(pty.Ok());
        QProcess monitor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        monitor.setProcessEnvironment(env);
        QStringList args{"--report", "--cold-start"};
        for (const std::string& arg : kWatch)
            args << QString::fromStdString(arg);
        monitor.start(SATLOOK_MONITOR_PATH, args << QString::fromStdString(pty.SlavePath()));
        EXPECT_TRUE(monitor.waitForStarted());
        // The cold start comes once the reader runs: nothing sent from now on is purged.
        EXPECT_EQ(pty.Receive(ColdStartSentence.size()), ColdStartSentence);
        // The receiver's own pace, one epoch every period.
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < epochs.size(); ++i) {
            std::this_thread::sleep_until(start + i * kEpochPeriod);
            EXPECT_TRUE(pty.SendAll(epochs[i]));
        }
        std::string out;
        const std::string lineNotice = R"({"msg":"notify","code":0})";
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline && monitor.state() == QProcess::Running) {
            monitor.waitForReadyRead(100);
            out += monitor.readAllStandardOutput().toStdString();
            const auto lines = TextLines(out);
            if (std::count(lines.begin(), lines.end(), lineNotice) >= lineCount)
                break;
        }
        monitor.terminate();
        EXPECT_TRUE(monitor.waitForFinished(20000));
        EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();
        return out + monitor.readAllStandardOutput().toStdString();
    }

    QTemporaryDir m_dir;
    std::string m_recording;
};

TEST_F(MonitorInterference, ReportLinesAndTheSummaryGiveTheEventsThatAnalyzeGives)
{
    const std::vector<std::string> out = TextLines(Monitored());
    std::vector<std::size_t> changes;
    std::size_t lastNotice = 0, fix = 0, summary = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].starts_with(R"({"interference":)"))
            changes.push_back(i);
        else if (out[i].starts_with(R"({"msg":"notify")"))
            lastNotice = i;
        else if (out[i].starts_with(R"({"msg":"fix")"))
            fix = i;
        else if (out[i].starts_with(R"({"msg":"summary")"))
            summary = i;
    }
    ASSERT_GE(changes.size(), 2u) << "an event opened and closed";
    ASSERT_GT(summary, 0u);
    // Printed as they happen: after the first fix, among the lines' notices.
    EXPECT_GT(changes.front(), fix);
    EXPECT_LT(changes.back(), lastNotice);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto line = ParseJson(out[changes[i]]);
        ASSERT_TRUE(line) << out[changes[i]];
        const JsonValue& change = (*line)["interference"];
        EXPECT_EQ(change["change"].string, i == 0 ? u"opened" : i + 1 == changes.size() ? u"closed" : u"level");
        EXPECT_EQ(change["event"]["kind"].string, u"jamming");
        ASSERT_EQ(change["event"]["bands"].array.size(), 1u) << "L1 jammed, L5 not";
        EXPECT_EQ(change["event"]["bands"][0].string, u"L1");
    }
    // The closed event is the summary's, as it was printed.
    const std::string& closed = out[changes.back()];
    const std::size_t eventAt = closed.find(R"("event":)") + 8;
    const std::string closedEvent = closed.substr(eventAt, closed.size() - 2 - eventAt);
    EXPECT_NE(out[summary].find(R"("events":[)" + closedEvent + "]"), std::string::npos) << out[summary];

    const auto monitorSummary = ParseJson(out[summary]);
    ASSERT_TRUE(monitorSummary);
    const JsonValue& watched = (*monitorSummary)["interference"];
    EXPECT_EQ(watched["state"].string, u"clear");
    EXPECT_GT(watched["seconds"]["jamming_critical"].number, 0.5);

    std::vector<std::string> args{"analyze"};
    args.insert(args.end(), kWatch.begin(), kWatch.end());
    args.push_back(m_recording);
    const ProgramResult analyze = runToEnd(SATLOOK_BENCH_PATH, args);
    ASSERT_EQ(analyze.status, 0) << analyze.err;
    const auto results = ParseJson(analyze.out);
    ASSERT_TRUE(results) << analyze.out;
    const JsonValue& analysed = (*results)["receivers"][0]["interference"];

    ASSERT_EQ(watched["events"].array.size(), 1u) << out[summary];
    ASSERT_EQ(analysed["events"].array.size(), 1u) << analyze.out;
    const JsonValue& m = watched["events"][0];
    const JsonValue& a = analysed["events"][0];
    for (const char* key : {"kind", "level", "start_utc", "end_utc"})
        EXPECT_EQ(m[key].string, a[key].string) << key;
    EXPECT_EQ(m["level"].string, u"critical");
    ASSERT_EQ(a["bands"].array.size(), 1u);
    EXPECT_EQ(a["bands"][0].string, u"L1");
    // The same epochs give the same evidence.
    EXPECT_EQ(ObjectText(out[summary], "evidence"), ObjectText(analyze.out, "evidence"));
    EXPECT_FALSE(ObjectText(analyze.out, "evidence").empty());
    // The monitor times its lines by their arrival, the analysis by the receiver's clock: their
    // seconds agree within the reader's polls.
    for (const char* key : {"start_s", "end_s", "fix_lost_after_s", "fix_regained_after_s"}) {
        ASSERT_EQ(m[key].kind, JsonValue::Kind::Number) << key;
        ASSERT_EQ(a[key].kind, JsonValue::Kind::Number) << key;
        EXPECT_NEAR(m[key].number, a[key].number, 1.0) << key;
    }
    EXPECT_NEAR(a["start_s"].number, 3, 0.25);
    EXPECT_NEAR(a["end_s"].number, 4.5, 0.75);
}

} // namespace
