// satlook-decode: NMEA bytes from files or standard input go through the reader thread's line
// cutting and decoding into one record; the record is printed after every line as JSON.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "gps/nmea/LineCutter.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/InfoTexts.h"
#include "gps/sky/LinePipeline.h"
#include "gps/sky/NmeaDecoder.h"
#include "tools/CommandLine.h"
#include "tools/RecordJson.h"

namespace {

constexpr int kExitError = 2;

struct Options {
    std::size_t chunk = 1024;
    bool demo = false;
    bool texts = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool allSystems = false;
    std::vector<std::string> files; // "-" is standard input
};

const char kUsage[] = "usage: satlook-decode [--chunk N] [--demo] [--texts] [--quiet] [--all-systems] [FILE...]\n"
                      "  --chunk N      read at most N bytes at a time (default 1024)\n"
                      "  --demo         store the built-in demonstration sentences, as demonstration mode does\n"
                      "  --texts        add the GPS Info page's texts for the record (local zone)\n"
                      "  --quiet        print only a summary of lines and decoded sentences per code\n"
                      "  --all-systems  decode every satellite system's talkers; the record adds gnssSatellites\n"
                      "  --help         show this text\n"
                      "  --version      show the version\n"
                      "Without FILE, or with -, standard input is read.\n";

// One line on standard error for a bad command line.
bool UsageError(const std::string& error)
{
    std::fprintf(stderr, "satlook-decode: %s (satlook-decode --help lists the options)\n", error.c_str());
    return false;
}

// False after printing what is wrong with the command line.
bool ParseOptions(int argc, char** argv, Options& options)
{
    constexpr std::string_view kChunkError = "--chunk needs a byte count from 1 to 16777216";
    const CommandLineOption table[] = {
        {"--chunk",
         [&](const std::string& value) -> std::string {
             const bool taken =
                 ParseWholeNumber(value, options.chunk) && options.chunk > 0 && options.chunk <= (1u << 24);
             return taken ? "" : std::string(kChunkError);
         },
         kChunkError},
        {"--demo", &options.demo},
        {"--texts", &options.texts},
        {"--quiet", &options.quiet},
        {"--help", &options.help},
        {"--version", &options.version},
        {"--all-systems", &options.allSystems},
    };
    const CommandLine line{table,
                           [&](const std::string& file) {
                               options.files.push_back(file);
                               return std::string();
                           },
                           true};
    if (const std::string error = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), line);
        !error.empty())
        return UsageError(error);
    if (options.files.empty())
        options.files.emplace_back("-");
    return true;
}

struct Input {
    std::string name;
    int fd;
};

// Opens every input before anything is decoded, so a mistyped name prints nothing else.
bool OpenInputs(const std::vector<std::string>& files, std::vector<Input>& inputs)
{
    for (const std::string& name : files) {
        const int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "satlook-decode: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
        inputs.push_back({name == "-" ? "standard input" : name, fd});
    }
    return true;
}

class Decoder {
public:
    explicit Decoder(const Options& options) : m_options(options), m_demo(BuiltInDemoSentences()) {}

    void Line(std::u16string_view line)
    {
        ++m_lines;
        const DemoSentences* demo = m_options.demo ? &m_demo : nullptr;
        const int code = m_pipeline.Decode(ParsedLine(line), m_record, demo, {m_options.allSystems, false});
        ++m_codes[code];
        if (m_options.quiet)
            return;
        m_out.clear();
        m_out += "{\"line\":";
        AppendJsonString(m_out, line);
        m_out += ",\"code\":";
        m_out += static_cast<char>('0' + code);
        m_out += ",\"record\":";
        AppendRecordJson(m_out, m_record, m_options.allSystems);
        if (m_options.texts) {
            m_out += ",\"texts\":";
            AppendInfoTextsJson(m_out, m_record, CurrentTimeZoneBias());
        }
        m_out += "}\n";
        std::fwrite(m_out.data(), 1, m_out.size(), stdout);
    }

    void PrintSummary()
    {
        std::printf("{\"lines\":%zu,\"codes\":{\"0\":%zu,\"1\":%zu,\"2\":%zu,\"3\":%zu,\"4\":%zu}}\n", m_lines,
                    m_codes[0], m_codes[1], m_codes[2], m_codes[3], m_codes[4]);
    }

private:
    const Options& m_options;
    const DemoSentences m_demo;
    LinePipeline m_pipeline;
    GpsData m_record;
    std::size_t m_lines = 0;
    std::size_t m_codes[5] = {};
    std::string m_out;
};

// Feeds one input to the cutter in reads of at most chunk bytes; false on a read error.
bool DecodeInput(const Input& input, std::vector<char>& buffer, LineCutter& cutter, Decoder& decoder)
{
    for (;;) {
        const ssize_t n = read(input.fd, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "satlook-decode: cannot read %s: %s\n", input.name.c_str(), std::strerror(errno));
            return false;
        }
        cutter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                    [&](std::u16string_view line) { decoder.Line(line); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Received bytes are text in the locale's encoding, as on the device.
    std::setlocale(LC_ALL, "");

    Options options;
    if (!ParseOptions(argc, argv, options))
        return kExitError;
    if (options.help || options.version) {
        std::fputs(options.help ? kUsage : "satlook-decode " SATLOOK_VERSION "\n", stdout);
        return 0;
    }
    std::vector<Input> inputs;
    if (!OpenInputs(options.files, inputs))
        return kExitError;

    // One cutter and one record for the whole run, as in one run of the reader thread.
    LineCutter cutter;
    Decoder decoder(options);
    std::vector<char> buffer(options.chunk);
    for (const Input& input : inputs) {
        const bool ok = DecodeInput(input, buffer, cutter, decoder);
        if (input.fd != STDIN_FILENO)
            close(input.fd);
        if (!ok)
            return kExitError;
    }
    if (options.quiet)
        decoder.PrintSummary();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "satlook-decode: cannot write the output: %s\n", std::strerror(errno));
        return kExitError;
    }
    return 0;
}
