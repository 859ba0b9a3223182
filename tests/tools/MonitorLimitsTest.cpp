// satlook-monitor when what it writes to stops taking bytes: a recording FIFO whose reader closes,
// reads nothing or never comes, a recording path that is a symbolic link, and a standard output
// that is not read. A pseudo-terminal flooded with sentences stands in for a fast receiver.
#include "NmeaLines.h"
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Keeps the pseudo-terminal's input full with RMC lines until destroyed.
class Flood {
public:
    explicit Flood(const PtyPair& pty)
        : m_thread([&pty, this] {
              std::string block;
              for (int n = 0; n < 200; ++n)
                  block += RmcLine(n);
              while (!m_stop)
                  if (pty.SendSome(block) == 0)
                      std::this_thread::sleep_for(5ms);
          })
    {}
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class MonitorLimits : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        std::string tmpl = (fs::temp_directory_path() / "satlook-monitor-limits-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        monitor.setProcessEnvironment(env);
    }
    void TearDown() override
    {
        if (monitor.state() != QProcess::NotRunning) {
            monitor.kill();
            monitor.waitForFinished();
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string Path(const char* name) const { return (dir / name).string(); }

    void Start(const QStringList& args)
    {
        monitor.start(SATLOOK_MONITOR_PATH,
                      QStringList{"--report"} + args + QStringList{QString::fromStdString(pty.SlavePath())});
        ASSERT_TRUE(monitor.waitForStarted());
        timer.start();
    }
    // Waits up to the limit for the end; the milliseconds from the start, -1 when it did not end.
    qint64 WaitEnd(int limitMs)
    {
        if (!monitor.waitForFinished(limitMs))
            return -1;
        return timer.elapsed();
    }
    std::string Err() { return monitor.readAllStandardError().toStdString(); }

    PtyPair pty;
    fs::path dir;
    QProcess monitor;
    QElapsedTimer timer;
};

TEST_F(MonitorLimits, FifoWhoseReaderClosesEndsTheRunWithAMessage)
{
    const std::string fifo = Path("run.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Flood flood(pty);
    Start({"--record", QString::fromStdString(fifo), "--seconds", "30"});
    // The reader takes a little and goes away.
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got(512, '\0');
    ASSERT_GT(::read(reader, got.data(), got.size()), 0);
    ::close(reader);

    ASSERT_GE(WaitEnd(10000), 0) << "still running after the FIFO's reader closed it";
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_EQ(Err(), "satlook-monitor: cannot write " + fifo + ": the program reading it closed it\n");
    EXPECT_TRUE(monitor.readAllStandardOutput().contains(R"({"msg":"summary")"));
}

TEST_F(MonitorLimits, FifoThatIsNotReadNeverHoldsUpTheEnd)
{
    const std::string fifo = Path("run.fifo");
    const struct {
        const char* what;
        bool reader; // a reader holds the FIFO open but never reads
        const char* reason;
    } cases[] = {
        {"a reader that never reads", true, "the last bytes were not taken in time"},
        {"no reader", false, "no program opened the FIFO for reading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        {
            Flood flood(pty);
            Start({"--record", QString::fromStdString(fifo), "--seconds", "3"});
            const qint64 endedMs = WaitEnd(15000);
            ASSERT_GE(endedMs, 0) << "ignored --seconds 3";
            EXPECT_LT(endedMs, 4500);
        }
        EXPECT_EQ(monitor.exitCode(), 1);
        EXPECT_EQ(Err(), "satlook-monitor: cannot write " + fifo + ": " + c.reason + "\n");
        if (reader >= 0)
            ::close(reader);
        ::unlink(fifo.c_str());
    }
}

TEST_F(MonitorLimits, RecordingPathThatIsASymbolicLinkIsRefused)
{
    const std::string target = Path("precious.txt");
    const std::string link = Path("run.nmea");
    std::ofstream(target) << "keep me\n";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    Start({"--record", QString::fromStdString(link), "--seconds", "2"});
    ASSERT_GE(WaitEnd(10000), 0);
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_EQ(Err(),
              "satlook-monitor: cannot record to " + link + ": it is a symbolic link; name the file it points to\n");
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
}

} // namespace
