#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace sim {

const char* const kUsage =
    "Usage: satlook-sim [options]\n"
    "\n"
    "Simulates a serial GPS receiver on a pseudo-terminal. The first line on standard output is\n"
    "the device path (or the --link path); open it at the simulator's baud rate to read NMEA.\n"
    "Runs until SIGTERM, SIGINT or SIGHUP. Every line written to the device is reported on standard\n"
    "error as \"received: <line>\" (other than printable ASCII shown as \\xHH); \"$PSRF104,...\" with\n"
    "reset configuration 4 is a cold start. While nobody reads and the device's buffer is full,\n"
    "the bytes are lost, as on a serial line nobody listens to; the simulator never waits for a reader.\n"
    "\n"
    "Options:\n"
    "  --baud N            line speed in bit/s, 8N1, paced at 10 bits a byte (default 4800).\n"
    "                      A reader whose port is set to another speed gets noise, as from a\n"
    "                      receiver at another rate; its writes are ignored.\n"
    "  --rate HZ           epochs per second, 0.1 to 20 (default 1). With --replay, the pace of the\n"
    "                      capture's epochs. An epoch that needs longer on the line than its period\n"
    "                      (about 470 bytes: 1 s at 4800 baud) delays the next one; none is skipped.\n"
    "  --ttff S            seconds without a fix after start and after a cold start (default 8).\n"
    "  --warm-ttff S       seconds without a fix after a warm start (default half of --ttff).\n"
    "  --hot-ttff S        seconds without a fix after a hot start (default 1, at most --ttff).\n"
    "  --family NAME       play a receiver of this family: sirf, mtk or ubx. It understands that\n"
    "                      family's cold, warm and hot start commands (and no other), answers its\n"
    "                      version query, and sends what such a receiver sends when it starts.\n"
    "                      Without it only \"$PSRF104,...\" with reset configuration 4 is a cold start.\n"
    "  --seed N            makes a run repeatable: same sentences apart from the UTC time and date.\n"
    "  --link PATH         create a symbolic link PATH to the device and print it instead; removed\n"
    "                      on exit. An existing file that is not a symbolic link is never replaced.\n"
    "  --silent-after S    stop sending after S seconds; the device stays and commands are still read.\n"
    "  --unplug-after S    after S seconds close the device (it disappears, the link is removed) and\n"
    "                      exit with status 0.\n"
    "  --garbage RATIO     send this share (0 to 1) of sentences broken: wrong or lower-case\n"
    "                      checksum, zero bytes, overlong or truncated lines.\n"
    "  --proprietary-only  send only proprietary \"$PS...\" sentences.\n"
    "  --replay FILE       play a captured NMEA file line by line, one epoch (a change of the time\n"
    "                      of day in RMC/GGA) per 1/rate seconds, from the start again at its end.\n"
    "                      Cold starts are reported but do not change the capture.\n"
    "  --systems LIST      the satellite systems tracked, any of gps,glonass,galileo,beidou\n"
    "                      (default gps: GPS sentences only). With more, a multi-system receiver:\n"
    "                      \"$GN\" GGA, RMC and VTG, one GSA per system with its NMEA 4.10 system\n"
    "                      id, one GSV series per system talker (GP, GL, GA, GB).\n"
    "  --static            keep the receiver standing still (by default it walks or drives).\n"
    "  --position LAT,LON[,ALT]  start at this place (degrees, metres; altitude 0 without one)\n"
    "                      instead of one drawn from the seed; the sky stays that of the seed.\n"
    "  --walk M_PER_S      move along the wandering track at this speed (0 to 100), even with\n"
    "                      --static.\n"
    "  --noise-m S         add independent Gaussian noise to each epoch's position: standard\n"
    "                      deviation S metres east and north, 1.5 S up; repeatable with --seed.\n"
    "  --cn0-offset DB     shift every signal by DB dB-Hz (-50 to 50).\n"
    "  --signals LIST      the signal bands tracked, any of l1,l2,l5 (default: one signal, GSV\n"
    "                      without signal ids). With it, one GSV series per system and band, each\n"
    "                      ending with its NMEA 4.11 signal id: GPS L1 C/A, L2C, L5; GLONASS L1OF,\n"
    "                      L2OF; Galileo E1, E5b, E5a; BeiDou B1I, B2I, B2a.\n"
    "  --jam START,SECONDS,DB[,BANDS]  from START seconds on, for SECONDS, lower every signal of\n"
    "                      those bands (any of l1,l2,l5 joined by \"+\", e.g. l1+l2; default all) by\n"
    "                      DB dB-Hz. Signals below 25 dB-Hz are lost; the fix goes with fewer than\n"
    "                      four satellites that keep their first band. Repeatable.\n"
    "  --block START,SECONDS,AZ_FROM-AZ_TO[,MAX_ELEVATION]  block the satellites with an azimuth from\n"
    "                      AZ_FROM to AZ_TO degrees (clockwise, 0-360 is all) up to MAX_ELEVATION\n"
    "                      degrees (default 90): they stay listed without C/N0 and leave the fix.\n"
    "  --spoof START,SECONDS,KIND[,VALUE]  a spoofer takes over: flat (every signal at VALUE dB-Hz,\n"
    "                      default 45), shift (the position moves VALUE metres north at once, default\n"
    "                      500), drift (it drifts north at VALUE m/s, default 5), time (UTC steps by\n"
    "                      VALUE seconds, default 3), l1only (second and third bands lost, L1 up by\n"
    "                      VALUE dB, default 8). Repeatable.\n"
    "  --write FILE        write the run to FILE as fast as it can instead of a device: the same\n"
    "                      sentences as live, UTC from the start time on at 1/rate seconds an epoch.\n"
    "  --duration S        seconds of run --write writes (needed with it).\n"
    "  --help              show this text.\n"
    "  --version           show the version.\n"
    "\n"
    "Bad options and unreadable files end the program with status 2.\n";

