/*
 * Splits a listening address at its last colon and checks host and port separately, keeping the
 * default host when there is no colon.
 */
#include "ServeAddress.h"

#include "tools/CommandLine.h"

std::optional<ServeAddress> ParseServeAddress(const std::string& text)
{
    ServeAddress address;
    std::string port = text;
    // "[::1]:8080" splits into "::1" and 8080, while a bare "::1" leaves ":" as its host and is
    // rejected.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        else if (host.find(':') != std::string::npos)
            return std::nullopt; // an IPv6 address goes in brackets
        if (host.empty())
            return std::nullopt;
        address.host = host;
    }
    if (!ParseWholeNumber(port, address.port) || address.port < 0 || address.port > 65535)
        return std::nullopt;
    return address;
}
