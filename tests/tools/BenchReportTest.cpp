// The HTML report of satlook-bench, rendered from hand-written results.

#include "tools/bench/ReportCommand.h"
#include "tools/bench/ReportSurvey.h"
#include "tools/bench/ReportSvg.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Feeds a fixture and hand-written JSON to the report code and looks for exact pieces of markup in
// what comes back. Render passes labelled text straight to RenderReport, while the tests of paths,
// exit statuses and overwriting go through WriteReport or RunReportCommand in a TempFolder and
// read the files back. SkyMap and Cn0Plot are also called alone, to check coordinates and line
// breaks. Strings are compared byte for byte, so a change of wording, attribute order or decimals
// in the report has to be followed here. The tests share only the fixture, which they read and do
// not change.
std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line ends as they are, so contents can be compared byte for byte. A file
    // that cannot be opened gives an empty text.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on its way to the
    // file system before a test reads the file. Existing contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which the
    // bytes of a UTF-8 dash would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A failed rendering is recorded but does not stop the test, so the caller's own checks still run
// on whatever html holds.
std::string Render(const std::vector<ReportInput>& inputs)
{
    std::string html, error;
    EXPECT_TRUE(RenderReport(inputs, html, error)) << error;
    return html;
}

// Gives the fixture a fixed label, so the report does not depend on where the fixture lies.
std::string FixtureReport()
{
    return Render({{"bench-results.json", ReadText(fs::path(SATLOOK_BENCH_FIXTURE))}});
}

// The columns (from 0) whose cells of the summary row are marked best.
std::vector<int> MarkedColumns(const std::string& html, const std::string& rowLabel)
{
    const std::string start = "<tr><th scope=\"row\">" + rowLabel + "</th>";
    const std::size_t from = html.find(start);
    if (from == std::string::npos) {
        ADD_FAILURE() << "no row " << rowLabel;
        return {};
    }
    // Cut at the row's own end, so that cells of later rows are not counted.
    const std::string row = html.substr(from, html.find("</tr>", from) - from);
    std::vector<int> marked;
    int column = 0;
    // The search for "<td" stops at every cell whatever its class, which keeps column in step with
    // the receivers; 17 is the length of the marked cell's opening tag.
    for (std::size_t cell = row.find("<td"); cell != std::string::npos; cell = row.find("<td", cell + 1), ++column)
        if (row.compare(cell, 17, "<td class=\"best\">") == 0)
            marked.push_back(column);
    // Each table read through this function has three receivers. With another number of cells the
    // column numbers would not stand for the same receivers, so that fails too.
    EXPECT_EQ(column, 3) << rowLabel;
    return marked;
}

// Owns a new folder for one test. Being a local object, it is removed also when an ASSERT returns
// from the test early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the name it chose over the X characters, so the pattern has to be a
        // writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "bench-report-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A results file of one receiver, with the campaign object given.
std::string OneReceiver(const std::string& campaign, const std::string& source = "gps")
{
    // Both arguments are pasted in unescaped: campaign has to be a complete JSON value, and source
    // plain text without quotes or backslashes. CEP50 is 1.5 in each file made here, so receivers
    // from several files tie.
    return R"({"campaign":)" + campaign + R"(,"receivers":[{"source":")" + source +
           R"(","accuracy":{"cep50_m":1.5}}]})";
}

} // namespace

TEST(BenchReport, MarksTheBestFigureOfEachRow)
{
    const std::string html = FixtureReport();
    struct Case {
        const char* row;
        std::vector<int> best;
    };
    // Columns count from 0 in the order of the fixture's receivers, and an empty list expects no
    // mark at all. The expectations follow from the fixture's data, so changing that data means
    // going through this table again.
    const Case cases[] = {
        {"TTFF cold, median, s", {1}},
        {"failed cold starts", {0}},
        {"failed warm starts", {0, 1}},     // a tie marks both; the third receiver has no warm starts
        {"TTFF connection, median, s", {}}, // one figure only
        {"CEP50, m", {0}},
        {"CEP95, m", {0}},
        {"2DRMS, m", {0}},
        {"top-4 C/N0, dB-Hz", {1}},
        {"fix share, %", {2}},
        {"used satellites, median", {1}},
        {"HDOP, median", {1}},
        {"fixes held", {}}, // neither better nor worse
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkedColumns(html, c.row), c.best) << c.row;
}

