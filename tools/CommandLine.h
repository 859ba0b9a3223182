#pragma once

#include <charconv>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Command-line reading shared by the tools: the options come from a table, so each tool only
// says what its options are and what their values mean.

// A switch sets its flag; an option with a value hands the argument after it to read, which
// returns what is wrong with the value, or nothing when it took it.
struct CommandLineOption {
    using Reader = std::function<std::string(const std::string& value)>;
    CommandLineOption(std::string_view name, bool* flag) : name(name), flag(flag) {}
    CommandLineOption(std::string_view name, Reader read, std::string_view missing = {})
        : name(name), read(std::move(read)), missing(missing)
    {}

    std::string_view name;
    bool* flag = nullptr;
    Reader read;
    // The error when the value is missing; empty for "NAME needs a value".
    std::string_view missing;
};

struct CommandLine {
    std::span<const CommandLineOption> options;
    // Takes an argument that is no option ("-" or one not starting with "-"); returns what is
    // wrong with it, or nothing.
    std::function<std::string(const std::string& operand)> operand;
    // Whether "--" ends the options, every argument after it being an operand.
    bool dashDashEndsOptions = false;
};

// Reads the arguments (after the program name) in order. Returns the first error, such as
// "unknown option -x", or an empty text when every argument was taken.
std::string ReadCommandLine(const std::vector<std::string>& args, const CommandLine& line);

// The whole text as a number in the type's range, nothing before or after it.
template <class Number> bool ParseWholeNumber(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}
