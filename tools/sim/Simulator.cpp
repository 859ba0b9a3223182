#include "Simulator.h"

#include "CommandListener.h"
#include "EpochSentences.h"
#include "FamilyCommands.h"
#include "LineBreaker.h"
#include "LinePacer.h"
#include "LineSpeed.h"
#include "Player.h"
#include "PtyDevice.h"
#include "RandomSource.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace sim {

volatile std::sig_atomic_t g_stopRequested = 0;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(10);

Clock::duration Seconds(double s)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Bytes as a receiver at another rate looks: random, but never a '$', so no sentence start.
std::string Noise(std::size_t count, RandomSource& random)
{
    std::string out(count, '\0');
    for (char& c : out) {
        auto b = static_cast<unsigned char>(random.Next() & 0xFF);
        c = static_cast<char>(b == '$' ? 0xA4 : b);
    }
    return out;
}

// Writes what the device takes now; the rest is lost, as on a UART nobody reads.
void WriteOrDrop(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

} // namespace

int RunSimulator(const Options& options, const std::vector<Epoch>& capture)
{
    PtyDevice device;
    std::string error;
    if (!device.Open(options.baud, error) || (!options.link.empty() && !device.MakeLink(options.link, error))) {
        std::fprintf(stderr, "satlook-sim: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s\n", options.link.empty() ? device.Path().c_str() : options.link.c_str());
    std::fflush(stdout);

    const std::uint64_t seed =
        options.seedGiven ? options.seed : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    Player player(options, capture, seed);
    RandomSource noiseSource(static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
    CommandListener listener;
    std::optional<FamilyCommands> family;
    if (options.family)
        family.emplace(*options.family);
    LinePacer pacer(options.baud);
    // What the receiver sends of itself (start-up output, answers), ahead of the next epoch.
    std::string own = family ? family->StartupOutput() : std::string();
    std::string outgoing;
    std::size_t outgoingSent = 0;

    const Clock::time_point start = Clock::now();
    const Clock::duration period = Seconds(1.0 / options.rate);
    Clock::time_point nextEpoch = start;

    while (!g_stopRequested) {
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if (options.unplugAfter && elapsed >= *options.unplugAfter) {
            device.Close();
            return 0;
        }
        const bool silent = options.silentAfter && elapsed >= *options.silentAfter;

        char in[512];
        ssize_t n;
        while ((n = ::read(device.Master(), in, sizeof in)) > 0) {
            // Bytes sent at another rate arrive as framing errors: nothing to act on, and a
            // command begun before them is lost as well.
            if (LineSpeed(device.Slave()) != options.baud) {
                listener = CommandListener{};
                if (family)
                    family.emplace(*options.family);
                continue;
            }
            const std::string_view bytes(in, static_cast<std::size_t>(n));
            for (const std::string& line : listener.Feed(bytes)) {
                std::fprintf(stderr, "received: %s\n", Printable(line).c_str());
                std::fflush(stderr);
                if (!family && IsColdStart(line))
                    player.ColdStart();
            }
            for (const FamilyCommands::Command& command :
                 family ? family->Feed(bytes) : std::vector<FamilyCommands::Command>{}) {
                if (command.kind == FamilyCommands::Command::Reset) {
                    std::fprintf(stderr, "restart: %s\n", std::string(StartKindName(command.start)).c_str());
                    std::fflush(stderr);
                    player.Restart(command.start);
                    own += family->StartupOutput();
                } else {
                    own += family->VersionAnswer();
                }
            }
        }

        if (outgoingSent == outgoing.size() && !own.empty()) {
            outgoing = std::move(own);
            own.clear();
            outgoingSent = 0;
        } else if (now >= nextEpoch && outgoingSent == outgoing.size()) {
            outgoing = player.NextEpoch(std::chrono::system_clock::now());
            outgoingSent = 0;
            nextEpoch += period;
            if (nextEpoch < now)
                nextEpoch = now;
        }
        // A silent receiver keeps its clock and model running but sends nothing.
        if (silent)
            outgoingSent = outgoing.size();

        if (outgoingSent == outgoing.size())
            pacer.Idle(now);
        const std::size_t count = std::min(pacer.Due(now), outgoing.size() - outgoingSent);
        if (count > 0) {
            // The consumer may change its speed at any moment: look right before the write, and if
            // it changed meanwhile, the bytes crossed the change and arrive garbled, so drop them.
            const unsigned speed = LineSpeed(device.Slave());
            WriteOrDrop(device.Master(),
                        speed == options.baud ? outgoing.substr(outgoingSent, count) : Noise(count, noiseSource));
            if (LineSpeed(device.Slave()) != speed)
                device.DropUnread();
            outgoingSent += count;
            pacer.Sent(count);
        }

        pollfd p{device.Master(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kTick).count()));
    }
    return 0;
}

} // namespace sim
