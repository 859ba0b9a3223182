// How much a GPS daemon between receiver and Satlook delays and loses: a pseudo-terminal plays
// the receiver, Debian's gpsd reads it, and the serial port object reads gpsd://. For each epoch
// (GGA, GSA, three GSV, RMC) the time from writing its RMC to reading it back is taken, once
// through the daemon and once straight from the pseudo-terminal for comparison.
//   bench_gpsd_latency [EPOCHS]     (default 100)
#include "GpsdDaemon.h"
#include "NmeaLines.h"
#include "PtyPair.h"

#include "gps/source/SerialCom.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Epoch n, its RMC last; the times differ from epoch to epoch.
std::vector<std::string> Epoch(int n)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", 10 + n / 3600 % 10, n / 60 % 60, n % 60);
    const std::string t = time;
    return {
        Line(WithChecksum("$GPGGA," + t + ",2411.1630,N,12036.6100,E,1,08,1.1,60.1,M,23.7,M,,")),
        Line(WithChecksum("$GPGSA,A,3,17,28,06,01,30,20,26,13,,,,,1.8,1.1,1.5")),
        Line(WithChecksum("$GPGSV,3,1,12,17,72,207,32,28,59,095,31,06,35,347,25,01,29,132,23")),
        Line(WithChecksum("$GPGSV,3,2,12,30,23,011,29,20,17,069,20,26,09,293,23,13,07,304,10")),
        Line(WithChecksum("$GPGSV,3,3,12,11,12,132,04,08,38,008,,02,35,348,,03,14,091,")),
        Line(WithChecksum("$GPRMC," + t + ",A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,")),
    };
}

struct Run {
    std::vector<double> latenciesMs;
    int sent = 0;
    int received = 0;
};

// Plays the epochs into the pseudo-terminal and reads them back from the port, every 200 ms.
Run Measure(const PtyPair& receiver, CSerialCom& port, int epochs, int firstEpoch)
{
    Run run;
    std::string pending;
    const auto readUntil = [&](const std::string& line, Clock::time_point limit) {
        while (Clock::now() < limit) {
            pollfd pfd{port.m_hCom, POLLIN, 0};
            ::poll(&pfd, 1, 5);
            char buffer[4096];
            std::uint32_t n = 0;
            port.Read(buffer, sizeof buffer, &n);
            pending.append(buffer, n);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string got = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                run.received += got.starts_with("$GP") && got.ends_with("\r\n");
                if (got == line)
                    return true;
            }
        }
        return false;
    };
    for (int i = 0; i < epochs; ++i) {
        const auto lines = Epoch(firstEpoch + i);
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
            receiver.Send(lines[k]);
        const auto sentAt = Clock::now();
        receiver.Send(lines.back());
        run.sent += static_cast<int>(lines.size());
        if (readUntil(lines.back(), sentAt + 5s))
            run.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
        std::this_thread::sleep_until(sentAt + 200ms);
    }
    return run;
}

void Report(const char* path, const Run& run)
{
    std::vector<double> sorted = run.latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0 : sorted.back();
    std::printf("%-22s sentences sent %d, received %d; RMC latency over %zu epochs: median %.2f ms, worst %.2f ms\n",
                path, run.sent, run.received, sorted.size(), median, worst);
}

} // namespace

int main(int argc, char** argv)
{
    const int epochs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (!GpsdDaemon::Installed()) {
        std::fprintf(stderr, "gpsd is not installed\n");
        return 1;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("satlook-gpsd-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;
    {
        PtyPair receiver;
        GpsdDaemon daemon(receiver.SlavePath(), folder.string());
        CSerialCom port;
        const std::string address = "gpsd://127.0.0.1:" + std::to_string(daemon.Port()) + receiver.SlavePath();
        if (!port.Open(std::u16string(address.begin(), address.end()), 4800, kFraming8N1)) {
            std::fprintf(stderr, "%s\n%s", port.LastError().c_str(), daemon.Log().c_str());
            status = 1;
        } else {
            // The daemon identifies the receiver from its first sentences; those are not counted.
            Measure(receiver, port, 10, 0);
            Report("through gpsd", Measure(receiver, port, epochs, 100));
            port.Close();
        }
        daemon.Stop();
        receiver.Receive(1 << 20, 100ms); // what the daemon's probes wrote
    }
    {
        PtyPair receiver;
        CSerialCom port;
        const std::string path = receiver.SlavePath();
        if (port.Open(std::u16string(path.begin(), path.end()), 4800, kFraming8N1))
            Report("straight from the pty", Measure(receiver, port, epochs, 100));
    }
    std::filesystem::remove_all(folder);
    return status;
}
