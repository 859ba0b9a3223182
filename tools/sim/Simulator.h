#pragma once

#include "Options.h"
#include "Replay.h"

#include <csignal>

namespace sim {

// Set by SIGTERM, SIGINT and SIGHUP; the run loop ends at its next tick.
extern volatile std::sig_atomic_t g_stopRequested;

// Creates the device, announces it on stdout and plays until stopped or unplugged.
// Returns the exit status: 0 after a stop or an unplug, 2 when the device cannot be set up.
int RunSimulator(const Options& options, const std::vector<Epoch>& capture);

} // namespace sim
