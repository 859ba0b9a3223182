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
    bool allSystems = false;
    std::optional<double> seconds; // run until a signal when absent
    std::vector<std::pair<int, std::string>> pins; // --map COMn:=PATH as (n, PATH)
    std::string port;
};

inline constexpr const char* kMonitorUsage =
    "usage: satlook-monitor [--baud N] [--demo] [--cold-start] [--all-systems] [--seconds S] [--map COMn:=PATH]... PORT\n"
    "  PORT is a port name (COM1: to COM9:) or a device path.\n"
    "  --all-systems decodes every satellite system's talkers; records add gnssSatellites.\n";

// Parses the arguments after the program name; on a usage error returns nothing and sets error.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error);
