#pragma once

#include <optional>
#include <string>
#include <string_view>

// A receiver reached over the network instead of a device path, as a port pin names it:
//   tcp://HOST:PORT                 the bytes of a TCP connection as they come
//   gpsd://HOST[:PORT][/DEVICE]     the NMEA a GPS daemon passes on (port 2947 when absent),
//                                   of one of its devices when a path is given
// HOST is a name, an IPv4 address or an IPv6 address in brackets. The scheme may be written in any
// case; the rest is taken as written.
struct NetAddress {
    enum class Kind { Tcp, Gpsd };
    static constexpr std::string_view kGpsdDefaultPort = "2947";

    Kind kind = Kind::Tcp;
    std::string host;   // without brackets
    std::string port;   // decimal, 1 to 65535
    std::string device; // gpsd only: the daemon's device path, empty for all its devices

    // "tcp 192.168.1.20:10110", "gpsd localhost:2947", "gpsd [::1]:2947"
    std::string Description() const;
};

// Whether the text begins like a network source ("tcp://" or "gpsd://", in any case); it may still
// be malformed.
bool IsNetAddress(std::string_view text);

// The address the text names; nothing, with the reason in error, when it is malformed. A device
// path must begin with '/' and hold no quote, backslash, '=' or control character, since it is
// passed on inside the daemon's requests.
std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string& error);
