// satlook-monitor's field figures and recording: against the simulator for the time to first fix
// and for a recording that plays back, and against captures sent through a pseudo-terminal for a
// summary whose figures are worked out here from the capture's own lines.
#include "CaptureFolder.h"
#include "JsonValue.h"
#include "NmeaLines.h"
#include "PtyPair.h"
#include "SimProcess.h"
#include "TextFile.h"

#include "gps/nmea/LineCutter.h"
#include "gps/receiver/ColdStart.h"
#include "gps/sky/GpsData.h"
#include "gps/sky/NmeaDecoder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The lines of the tool's output whose "msg" is the one given.
std::vector<JsonValue> Messages(const std::string& out, std::u16string_view msg)
{
    std::vector<JsonValue> found;
    const auto lines = ParseJsonLines(out);
    EXPECT_TRUE(lines) << out;
    if (lines)
        std::copy_if(lines->begin(), lines->end(), std::back_inserter(found),
                     [&](const JsonValue& v) { return v["msg"].string == msg; });
    return found;
}

// The "record" object of an output line as written, empty when it has none.
std::string RecordText(const std::string& line)
{
    const std::string key = "\"record\":";
    const auto at = line.find(key);
    return at == std::string::npos ? std::string() : line.substr(at + key.size(), line.rfind('}') - at - key.size());
}

// A link for the simulator and an empty settings folder, so that only this run's --map pins count.
class MonitorField : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "satlook-monitor-field-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(m_dir / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(m_dir, ignored);
    }

    std::string link() const { return (m_dir / "gps0").string(); }
    std::string file(const char* name) const { return (m_dir / name).string(); }

    std::vector<std::string> MonitorArgs(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {SATLOOK_MONITOR_PATH, "--baud", "115200", "--map", "COM3:=" + link()});
        args.push_back("COM3:");
        return args;
    }
    ProgramResult Monitor(std::vector<std::string> args) const
    {
        args = MonitorArgs(std::move(args));
        return runToEnd(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
    }

    fs::path m_dir;
};

// A program run to its end, with the moments it was launched and its first output came.
struct TimedRun {
    int status = -1;
    std::string out;
    std::string err;
    std::chrono::steady_clock::time_point launched;
    std::optional<std::chrono::steady_clock::time_point> firstOutput;
};

TimedRun RunTimed(const std::vector<std::string>& command)
{
    QStringList args;
    for (auto arg = command.begin() + 1; arg != command.end(); ++arg)
        args << QString::fromStdString(*arg);
    QProcess process;
    TimedRun r;
    r.launched = std::chrono::steady_clock::now();
    process.start(QString::fromStdString(command.front()), args);
    if (!process.waitForStarted())
        return r;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (process.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        process.waitForReadyRead(20);
        const QByteArray chunk = process.readAllStandardOutput();
        if (!chunk.isEmpty() && !r.firstOutput)
            r.firstOutput = std::chrono::steady_clock::now();
        r.out += chunk.toStdString();
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(20000))
        return r;
    r.out += process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return r;
}

