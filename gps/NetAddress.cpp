#include "gps/NetAddress.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kGpsdScheme = "gpsd://";

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool ValidPort(std::string_view port)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

bool ValidDevice(std::string_view device)
{
    return device.size() > 1 && device.front() == '/' && std::none_of(device.begin(), device.end(), [](char c) {
               return IsControl(c) || c == '"' || c == '\\' || c == '=';
           });
}

} // namespace

std::string NetAddress::Description() const
{
    const bool bracket = host.find(':') != std::string::npos;
    return std::string(kind == Kind::Gpsd ? "gpsd " : "tcp ") + (bracket ? "[" + host + "]" : host) + ":" + port;
}

bool IsNetAddress(std::string_view text)
{
    return text.starts_with(kTcpScheme) || text.starts_with(kGpsdScheme);
}

std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string& error)
{
    NetAddress address;
    std::string_view rest;
    if (text.starts_with(kTcpScheme)) {
        rest = text.substr(kTcpScheme.size());
    } else if (text.starts_with(kGpsdScheme)) {
        address.kind = NetAddress::Kind::Gpsd;
        rest = text.substr(kGpsdScheme.size());
    } else {
        error = "not a network source (tcp://HOST:PORT or gpsd://HOST[:PORT][/DEVICE])";
        return std::nullopt;
    }

    const std::size_t slash = rest.find('/');
    std::string_view hostPort = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        if (address.kind == NetAddress::Kind::Tcp) {
            error = "a tcp:// source names a host and a port only";
            return std::nullopt;
        }
        const std::string_view device = rest.substr(slash);
        if (!ValidDevice(device)) {
            error = "the device path is not usable: " + std::string(device);
            return std::nullopt;
        }
        address.device = device;
    }

    std::string_view host = hostPort;
    std::string_view port;
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) {
            error = "an IPv6 address lacks its closing bracket";
            return std::nullopt;
        }
        host = hostPort.substr(1, close - 1);
        const std::string_view after = hostPort.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            error = "unexpected text after the address: " + std::string(after);
            return std::nullopt;
        }
        port = after.empty() ? std::string_view() : after.substr(1);
        if (after == ":")
            port = ":"; // an empty port is an error below
    } else if (const std::size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
        if (port.empty())
            port = ":";
    }
    if (host.empty() || std::any_of(host.begin(), host.end(), [](char c) { return IsControl(c) || c == ' '; }) ||
        host.find_first_of("[]/") != std::string_view::npos) {
        error = "the host is missing or malformed";
        return std::nullopt;
    }
    if (port.empty() && address.kind == NetAddress::Kind::Gpsd)
        port = NetAddress::kGpsdDefaultPort;
    if (port.empty()) {
        error = "a tcp:// source needs a port";
        return std::nullopt;
    }
    if (!ValidPort(port)) {
        error = "the port is not a number from 1 to 65535";
        return std::nullopt;
    }
    address.host = host;
    address.port = port;
    return address;
}
