// Decoding and line cutting over real receiver output, with heap allocations counted.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "CaptureFolder.h"
#include "gps/nmea/LineCutter.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/AllSystemsDecoder.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

const std::string& Corpus()
{
    static const std::string bytes = [] {
        std::ifstream in(CaptureFolder() / "corpus.nmea", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

const std::vector<std::u16string>& CorpusLines()
{
    static const std::vector<std::u16string> lines = [] {
        std::vector<std::u16string> out;
        LineCutter cutter;
        cutter.Feed(Corpus(), [&](std::u16string_view line) { out.emplace_back(line); });
        return out;
    }();
    return lines;
}

// Skips a benchmark that found no corpus, saying where it looked.
void SkipWithoutCorpus(benchmark::State& state)
{
    std::string reason = MissingCapturesReason();
    if (reason.empty())
        reason = "no corpus.nmea in " + CaptureFolder().string();
    state.SkipWithError(reason.c_str());
}

void ReportPerSentence(benchmark::State& state, std::size_t sentencesPerIteration, long long allocations)
{
    const double sentences = static_cast<double>(state.iterations()) * static_cast<double>(sentencesPerIteration);
    state.SetItemsProcessed(static_cast<std::int64_t>(sentences));
    state.counters["allocs_per_sentence"] = benchmark::Counter(static_cast<double>(allocations) / sentences);
}

// Decoding alone: the corpus already cut into lines.
void BM_DecodeCorpus(benchmark::State& state)
{
    const std::vector<std::u16string>& lines = CorpusLines();
    if (lines.empty()) {
        SkipWithoutCorpus(state);
        return;
    }
    GpsData data;
    for (const std::u16string& line : lines) // first touch of the record's texts
        DecodeSentence(line, data, nullptr);
    const long long before = AllocationCount();
    for (auto _ : state) {
        for (const std::u16string& line : lines)
            benchmark::DoNotOptimize(DecodeSentence(line, data, nullptr));
    }
    ReportPerSentence(state, lines.size(), AllocationCount() - before);
}
BENCHMARK(BM_DecodeCorpus)->Unit(benchmark::kMillisecond);

// Cutting and decoding, as the reader thread does it: the corpus bytes in reads of the given size.
void BM_CutAndDecodeCorpus(benchmark::State& state)
{
    const std::string& bytes = Corpus();
    const std::size_t lines = CorpusLines().size();
    if (lines == 0) {
        SkipWithoutCorpus(state);
        return;
    }
    const auto readSize = static_cast<std::size_t>(state.range(0));
    LineCutter cutter;
    GpsData data;
    auto run = [&] {
        for (std::size_t i = 0; i < bytes.size(); i += readSize)
            cutter.Feed(std::string_view(bytes).substr(i, readSize), [&](std::u16string_view line) {
                benchmark::DoNotOptimize(DecodeSentence(line, data, nullptr));
            });
    };
    run(); // steady state: buffers and the record's texts have their sizes
    const long long before = AllocationCount();
    for (auto _ : state)
        run();
    ReportPerSentence(state, lines, AllocationCount() - before);
}
BENCHMARK(BM_CutAndDecodeCorpus)->Arg(24)->Arg(1024)->Unit(benchmark::kMillisecond);

// Cutting and decoding in the all-systems mode, reads of 1024 bytes: about three times as many
// sentences are decoded, and the satellite list is rebuilt after every complete GSV series.
void BM_CutAndDecodeCorpusAllSystems(benchmark::State& state)
{
    const std::string& bytes = Corpus();
    const std::size_t lines = CorpusLines().size();
    if (lines == 0) {
        state.SkipWithError("corpus not found in " SATLOOK_NMEA_DIR);
        return;
    }
    constexpr std::size_t kReadSize = 1024;
    LineCutter cutter;
    GpsData data;
    static AllSystemsDecoder decoder;
    auto run = [&] {
        for (std::size_t i = 0; i < bytes.size(); i += kReadSize)
            cutter.Feed(std::string_view(bytes).substr(i, kReadSize), [&](std::u16string_view line) {
                benchmark::DoNotOptimize(decoder.Decode(ParsedLine(line), data, nullptr));
            });
    };
    run();
    const long long before = AllocationCount();
    for (auto _ : state)
        run();
    ReportPerSentence(state, lines, AllocationCount() - before);
}
BENCHMARK(BM_CutAndDecodeCorpusAllSystems)->Unit(benchmark::kMillisecond);

// One sentence of each decoded type, and the demonstration substitution.
void BM_DecodeSentence(benchmark::State& state)
{
    const std::u16string_view sentences[] = {kDemoGga, kDemoGsa, kDemoGsv1, kDemoRmc, u"$GNGSV,not decoded"};
    const std::u16string_view line = sentences[state.range(0)];
    const DemoSentences demo = BuiltInDemoSentences();
    const DemoSentences* demoArg = state.range(1) ? &demo : nullptr;
    GpsData data;
    DecodeSentence(line, data, demoArg);
    const long long before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeSentence(line, data, demoArg));
    ReportPerSentence(state, 1, AllocationCount() - before);
}
BENCHMARK(BM_DecodeSentence)->ArgNames({"type", "demo"})->ArgsProduct({{0, 1, 2, 3, 4}, {0}})->Args({2, 1});

} // namespace

BENCHMARK_MAIN();
