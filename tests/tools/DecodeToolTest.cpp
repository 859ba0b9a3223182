/*
 * Runs the satlook-decode program as a child process on NMEA bytes and checks the JSON lines it
 * prints, its error text and its exit status. Input goes through temporary files to the child's
 * standard input or is named as arguments; once the child has ended, its output is read back and
 * parsed into values. The tests compare these with literals, with a second run under other
 * options, or with what the decoder gives when called directly. Temporary names depend on the
 * process and a short label, so runs within one process must follow one another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CaptureFolder.h"
#include "JsonValue.h"
#include "NmeaLines.h"
#include "TextFile.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

// The status stays -1 when the child could not be started or was ended by a signal, which no exit
// status from 0 to 255 can be mistaken for.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The process ID keeps test programs running side by side apart, but the same name gives the same
// path within one process. RunDecode uses "in", "out" and "err" itself, so a test's own files need
// other names.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/satlook-decode-test-" + std::to_string(getpid()) + "-" + name;
}

std::string WriteTemp(const char* name, const std::string& bytes)
{
    const std::string path = TempPath(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a child. Binary mode keeps the CR LF pairs as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs satlook-decode with the given arguments, the bytes on standard input, TZ and a UTF-8
// locale set; output and errors go through files, so no pipe can fill up.
RunResult RunDecode(const std::vector<std::string>& args, const std::string& input = "", const char* tz = "UTC0")
{
    const std::string inPath = WriteTemp("in", input);
    const std::string outPath = TempPath("out");
    const std::string errPath = TempPath("err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Failing to open a file ends the child with 127, as a failed execv does below. The tests
        // expect 0 or 2, so a broken setup cannot pass for a result of the tool.
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Set after the fork, so the zone and locale change in the child alone and the test
        // process keeps its own. LC_ALL overrides the other locale variables that may be
        // inherited.
        setenv("TZ", tz, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // The pointers refer to the strings in args, which live until execv replaces the process.
        // execv needs the program name first and a null pointer as the end mark.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(SATLOOK_DECODE_PATH));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SATLOOK_DECODE_PATH, argv.data());
        // Reached when execv fails. _exit leaves out the exit handlers and the flushing of stream
        // buffers copied from the test process, which would otherwise print its pending output
        // twice.
        _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    // Read after waitpid, when the child has finished writing; reading earlier could give a part
    // of the output.
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

// A line that is not JSON is reported and left out, so the result is shorter than the output and
// the callers' size checks fail as well.
std::vector<JsonValue> ParseLines(const std::string& out)
{
    std::vector<JsonValue> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::optional<JsonValue> v = ParseJson(line);
        EXPECT_TRUE(v.has_value()) << "not JSON: " << line;
        if (v)
            values.push_back(std::move(*v));
    }
    return values;
}

// The order matters to the tests: GGA, GSA, three GSV and RMC give the codes 1, 2, 3, 3, 3, 4, and
// the date arrives with the last line only.
std::string DemoInput()
{
    std::string bytes;
    for (std::u16string_view s : {kDemoGga, kDemoGsa, kDemoGsv1, kDemoGsv2, kDemoGsv3, kDemoRmc})
        bytes += Line(s);
    return bytes;
}

// Members that have to be in the record after each line, even before a sentence has filled them.
const char* const kRecordFields[] = {
    "nDate",     "nTime",      "dSpeedKnots", "dCourse",  "strLatHemisphere", "strLonHemisphere",
    "dLatitude", "dLongitude", "dAltitude",   "nUsedPrn", "satellites",       "nFixMode",
    "dPdop"};

TEST(SatlookDecode, RecordAfterEveryLineWithTexts)
{
    const RunResult r = RunDecode({"--texts"}, DemoInput());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> lines = ParseLines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    const int codes[6] = {1, 2, 3, 3, 3, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i]["code"].number, codes[i]) << i;
        for (const char* field : kRecordFields)
            EXPECT_EQ(lines[i]["record"].object.count(field), 1u) << field;
        EXPECT_EQ(lines[i]["record"]["satellites"].array.size(), 12u);
        EXPECT_EQ(lines[i]["record"]["nUsedPrn"].array.size(), 12u);
    }
    EXPECT_EQ(lines[0]["line"].string, kDemoGga);
    EXPECT_EQ(lines[0]["texts"]["date"].string, u"") << "no RMC yet";

    const JsonValue& last = lines[5];
    // The date is the RMC field ddmmyy read as a number, so 090307 loses its leading zero; as a
    // text it is 2007/03/09. Entry 8 of the satellites is the first of the third group of four, 4
    // * 2 + 0, which the third GSV fills.
    EXPECT_EQ(last["record"]["nDate"].number, 90307);
    EXPECT_EQ(last["record"]["strLatHemisphere"].string, u"N");
    EXPECT_EQ(last["record"]["satellites"][8]["nPrn"].number, 17);
    EXPECT_EQ(last["record"]["satellites"][8]["bUsed"].number, 1);
    const struct {
        const char* key;
        std::u16string text;
    } texts[] = {{"date", u"2007/03/09"},
                 {"time", u"01:33:48"},
                 {"speed", u"11.3 km/h"},
                 {"course", u"E 101\u00B0"},
                 {"fix", u"3D"},
                 {"latitude", u"N 24\u00B011'9\""},
                 {"longitude", u"E 120\u00B036'36\""},
                 {"altitude", u"0.0"},
                 {"pdop", u"7.5"}};
    for (const auto& t : texts)
        EXPECT_EQ(last["texts"][t.key].string, t.text) << t.key;

    // POSIX zones count westward, so CST-8 lies eight hours ahead of UTC and 01:33:48 becomes
    // 09:33:48.
    const RunResult east = RunDecode({"--texts"}, DemoInput(), "CST-8");
    const std::vector<JsonValue> eastLines = ParseLines(east.out);
    ASSERT_EQ(eastLines.size(), 6u);
    EXPECT_EQ(eastLines[5]["texts"]["time"].string, u"09:33:48");
}

TEST(SatlookDecode, SameOutputForEveryReadSizeAndFileSplit)
{
    // Six demonstration lines, one empty line and one more GSV make the eight lines expected;
    // "partial" has no line end and gives none.
    const std::string input = DemoInput() + "\r\n$GPGSV,3,3,09,17,39,335,02*4B\r\npartial";
    const RunResult whole = RunDecode({}, input);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(ParseLines(whole.out).size(), 8u) << "the unterminated tail is no line";
    // Reads of one byte part each CR from its LF, and the other sizes cut sentences at shifting
    // places.
    for (const char* chunk : {"1", "2", "5", "64"}) {
        const RunResult r = RunDecode({"--chunk", chunk}, input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, whole.out) << "reads of " << chunk;
    }
    // Two files continue one stream: a sentence cut between them is whole, CR LF included.
    const std::size_t cut = input.find("\r\n") + 1;
    // The cut falls between CR and LF: the first file ends in CR and the second starts with LF. A
    // reader that started afresh with each file would miss this line end. The name "-" stands for
    // standard input and may follow a file.
    const std::string first = WriteTemp("first", input.substr(0, cut));
    const std::string second = WriteTemp("second", input.substr(cut));
    const RunResult split = RunDecode({first, second});
    EXPECT_EQ(split.out, whole.out);
    const RunResult withStdin = RunDecode({first, "-"}, input.substr(cut));
    EXPECT_EQ(withStdin.out, whole.out);
    unlink(first.c_str());
    unlink(second.c_str());
}

TEST(SatlookDecode, DoublesReadBackExactly)
{
    // The same bodies are decoded here in the test process, and the numbers read back must equal
    // those doubles bit for bit in value, without a tolerance. The long fractions and the
    // exponent, -12.3456789e1 being -123.456789, would show up any rounding in the printed form.
    const std::u16string lines[] = {
        u"$GPRMC,225446.33,A,4916.4512345,N,12311.1298765,W,0.1,359.987654321,191194,,",
        u"$GPGGA,225446,4916.45,N,12311.12,W,1,08,0.9,-12.3456789e1,M,,,,",
        u"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.52,1.3,2.1",
        u"$GPGSV,2,1,08,01,40.5,083.25,46,02,17,308,41.125,12,07,344,39,14,22,228,45",
    };
    std::string input;
    GpsData expected;
    for (const std::u16string& body : lines) {
        const std::string line = Line(WithChecksum(body));
        // The last two characters are the CR LF, which DecodeSentence is not given.
        const std::u16string wide(line.begin(), line.end() - 2);
        ASSERT_NE(DecodeSentence(wide, expected, nullptr), kCodeNone) << line;
        input += line;
    }
    const RunResult r = RunDecode({}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 4u);
    // The record carries over from line to line, so the last one holds what all four sentences
    // brought.
    const JsonValue& rec = out[3]["record"];
    const struct {
        const char* key;
        double value;
    } doubles[] = {{"dSpeedKnots", expected.dSpeedKnots}, {"dCourse", expected.dCourse},
                   {"dLatitude", expected.dLatitude},     {"dLongitude", expected.dLongitude},
                   {"dAltitude", expected.dAltitude},     {"dPdop", expected.dPdop}};
    for (const auto& d : doubles) {
        EXPECT_EQ(rec[d.key].kind, JsonValue::Kind::Number) << d.key;
        EXPECT_EQ(rec[d.key].number, d.value) << d.key << " written as " << rec[d.key].numberText;
    }
    EXPECT_EQ(rec["satellites"][0]["dElevation"].number, 40.5);
    EXPECT_EQ(rec["satellites"][0]["dAzimuth"].number, 83.25);
    EXPECT_EQ(rec["satellites"][1]["dSnr"].number, 41.125);
    EXPECT_EQ(rec["strLonHemisphere"].string, u"W");
    EXPECT_EQ(rec["nTime"].number, 225446);
    // The empty third field of the GSA keeps its place as 0, so PRN 12 stays at index 4 and does
    // not move up.
    EXPECT_EQ(rec["nUsedPrn"][2].number, 0);
    EXPECT_EQ(rec["nUsedPrn"][4].number, 12);
    EXPECT_EQ(rec["satellites"][0]["bUsed"].number, 0) << "PRN 1 is not in the fix";
    EXPECT_EQ(rec["satellites"][2]["bUsed"].number, 1) << "PRN 12 is";
}

TEST(SatlookDecode, AllSystemsRecordListsEverySatellite)
{
    std::string input;
    for (std::u16string_view body : {
             u"$GNRMC,223751.00,A,3806.62969,N,12237.61388,W,0.046,,110720,,,D,V",
             u"$GNGSA,A,3,29,20,,,,,,,,,,,1.03,0.57,0.86,1",
             u"$GNGSA,A,3,82,,,,,,,,,,,,1.03,0.57,0.86,2",
             u"$GPGSV,1,1,03,20,63,235,37,29,46,133,44,51,43,156,43,1",
             u"$GLGSV,1,1,02,82,51,077,39.5,83,,,29,1",
             u"$GPGSV,1,1,02,29,46,133,40,20,63,235,,8",
         })
        input += Line(WithChecksum(body));
    const RunResult r = RunDecode({"--all-systems", "--texts"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 6u);
    const int codes[6] = {4, 2, 2, 3, 3, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i]["code"].number, codes[i]) << i;
    EXPECT_EQ(out[5]["texts"]["fix"].string, u"3D");
    EXPECT_EQ(out[5]["texts"]["pdop"].string, u"1.0");
    EXPECT_EQ(out[5]["texts"]["date"].string, u"2020/07/11");
    const JsonValue& list = out[5]["record"]["gnssSatellites"];
    ASSERT_EQ(list.kind, JsonValue::Kind::Array);
    // The rows are ordered by system and then number, not by arrival. GLONASS numbers 82 and 83
    // become 18 and 19 (less 64), and 51 is listed under S although a GP sentence brought it. The
    // SNR is the best of the satellite's signals: 44 from 44 and 40 for G29. R19 came without
    // elevation and azimuth, hence zeros and no position.
    const struct {
        const char* system;
        int number;
        double elevation, azimuth, snr;
        int used;
        bool hasPosition;
        const char* bands; // "id band snr" per signal
    } expected[] = {{"G", 20, 63, 235, 37, 1, true, "1 L1 C/A 37;8 L5 0;"},
                    {"G", 29, 46, 133, 44, 1, true, "1 L1 C/A 44;8 L5 40;"},
                    {"R", 18, 51, 77, 39.5, 1, true, "1 L1OF 39.5;"},
                    {"R", 19, 0, 0, 29, 0, false, "1 L1OF 29;"},
                    {"S", 51, 43, 156, 43, 0, true, "1 L1 C/A 43;"}};
    ASSERT_EQ(list.array.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const JsonValue& s = list[i];
        // The eight members are the seven compared below and the signals, so an added or missing
        // one fails here.
        EXPECT_EQ(s.object.size(), 8u) << i;
        EXPECT_EQ(s["system"].string, std::u16string(1, expected[i].system[0])) << i;
        EXPECT_EQ(s["nNumber"].number, expected[i].number) << i;
        EXPECT_EQ(s["dElevation"].number, expected[i].elevation) << i;
        EXPECT_EQ(s["dAzimuth"].number, expected[i].azimuth) << i;
        EXPECT_EQ(s["dSnr"].number, expected[i].snr) << i;
        EXPECT_EQ(s["bUsed"].number, expected[i].used) << i;
        EXPECT_EQ(s["bHasPosition"].boolean, expected[i].hasPosition) << i;
        // Joins the signals in the order written, so their order is checked too: G20 gives "1 L1
        // C/A 37;8 L5 0;", with 0 for the empty SNR.
        std::string bands;
        for (const JsonValue& g : s["signals"].array) {
            std::ostringstream one;
            one << g["nSignalId"].number << ' ' << std::string(g["strBand"].string.begin(), g["strBand"].string.end())
                << ' ' << g["dSnr"].number << ';';
            bands += one.str();
        }
        EXPECT_EQ(bands, expected[i].bands) << i;
    }
    EXPECT_EQ(out[5]["record"]["satellites"][0]["nPrn"].number, 0) << "the twelve-entry table is not written";

    const RunResult byDefault = RunDecode({"--texts"}, input);
    const std::vector<JsonValue> plain = ParseLines(byDefault.out);
    ASSERT_EQ(plain.size(), 6u);
    for (const JsonValue& line : plain) {
        // Without the option the GN and GL sentences are not decoded: the codes 4, 2, 2, 3, 3, 3
        // become 0, 0, 0, 3, 0, 3.
        EXPECT_EQ(line["code"].number, line["line"].string.starts_with(u"$GPGSV") ? 3 : 0);
        EXPECT_EQ(line["record"].object.count("gnssSatellites"), 0u);
    }
}

TEST(SatlookDecode, InfinityIsWrittenAsNull)
{
    // 1e400 is beyond the largest double, about 1.8e308, and is read as infinity, which JSON
    // cannot express. The count check tells a member that is null from one that is absent.
    const RunResult r = RunDecode({}, Line(WithChecksum(u"$GPGGA,1,2,N,3,E,1,07,2.0,1e400,M")));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0]["code"].number, 1) << r.out;
    EXPECT_EQ(out[0]["record"].object.count("dAltitude"), 1u);
    EXPECT_EQ(out[0]["record"]["dAltitude"].kind, JsonValue::Kind::Null);
}

TEST(SatlookDecode, LinesAreEscaped)
{
    // The first line holds what JSON must escape: a quote, a backslash and control characters. In
    // the second, C3 A9 is the UTF-8 form of U+00E9, while FF occurs in no valid UTF-8 and becomes
    // U+FFFD.
    const RunResult r = RunDecode({}, std::string("q\"b\\s\tc\x01\x1f/\r\n\xC3\xA9\xFF\r\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["line"].string, u"q\"b\\s\tc\x01\x1f/");
    EXPECT_EQ(out[1]["line"].string, u"\u00E9\uFFFD");
    EXPECT_EQ(out[0]["code"].number, 0);
}

TEST(SatlookDecode, DemonstrationMode)
{
    // In this mode the start of the line decides which demonstration sentence is decoded, so a
    // wrong checksum or an empty body does not matter. A GN sentence still gives code 0.
    const std::string input = "$GPGGA,wrong checksum*00\r\n$GPRMC,\r\n$GPGSV,\r\n$GNGGA,1*00\r\n";
    const RunResult r = RunDecode({"--demo"}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]["code"].number, 1);
    EXPECT_EQ(out[0]["line"].string, u"$GPGGA,wrong checksum*00") << "the received line is shown";
    EXPECT_EQ(out[1]["code"].number, 4);
    EXPECT_EQ(out[1]["record"]["nDate"].number, 90307);
    EXPECT_EQ(out[2]["code"].number, 3);
    // Looks at the first entry of each group of four, at 0, 4 and 8. One GSV line came in, so one
    // group may be filled, whichever it is.
    int groups = 0;
    for (int g = 0; g < 3; ++g)
        groups += out[2]["record"]["satellites"][4 * g]["nPrn"].number != 0;
    EXPECT_EQ(groups, 1) << "one demonstration GSV stored";
    EXPECT_EQ(out[3]["code"].number, 0);

    const RunResult plain = RunDecode({}, input);
    const std::vector<JsonValue> plainOut = ParseLines(plain.out);
    ASSERT_EQ(plainOut.size(), 4u);
    for (const JsonValue& v : plainOut)
        EXPECT_EQ(v["code"].number, 0) << "without --demo nothing decodes";
}

TEST(SatlookDecode, QuietSummaryOverTheCorpus)
{
    SKIP_WITHOUT_CAPTURES();
    const std::string corpus = CaptureFolder() / "corpus.nmea";
    const RunResult r = RunDecode({"--quiet", "--chunk", "24", corpus});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<JsonValue> out = ParseLines(r.out);
    ASSERT_EQ(out.size(), 1u) << r.out;
    const std::string bytes = ReadFile(corpus);
    std::size_t crlf = 0;
    // Stepping by 2 passes over the pair just found. The tool must report as many lines as there
    // are pairs, and since each line has one code, the five counts must add up to the same number.
    for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2))
        ++crlf;
    EXPECT_EQ(out[0]["lines"].number, static_cast<double>(crlf));
    double sum = 0;
    for (const char* code : {"0", "1", "2", "3", "4"})
        sum += out[0]["codes"][code].number;
    EXPECT_EQ(sum, static_cast<double>(crlf));
    for (const char* code : {"1", "2", "3", "4"})
        EXPECT_GT(out[0]["codes"][code].number, 1000) << code;
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

TEST(SatlookDecode, ErrorsExitWithStatusTwo)
{
    const std::string good = WriteTemp("good", DemoInput());
    // The first case puts a readable file before the missing one, and still nothing may appear on
    // standard output. The directory can be opened but not read, so its message differs from that
    // of a missing file. After "--" an argument is a file name even if it looks like an option.
    const std::vector<ErrorCase> cases = {
        {"missing file", {good, "/nonexistent/file.nmea"}, "/nonexistent/file.nmea"},
        {"directory", {"/"}, "cannot read /"},
        {"unknown option", {"--fast"}, "unknown option --fast"},
        {"chunk without count", {"--chunk"}, "--chunk"},
        {"chunk zero", {"--chunk", "0"}, "--chunk"},
        {"chunk not a number", {"--chunk", "12x"}, "--chunk"},
        {"chunk negative", {"--chunk", "-5"}, "--chunk"},
        {"option after --", {"--", "--demo"}, "cannot open --demo"},
    };
    for (const ErrorCase& c : cases) {
        const RunResult r = RunDecode(c.args, DemoInput());
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
    unlink(good.c_str());
}

} // namespace
