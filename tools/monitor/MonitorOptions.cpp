/*
 * Turns the argument list into a MonitorOptions. A table pairs each option name with either a
 * handler for its value or a flag to set, and ReadCommandLine works through the arguments with it
 * and a separate handler for the port. Handlers write straight into the local options and return
 * an empty string on success or the error text. Any error makes the function return nothing, so
 * half-filled options never reach the caller.
 */
#include "MonitorOptions.h"

#include "gps/stats/GeoPointText.h"
#include "tools/CommandLine.h"
#include "tools/InterferenceOption.h"
#include "tools/PortPins.h"

namespace {

// A number of seconds from 0 to 1e9 into seconds; otherwise the error.
std::string ReadSeconds(const std::string& text, std::optional<double>& seconds, const char* error)
{
    double value = 0;
    // Written as !(value >= 0) so that NaN is refused too: value < 0 would be false for it.
    if (!ParseWholeNumber(text, value) || !(value >= 0) || value > 1e9)
        return error;
    seconds = value;
    return {};
}

} // namespace

std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error)
{
    MonitorOptions options;
    bool havePort = false;
    // The handlers hold references to options, havePort and this function's other locals, so the
    // table must not outlive the call.
    const CommandLineOption table[] = {
        {"--baud",
         [&](const std::string& value) -> std::string {
             if (!ParseWholeNumber(value, options.baud) || options.baud == 0)
                 return "--baud takes a positive whole number";
             return {};
         }},
        {"--seconds",
         [&](const std::string& value) {
             return ReadSeconds(value, options.seconds, "--seconds takes a number of seconds");
         }},
        {"--map", [&](const std::string& value) { return ReadPortPinOption(value, options.pins); }},
        {"--cold-start-after",
         [&](const std::string& value) {
             return ReadSeconds(value, options.coldStartAfter, "--cold-start-after takes a number of seconds");
         }},
        {"--report-every",
         [&](const std::string& value) -> std::string {
             // A summary a second at most: more often each is a whole summary of a few epochs more.
             const std::string error =
                 ReadSeconds(value, options.reportEvery, "--report-every takes a number of seconds from 1");
             // The error is tested first because a failed read can leave reportEvery empty, and
             // reading through it would then be undefined. A value of 0.5 passes ReadSeconds and
             // is refused here.
             if (!error.empty() || *options.reportEvery < 1)
                 return "--report-every takes a number of seconds from 1";
             options.report = true;
             return {};
         }},
        {"--reference",
         [&](const std::string& value) -> std::string {
             options.reference = ParseGeoPoint(value);
             if (!options.reference)
                 return "--reference takes LAT,LON or LAT,LON,ALT: degrees -90 to 90 and -180 to 180, metres";
             options.report = true;
             return {};
         }},
        {"--interference",
         [&](const std::string& value) -> std::string {
             options.report = true;
             return ReadInterferenceOption(value, options.interference);
         }},
        {"--record",
         [&](const std::string& value) -> std::string {
             options.record = value;
             // An empty name must be an error, since an empty record field means that nothing is
             // recorded.
             return options.record.empty() ? "--record takes a file" : "";
         }},
        {"--survey",
         [&](const std::string& value) -> std::string {
             options.survey = value;
             return options.survey.empty() ? "--survey takes a file" : "";
         }},
        {"--survey-save-every",
         [&](const std::string& value) -> std::string {
             const char* error = "--survey-save-every takes a number of seconds from 1 to 60";
             // Read into a local optional because surveySaveEvery is a plain number whose default
             // must stay when the option is not given.
             std::optional<double> seconds;
             if (!ReadSeconds(value, seconds, error).empty() || *seconds < 1 || *seconds > 60)
                 return error;
             options.surveySaveEvery = *seconds;
             return {};
         }},
        {"--report", &options.report},
        {"--demo", &options.demo},
        {"--cold-start", &options.coldStart},
        {"--help", &options.help},
        {"--version", &options.version},
        {"--all-systems", &options.allSystems},
    };
    error = ReadCommandLine(args, {table, [&](const std::string& port) -> std::string {
                                       if (havePort)
                                           return "only one port can be monitored";
                                       options.port = port;
                                       havePort = true;
                                       return {};
                                   }});
    if (!error.empty())
        return std::nullopt;
    // Help and version need no port, so --help alone succeeds, while --demo alone ends with this
    // error.
    if (!havePort && !options.help && !options.version) {
        error = "no port given";
        return std::nullopt;
    }
    return options;
}