namespace {

bool ParseNumber(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

bool ParseNumber(const std::string& text, std::uint64_t& out)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// "gps,galileo" and the like; each system once, in the order the receiver reports them.
// A comma-separated list of names from the table, each at most once in effect; out gets the chosen
// values in the table's order. False for an unknown or empty name.
template <class Value, std::size_t N>
bool ParseNameList(const std::string& text, const std::pair<std::string_view, Value> (&names)[N],
                   std::vector<Value>& out)
{
    bool chosen[N] = {};
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view name = std::string_view(text).substr(start, end - start);
        bool known = false;
        for (std::size_t i = 0; i < N; ++i)
            if (name == names[i].first)
                known = chosen[i] = true;
        if (!known)
            return false;
        start = end + 1;
    }
    out.clear();
    for (std::size_t i = 0; i < N; ++i)
        if (chosen[i])
            out.push_back(names[i].second);
    return true;
}

// "LAT,LON" or "LAT,LON,ALT".
std::optional<Options::Place> ParsePlace(const std::string& text)
{
    std::vector<double> numbers;
    for (std::size_t start = 0; start <= text.size() && numbers.size() < 4;) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        double number = 0;
        if (!ParseNumber(text.substr(start, end - start), number))
            return std::nullopt;
        numbers.push_back(number);
        start = end + 1;
    }
    if (numbers.size() < 2 || numbers.size() > 3 || std::abs(numbers[0]) > 90 || std::abs(numbers[1]) > 180 ||
        (numbers.size() == 3 && std::abs(numbers[2]) > 100000))
        return std::nullopt;
    return Options::Place{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0.0};
}

// Comma-separated fields of an option's value.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// "START,SECONDS" at the head of an interference option.
bool ParseWindow(const std::vector<std::string>& fields, double& start, double& seconds)
{
    return fields.size() >= 2 && ParseNumber(fields[0], start) && ParseNumber(fields[1], seconds) && start >= 0 &&
           seconds > 0;
}

constexpr std::pair<std::string_view, Constellation> kSystemNames[] = {
    {"gps", Constellation::Gps},
    {"glonass", Constellation::Glonass},
    {"galileo", Constellation::Galileo},
    {"beidou", Constellation::BeiDou},
};