TEST(BenchReport, FiguresThatReadTheSameTie)
{
    const std::string html = Render({{"a.json", R"({"receivers":[{"signals":{"median_hdop":0.904}},
        {"signals":{"median_hdop":0.896}},{"signals":{"median_hdop":0.91}}]})"}});
    // 0.904 and 0.896 both read 0.90 with two decimals and tie, although the second is smaller;
    // 0.91 reads as worse. The comparison therefore has to use the figures as shown, or a reader
    // would see two equal cells with only one marked.
    EXPECT_EQ(MarkedColumns(html, "HDOP, median"), (std::vector<int>{0, 1}));
}

TEST(BenchReport, TextFromTheResultsIsEscaped)
{
    const std::string hostile = R"({"campaign":{"program":"<img src=x onerror=alert(1)>","starts":["<i>"]},
        "receivers":[{"source":"tcp://127.0.0.1:2947 <script>alert(\"x\")</script>","family":"<b>",
        "identity":"\u003c/style\u003e<svg onload='x'>","ttff_ms":{"<i>":{"runs":[1000]}},
        "problems":[{"at_s":1,"text":"<iframe src=//x> & more"}]}]})";
    // With two files the page names the file of each receiver, which brings the labels themselves,
    // markup included, into the text.
    const std::string html = Render({{"<b>.json", hostile}, {"a&b.json", OneReceiver("{}")}});
    for (const char* text : {"tcp://127.0.0.1:2947 &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;",
                             "&lt;/style&gt;&lt;svg onload=&#39;x&#39;&gt;", "&lt;iframe src=//x&gt; &amp; more",
                             "from &lt;b&gt;.json", "from a&amp;b.json", "TTFF &lt;i&gt;, median"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    for (const std::string& report : {html, FixtureReport()}) {
        // Browsers read tag names in either case, so the search is made on lower-case text.
        const std::string lower = Lower(report);
        // The report draws its own svg elements, so only one with onload is barred. Inline SVG in
        // HTML needs no namespace address, which is why even "http" can be ruled out.
        for (const char* bad : {"<script", "http", "<img", "<svg onload", "<b>", "<i>", "<iframe"})
            EXPECT_EQ(lower.find(bad), std::string::npos) << bad;
        // The first and the last "</style>" are the same one, so no text from the results closes
        // the style sheet early.
        EXPECT_EQ(lower.find("</style>"), lower.rfind("</style>"));
    }
}

TEST(BenchReport, MissingFiguresAndFailedRunsShowAsSuch)
{
    const std::string fixture = FixtureReport();
    // The second receiver lost one cold start: a cross in the failure colour and its count.
    EXPECT_NE(fixture.find(">1 failed</text>"), std::string::npos);
    // The colour and width are written out here, so a change to how failed runs are drawn has to
    // be made in this string too.
    EXPECT_NE(fixture.find("stroke=\"#d62728\" stroke-width=\"2.5\""), std::string::npos);

    // The two receivers lack their figures in different ways: the first has the keys with null or
    // empty lists, the second has no keys at all. Both have to come out the same.
    const std::string html = Render({{"a.json", R"({"campaign":{"starts":["cold"],"timeout_s":60},"receivers":[
        {"source":"a","ttff_ms":{"cold":{"runs":[null,null],"min":null,"median":null,"p90":null,"max":null,"failures":2}},
         "accuracy":{"cep50_m":null,"cep95_m":null},"signals":null,"plots":{"deviations_m":[],"cn0":[],"resets_s":[],
         "sky":{"az_step":15,"el_step":15,"cells":[]}},"problems":[]},
        {"source":"b"}]})"}});
    // A missing median shows as a dash; a 0 would read as the fastest start of all.
    EXPECT_NE(html.find("<tr><th scope=\"row\">TTFF cold, median, s</th><td>\u2013</td><td>\u2013</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th scope=\"row\">CEP50, m</th><td>\u2013</td><td>\u2013</td></tr>"), std::string::npos);
    // Results without a survey (as older versions wrote them): no score, the plain sky map.
    EXPECT_NE(html.find("<tr><th scope=\"row\">open-sky score, %</th><td>\u2013</td><td>\u2013</td></tr>"),
              std::string::npos);
    // The plot against elevation needs a survey's curve, so here its title must not appear.
    EXPECT_EQ(html.find("C/N0 against elevation"), std::string::npos);
    // Both runs are null and the failures count is 2; the plot still says so although there is no
    // time to draw.
    EXPECT_NE(html.find(">2 failed</text>"), std::string::npos);
    for (const char* text : {">no fixes held</text>", ">no C/N0 figures</text>", ">no satellites seen</text>",
                             ">no start timed</text>", "CEP50 \u2013 m"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
}

TEST(BenchReport, OddValuesRenderWithoutNonNumbers)
{
    // Wrong types, empty and enormous values, cells out of range: shown as far as they make sense.
    const char* cases[] = {
        R"({"receivers":[]})",
        R"({"receivers":[{}]})",
        R"({"campaign":[],"receivers":[{"source":7,"ttff_ms":[],"plots":"none","problems":"x","accuracy":3}]})",
        R"({"receivers":[{"ttff_ms":{"cold":{"runs":"x"},"warm":7},"plots":{"deviations_m":[[1e308,-1e308],[1],"x"],
            "cn0":[[1e308,1e308],[null,3],[5]],"resets_s":["x",-1e308],
            "sky":{"az_step":0,"el_step":-5,"cells":[[0,0,40,1]]}}}]})",
        R"({"receivers":[{"plots":{"sky":{"az_step":400,"el_step":15,"cells":[["a"],[0,95,40],[0,-30,40,1],[350,75,1e308,2]]}},
            "accuracy":{"cep50_m":-3,"cep95_m":1e308}}]})",
        R"({"campaign":{"timeout_s":-1e308,"runs":1e308},"receivers":[{"ttff_ms":{"cold":{"runs":[1e308,-5,null],
            "min":-5,"p90":1e308,"median":0,"failures":1e308}}}]})",
        R"({"receivers":[{"interference":{"seconds":"x","events":[{"kind":"jamming","start_s":1e308,"end_s":-1e308},
            {"kind":"spoofing","start_s":"x"},7]}},{"interference":[]}]})",
        R"({"receivers":[{"survey":{"mask_deg":-1e308,"score":"x","curve":{"L9":[{"elevation_deg":[1e308,-1e308],
            "median":1e308,"p10":-1e308,"p90":null},7],"L1":7},"obstructed":[{"azimuth_deg":"x","bands":[7]},3],
            "multipath":{}},"plots":{"survey_sky":{"cell_deg":1e308,"cells":{"L9":[{"azimuth_deg":[1e308],
            "elevation_deg":[0]},{"azimuth_deg":[350,360],"elevation_deg":[85,90],"against_curve_db":1e308,
            "cn0_median":-1e308,"tracked":1e308,"listed":-5},"x"],"L1":"x"}}}},{"survey":{}}]})",
    };
    // Odd values are not errors: Render expects success for each case. 1e308 is close to the
    // largest double, so a plain span such as 1e308 - (-1e308) already overflows to infinity, and
    // dividing infinities gives NaN. Scales and coordinates have to be guarded before they are
    // written.
    for (const char* json : cases) {
        const std::string html = Lower(Render({{"odd.json", json}}));
        EXPECT_NE(html.find("</html>"), std::string::npos) << json;
        // On lower-case text these find "NaN" and "inf" as well as exponents such as 1e+308. "inf"
        // is looked for only before a quote or a space, where a number in an attribute or a
        // coordinate list would end, so that ordinary words containing it do not fail the test.
        for (const char* bad : {"nan", "inf\"", "inf ", "e+"})
            EXPECT_EQ(html.find(bad), std::string::npos) << bad << " in the report of " << json;
    }
}

