#pragma once

namespace sim {

// The line speed a terminal is set to (output speed), or 0 when it cannot be read.
// Reads termios2, so rates that have no B-constant (such as 14400) come back exactly.
unsigned LineSpeed(int fd);

// Sets both speeds of a terminal to any rate (BOTHER). Returns false on failure.
bool SetLineSpeed(int fd, unsigned baud);

} // namespace sim
