// satlook-monitor when what it writes to stops taking bytes: a recording FIFO whose reader closes,
// reads nothing or never comes, a recording path that is a symbolic link, and a standard output
// that is not read. A pseudo-terminal flooded with sentences stands in for a fast receiver.
#include "LoopbackServer.h"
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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
        // The smallest pipe a FIFO can have, so that the run's bytes outgrow it however late the
        // port opens on a busy machine.
        if (reader >= 0)
            ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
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

TEST_F(MonitorLimits, StandardOutputThatIsNotReadDropsLinesAndStopsOnSigterm)
{
    // A network source sending as fast as it can; the monitor's standard output is a pipe nobody reads.
    std::atomic<bool> flooding{true};
    LoopbackServer server([&](LoopbackServer& s, int client) {
        std::string block;
        for (int n = 0; n < 200; ++n)
            block += RmcLine(n);
        while (flooding && s.Send(client, block)) {}
    });
    const std::string address = "tcp://127.0.0.1:" + std::to_string(server.Port());
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const std::string err = Path("stderr.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFd, STDERR_FILENO);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::execl(SATLOOK_MONITOR_PATH, "satlook-monitor", "--report", address.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::close(out[1]);
    const auto readErr = [&] {
        std::ifstream in(err);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (readErr().find("not being read") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        EXPECT_NE(readErr().find("standard output is not being read"), std::string::npos) << readErr();

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        QElapsedTimer stopping;
        stopping.start();
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0 && stopping.elapsed() < 5000)
            std::this_thread::sleep_for(10ms);
        EXPECT_LT(stopping.elapsed(), 1000) << "SIGTERM took too long to end the run";
        if (stopping.elapsed() >= 5000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status));
    }
    flooding = false;
    ::close(out[0]);
}

// A server that sends, closes its listener for a few seconds and comes back: the run goes on,
// telling why each reconnection failed, and reads the server again once it is back.
TEST_F(MonitorLimits, NetworkSourceThatComesBackIsReadAgain)
{
    std::uint16_t port = 0;
    const int listener = ListenOnLoopback(4, port);
    ASSERT_GE(listener, 0);
    const auto serveOnce = [](int from, int seconds) {
        const int client = ::accept4(from, nullptr, nullptr, SOCK_CLOEXEC);
        for (int n = 0; client >= 0 && n < seconds * 10; ++n) {
            const std::string rmc = RmcLine(n);
            if (::send(client, rmc.data(), rmc.size(), MSG_NOSIGNAL) < 0)
                break;
            std::this_thread::sleep_for(100ms);
        }
        ::close(client);
    };
    std::thread server([&] {
        serveOnce(listener, 1);
        ::close(listener);
        std::this_thread::sleep_for(5s);
        std::uint16_t samePort = port;
        const int again = ListenOnLoopback(4, samePort);
        if (again >= 0)
            serveOnce(again, 30);
        ::close(again);
    });
    monitor.start(SATLOOK_MONITOR_PATH, {"--seconds", "14", QString("tcp://127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(monitor.waitForStarted());
    timer.start();
    const qint64 endedMs = WaitEnd(30000);
    server.join();
    ASSERT_GE(endedMs, 0);
    EXPECT_GE(endedMs, 13500) << "the run ended early";
    EXPECT_EQ(monitor.exitCode(), 0);
    const std::string err = Err();
    EXPECT_NE(err.find(": Connection refused; connecting again in 1 s\n"), std::string::npos) << err;
    const std::string out = monitor.readAllStandardOutput().toStdString();
    const auto restart = out.find(R"({"msg":"restart"})");
    ASSERT_NE(restart, std::string::npos) << out;
    EXPECT_NE(out.find(R"({"msg":"notify","code":4)", restart), std::string::npos) << "nothing read after the return";
}

} // namespace
