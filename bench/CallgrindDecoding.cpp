// Driver for counting instructions per line under callgrind: loads the corpus into memory, then
// cuts it in reads of 1024 bytes and decodes every line into one record, by default or, with
// --all-systems after the corpus path, in the all-systems mode. Only DecodeCorpus is meant to be
// measured (callgrind --toggle-collect); it prints the line count on stdout.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "CaptureFolder.h"
#include "gps/nmea/LineCutter.h"
#include "gps/sky/LinePipeline.h"

namespace {

constexpr std::size_t kReadSize = 1024;

// The reader's own way with a line: parsed once, then decoded into the record.
[[gnu::noinline]] std::size_t DecodeCorpus(std::string_view bytes, GpsData& data, LinePipeline& pipeline,
                                           bool allSystems)
{
    LineCutter cutter;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); i += kReadSize)
        cutter.Feed(bytes.substr(i, kReadSize), [&](std::u16string_view line) {
            pipeline.Decode(ParsedLine(line), data, nullptr, {allSystems, false});
            ++lines;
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
    GpsData data{};
    const bool allSystems = argc > 2 && std::string_view(argv[2]) == "--all-systems";
    static LinePipeline pipeline;
    std::printf("%zu\n", DecodeCorpus(bytes, data, pipeline, allSystems));
    return 0;
}
