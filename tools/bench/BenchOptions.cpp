/*
 * Turns the arguments of a campaign and of `analyze` into option structs. Each command has a table
 * that pairs an option with a function that checks and stores its value and answers with an error
 * text, empty for success. In a campaign, operands and notes are only gathered while the table is
 * read, because --reset and --note may stand before or after the sources they concern. They are
 * resolved afterwards: operands into sources first, then notes, which need their named receiver to
 * exist. On failure the parsers return nothing and leave the reason in error.
 */
#include "BenchOptions.h"

#include "gps/stats/GeoPointText.h"
#include "tools/CommandLine.h"
#include "tools/InterferenceOption.h"

#include <algorithm>

namespace {

// The result is stored before it is checked, so a malformed value leaves the reference empty.
std::string ReadReference(const std::string& value, std::optional<GeoPoint>& reference)
{
    reference = ParseGeoPoint(value);
    if (!reference)
        return "--reference takes LAT,LON or LAT,LON,ALT: degrees -90 to 90 and -180 to 180, metres";
    return {};
}

// The value is stored only once it passes, so a refused one leaves the default in place. Both
// bounds are inclusive: with least 0.1, 0.05 is refused and 1000000 is still taken.
std::string ReadSeconds(const std::string& value, double& seconds, double least, const char* error)
{
    double number = 0;
    // Written as !(number >= least) because a comparison with NaN is false: number < least would
    // let NaN through.
    if (!ParseWholeNumber(value, number) || !(number >= least) || number > 1e6)
        return error;
    seconds = number;
    return {};
}

// "sirf", "mtk", "ubx" or "none".
bool ReadFamily(std::string_view name, BenchSource& source)
{
    if (name == "none") {
        source.noReset = true;
        return true;
    }
    // An unknown name leaves the family empty and returns false; the caller then has to discard or
    // replace the source.
    source.family = FamilyFromName(name);
    return source.family.has_value();
}

// Each good limit is appended, so a repeated --limit adds to the earlier ones. The text returned
// is whatever ParseLimit put in error.
std::string ReadLimit(const std::string& value, std::vector<Limit>& limits)
{
    std::string error;
    if (const auto limit = ParseLimit(value, error))
        limits.push_back(*limit);
    return error;
}

// NAME= at the front of an operand: up to 32 letters, digits, '.', '_' and '-'.
std::string NameOf(const std::string& operand)
{
    const std::size_t equals = operand.find('=');
    // The position of the first '=' is also the length of the name, so this one test covers a
    // missing '=', an empty name and one over 32 characters.
    if (equals == std::string::npos || equals == 0 || equals > 32)
        return {};
    for (std::size_t i = 0; i < equals; ++i) {
        const char c = operand[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        // Any other character means the '=' belongs to the source itself: "/dev/x=1" has a '/'
        // before it and so carries no name.
        if (!plain)
            return {};
    }
    return operand.substr(0, equals);
}

} // namespace

std::optional<BenchOptions> ParseBenchOptions(const std::vector<std::string>& args, std::string& error)
{
    BenchOptions options;
    // Stays empty without --reset, which is how the operands below tell "no default" from a
    // default of none.
    std::optional<BenchSource> defaultFamily;
    std::vector<std::pair<std::string, std::string>> notes;
    const CommandLineOption table[] = {
        {"--starts",
         [&](const std::string& value) -> std::string {
             // Clears the built-in default, and the list of an earlier --starts as well.
             options.starts.clear();
             std::size_t from = 0;
             // The bound is <= so that a trailing comma is noticed: after "cold," from is 5, equal
             // to the size, and an empty item is still looked up. After "cold,warm" from is 10,
             // past the size 9, and the loop ends.
             while (from <= value.size()) {
                 const std::size_t comma = std::min(value.find(',', from), value.size());
                 const auto start = StartKindFromName(std::string_view(value).substr(from, comma - from));
                 if (!start || std::find(options.starts.begin(), options.starts.end(), *start) != options.starts.end())
                     return "--starts takes a comma-separated list of cold, warm and hot, each at most once";
                 options.starts.push_back(*start);
                 from = comma + 1;
             }
             return {};
         }},
        {"--runs",
         [&](const std::string& value) -> std::string {
             if (!ParseWholeNumber(value, options.runs) || options.runs < 1 || options.runs > 1000)
                 return "--runs takes a whole number from 1 to 1000";
             return {};
         }},
        {"--hold",
         [&](const std::string& value) {
             return ReadSeconds(value, options.holdSeconds, 0, "--hold takes a number of seconds");
         }},
        {"--timeout",
         [&](const std::string& value) {
             return ReadSeconds(value, options.timeoutSeconds, 0.1, "--timeout takes a number of seconds above 0");
         }},
        {"--reference", [&](const std::string& value) { return ReadReference(value, options.reference); }},
        {"--baud",
         [&](const std::string& value) -> std::string {
             if (!ParseWholeNumber(value, options.baud) || options.baud == 0)
                 return "--baud takes a positive whole number";
             return {};
         }},
        {"--out",
         [&](const std::string& value) -> std::string {
             options.out = value;
             return value.empty() ? "--out takes a folder" : "";
         }},
        {"--reset",
         [&](const std::string& value) -> std::string {
             // Starts from a fresh BenchSource, so with --reset none followed by --reset ubx no
             // noReset is left over from the first.
             defaultFamily.emplace();
             if (!ReadFamily(value, *defaultFamily))
                 return "--reset takes sirf, mtk, ubx or none";
             return {};
         }},
        {"--map", [&](const std::string& value) { return ReadPortPinOption(value, options.pins); }},
        {"--limit", [&](const std::string& value) { return ReadLimit(value, options.limits); }},
        {"--interference",
         [&](const std::string& value) { return ReadInterferenceOption(value, options.interference); }},
        {"--note",
         [&](const std::string& value) -> std::string {
             const std::string name = NameOf(value);
             if (name.empty())
                 return "--note takes NAME=TEXT, NAME a receiver's name";
             // Only the first '=' splits, so the text may hold more of them: "base=mast = 3 m"
             // gives the name "base" and the text "mast = 3 m".
             notes.emplace_back(name, value.substr(name.size() + 1));
             return {};
         }},
        {"--all-systems", &options.allSystems},
        {"--help", &options.help},
        {"--version", &options.version},
    };
    std::vector<std::string> operands;
    error = ReadCommandLine(args, {table, [&](const std::string& operand) -> std::string {
                                       operands.push_back(operand);
                                       return {};
                                   }});
    if (!error.empty())
        return std::nullopt;
    // Comes before the operands are looked at, so asking for help or the version needs no source.
    if (options.help || options.version)
        return options;
    for (std::string operand : operands) {
        // NAME=, then FAMILY@SOURCE, where FAMILY is a family's name or none; any other @ is the
        // source's own.
        const std::string name = NameOf(operand);
        // Without a valid name nothing is cut off. "base=ubx@COM3:" becomes "ubx@COM3:" here, then
        // family ubx and source "COM3:" below.
        if (!name.empty())
            operand.erase(0, name.size() + 1);
        BenchSource source;
        const std::size_t at = operand.find('@');
        if (at != std::string::npos && ReadFamily(std::string_view(operand).substr(0, at), source)) {
            source.source = operand.substr(at + 1);
        } else {
            // The failed ReadFamily may have written to source, so it is replaced as a whole. The
            // --reset default applies only here: a family written in the operand wins over it.
            source = defaultFamily.value_or(BenchSource{});
            source.source = operand;
        }
        // Catches operands that are nothing but prefixes, such as "base=" or "ubx@".
        if (source.source.empty()) {
            error = "a source is empty";
            return std::nullopt;
        }
        source.name = name;
        for (const BenchSource& other : options.sources) {
            // Compared with the prefixes already removed, so "ubx@COM3:" and "COM3:" count as the
            // same source.
            if (other.source == source.source) {
                error = source.source + " is named twice";
                return std::nullopt;
            }
            // Unnamed receivers all have an empty name and must not clash with each other.
            if (!name.empty() && other.name == name) {
                error = "two receivers are named " + name;
                return std::nullopt;
            }
        }
        options.sources.push_back(source);
    }
    for (const auto& [name, text] : notes) {
        // A note's name is never empty, so it cannot match an unnamed receiver.
        const auto named = std::find_if(options.sources.begin(), options.sources.end(),
                                        [&](const BenchSource& s) { return s.name == name; });
        if (named == options.sources.end()) {
            error = "--note " + name + "=...: no receiver is named " + name;
            return std::nullopt;
        }
        // Several notes on one receiver are joined by a space in the order given.
        named->note += (named->note.empty() ? "" : " ") + text;
    }
    if (options.sources.empty()) {
        error = "no source given";
        return std::nullopt;
    }
    return options;
}

// Operands are kept as they stand and in order: a recording takes no NAME= or FAMILY@ prefix.
std::optional<AnalyzeOptions> ParseAnalyzeOptions(const std::vector<std::string>& args, std::string& error)
{
    AnalyzeOptions options;
    const CommandLineOption table[] = {
        {"--reference", [&](const std::string& value) { return ReadReference(value, options.reference); }},
        {"--out",
         [&](const std::string& value) -> std::string {
             options.out = value;
             return value.empty() ? "--out takes a folder" : "";
         }},
        {"--limit", [&](const std::string& value) { return ReadLimit(value, options.limits); }},
        {"--interference",
         [&](const std::string& value) { return ReadInterferenceOption(value, options.interference); }},
        {"--help", &options.help},
    };
    error = ReadCommandLine(args, {table, [&](const std::string& operand) -> std::string {
                                       options.recordings.push_back(operand);
                                       return {};
                                   }});
    if (!error.empty())
        return std::nullopt;
    if (options.recordings.empty() && !options.help) {
        error = "no recording given";
        return std::nullopt;
    }
    return options;
}
