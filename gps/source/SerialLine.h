#pragma once

#include <cstdint>
#include <optional>

// Line setup of an open serial device through termios2, so that any rate (14400 included) can be
// set with BOTHER. Kept apart from <termios.h>, whose definitions clash with the kernel's.
namespace serial_line {

// Raw mode, no flow control, reads returning at once (VMIN 0, VTIME 0), the given rate and
// framing. byteSize 5..8; parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits 0 one, 2 two.
// Returns 0 on success, else an errno value (EINVAL for settings the line cannot take, or when
// the rate read back differs from the one asked for).
int Configure(int fd, std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity, std::uint8_t stopBits);

// The output rate the device reports, or nothing when it cannot be read.
std::optional<std::uint32_t> ReadSpeed(int fd);

} // namespace serial_line
