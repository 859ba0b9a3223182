#include "tools/CommandLine.h"

std::string ReadCommandLine(const std::vector<std::string>& args, const CommandLine& line)
{
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyOperands || arg == "-" || !arg.starts_with("-")) {
            if (std::string error = line.operand(arg); !error.empty())
                return error;
            continue;
        }
        if (line.dashDashEndsOptions && arg == "--") {
            onlyOperands = true;
            continue;
        }
        const CommandLineOption* option = nullptr;
        for (const CommandLineOption& candidate : line.options)
            if (candidate.name == arg)
                option = &candidate;
        if (!option)
            return "unknown option " + arg;
        if (option->flag) {
            *option->flag = true;
            continue;
        }
        if (i + 1 >= args.size())
            return option->missing.empty() ? arg + " needs a value" : std::string(option->missing);
        if (std::string error = option->read(args[++i]); !error.empty())
            return error;
    }
    return {};
}