constexpr std::pair<std::string_view, Band> kBandNames[] = {
    {"l1", Band::L1},
    {"l2", Band::L2},
    {"l5", Band::L5},
};

constexpr std::pair<std::string_view, SpoofKind> kSpoofNames[] = {
    {"flat", SpoofKind::Flat}, {"shift", SpoofKind::Shift},   {"drift", SpoofKind::Drift},
    {"time", SpoofKind::Time}, {"l1only", SpoofKind::L1Only},
};
constexpr double kSpoofDefaults[] = {45, 500, 5, 3, 8}; // by SpoofKind

std::optional<Jam> ParseJam(const std::string& text)
{
    const auto fields = Fields(text);
    Jam jam;
    if (fields.size() > 4 || !ParseWindow(fields, jam.start, jam.seconds) || fields.size() < 3 ||
        !ParseNumber(fields[2], jam.db) || jam.db < 0 || jam.db > 60)
        return std::nullopt;
    if (fields.size() == 4) {
        std::string bands = fields[3];
        std::replace(bands.begin(), bands.end(), '+', ',');
        if (!ParseNameList(bands, kBandNames, jam.bands))
            return std::nullopt;
    }
    return jam;
}

std::optional<Block> ParseBlock(const std::string& text)
{
    const auto fields = Fields(text);
    Block block;
    if (fields.size() < 3 || fields.size() > 4 || !ParseWindow(fields, block.start, block.seconds))
        return std::nullopt;
    const std::size_t dash = fields[2].find('-');
    if (dash == std::string::npos || !ParseNumber(fields[2].substr(0, dash), block.azimuthFrom) ||
        !ParseNumber(fields[2].substr(dash + 1), block.azimuthTo) || block.azimuthFrom < 0 || block.azimuthFrom > 360 ||
        block.azimuthTo < 0 || block.azimuthTo > 360)
        return std::nullopt;
    if (fields.size() == 4 &&
        (!ParseNumber(fields[3], block.maxElevation) || block.maxElevation < 0 || block.maxElevation > 90))
        return std::nullopt;
    return block;
}

