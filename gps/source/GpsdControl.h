#pragma once

#include "gps/source/SocketWait.h"

#include <string>
#include <string_view>

// The GPS daemon's control socket, a local socket of the daemon's own machine: the one way the
// daemon documents for sending bytes to one of its devices ("&DEVICE=HEX", answered by a line
// beginning "OK" or "ERROR").
namespace gpsd_control {

// Where the daemon's control socket is when GPSD_SOCKET does not say.
inline constexpr const char* kDefaultSocket = "/run/gpsd.sock";
// How long a request waits for the daemon's answer.
inline constexpr int kAnswerTimeoutMs = 2000;

// GPSD_SOCKET when set, else the default.
std::string SocketPath();

// Asks the daemon to send the bytes to the device; false with the reason (and an errno value)
// when the socket cannot be reached, the daemon does not answer or refuses, or `cancelled` gave
// the request up (ECANCELED).
bool SendToDevice(const std::string& device, std::string_view bytes, const socket_wait::Cancelled& cancelled,
                  std::string& error, int& errorCode);

} // namespace gpsd_control
