#pragma once

#include "Options.h"
#include "Replay.h"

#include <vector>

namespace sim {

// Writes options.duration seconds of the run to options.write as fast as it can: the sentences a
// live run sends, their UTC from now on at 1/rate seconds an epoch. Returns the exit status: 0, or
// 2 when the file cannot be written.
int WriteRun(const Options& options, const std::vector<Epoch>& capture);

} // namespace sim