TEST(BenchReport, InterferenceEventsAreShadedByLevelAndSummedUpByKind)
{
    // Three states of the watch: the first receiver has one finished event and one still open
    // (end_s is null), the second was watched without events, and the third has no interference
    // object.
    const std::string html = Render({{"a.json", R"({"receivers":[
        {"source":"a","plots":{"cn0":[[0,40],[100,41]]},"interference":{"state":"spoofing",
         "seconds":{"clear":80,"jamming_warning":12.5,"jamming_critical":0,"spoofing_warning":0,"spoofing_critical":30},
         "events":[{"kind":"jamming","level":"warning","start_s":20,"end_s":32.5},
                   {"kind":"spoofing","level":"critical","start_s":70,"end_s":null}]}},
        {"source":"b","plots":{"cn0":[[0,40],[100,41]]},"interference":{"seconds":{},"events":[]}},
        {"source":"c"}]})"}});
    // Bands across the C/N0 plot: an event still open runs to the end of the axis.
    const struct {
        const char* colour;
        const char* title;
    } bands[] = {
        {PlotColour::kInterferenceWarning, "<title>jamming warning, 20.0\u201332.5 s</title>"},
        {PlotColour::kInterferenceCritical, "<title>spoofing critical, from 70.0 s on</title>"},
    };
    for (const auto& b : bands) {
        const std::size_t title = html.find(b.title);
        ASSERT_NE(title, std::string::npos) << b.title;
        // The title stands inside its rectangle, so the nearest "<rect " before it is the band it
        // describes; the text between the two holds that band's attributes.
        const std::size_t rect = html.rfind("<rect ", title);
        EXPECT_NE(html.substr(rect, title - rect).find(std::string("fill=\"") + b.colour + "\""), std::string::npos)
            << b.title;
    }
    const std::size_t open = html.find("<title>spoofing critical");
    const std::string openRect = html.substr(html.rfind("<rect ", open), open - html.rfind("<rect ", open));
    // The axis runs from 0 to 100 s over x 40 to 350, that is 310 units: 40 + 0.7 * 310 = 257. The
    // open event takes the rest, 350 - 257 = 93.
    EXPECT_NE(openRect.find("x=\"257.0\""), std::string::npos) << openRect << ": 70 s of 100 from 40 to 350";
    EXPECT_NE(openRect.find("width=\"93.0\""), std::string::npos) << openRect;
    for (const char* legend : {">warning</text>", ">critical</text>"})
        EXPECT_NE(html.find(legend), std::string::npos) << legend;
    // A row per kind; a receiver whose results have no watch shows none.
    EXPECT_NE(html.find("<tr><th scope=\"row\">jamming</th><td class=\"text\">1 event, warning at worst, 12.5 s</td>"
                        "<td class=\"text\">none</td><td class=\"text\">\u2013</td></tr>"),
              std::string::npos);
    // The second receiver reads "none" because its watch is there but lists no events; the third
    // has no watch and gets a dash, so that "not watched" is not taken for "undisturbed".
    EXPECT_NE(html.find("<tr><th scope=\"row\">spoofing</th><td class=\"text\">1 event, critical at worst, 30.0 s</td>"
                        "<td class=\"text\">none</td><td class=\"text\">\u2013</td></tr>"),
              std::string::npos);

    // No receiver of the fixture has a watch, so the rows and the legend are left out altogether
    // instead of being filled with dashes.
    const std::string without = FixtureReport();
    EXPECT_EQ(without.find("<tr><th scope=\"row\">jamming</th>"), std::string::npos) << "results from before the watch";
    EXPECT_EQ(without.find(">critical</text>"), std::string::npos);
}

