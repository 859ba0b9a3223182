#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "gps/nmea/LineCutter.h"

namespace {

using Lines = std::vector<std::u16string>;

// Feeds the bytes in reads of at most readSize bytes and collects the lines.
Lines Cut(LineCutter& cutter, std::string_view bytes, std::size_t readSize)
{
    Lines lines;
    for (std::size_t i = 0; i < bytes.size(); i += readSize)
        cutter.Feed(bytes.substr(i, readSize), [&](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

Lines Cut(std::string_view bytes, std::size_t readSize, std::size_t maxPending = LineCutter::kDefaultMaxPending)
{
    LineCutter cutter(maxPending);
    return Cut(cutter, bytes, readSize);
}

std::string Printable(const Lines& lines)
{
    std::string out;
    for (const std::u16string& line : lines) {
        out += '[';
        for (char16_t c : line)
            out += c == '\r'   ? std::string("\\r")
                   : c == '\n' ? std::string("\\n")
                               : std::string(1, static_cast<char>(c));
        out += ']';
    }
    return out;
}

struct CutCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

using namespace std::string_literals;

const std::vector<CutCase>& Cases()
{
    static const std::vector<CutCase> cases = {
        {"two sentences", "$GPGGA,1*00\r\n$GPRMC,2*00\r\n", {u"$GPGGA,1*00", u"$GPRMC,2*00"}},
        {"empty lines", "\r\n\r\nA\r\n", {u"", u"", u"A"}},
        {"partial tail stays pending", "A\r\nB", {u"A"}},
        {"lone LF and CR are ordinary bytes", "a\nb\rc\r\n", {u"a\nb\rc"}},
        {"CR before CR LF", "a\r\r\n", {u"a\r"}},
        {"LF CR is no line end", "a\n\rb\r\n", {u"a\n\rb"}},
        {"zero bytes are skipped", "\0$GP\0GGA\r\n\0\0B\r\0\n"s, {u"$GPGGA", u"B"}},
        {"sentences after a zero byte survive", "A\r\n\0B\r\nC\r\n"s, {u"A", u"B", u"C"}},
        {"zero byte far into a long sentence",
         "$GPGSV,3,1,12,01,06,157,10,03,62,1\0"
         "04,21*74\r\n$GPGGA,1*00\r\n"s,
         {u"$GPGSV,3,1,12,01,06,157,10,03,62,104,21*74", u"$GPGGA,1*00"}},
        {"long sentence",
         "$GPGSV,3,1,12,01,06,157,10,03,62,104,21,05,20,208,26,07,56,057,25*74\r\n",
         {u"$GPGSV,3,1,12,01,06,157,10,03,62,104,21,05,20,208,26,07,56,057,25*74"}},
    };
    return cases;
}

TEST(LineCutter, SameLinesForEveryReadSize)
{
    for (const CutCase& c : Cases()) {
        for (std::size_t readSize : {1, 2, 3, 5, 7, 13, 64, 1024}) {
            EXPECT_EQ(Printable(Cut(c.bytes, readSize)), Printable(c.lines)) << c.name << ", reads of " << readSize;
        }
    }
}

// Network sources: an LF alone ends a line too, a CR before it is dropped, across reads as well.
TEST(LineCutter, LineFeedEndsLinesWhenAsked)
{
    const CutCase cases[] = {
        {"LF-only sentences", "$GPGGA,1*00\n$GPRMC,2*00\n", {u"$GPGGA,1*00", u"$GPRMC,2*00"}},
        {"CR LF and LF mixed", "A\r\nB\nC\r\n", {u"A", u"B", u"C"}},
        {"empty lines", "\n\nA\n", {u"", u"", u"A"}},
        {"lone CR stays a byte", "a\rb\n", {u"a\rb"}},
        {"partial tail stays pending", "A\nB", {u"A"}},
    };
    for (const CutCase& c : cases) {
        for (std::size_t readSize : {1, 2, 3, 64}) {
            LineCutter cutter;
            cutter.EndLinesAtLineFeed();
            EXPECT_EQ(Printable(Cut(cutter, c.bytes, readSize)), Printable(c.lines))
                << c.name << ", reads of " << readSize;
        }
    }
}

TEST(LineCutter, SentenceOverThreeReadsIsKept)
{
    LineCutter cutter;
    Lines lines;
    auto collect = [&](std::u16string_view line) { lines.emplace_back(line); };
    cutter.Feed("$GPRMC,0133", collect);
    cutter.Feed("48,A,2411.1630,N", collect);
    EXPECT_TRUE(lines.empty());
    cutter.Feed(",12036.6100,E*00\r\n$GPG", collect);
    cutter.Feed("GA,9*00\r\n", collect);
    EXPECT_EQ(Printable(lines), Printable({u"$GPRMC,013348,A,2411.1630,N,12036.6100,E*00", u"$GPGGA,9*00"}));
}

TEST(LineCutter, CrLfSplitAcrossReads)
{
    LineCutter cutter;
    Lines lines;
    auto collect = [&](std::u16string_view line) { lines.emplace_back(line); };
    cutter.Feed("$GPGGA,1*00\r", collect);
    EXPECT_TRUE(lines.empty());
    cutter.Feed("\n$GPRMC,2*00\r", collect);
    cutter.Feed(std::string_view("\0", 1), collect);
    cutter.Feed("\n", collect);
    EXPECT_EQ(Printable(lines), Printable({u"$GPGGA,1*00", u"$GPRMC,2*00"}));
}

struct BoundCase {
    const char* name;
    std::size_t maxPending;
    std::string bytes;
    Lines lines;
};

TEST(LineCutter, PendingBytesAreBounded)
{
    const std::vector<BoundCase> cases = {
        {"cut at the bound", 4, "abcdefghij\r\n", {u"abcd", u"efgh", u"ij"}},
        {"line of exactly the bound", 4, "abcd\r\nx\r\n", {u"abcd", u"x"}},
        {"bound reached before CR LF", 4, "abc\r\nx\r\n", {u"abc", u"x"}},
        {"CR at the bound stays pending", 4, "abc\rdef\r\n", {u"abc", u"\rdef"}},
        {"CR just past the bound", 4, "abcd\rxy\r\n", {u"abcd", u"\rxy"}},
        {"noise without line ends", 8, std::string(20, 'x'), {u"xxxxxxxx", u"xxxxxxxx"}},
    };
    for (const BoundCase& c : cases) {
        for (std::size_t readSize : {1, 2, 3, 100}) {
            EXPECT_EQ(Printable(Cut(c.bytes, readSize, c.maxPending)), Printable(c.lines))
                << c.name << ", reads of " << readSize;
        }
    }
}

TEST(LineCutter, DefaultBoundKeepsLongLinesWhole)
{
    const std::string line(LineCutter::kDefaultMaxPending, 'x');
    const Lines lines = Cut(line + "\r\nA\r\n", 1000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), LineCutter::kDefaultMaxPending);
    EXPECT_EQ(lines[1], u"A");
}

TEST(LineCutter, LinesConvertFromTheLocaleEncoding)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    const Lines lines = Cut("\xC3\xA9t\xC3\xA9\r\n\xFF\r\n", 1);
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"\u00E9t\u00E9") << "a character split across reads is whole in its line";
    EXPECT_EQ(lines[1], u"\uFFFD");
}

} // namespace
