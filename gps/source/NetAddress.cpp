#include "gps/source/NetAddress.h"

#include "gps/source/PrintableText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kGpsdScheme = "gpsd://";

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Empty when the port is usable, else what is wrong with it.
std::string PortProblem(std::string_view port)
{
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "the port is not a number: " + PrintableText(port);
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || value < 1 || value > 65535)
        return "port out of range: " + PrintableText(port) + " (1 to 65535)";
    return {};
}

// Whether the text begins with the scheme, in any case.
bool HasScheme(std::string_view text, std::string_view scheme)
{
    return text.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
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
    return HasScheme(text, kTcpScheme) || HasScheme(text, kGpsdScheme);
}

std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string& error)
{
    NetAddress address;
    std::string_view rest;
    if (HasScheme(text, kTcpScheme)) {
        rest = text.substr(kTcpScheme.size());
    } else if (HasScheme(text, kGpsdScheme)) {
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
            error = "the device path is not usable: " + PrintableText(device);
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
            error = "unexpected text after the address: " + PrintableText(after);
            return std::nullopt;
        }
        port = after.empty() ? std::string_view() : after.substr(1);
        if (after == ":")
            port = ":"; // an empty port is an error below
    } else if (std::count(hostPort.begin(), hostPort.end(), ':') > 1) {
        error = "put an IPv6 address in brackets, as in gpsd://[::1]:2947";
        return std::nullopt;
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
    if (port == ":") {
        error = "the port is missing after the colon";
        return std::nullopt;
    }
    if (const std::string problem = PortProblem(port); !problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    address.host = host;
    address.port = port;
    return address;
}
