// Driver for counting instructions per line under callgrind: loads a capture (the corpus by
// default) into memory, then cuts it in reads of 1024 bytes and decodes every line into one record.
// Options after the capture's path:
//   --all-systems  decode in the all-systems mode
//   --epochs       also cut the field epochs, as the monitor's report and the Field page do
//   --watch        also judge each epoch with the interference watch (implies --epochs)
// Only DecodeCorpus is meant to be measured (callgrind --toggle-collect); it prints the line count
// on stdout.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "CaptureFolder.h"
#include "gps/nmea/LineCutter.h"
#include "gps/sky/LinePipeline.h"
#include "gps/stats/FieldEpochSource.h"
#include "gps/stats/InterferenceWatch.h"

namespace {

constexpr std::size_t kReadSize = 1024;
// Lines arrive at about 20 a second from a multi-system receiver at 1 Hz.
constexpr std::uint32_t kMsPerLine = 50;

enum class Stages { Decode, Epochs, Watch };

// The reader's own way with a line: parsed once, decoded into the record, then handed on.
struct Chain {
    LinePipeline pipeline;
    FieldEpochSource epochs;
    InterferenceWatch watch;
    GpsData data{};
};

[[gnu::noinline]] std::size_t DecodeCorpus(std::string_view bytes, bool allSystems, Stages stages, Chain& s)
{
    LineCutter cutter;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); i += kReadSize)
        cutter.Feed(bytes.substr(i, kReadSize), [&](std::u16string_view text) {
            const ParsedLine line(text);
            const int code = s.pipeline.Decode(line, s.data, nullptr, {allSystems, stages != Stages::Decode});
            ++lines;
            if (stages == Stages::Decode)
                return;
            const auto epoch =
                s.epochs.Line(s.pipeline.Received(line, code, s.data), static_cast<std::uint32_t>(lines) * kMsPerLine);
            if (epoch && stages == Stages::Watch)
                s.watch.Epoch(*epoch, s.epochs.Sky());
        });
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : (CaptureFolder() / "corpus.nmea").string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n%s\n", path.c_str(), MissingCapturesReason().c_str());
        return 1;
    }
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    bool allSystems = false;
    Stages stages = Stages::Decode;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--all-systems")
            allSystems = true;
        else if (option == "--epochs" && stages == Stages::Decode)
            stages = Stages::Epochs;
        else if (option == "--watch")
            stages = Stages::Watch;
        else if (option != "--epochs") {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    static Chain chain; // made before the measured call
    std::printf("%zu\n", DecodeCorpus(bytes, allSystems, stages, chain));
    return 0;
}
