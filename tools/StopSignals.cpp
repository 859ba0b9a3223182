#include "tools/StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested = true;
}

} // namespace

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested()
{
    return g_stopRequested;
}