TEST(BenchReport, SeveralFilesNameTheirDifferences)
{
    // The first and third campaigns are equal; the second differs in hold time, reference and
    // all_systems, while starts, runs and timeout agree in all three.
    const std::string a = OneReceiver(R"({"starts":["cold","hot"],"runs":3,"hold_s":10,"timeout_s":120,
        "all_systems":false,"reference":null})");
    const std::string b = OneReceiver(R"({"starts":["cold","hot"],"runs":3,"hold_s":20,"timeout_s":120,
        "all_systems":true,"reference":{"lat":52.1,"lon":4.3,"alt":12}})");
    const std::string c = OneReceiver(R"({"starts":["cold","hot"],"runs":3,"hold_s":10,"timeout_s":120,
        "all_systems":false,"reference":null})");
    const std::string html = Render({{"a.json", a}, {"b.json", b}, {"c.json", c}});
    // Only settings that differ are named, and files with the same value are grouped, in the order
    // in which the values first appear. A null reference reads as the mean position; a given one
    // shows seven decimals for the angles and one for the altitude.
    EXPECT_NE(html.find("<p class=\"note\">The campaigns differ: hold 10 s in a.json and c.json, 20 s in b.json; "
                        "reference the mean position in a.json and c.json, 52.1000000, 4.3000000, 12.0 m in b.json; "
                        "all systems off in a.json and c.json, on in b.json.</p>"),
              std::string::npos)
        << html.substr(0, 4000);
    EXPECT_NE(html.find("<p class=\"file\">from b.json</p>"), std::string::npos);
    // Receivers of all files stand side by side.
    EXPECT_EQ(MarkedColumns(html, "CEP50, m"), (std::vector<int>{0, 1, 2}));

    // Equal campaigns from two files give no note, so the sentence is tied to a real difference
    // and not to the number of files.
    const std::string same = Render({{"a.json", a}, {"c.json", c}});
    EXPECT_EQ(same.find("The campaigns differ"), std::string::npos);

    // A setting one file lacks differs too.
    const std::string older = Render({{"a.json", OneReceiver(R"({"hold_s":10})")}, {"b.json", OneReceiver("{}")}});
    EXPECT_NE(older.find("The campaigns differ: hold 10 s in a.json, \u2013 in b.json.</p>"), std::string::npos);
}

