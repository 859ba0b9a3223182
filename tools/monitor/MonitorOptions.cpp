#include "MonitorOptions.h"

#include "platform/ports/PortMap.h"

#include <charconv>

namespace {

template <class Number>
bool ParseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

} // namespace

std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error)
{
    MonitorOptions options;
    bool havePort = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--baud" || arg == "--seconds" || arg == "--map" ||
                                arg == "--cold-start-after" || arg == "--record";
        if (takesValue && i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--baud") {
            if (!ParseNumber(args[++i], options.baud) || options.baud == 0) {
                error = "--baud takes a positive whole number";
                return std::nullopt;
            }
        } else if (arg == "--seconds") {
            double seconds = 0;
            if (!ParseNumber(args[++i], seconds) || !(seconds >= 0) || seconds > 1e9) {
                error = "--seconds takes a number of seconds";
                return std::nullopt;
            }
            options.seconds = seconds;
        } else if (arg == "--map") {
            const std::string& map = args[++i];
            const auto eq = map.find(":=");
            const auto number = eq == std::string::npos
                                    ? std::nullopt
                                    : platform::PortMap::PortNumber(QString::fromStdString(map.substr(0, eq + 1)));
            if (!number || eq + 2 >= map.size()) {
                error = "--map takes COMn:=PATH with n from 1 to 9";
                return std::nullopt;
            }
            options.pins.emplace_back(*number, map.substr(eq + 2));
        } else if (arg == "--cold-start-after") {
            double seconds = 0;
            if (!ParseNumber(args[++i], seconds) || !(seconds >= 0) || seconds > 1e9) {
                error = "--cold-start-after takes a number of seconds";
                return std::nullopt;
            }
            options.coldStartAfter = seconds;
        } else if (arg == "--record") {
            options.record = args[++i];
            if (options.record.empty()) {
                error = "--record takes a file";
                return std::nullopt;
            }
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--cold-start") {
            options.coldStart = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--all-systems") {
            options.allSystems = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (havePort) {
            error = "only one port can be monitored";
            return std::nullopt;
        } else {
            options.port = arg;
            havePort = true;
        }
    }
    if (!havePort && !options.help && !options.version) {
        error = "no port given";
        return std::nullopt;
    }
    return options;
}
