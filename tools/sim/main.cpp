// satlook-sim: a simulated GPS receiver on a pseudo-terminal.
#include "Options.h"
#include "Replay.h"
#include "Simulator.h"
#include "WriteRun.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void OnStopSignal(int)
{
    sim::g_stopRequested = 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "satlook-sim: %s (satlook-sim --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options->help || options->version) {
        std::fputs(options->help ? sim::kUsage : "satlook-sim " SATLOOK_VERSION "\n", stdout);
        return 0;
    }
    std::vector<sim::Epoch> capture;
    if (!options->replay.empty()) {
        auto loaded = sim::LoadCapture(options->replay, error);
        if (!loaded) {
            std::fprintf(stderr, "satlook-sim: %s\n", error.c_str());
            return 2;
        }
        capture = std::move(*loaded);
    }

    if (!options->write.empty())
        return sim::WriteRun(*options, capture);

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    return sim::RunSimulator(*options, capture);
}
