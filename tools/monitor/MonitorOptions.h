#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line of satlook-monitor.
struct MonitorOptions {
    std::uint32_t baud = 4800;
    bool demo = false;
    bool coldStart = false;
    std::optional<double> seconds; // run until a signal when absent
    std::vector<std::pair<int, std::string>> pins; // --map COMn:=PATH as (n, PATH); PATH may be a network source
    std::string port;
};

inline constexpr const char* kMonitorUsage =
    "usage: satlook-monitor [--baud N] [--demo] [--cold-start] [--seconds S] [--map COMn:=PATH]... PORT\n"
    "  PORT is a port name (COM1: to COM9:), a device path or a network source:\n"
    "  tcp://HOST:PORT or gpsd://HOST[:PORT][/DEVICE]; --map pins a name to any of these.\n";

// Parses the arguments after the program name; on a usage error returns nothing and sets error.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error);