TEST(BenchReport, BadFilesGiveClearErrors)
{
    TempFolder folder;
    const fs::path dir = folder.path();
    WriteText(dir / "garbage.json", "{\"receivers\": [");
    WriteText(dir / "other.json", R"({"campaign":{},"runs":[]})");
    // The second entry is a number; messages count receivers from 1, hence "receiver 2" below.
    WriteText(dir / "list.json", R"({"receivers":[{}, 3]})");
    struct Case {
        fs::path path;
        std::string error;
    };
    // A path that is missing or is a folder is named in full, while faults in the contents are
    // reported under the file's name alone.
    const Case cases[] = {
        {dir / "missing.json", (dir / "missing.json").string() + ": no such file"},
        {dir, dir.string() + ": not a regular file"},
        {dir / "garbage.json", "garbage.json: not JSON ("},
        {dir / "other.json", "other.json: not a results file (no \"receivers\" list)"},
        {dir / "list.json", "list.json: receiver 2 is not an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(WriteReport({c.path.string()}, (dir / "report.html").string(), error), ReportOutcome::BadInput)
            << c.path;
        // Only the start of the message is compared, since what follows "not JSON (" is detail
        // that this test does not fix.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // Bad input must not leave a report behind. All cases write to the same path, so a file
        // left by one would also fail the ones after it.
        EXPECT_FALSE(fs::exists(dir / "report.html"));
    }
}

TEST(BenchReport, CommandWritesTheReportWhole)
{
    TempFolder folder;
    const fs::path dir = folder.path();
    const std::string fixture = SATLOOK_BENCH_FIXTURE;
    const std::string report = (dir / "report.html").string();
    // Valid JSON, but a list at the top instead of an object, so it is refused as a results file.
    WriteText(dir / "bad.json", "[]");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 is a wrong command line: no arguments, no -o, no results file, -o without a value,
    // an unknown option or a second -o. Status 1 is an input that is refused, where one bad file
    // stops the whole report although the fixture beside it is good. Status 3 is a report that
    // cannot be written, here because its folder does not exist.
    const Case cases[] = {
        {{}, 2},
        {{fixture}, 2},
        {{"-o", report}, 2},
        {{fixture, "-o"}, 2},
        {{fixture, "--colour", "-o", report}, 2},
        {{fixture, "-o", report, "-o", report}, 2},
        {{fixture, (dir / "bad.json").string(), "-o", report}, 1},
        {{fixture, "-o", (dir / "no-such-folder" / "r.html").string()}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunReportCommand(c.args), c.status) << ::testing::PrintToString(c.args);
        // These checks need a folder without a report, so the loop has to come before the old
        // report is written below.
        EXPECT_FALSE(fs::exists(report));
    }

    // The report overwrites an old one whole and leaves no temporary file behind.
    WriteText(report, "old");
    ASSERT_EQ(RunReportCommand({fixture, "-o", report}), 0);
    const std::string html = ReadText(report);
    // The doctype at the very start and the closing tag at the very end show that the new page is
    // complete and nothing of "old" is left around it.
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(html.ends_with("</html>\n"));
    // The two entries are bad.json and report.html; another file in the folder, such as a leftover
    // temporary one, would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    // A report never overwrites a results file.
    const fs::path results = dir / "results.json";
    // A copy stands in as the output, so the shared fixture is not at stake if this check fails.
    fs::copy_file(fixture, results);
    // Naming an input as the output counts as refused input, status 1, and not as a failed write,
    // status 3.
    EXPECT_EQ(RunReportCommand({results.string(), "-o", results.string()}), 1);
    EXPECT_EQ(ReadText(results), ReadText(fixture));
}

TEST(BenchReport, FilesOfTheSameNameAreLabelledByPath)
{
    TempFolder folder;
    const fs::path dir = folder.path();
    fs::create_directories(dir / "line1");
    fs::create_directories(dir / "line2");
    // Both files are called results.json, so the name alone could not tell them apart. The hold
    // times differ on purpose: the note on differences is where the labels are printed.
    WriteText(dir / "line1" / "results.json", OneReceiver(R"({"hold_s":10})"));
    WriteText(dir / "line2" / "results.json", OneReceiver(R"({"hold_s":20})"));
    std::string error;
    ASSERT_EQ(WriteReport({(dir / "line1/results.json").string(), (dir / "line2/results.json").string()},
                          (dir / "report.html").string(), error),
              ReportOutcome::Written)
        << error;
    const std::string html = ReadText(dir / "report.html");
    // The labels are the paths just as they were passed in, so the expected text is built from the
    // same expressions.
    EXPECT_NE(html.find("hold 10 s in " + (dir / "line1/results.json").string() + ", 20 s in " +
                        (dir / "line2/results.json").string()),
              std::string::npos);
}

TEST(BenchReport, SkyMapHasNorthUpAndAzimuthClockwise)
{
    // The map's centre is (180, 172) and its horizon 150 units out; a cell's outline starts at its
    // lower edge and first azimuth.
    struct Case {
        const char* cell;
        const char* start;
    };
    // With azimuth a and elevation e the radius is r = 150 * (1 - e / 90), x = 180 + r * sin a and
    // y = 172 - r * cos a, as y grows downwards in SVG. For a = 15, e = 0 this gives 218.8 and
    // 27.1, the end of the first arc; for a = 180, e = 60 the radius is 50 and y = 222. The 1
    // before the end point is the sweep flag, which draws the arc clockwise on the screen.
    const Case cases[] = {
        {"[0,0,40,1]", "M180.0 22.0 A150.0 150.0 0 0 1 218.8 27.1"},    // north, on to the east
        {"[90,0,40,1]", "M330.0 172.0 A150.0 150.0 0 0 1 324.9 210.8"}, // east, on to the south
        {"[180,60,40,1]", "M180.0 222.0"},                              // south, a third of the way out
        {"[270,0,40,1]", "M30.0 172.0"},                                // west
    };
    for (const Case& c : cases) {
        const std::string json =
            std::string(R"({"plots":{"sky":{"az_step":15,"el_step":15,"cells":[)") + c.cell + "]}}}";
        // SkyMap gets a receiver that has nothing but the sky plot, so it must not depend on other
        // keys.
        const std::string svg = SkyMap(QJsonDocument::fromJson(json.c_str()).object());
        EXPECT_NE(svg.find(std::string("<path d=\"") + c.start), std::string::npos) << c.cell << "\n"
                                                                                    << svg.substr(0, 600);
    }
}

TEST(BenchReport, SurveyShowsTheSkyAgainstTheCurveTheScoreAndTheSectors)
{
    // One band: a cell well below the curve and obstructed, one listed without C/N0, one on the curve.
    const std::string html = Render({{"survey.json", R"({"receivers":[{"source":"roof","survey":{"epochs":3600,
        "mask_deg":10,"score":87.34,"curve":{"L1":[
            {"elevation_deg":[10,20],"readings":500,"median":30,"p10":27,"p90":33},
            {"elevation_deg":[20,30],"readings":400,"median":33,"p10":30,"p90":36}]},
        "obstructed":[{"azimuth_deg":[30,50],"elevation_deg":[10,20],"bands":["L1"]}],"multipath":[]},
        "plots":{"survey_sky":{"cell_deg":10,"judged_listings":60,"cells":{"L1":[
            {"azimuth_deg":[30,40],"elevation_deg":[10,20],"passes":2,"listed":300,"tracked":280,"unreported":20,
             "cn0_median":15,"against_curve_db":-15,"obstructed":true,"multipath":false},
            {"azimuth_deg":[40,50],"elevation_deg":[10,20],"passes":1,"listed":90,"tracked":0,"unreported":90,
             "cn0_median":null,"against_curve_db":null,"obstructed":true,"multipath":false},
            {"azimuth_deg":[200,210],"elevation_deg":[20,30],"passes":3,"listed":400,"tracked":400,"unreported":0,
             "cn0_median":33,"against_curve_db":0,"obstructed":false,"multipath":true}]}}}}]})"}});
    // The score of 87.34 is shown with one decimal, in the summary here and in the survey's own
    // sentence below.
    EXPECT_NE(html.find("<tr><th scope=\"row\">open-sky score, %</th><td>87.3</td></tr>"), std::string::npos);
    // The cells: far below the curve red, without C/N0 dark, on the curve green; marked ones outlined.
    for (const std::string& fill : {std::string("#a50026"), std::string(PlotColour::kSkyLost), std::string("#a6d96a")})
        EXPECT_NE(html.find("fill=\"" + fill + "\" class=\"cell\"><title>azimuth "), std::string::npos) << fill;
    // 280 of 300 listings were tracked, 93.3 %, shown as 93 %. The -15.0 dB is the cell's median
    // of 15 against the curve's 30 for elevations of 10 to 20 degrees.
    EXPECT_NE(html.find("<title>azimuth 30\u201340\u00b0, elevation 10\u201320\u00b0: L1 -15.0 dB; 93 % of the "
                        "listings tracked, 2 passes, obstructed</title>"),
              std::string::npos);
    std::size_t outlines = 0;
    for (std::size_t at = html.find("class=\"obstructed\"/>"); at != std::string::npos;
         at = html.find("class=\"obstructed\"/>", at + 1))
        ++outlines;
    // Two of the three cells are flagged as obstructed, and each gets its own outline; the sector
    // that joins them, 30 to 50 degrees, adds none to the map.
    EXPECT_EQ(outlines, 2u);
    // The dashed outline follows the flag of the single cell, while the sentence "Multipath:
    // none." checked below follows the survey's multipath list, which is empty. The two may
    // therefore differ for the same receiver.
    EXPECT_NE(html.find("stroke-dasharray=\"4 2\" class=\"multipath\"/>"), std::string::npos);
    // C/N0 against elevation: the curve and its spread, a dot per cell with a C/N0.
    EXPECT_NE(html.find("class=\"curve\"/>"), std::string::npos);
    // The markup is compared as rendered, with "/>" at the end; a browser's dump of the same page
    // writes "></path>" instead.
    EXPECT_NE(html.find("class=\"spread\"/>"), std::string::npos);
    EXPECT_NE(html.find("<p>Open-sky score: 87.3 % of the seen sky above 10\u00b0 elevation.</p>"), std::string::npos);
    // This list comes from the survey's sectors and not from the cells, so the two neighbouring
    // cells appear as one line with the band in brackets.
    EXPECT_NE(html.find("<li>azimuth 30\u201350\u00b0, elevation 10\u201320\u00b0 (L1)</li>"), std::string::npos);
    EXPECT_NE(html.find("<p>Multipath: none.</p>"), std::string::npos);
}