std::optional<Spoof> ParseSpoof(const std::string& text)
{
    const auto fields = Fields(text);
    Spoof spoof;
    if (fields.size() < 3 || fields.size() > 4 || !ParseWindow(fields, spoof.start, spoof.seconds))
        return std::nullopt;
    const auto kind = std::find_if(std::begin(kSpoofNames), std::end(kSpoofNames),
                                   [&](const auto& entry) { return entry.first == fields[2]; });
    if (kind == std::end(kSpoofNames))
        return std::nullopt;
    spoof.kind = kind->second;
    spoof.value = kSpoofDefaults[static_cast<int>(spoof.kind)];
    if (fields.size() == 4 && (!ParseNumber(fields[3], spoof.value) || std::abs(spoof.value) > 1e6))
        return std::nullopt;
    return spoof;
}

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help") {
            o.help = true;
            continue;
        }
        if (name == "--version") {
            o.version = true;
            continue;
        }
        if (name == "--proprietary-only") {
            o.proprietaryOnly = true;
            continue;
        }
        if (name == "--static") {
            o.stationary = true;
            continue;
        }
        const bool takesValue = name == "--baud" || name == "--rate" || name == "--ttff" || name == "--seed" ||
                                name == "--link" || name == "--silent-after" || name == "--unplug-after" ||
                                name == "--garbage" || name == "--replay" || name == "--systems" ||
                                name == "--noise-m" || name == "--cn0-offset" || name == "--warm-ttff" ||
                                name == "--hot-ttff" || name == "--family" || name == "--signals" ||
                                name == "--position" || name == "--walk" || name == "--jam" || name == "--block" ||
                                name == "--spoof" || name == "--write" || name == "--duration";
        if (!takesValue) {
            error = "unknown option: " + name;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        const auto bad = [&](const char* what) {
            error = name + ": " + what + ", got \"" + value + "\"";
            return std::nullopt;
        };
        double d = 0;
        std::uint64_t n = 0;
        if (name == "--baud") {
            if (!ParseNumber(value, n) || n < 50 || n > 4000000)
                return bad("expected a rate from 50 to 4000000");
            o.baud = static_cast<unsigned>(n);
        } else if (name == "--rate") {
            if (!ParseNumber(value, d) || d < 0.1 || d > 20)
                return bad("expected 0.1 to 20 epochs per second");
            o.rate = d;
        } else if (name == "--ttff") {
            if (!ParseNumber(value, d) || d < 0 || d > 3600)
                return bad("expected 0 to 3600 seconds");
            o.ttff = d;
        } else if (name == "--warm-ttff" || name == "--hot-ttff") {
            if (!ParseNumber(value, d) || d < 0 || d > 3600)
                return bad("expected 0 to 3600 seconds");
            (name == "--warm-ttff" ? o.warmTtff : o.hotTtff) = d;
        } else if (name == "--family") {
            o.family = FamilyFromName(value);
            if (!o.family)
                return bad("expected sirf, mtk or ubx");
        } else if (name == "--seed") {
            if (!ParseNumber(value, n))
                return bad("expected a non-negative integer");
            o.seed = n;
            o.seedGiven = true;
        } else if (name == "--link") {
            if (value.empty())
                return bad("expected a path");
            o.link = value;
        } else if (name == "--silent-after" || name == "--unplug-after") {
            if (!ParseNumber(value, d) || d < 0)
                return bad("expected a number of seconds");
            (name == "--silent-after" ? o.silentAfter : o.unplugAfter) = d;
        } else if (name == "--garbage") {
            if (!ParseNumber(value, d) || d < 0 || d > 1)
                return bad("expected a ratio from 0 to 1");
            o.garbage = d;
        } else if (name == "--noise-m") {
            if (!ParseNumber(value, d) || d < 0 || d > 1000)
                return bad("expected 0 to 1000 metres");
            o.noiseMetres = d;
        } else if (name == "--cn0-offset") {
            if (!ParseNumber(value, d) || d < -50 || d > 50)
                return bad("expected -50 to 50 dB-Hz");
            o.cn0Offset = d;
        } else if (name == "--walk") {
            if (!ParseNumber(value, d) || d < 0 || d > 100)
                return bad("expected 0 to 100 metres per second");
            o.walkSpeed = d;
        } else if (name == "--position") {
            const auto place = ParsePlace(value);
            if (!place)
                return bad("expected LAT,LON or LAT,LON,ALT: degrees -90 to 90 and -180 to 180, metres");
            o.position = place;
        } else if (name == "--jam") {
            const auto jam = ParseJam(value);
            if (!jam)
                return bad("expected START,SECONDS,DB[,BANDS]: seconds, dB 0 to 60, bands of l1, l2, l5 joined by +");
            o.jams.push_back(*jam);
        } else if (name == "--block") {
            const auto block = ParseBlock(value);
            if (!block)
                return bad("expected START,SECONDS,AZ_FROM-AZ_TO[,MAX_ELEVATION]: seconds, degrees");
            o.blocks.push_back(*block);
        } else if (name == "--spoof") {
            const auto spoof = ParseSpoof(value);
            if (!spoof)
                return bad("expected START,SECONDS,KIND[,VALUE] with KIND flat, shift, drift, time or l1only");
            o.spoofs.push_back(*spoof);
        } else if (name == "--write") {
            if (value.empty())
                return bad("expected a file");
            o.write = value;
        } else if (name == "--duration") {
            if (!ParseNumber(value, d) || d <= 0 || d > 1e7)
                return bad("expected a number of seconds up to 10000000");
            o.duration = d;
        } else if (name == "--systems") {
            if (!ParseNameList(value, kSystemNames, o.systems))
                return bad("expected a comma-separated list of gps, glonass, galileo, beidou");
        } else if (name == "--signals") {
            if (!ParseNameList(value, kBandNames, o.signals))
                return bad("expected a comma-separated list of l1, l2, l5");
        } else {
            if (value.empty())
                return bad("expected a file");
            o.replay = value;
        }
    }
    if (!o.write.empty() && !o.duration) {
        error = "--write needs --duration";
        return std::nullopt;
    }
    return o;
}

} // namespace sim
