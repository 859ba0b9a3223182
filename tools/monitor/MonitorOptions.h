/*
 * Holds the monitor's settings and its usage text. ParseMonitorOptions starts from the defaults
 * below and overwrites only what the arguments name, so an initial value here is what a run
 * without that option gets. Optional fields keep "not given" apart from a given 0. The usage text
 * is a separate literal that repeats option names, defaults and ranges, so a change to the parser
 * or to a default needs the same change there.
 */
#pragma once

#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceThresholds.h"
#include "tools/PortPins.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line of satlook-monitor.
struct MonitorOptions {
    // The parser refuses 0, so a parsed value is at least 1.
    std::uint32_t baud = 4800;
    bool demo = false;
    bool coldStart = false;
    bool help = false;
    bool version = false;
    // 0 is accepted and differs from absent.
    std::optional<double> coldStartAfter; // seconds after the port opened
    // Also set by --report-every, --reference and --interference, so code that wants to know
    // whether to report need only test this flag.
    bool report = false;
    // At least 1 when it comes from the parser; when absent, no summary interval was asked for.
    std::optional<double> reportEvery; // seconds between summaries during the run
    std::optional<GeoPoint> reference; // where the receiver truly stands, for the accuracy figures
    // Each --interference option changes this same object, so repeated options add up.
    InterferenceThresholds interference;
    std::string record;          // file for the received bytes, none when empty
    std::string survey;          // the site survey's store, none when empty
    // The parser accepts 1 to 60, so the default is also the longest interval.
    double surveySaveEvery = 60; // seconds between the survey's saves
    bool allSystems = false;
    std::optional<double> seconds; // run until a signal when absent
    PortPins pins;
    // May be empty when help or version is set, because the parser then asks for no port.
    std::string port;
};

// The pieces join into one string, so each line needs its own newline at the end.
inline constexpr const char* kMonitorUsage =
    "usage: satlook-monitor [--baud N] [--demo] [--all-systems] [--cold-start] [--cold-start-after S]\n"
    "                       [--report] [--report-every S] [--reference LAT,LON[,ALT]]\n"
    "                       [--interference NAME=VALUE]... [--record FILE] [--survey FILE]\n"
    "                       [--survey-save-every S] [--seconds S]\n"
    "                       [--map COMn:=PATH]... PORT\n"
    "Opens PORT as the Setup page does, runs the reader and prints every message it posts as one JSON\n"
    "object per line. PORT is a port name (COM1: to COM9:), a device path or a network source:\n"
    "tcp://HOST:PORT or gpsd://HOST[:PORT][/DEVICE].\n"
    "  --baud N              line speed in bit/s (default 4800)\n"
    "  --demo                store the built-in demonstration sentences, as demonstration mode does\n"
    "  --all-systems         decode every satellite system's talkers; records add gnssSatellites\n"
    "  --cold-start          send the cold-start command once the port is open\n"
    "  --cold-start-after S  send the cold-start command S seconds after the port opened\n"
    "  --report              add the time to first fix after the start and each cold start, a line\n"
    "                        whenever an interference event opens, changes level or closes, and a\n"
    "                        summary of the run at the end: accuracy, fix, signal and interference\n"
    "  --report-every S      also print the summary every S seconds during the run (implies --report)\n"
    "  --reference LAT,LON[,ALT]  take accuracy against this place instead of the mean of the fixes:\n"
    "                        decimal degrees, altitude in metres as GGA gives it (implies --report)\n"
    "  --interference NAME=VALUE  set a threshold of the interference watch, e.g. drop_warning=8;\n"
    "                        may be repeated (implies --report)\n"
    "  --record FILE         keep every received byte in FILE, as it arrived\n"
    "  --survey FILE         survey the antenna's sky into the SQLite file FILE from the first fix on,\n"
    "                        going on with the survey FILE holds (same receiver, within 500 m); the\n"
    "                        summary gains a survey object\n"
    "  --survey-save-every S save the survey every S seconds, 1 to 60 (default 60)\n"
    "  --seconds S           end after S seconds (default: run until SIGINT or SIGTERM)\n"
    "  --map COMn:=PATH      pin a port name to a path or network source for this run; may be repeated\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

// Parses the arguments after the program name; on a usage error returns nothing and sets error.
std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error);
