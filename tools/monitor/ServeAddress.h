#pragma once

#include <optional>
#include <string>

// Where satlook-monitor --serve listens: loopback unless an address is named.
struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;
};

// "PORT", "ADDRESS:PORT" or "[IPV6]:PORT"; PORT 0 to 65535, 0 for any free port. Nothing on a malformed text.
std::optional<ServeAddress> ParseServeAddress(const std::string& text);
