#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// One epoch of a capture: its lines, each ending with CR LF.
using Epoch = std::vector<std::string>;

// Cuts a capture into epochs. A new epoch begins at an RMC or GGA line (any talker) whose time
// of day differs from the epoch's, or whose type already came in this epoch (so captures with
// empty time fields still split). Lines may end with LF or CR LF; empty lines are dropped.
std::vector<Epoch> SplitEpochs(const std::string& capture);

// Reads a capture file into epochs; nullopt with error set when it cannot be read or is empty.
std::optional<std::vector<Epoch>> LoadCapture(const std::string& path, std::string& error);

} // namespace sim
