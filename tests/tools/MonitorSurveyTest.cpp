// satlook-monitor --survey on the simulator: the store it writes reads back, a second run goes on
// with it, another place or a file that is no survey store is refused, and a kill -9 loses at most
// the last save's interval.
#include "JsonValue.h"
#include "SimProcess.h"
#include "tools/monitor/SurveyStore.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A static receiver at twenty epochs a second with two systems on two bands, fixed at once.
std::vector<std::string> SimAt(const std::string& place, const std::string& link)
{
    return {"--baud", "115200", "--rate",     "20",  "--ttff",    "0.2",         "--static",  "--seed", "3",
            "--link", link,     "--position", place, "--systems", "gps,galileo", "--signals", "l1,l5"};
}

// The first column of the first row of a query on the store, opened to read only; empty on error.
std::string Scalar(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            if (const auto* text = sqlite3_column_text(statement, 0))
                value = reinterpret_cast<const char*>(text);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

long long Number(const std::string& path, const char* sql)
{
    const std::string text = Scalar(path, sql);
    return text.empty() ? -1 : std::stoll(text);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MonitorSurvey : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setenv("XDG_CONFIG_HOME", (Dir() / "config").c_str(), 1);
    }

    fs::path Dir() const { return fs::path(m_dir.path().toStdString()); }
    std::string Link() const { return (Dir() / "gps0").string(); }
    std::string Store() const { return (Dir() / "sky.survey").string(); }

    std::vector<std::string> MonitorArgs(std::vector<std::string> args) const
    {
        args.insert(args.begin(),
                    {"--baud", "115200", "--map", "COM3:=" + Link(), "--survey", Store(), "--survey-save-every", "1"});
        args.push_back("COM3:");
        return args;
    }

    ProgramResult Monitor(std::vector<std::string> args) const
    {
        return runToEnd(SATLOOK_MONITOR_PATH, MonitorArgs(std::move(args)));
    }

    QTemporaryDir m_dir;
};

// The summary's survey object of a monitor's output.
JsonValue SurveyOf(const std::string& out)
{
    const auto lines = ParseJsonLines(out);
    EXPECT_TRUE(lines);
    if (lines)
        for (const JsonValue& line : *lines)
            if (line["msg"].string == u"summary")
                return line["survey"];
    return {};
}

