/*
 * Holds what the command lines of a campaign and of `analyze` come to, and the usage text that
 * explains them. The initial values are the defaults: the parsers overwrite a field only when its
 * option is given. Ranges and duplicates are checked while parsing, not by these types, so code
 * that fills them in another way has to keep the same rules. An empty optional or string generally
 * means that nothing was given.
 */
#pragma once

#include "gps/receiver/ReceiverFamilies.h"
#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceThresholds.h"
#include "tools/PortPins.h"
#include "tools/bench/Limits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of a satlook-bench campaign.
struct BenchSource {
    // Without its NAME= and FAMILY@ prefixes; not empty, and different from that of every other
    // source after a successful parse.
    std::string source;                   // what the monitor takes: a path, COMn:, tcp://, gpsd://
    // Also empty when the user chose none, so noReset has to be looked at before an empty family
    // is taken as one still to be recognised.
    std::optional<ReceiverFamily> family; // named with --reset or FAMILY@SOURCE
    // The parser never sets this together with a family.
    bool noReset = false;                 // none@SOURCE or --reset none
    // The key that --note looks up, so no two sources share a name that is not empty.
    std::string name;                     // NAME=SOURCE; empty without
    std::string note;                     // --note NAME=TEXT
};

// The ranges given here hold after a successful parse. With help or version set, the sources are
// left empty even if some were named.
struct BenchOptions {
    // Run in this order. --starts replaces the whole list, and the parser refuses a kind that
    // comes twice.
    std::vector<StartKind> starts{StartKind::Cold, StartKind::Warm, StartKind::Hot};
    // 1 to 1000.
    int runs = 3;
    // 0 to 1000000; 0 is allowed and means no hold after the first fix.
    double holdSeconds = 30;
    // 0.1 to 1000000, so a step always has some time to get its fix.
    double timeoutSeconds = 180;
    std::optional<GeoPoint> reference;
    // Never 0 after parsing.
    std::uint32_t baud = 4800;
    std::string out; // empty: satlook-bench-YYYYMMDD-HHMMSS in the current folder
    bool allSystems = false;
    PortPins pins;
    std::vector<BenchSource> sources;
    std::vector<Limit> limits;
    InterferenceThresholds interference;
    bool help = false;
    bool version = false;
};

// The options of `analyze`.
struct AnalyzeOptions {
    std::optional<GeoPoint> reference;
    std::string out; // empty: results.json on standard output
    // Files or folders in the order given; empty only when help is set.
    std::vector<std::string> recordings;
    std::vector<Limit> limits;
    InterferenceThresholds interference;
    bool help = false;
};

// One text for the campaign, `report` and `analyze`. The defaults in it (3 runs, 30 s hold, 180 s
// timeout, 4800 bit/s, cold,warm,hot) are typed by hand and not taken from BenchOptions, so a
// change there has to be made here too.
inline constexpr const char* kBenchUsage =
    "usage: satlook-bench [--starts cold,warm,hot] [--runs N] [--hold S] [--timeout S]\n"
    "                     [--reference LAT,LON[,ALT]] [--baud N] [--out DIR] [--reset FAMILY]\n"
    "                     [--all-systems] [--map COMn:=PATH]... [--limit NAME<=VALUE]...\n"
    "                     [--interference NAME=VALUE]... [--note NAME=TEXT]...\n"
    "                     [NAME=][FAMILY@]SOURCE...\n"
    "       satlook-bench report RESULTS.json... -o REPORT.html [--csv FILE]\n"
    "       satlook-bench analyze [--reference LAT,LON[,ALT]] [--limit NAME<=VALUE]...\n"
    "                     [--interference NAME=VALUE]... [--out DIR] RECORDING...\n"
    "Runs a start campaign over several receivers at once: for each run and each start kind, sends\n"
    "every receiver its reset command, times its first fix and holds it to gather accuracy, fix and\n"
    "signal figures. Writes results.json, report.html and every received byte to DIR.\n"
    "SOURCE is what satlook-monitor takes: a device path, COMn:, tcp://HOST:PORT or\n"
    "gpsd://HOST[:PORT][/DEVICE]. FAMILY@ names its receiver family (sirf, mtk, ubx, or none for\n"
    "no reset); without one the family is recognised from what the receiver sends. NAME= names the\n"
    "receiver in the report (letters, digits, '.', '_' and '-', up to 32).\n"
    "  --starts LIST     start kinds to run, in order (default cold,warm,hot)\n"
    "  --runs N          runs of every start kind (default 3)\n"
    "  --hold S          seconds to hold after each first fix, gathering figures (default 30)\n"
    "  --timeout S       seconds to wait for a first fix after a reset (default 180)\n"
    "  --reference LAT,LON[,ALT]  take accuracy against this place instead of the mean of the fixes\n"
    "  --baud N          line speed of serial devices in bit/s (default 4800)\n"
    "  --out DIR         where the results go (default satlook-bench-YYYYMMDD-HHMMSS); DIR must not\n"
    "                    hold results already\n"
    "  --reset FAMILY    the family of every receiver without FAMILY@: sirf, mtk, ubx or none\n"
    "  --all-systems     decode every satellite system's talkers\n"
    "  --map COMn:=PATH  pin a port name to a path or network source for this run; may be repeated\n"
    "  --limit NAME<=VALUE, --limit NAME>=VALUE  a pass/fail limit on every receiver's figure NAME,\n"
    "                    e.g. ttff_cold_median_s<=35, cep50_m<=2.5, failed_starts<=0; may be repeated\n"
    "  --interference NAME=VALUE  set a threshold of every receiver's interference watch, e.g.\n"
    "                    drop_warning=8; may be repeated\n"
    "  --note NAME=TEXT  a note on the receiver named NAME, shown in the report\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "Exit status: 0 when every receiver fixed in every run, passed every limit and its figures raise\n"
    "no doubt; 1 otherwise; 2 for a bad command line.\n";

// Parse the arguments after the program name (after "analyze" for AnalyzeOptions); on a usage
// error return nothing and set error.
std::optional<BenchOptions> ParseBenchOptions(const std::vector<std::string>& args, std::string& error);
// With --help this succeeds even without a recording, so the caller has to look at help before it
// uses the recordings.
std::optional<AnalyzeOptions> ParseAnalyzeOptions(const std::vector<std::string>& args, std::string& error);
