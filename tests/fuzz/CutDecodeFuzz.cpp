// Line cutting and decoding fed arbitrary bytes in reads of varying size, as the reader thread
// sees them. The first bytes of the input steer the run:
//   byte 0      bit 0: demonstration mode; bits 1-7: pending bound (0 = the default bound)
//   bytes 1-4   read sizes, used in turn (0 counts as 1)
//   byte 5      seed of the injected random source that picks the demonstration GSV
// The rest is the received byte stream. The lines must not depend on how the stream was split
// into reads, and every decoded code must be one of the five known ones.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gps/nmea/LineCutter.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

constexpr std::size_t kHeaderBytes = 6;

// Full range of the platform's generator, including its ends, in an order set by the seed.
std::uint32_t g_randomState = 0;
int InjectedRandom()
{
    g_randomState = g_randomState * 1103515245u + 12345u;
    const std::uint32_t pick = g_randomState >> 16;
    return (pick & 7) == 0 ? 32767 : (pick & 7) == 1 ? 0 : static_cast<int>(pick & 0x7FFF);
}

std::vector<std::u16string> CutWhole(std::string_view stream, std::size_t bound)
{
    std::vector<std::u16string> lines;
    LineCutter cutter(bound);
    cutter.Feed(stream, [&](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const bool demoMode = data[0] & 1;
    const std::size_t bound = (data[0] >> 1) == 0 ? LineCutter::kDefaultMaxPending : data[0] >> 1;
    std::size_t readSizes[4];
    for (std::size_t i = 0; i < 4; ++i)
        readSizes[i] = data[1 + i] == 0 ? 1 : data[1 + i];
    g_randomState = data[5];
    const std::string_view stream(reinterpret_cast<const char*>(data) + kHeaderBytes, size - kHeaderBytes);

    DemoSentences demo = BuiltInDemoSentences();
    demo.random = InjectedRandom;
    const std::vector<std::u16string> expected = CutWhole(stream, bound);

    LineCutter cutter(bound);
    GpsData gps{};
    std::size_t lineCount = 0;
    auto onLine = [&](std::u16string_view line) {
        if (lineCount >= expected.size() || expected[lineCount] != line)
            std::abort(); // the split into reads changed the lines
        ++lineCount;
        const int code = DecodeSentence(line, gps, demoMode ? &demo : nullptr);
        if (code < kCodeNone || code > kCodeRmc)
            std::abort();
    };
    std::size_t offset = 0;
    for (std::size_t read = 0; offset < stream.size(); ++read) {
        const std::string_view chunk = stream.substr(offset, readSizes[read % 4]);
        cutter.Feed(chunk, onLine);
        offset += chunk.size();
    }
    if (lineCount != expected.size())
        std::abort();
    return 0;
}