TEST_F(MonitorSurvey, TheStoreReadsBackAndASecondRunGoesOn)
{
    SimProcess sim(SimAt("48.1,11.5,520", Link()));
    ASSERT_EQ(sim.device(), Link());
    const ProgramResult first = Monitor({"--report", "--seconds", "2"});
    ASSERT_EQ(first.status, 0) << first.err;
    const JsonValue survey = SurveyOf(first.out);
    ASSERT_EQ(survey.kind, JsonValue::Kind::Object) << first.out;
    EXPECT_EQ(survey["curve"].object.count("L1"), 1u);
    EXPECT_EQ(survey["curve"].object.count("L5"), 1u);
    EXPECT_EQ(survey["curve"]["L1"].array.size(), 9u);
    EXPECT_EQ(survey["obstructed"].kind, JsonValue::Kind::Array);

    SurveyStore store;
    ASSERT_TRUE(store.Open(Store())) << store.Error();
    ASSERT_TRUE(store.StoredSite());
    EXPECT_NEAR(store.StoredSite()->place.latitude, 48.1, 1e-3);
    EXPECT_EQ(store.StoredSite()->source, "COM3:");
    SiteSurvey stored;
    ASSERT_TRUE(store.Load(stored)) << store.Error();
    EXPECT_EQ(static_cast<double>(stored.Epochs()), survey["epochs"].number);
    ASSERT_FALSE(stored.Signals().empty());
    const SurveySignal signal = stored.Signals().front();
    const std::size_t points = stored.History(signal).size();
    EXPECT_GT(points, 0u);
    EXPECT_EQ(Number(Store(), "SELECT count(*) FROM cells WHERE listed > 0 AND band = 'L5'") > 0, true);
    EXPECT_EQ(Scalar(Store(), "PRAGMA integrity_check"), "ok");

    const ProgramResult second = Monitor({"--report", "--seconds", "2"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_GT(SurveyOf(second.out)["epochs"].number, survey["epochs"].number);
    SurveyStore again;
    SiteSurvey continued;
    ASSERT_TRUE(again.Open(Store()) && again.Load(continued)) << again.Error();
    EXPECT_GT(continued.Epochs(), stored.Epochs());
    EXPECT_GT(continued.History(signal).size(), points);
}

TEST_F(MonitorSurvey, AStoreOfAnotherPlaceIsRefusedAndLeftAsItWas)
{
    {
        SimProcess sim(SimAt("48.1,11.5,520", Link()));
        ASSERT_EQ(sim.device(), Link());
        const ProgramResult first = Monitor({"--seconds", "1"});
        ASSERT_EQ(first.status, 0) << first.err;
    }
    const long long epochs = Number(Store(), "SELECT epochs FROM site");
    ASSERT_GT(epochs, 0);
    SimProcess elsewhere(SimAt("48.2,11.5,520", Link())); // 11 km north
    ASSERT_EQ(elsewhere.device(), Link());
    const ProgramResult refused = Monitor({"--seconds", "5"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(Store() + " holds the survey of an unnamed receiver on COM3: at 48.1,11.5"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("name another file"), std::string::npos) << refused.err;
    EXPECT_EQ(Number(Store(), "SELECT epochs FROM site"), epochs);
}

TEST_F(MonitorSurvey, AFileThatIsNoSurveyStoreIsRefusedAndLeftAsItWas)
{
    const std::string text = Store() + ".txt", other = Store() + ".db";
    std::ofstream(text) << "a note, not a survey\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    struct Case {
        std::string path, message;
    };
    for (const Case& c : {Case{text, " is not a survey store (not an SQLite database); name another file"},
                          Case{other, " is an SQLite database but not a survey store; name another file"}}) {
        SCOPED_TRACE(c.path);
        const std::string before = ReadBytes(c.path);
        const ProgramResult r =
            runToEnd(SATLOOK_MONITOR_PATH, {"--survey", c.path, "--map", "COM3:=" + Link(), "COM3:"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "satlook-monitor: " + c.path + c.message + "\n");
        EXPECT_EQ(ReadBytes(c.path), before);
    }
}

TEST_F(MonitorSurvey, AKillLosesAtMostTheLastSaveAndTheSurveyGoesOn)
{
    auto sim = std::make_unique<SimProcess>(SimAt("48.1,11.5,520", Link()));
    ASSERT_EQ(sim->device(), Link());
    QProcess monitor;
    QStringList args;
    for (const std::string& arg : MonitorArgs({}))
        args << QString::fromStdString(arg);
    monitor.start(SATLOOK_MONITOR_PATH, args);
    ASSERT_TRUE(monitor.waitForStarted());
    // Killed once it has saved a few times.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Number(Store(), "SELECT epochs FROM site") < 40 && std::chrono::steady_clock::now() < deadline &&
           !monitor.waitForFinished(100)) {}
    ASSERT_EQ(monitor.state(), QProcess::Running) << monitor.readAllStandardError().toStdString();
    const double killedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    monitor.kill(); // SIGKILL
    ASSERT_TRUE(monitor.waitForFinished());

    EXPECT_EQ(Scalar(Store(), "PRAGMA integrity_check"), "ok");
    const long long epochs = Number(Store(), "SELECT epochs FROM site");
    const double lastUtc = std::stod(Scalar(Store(), "SELECT last_utc FROM site"));
    // The save interval (1 s) and the way from the simulator's clock to the store, with room for a
    // busy machine: far less than the minute a default run may lose.
    EXPECT_LT(killedAt - lastUtc, 6.0);

    // The killed monitor could not take back the terminal's exclusive mode: a new simulator.
    sim.reset();
    sim = std::make_unique<SimProcess>(SimAt("48.1,11.5,520", Link()));
    ASSERT_EQ(sim->device(), Link());
    const ProgramResult again = Monitor({"--seconds", "1.5"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Scalar(Store(), "PRAGMA integrity_check"), "ok");
    EXPECT_GT(Number(Store(), "SELECT epochs FROM site"), epochs);
    EXPECT_GT(std::stod(Scalar(Store(), "SELECT last_utc FROM site")), lastUtc);
}

} // namespace
