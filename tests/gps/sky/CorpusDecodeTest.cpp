#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CaptureFolder.h"
#include "TextFile.h"
#include "gps/nmea/LineCutter.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

std::string ReadCorpus()
{
    return ReadFile(CaptureFolder() / "corpus.nmea");
}

struct RunResult {
    std::size_t lines = 0;
    std::array<std::size_t, 5> codes{};
    std::array<std::size_t, 5> prefixes{}; // lines per recognised identifier, by code
    GpsData record;
};

RunResult DecodeInReads(const std::string& bytes, std::size_t readSize)
{
    RunResult r;
    LineCutter cutter;
    const std::u16string_view ids[5] = {u"", u"$GPGGA,", u"$GPGSA,", u"$GPGSV,", u"$GPRMC,"};
    for (std::size_t i = 0; i < bytes.size(); i += readSize) {
        cutter.Feed(std::string_view(bytes).substr(i, readSize), [&](std::u16string_view line) {
            ++r.lines;
            ++r.codes[DecodeSentence(line, r.record, nullptr)];
            for (int c = 1; c < 5; ++c)
                r.prefixes[c] += line.starts_with(ids[c]);
        });
    }
    return r;
}

TEST(CorpusDecode, RealReceiverOutput)
{
    SKIP_WITHOUT_CAPTURES();
    const std::string corpus = ReadCorpus();
    ASSERT_GT(corpus.size(), 100000u) << "corpus not found in " << CaptureFolder();
    std::size_t crlf = 0;
    for (std::size_t p = corpus.find("\r\n"); p != std::string::npos; p = corpus.find("\r\n", p + 2))
        ++crlf;

    const RunResult whole = DecodeInReads(corpus, corpus.size());
    EXPECT_EQ(whole.lines, crlf);
    for (int c = 1; c < 5; ++c) {
        // A few captured sentences carry wrong checksums or too few fields; nearly all decode.
        EXPECT_LE(whole.codes[c], whole.prefixes[c]) << "code " << c;
        EXPECT_GE(whole.codes[c] * 100, whole.prefixes[c] * 97) << "code " << c;
        EXPECT_GT(whole.codes[c], 1000u) << "code " << c;
    }
    EXPECT_GT(whole.codes[0], whole.lines / 2) << "other talkers and sentences are left alone";

    for (std::size_t readSize : {1, 7, 24, 200, 1024}) {
        const RunResult r = DecodeInReads(corpus, readSize);
        EXPECT_EQ(r.lines, whole.lines) << readSize;
        EXPECT_EQ(r.codes, whole.codes) << readSize;
        EXPECT_EQ(r.record.nDate, whole.record.nDate) << readSize;
        EXPECT_EQ(r.record.dLatitude, whole.record.dLatitude) << readSize;
        EXPECT_EQ(r.record.satellites[0].nPrn, whole.record.satellites[0].nPrn) << readSize;
    }
}

TEST(CorpusDecode, EveryReceiverCaptureInSmallReads)
{
    SKIP_WITHOUT_CAPTURES();
    std::size_t captures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CaptureFolder() / "receivers")) {
        const std::string bytes = ReadFile(entry.path());
        const RunResult r = DecodeInReads(bytes, 24);
        const RunResult whole = DecodeInReads(bytes, bytes.size());
        EXPECT_GT(r.lines, 0u) << entry.path();
        EXPECT_EQ(r.codes, whole.codes) << entry.path();
        ++captures;
    }
    EXPECT_GT(captures, 10u);
}

} // namespace