TEST(BenchReport, TheThinnedCn0PointsOfADayDrawALine)
{
    // A day's points thinned to one every 32 s join up; a gap of a few steps still breaks the line.
    std::string cn0;
    // The first 50 points run from 0 to 1568 s and the other 50 from 6600 to 8168 s, so a single
    // gap of 5032 s stands against steps of 32 s.
    for (int i = 0; i < 100; ++i)
        cn0 += (i ? "," : "") + std::string("[") + std::to_string(i < 50 ? i * 32 : 5000 + i * 32) + ",40]";
    const std::string svg = Cn0Plot(QJsonDocument::fromJson((R"({"plots":{"cn0":[)" + cn0 + "]}}").c_str()).object(),
                                    PlotScales{1, 1, 10000});
    const std::size_t d = svg.find("<path d=\"M");
    // Has to end the test, because substr throws when it starts at npos.
    ASSERT_NE(d, std::string::npos) << svg;
    // The search for the closing quote starts 9 characters on, just past the opening one of the d
    // attribute, so path holds the data of this one element.
    const std::string path = svg.substr(d, svg.find('"', d + 9) - d);
    // The gap splits the line into two pieces within the same path. Each has 50 points, one M and
    // 49 L, which makes 2 and 98; a line broken at every step would have 100 M and no L.
    EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 2) << path;
    EXPECT_EQ(std::count(path.begin(), path.end(), 'L'), 98) << path;
}