TEST_F(MonitorField, TimeToFirstFixAfterTheStartAndAfterAColdStart)
{
    SimProcess sim({"--baud", "115200", "--rate", "10", "--ttff", "3", "--seed", "1", "--link", link()});
    ASSERT_EQ(sim.device(), link());
    // The simulator's clock starts as it announces its device; its fix comes 3 s later.
    const auto simStarted = std::chrono::steady_clock::now();
    const TimedRun r = RunTimed(MonitorArgs({"--report", "--seconds", "8", "--cold-start-after", "4"}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.firstOutput);
    EXPECT_TRUE(sim.waitForStderr("received: $PSRF104,0,0,0,96000,237759,1946,12,4*1D\n", 1s)) << sim.stderrText();

    // The monitor opened the port after it was launched and before its first output; from the
    // opening, the simulator's fix was 3 s less that moment away.
    const auto since = [&](auto moment) {
        return std::chrono::duration<double, std::milli>(moment - simStarted).count();
    };
    const double earliest = 3000 - since(*r.firstOutput), latest = 3000 - since(r.launched);
    const auto fixes = Messages(r.out, u"fix");
    ASSERT_EQ(fixes.size(), 2u) << r.out;
    EXPECT_EQ(fixes[0]["after"].string, u"start");
    EXPECT_GE(fixes[0]["ttff_ms"].number, earliest - 500);
    EXPECT_LE(fixes[0]["ttff_ms"].number, latest + 500);
    // The simulator starts again from the next epoch after the command (10 a second).
    EXPECT_EQ(fixes[1]["after"].string, u"cold-start");
    EXPECT_NEAR(fixes[1]["ttff_ms"].number, 3000, 500);

    const auto summaries = Messages(r.out, u"summary");
    ASSERT_EQ(summaries.size(), 1u);
    const JsonValue& s = summaries[0];
    EXPECT_EQ(TextLines(r.out).back().find(R"({"msg":"summary",)"), 0u);
    const double seconds = s["seconds"].number;
    EXPECT_GE(seconds, 8.0);
    // The fix held from the first fix to the cold start, and from the second fix to the end.
    const double first = fixes[0]["ttff_ms"].number / 1000, second = fixes[1]["ttff_ms"].number / 1000;
    EXPECT_NEAR(s["fix_share"].number, ((4 - first) + (seconds - 4 - second)) / seconds, 0.5 / seconds);
    EXPECT_GT(s["lines"].number, s["decoded"].number); // VTG and the proprietary status are not decoded
    EXPECT_GT(s["decoded"].number, 0);
    EXPECT_EQ(s["checksum_failures"].number, 0);
    EXPECT_GE(s["max_used"].number, 4);
    EXPECT_LE(s["max_used"].number, 12);
    EXPECT_EQ(s["top4_snr"].kind, JsonValue::Kind::Number);
}

TEST_F(MonitorField, RecordingPlaysBackThroughTheDecoderToTheSameRecords)
{
    // Broken sentences, zero bytes and overlong lines included: the recording keeps every byte.
    SimProcess sim(
        {"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--seed", "3", "--garbage", "0.1", "--link", link()});
    ASSERT_EQ(sim.device(), link());
    const ProgramResult live = Monitor({"--record", file("run.nmea"), "--seconds", "3"});
    ASSERT_EQ(live.status, 0) << live.err;
    const ProgramResult played = runToEnd(SATLOOK_DECODE_PATH, {file("run.nmea")});
    ASSERT_EQ(played.status, 0) << played.err;

    // Every line received live gave one code 0; the decoder finds as many in the recording.
    const auto liveLines = TextLines(live.out), playedLines = TextLines(played.out);
    const auto lineNotices = std::count(liveLines.begin(), liveLines.end(), R"({"msg":"notify","code":0})");
    EXPECT_GT(lineNotices, 50);
    EXPECT_EQ(static_cast<std::size_t>(lineNotices), playedLines.size());

    // Each record printed live is one the decoder reached, in the same order.
    std::vector<std::string> playedRecords;
    std::transform(playedLines.begin(), playedLines.end(), std::back_inserter(playedRecords), RecordText);
    auto next = playedRecords.begin();
    int compared = 0;
    for (const std::string& line : liveLines) {
        const std::string record = RecordText(line);
        if (record.empty())
            continue;
        next = std::find(next, playedRecords.end(), record);
        ASSERT_NE(next, playedRecords.end()) << "live record not reached in the recording: " << record;
        ++compared;
    }
    EXPECT_GT(compared, 5);
}

TEST_F(MonitorField, RecordingThatCannotBeWrittenEndsTheRun)
{
    const struct {
        const char* what;
        std::vector<std::string> limit; // a command to run the monitor under
        std::string path;
        const char* reason;
    } cases[] = {
        {"a full disk", {}, "/dev/full", "No space left on device"},
        {"a file size limit", {"/usr/bin/prlimit", "--fsize=3000"}, file("limited.nmea"), "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.limit.empty() && access(c.limit.front().c_str(), X_OK) != 0) {
            ADD_FAILURE() << c.limit.front() << " is missing";
            continue;
        }
        // A simulator for each run: the port is free again for the next one.
        SimProcess sim({"--baud", "115200", "--rate", "5", "--link", link()});
        ASSERT_EQ(sim.device(), link());
        std::vector<std::string> command = c.limit;
        for (const std::string& arg : MonitorArgs({"--report", "--record", c.path, "--seconds", "20"}))
            command.push_back(arg);
        const ProgramResult r = runToEnd(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "satlook-monitor: cannot write " + c.path + ": " + c.reason + "\n");
        // The run still ends with its summary.
        EXPECT_EQ(Messages(r.out, u"summary").size(), 1u) << r.out;
    }
    // What was written before the limit stays a recording the decoder reads.
    EXPECT_EQ(fs::file_size(file("limited.nmea")), 3000u);
    const ProgramResult played = runToEnd(SATLOOK_DECODE_PATH, {file("limited.nmea")});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_GT(TextLines(played.out).size(), 10u);
}

TEST_F(MonitorField, RecordingIntoAFolderWithoutWritePermissionIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; run as an ordinary user";
    const fs::path locked = m_dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string path = (locked / "run.nmea").string();
    // Refused before the port is opened: the port named here does not even exist.
    const ProgramResult r = Monitor({"--report", "--record", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "satlook-monitor: cannot record to " + path + ": Permission denied\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(MonitorField, BadCommandLinesAreUsageErrors)
{
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--record"}, "--record needs a value"},
        {{"COM1:", "--baud"}, "--baud needs a value"},
        {{"--baud", "0", "COM1:"}, "--baud takes a positive whole number"},
        {{"--seconds", "2e9", "COM1:"}, "--seconds takes a number of seconds"},
        {{"--map", "COM0:=/dev/null", "COM1:"}, "--map takes COMn:=PATH with n from 1 to 9"},
        {{"-x", "COM1:"}, "unknown option -x"},
        {{"--", "COM1:"}, "unknown option --"},
        {{"COM1:", "COM2:"}, "only one port can be monitored"},
        {{"--demo"}, "no port given"},
        {{"--record", "", "COM1:"}, "--record takes a file"},
        {{"--cold-start-after", "soon", "COM1:"}, "--cold-start-after takes a number of seconds"},
        {{"--cold-start-after", "-1", "COM1:"}, "--cold-start-after takes a number of seconds"},
        {{"--report-every", "1e-9", "COM1:"}, "--report-every takes a number of seconds from 1"},
        {{"--report-every", "0.5", "COM1:"}, "--report-every takes a number of seconds from 1"},
        {{"--survey", "", "COM1:"}, "--survey takes a file"},
        {{"--survey-save-every", "0.5", "COM1:"}, "--survey-save-every takes a number of seconds from 1 to 60"},
        {{"--survey-save-every", "61", "COM1:"}, "--survey-save-every takes a number of seconds from 1 to 60"},
        {{"--reference", "48,11,1e300", "COM1:"},
         "--reference takes LAT,LON or LAT,LON,ALT: degrees -90 to 90 and -180 to 180, metres"},
        {{"--interference", "loudness=3", "COM1:"}, R"(--interference: unknown interference setting "loudness")"},
        {{"--interference", "open_epochs", "COM1:"},
         R"(--interference: interference setting "open_epochs" is not NAME=VALUE)"},
        {{"--interference", "drop_warning=-1", "COM1:"},
         R"(--interference: interference setting drop_warning: "-1" is not a number of 0 or more)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ProgramResult r = runToEnd(SATLOOK_MONITOR_PATH, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("satlook-monitor: ") + c.error + " (satlook-monitor --help lists the options)\n");
        EXPECT_EQ(r.out, "");
    }
}

// The summary's figures worked out from a capture's own lines, as the README defines them.
struct Figures {
    int lines = 0;
    int decoded = 0;
    int checksumFailures = 0;
    int maxUsed = 0;
    double strongestSum = 0; // over the epochs (an RMC of any talker) with at least four signals
    int strongestEpochs = 0;
    bool fixAfterLoss = false; // a sentence with a fix follows one without
};

// The talkers the decoding knows, with the letter of the system their numbers belong to ('G' for
// GPS and combined sentences, which label by number ranges here only as far as the tests need).
char TalkerSystem(const std::string& talker)
{
    static const std::pair<const char*, char> kTalkers[] = {
        {"GP", 'G'}, {"GN", 'G'}, {"GL", 'R'}, {"GA", 'E'}, {"GB", 'C'},
        {"BD", 'C'}, {"PQ", 'C'}, {"GQ", 'J'}, {"QZ", 'J'}, {"GI", 'I'},
    };
    for (const auto& [name, system] : kTalkers)
        if (talker == name)
            return system;
    return 0;
}

// The signals in view, worked out plainly from the sentences: each talker's GSV series (by talker
// and signal id) replaces its view once its messages arrived in order; a satellite seen in several
// views counts with its strongest signal. At each RMC the four strongest make one epoch's figure.
struct SignalFigures {
    struct Series {
        int count = 0, next = 0;
        std::map<std::string, double> pending, view; // satellite: SNR
    };
    std::map<std::string, Series> series;
    std::map<char, std::pair<double, int>> bySystem; // sum and epochs of the four strongest
    double sum = 0;
    int epochs = 0;

    void Line(const std::string& line)
    {
        if (!ChecksumIsRight(line) || line.size() < 7 || line[6] != ',' || !TalkerSystem(line.substr(1, 2)))
            return;
        const std::string talker = line.substr(1, 2), type = line.substr(3, 3);
        std::vector<std::string> f = splitFields(line.substr(0, line.size() - 3));
        if (type == "GSV" && f.size() >= 3) {
            std::string key = talker;
            if (f.size() >= 5 && (f.size() - 4) % 4 == 1) {
                key += "/" + f.back();
                f.pop_back();
            }
            Series& s = series[key];
            const int count = std::atoi(f[1].c_str()), number = std::atoi(f[2].c_str());
            if (number == 1) {
                s = Series{count, 1, {}, s.view};
            }
            if (count < 1 || count > 9 || number != s.next || count != s.count) {
                s.next = 0;
                return;
            }
            for (std::size_t i = 4; i + 3 < f.size() && i <= 16; i += 4)
                if (std::atoi(f[i].c_str()) > 0)
                    s.pending[TalkerSystem(talker) + f[i]] = std::strtod(f[i + 3].c_str(), nullptr);
            if (++s.next > count) {
                s.view = s.pending;
                s.next = 0;
            }
        } else if (type == "RMC" && f.size() >= 10) {
            std::map<std::string, double> strongest;
            for (const auto& [key, s] : series)
                for (const auto& [satellite, snr] : s.view)
                    strongest[satellite] = std::max(strongest[satellite], snr);
            std::vector<double> all;
            std::map<char, std::vector<double>> perSystem;
            for (const auto& [satellite, snr] : strongest) {
                if (snr > 0) {
                    all.push_back(snr);
                    perSystem[satellite[0]].push_back(snr);
                }
            }
            auto add = [](std::vector<double> snr, double& figureSum, int& figureEpochs) {
                std::sort(snr.rbegin(), snr.rend());
                if (snr.size() >= 4) {
                    figureSum += (snr[0] + snr[1] + snr[2] + snr[3]) / 4;
                    ++figureEpochs;
                }
            };
            add(all, sum, epochs);
            for (const auto& [system, snr] : perSystem)
                add(snr, bySystem[system].first, bySystem[system].second);
        }
    }
};

Figures FiguresOf(const std::string& capture)
{
    Figures f;
    GpsData record{};
    SignalFigures signalFigures;
    bool lost = false;
    LineCutter cutter;
    cutter.Feed(capture, [&](std::u16string_view wide) {
        ++f.lines;
        const int code = DecodeSentence(wide, record, nullptr);
        f.decoded += code != 0;
        const std::string line(wide.begin(), wide.end()); // the captures are ASCII
        signalFigures.Line(line);
        if (line.empty() || line[0] != '$')
            return;
        if (!ChecksumIsRight(line)) {
            ++f.checksumFailures;
            return;
        }
        const auto fields = splitFields(line);
        bool fix;
        if (line.compare(3, 4, "GGA,") == 0) {
            fix = std::atoi(fields[6].c_str()) > 0;
            if (fix)
                f.maxUsed = std::max(f.maxUsed, std::atoi(fields[7].c_str()));
        } else if (line.compare(3, 4, "RMC,") == 0) {
            fix = fields[2] == "A";
        } else {
            return;
        }
        lost = lost || !fix;
        f.fixAfterLoss = f.fixAfterLoss || (lost && fix);
    });
    f.strongestSum = signalFigures.sum;
    f.strongestEpochs = signalFigures.epochs;
    return f;
}

// Sends the capture to the monitor once and compares its summary with the capture's own figures.
void ExpectSummaryOf(const std::string& path, const fs::path& config)
{
    const std::string capture = ReadFile(path);
    ASSERT_FALSE(capture.empty()) << path;
    const Figures expected = FiguresOf(capture);
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    QProcess monitor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    monitor.setProcessEnvironment(env);
    monitor.start(SATLOOK_MONITOR_PATH, {"--report", "--cold-start", QString::fromStdString(pty.SlavePath())});
    ASSERT_TRUE(monitor.waitForStarted());
    // The cold start comes once the port is open and the reader runs: nothing sent now is purged.
    ASSERT_EQ(pty.Receive(ColdStartSentence.size()), ColdStartSentence);
    pty.SendAll(capture);

    const std::string lineNotice = R"({"msg":"notify","code":0})";
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline && monitor.state() == QProcess::Running) {
        monitor.waitForReadyRead(100);
        out += monitor.readAllStandardOutput().toStdString();
        lines = TextLines(out);
        if (std::count(lines.begin(), lines.end(), lineNotice) >= expected.lines)
            break;
    }
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20000));
    out += monitor.readAllStandardOutput().toStdString();
    EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();

    const auto summaries = Messages(out, u"summary");
    ASSERT_EQ(summaries.size(), 1u) << out;
    const JsonValue& s = summaries[0];
    EXPECT_EQ(s["lines"].number, expected.lines);
    EXPECT_EQ(s["decoded"].number, expected.decoded);
    EXPECT_EQ(s["checksum_failures"].number, expected.checksumFailures);
    EXPECT_EQ(s["max_used"].number, expected.maxUsed);
    ASSERT_GT(expected.strongestEpochs, 0);
    EXPECT_NEAR(s["top4_snr"].number, expected.strongestSum / expected.strongestEpochs, 0.05 + 1e-9);
    EXPECT_GE(s["fix_share"].number, 0);
    EXPECT_LE(s["fix_share"].number, 1);
    // The cold start went out before the capture, so its first fix after a sentence without one
    // is the fix after the cold start.
    const auto fixes = Messages(out, u"fix");
    ASSERT_EQ(fixes.size(), expected.fixAfterLoss ? 1u : 0u) << out;
    if (!fixes.empty()) {
        EXPECT_EQ(fixes[0]["after"].string, u"cold-start");
    }
}

TEST_F(MonitorField, SummarySaysWhenTheReceiverMovedFasterThanAWalk)
{
    struct Case {
        const char* motion;
        bool moving;
    };
    for (const Case& c : {Case{"5", true}, Case{"0", false}}) {
        SCOPED_TRACE(std::string("--walk ") + c.motion);
        SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--seed", "3", "--static", "--walk",
                        c.motion, "--link", link()});
        ASSERT_EQ(sim.device(), link());
        const ProgramResult r = Monitor({"--report", "--seconds", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto summaries = Messages(r.out, u"summary");
        ASSERT_EQ(summaries.size(), 1u) << r.out;
        ASSERT_GT(summaries[0]["accuracy"]["samples"].number, 5) << r.out;
        // Only a run that moved has the member.
        EXPECT_EQ(summaries[0].object.count("moving"), c.moving ? 1u : 0u) << r.out;
        if (c.moving)
            EXPECT_TRUE(summaries[0]["moving"].boolean) << r.out;
    }
}

TEST_F(MonitorField, SummaryOfTheSimulatedCapture)
{
    // Recorded by satlook-monitor --record from satlook-sim --seed 22 --garbage 0.06 --ttff 1.6
    // --rate 5: the fix after 1.6 s, broken checksums, a zero byte and an overlong line.
    const Figures f = FiguresOf(ReadFile(SATLOOK_MONITOR_CAPTURES "/simulated-noisy.nmea"));
    ASSERT_GT(f.checksumFailures, 0);
    ASSERT_TRUE(f.fixAfterLoss);
    ExpectSummaryOf(SATLOOK_MONITOR_CAPTURES "/simulated-noisy.nmea", m_dir / "config");
}

TEST_F(MonitorField, SummaryOfAReceiverCapture)
{
    SKIP_WITHOUT_CAPTURES();
    ExpectSummaryOf((CaptureFolder() / "receivers" / "bt451.nmea").string(), m_dir / "config");
}

TEST_F(MonitorField, SignalFiguresOfASimulatedMultiSystemReceiver)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "1", "--seed", "3", "--systems",
                    "gps,glonass,galileo,beidou", "--link", link()});
    ASSERT_EQ(sim.device(), link());
    const ProgramResult r = Monitor({"--report", "--all-systems", "--record", file("run.nmea"), "--seconds", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Worked out from the bytes the monitor recorded.
    SignalFigures expected;
    LineCutter cutter;
    cutter.Feed(ReadFile(file("run.nmea")),
                [&](std::u16string_view wide) { expected.Line(std::string(wide.begin(), wide.end())); });
    ASSERT_GT(expected.epochs, 5);
    const auto summaries = Messages(r.out, u"summary");
    ASSERT_EQ(summaries.size(), 1u) << r.out;
    const JsonValue& s = summaries[0];
    EXPECT_NEAR(s["top4_snr"].number, expected.sum / expected.epochs, 0.05 + 1e-9);
    const JsonValue& bySystem = s["top4_snr_by_system"];
    ASSERT_EQ(bySystem.object.size(), expected.bySystem.size()) << r.out;
    for (const auto& [system, figure] : expected.bySystem)
        EXPECT_NEAR(bySystem[std::string(1, system)].number, figure.first / figure.second, 0.05 + 1e-9) << system;
    EXPECT_EQ(expected.bySystem.size(), 4u) << "G, R, E and C";
}

} // namespace
