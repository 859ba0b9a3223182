// The bench report in a real browser: headless Chromium renders the report of the fixture to a
// picture, and the picture shows the plots in their colours; the survey's plots render without a
// complaint in the console.

#include "tools/bench/ReportCommand.h"
#include "tools/bench/ReportSvg.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Pixels within a few steps of the colour in every channel (the cores of lines and dots; their
// smoothed edges blend with the background).
int CountNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
                std::abs(pixel.blue() - colour.blue()) <= 6)
                ++count;
        }
    return count;
}

// Headless Chromium with a home and a profile of its own (the user's home may not be writable) and
// the arguments given; what it wrote to standard output and standard error, or a failure.
::testing::AssertionResult RunChromium(const QString& chromium, const QDir& dir, const QStringList& arguments,
                                       std::string& output)
{
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    environment.insert("XDG_CACHE_HOME", dir.filePath("home/.cache"));
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(chromium, QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                        "--user-data-dir=" + dir.filePath("profile")} +
                                arguments);
    if (!browser.waitForStarted())
        return ::testing::AssertionFailure() << browser.errorString().toStdString();
    // Chromium can take a while to start on a busy machine; it exits once it is done.
    const bool finished = browser.waitForFinished(180000);
    output = browser.readAll().toStdString();
    if (!finished) {
        browser.kill();
        browser.waitForFinished();
        return ::testing::AssertionFailure() << "chromium did not finish:\n" << output;
    }
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0)
        return ::testing::AssertionFailure() << "chromium failed:\n" << output;
    return ::testing::AssertionSuccess();
}

} // namespace

// Chromium, and a folder with the browser's own home and profile (the user's home may not be
// writable) to write a report into.
class BenchReportBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty())
            GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
        ASSERT_TRUE(folder.isValid());
        dir = QDir(folder.path());
        ASSERT_TRUE(dir.mkpath("home") && dir.mkpath("profile"));
        report = dir.filePath("report.html");
    }

    // The report of these results files, as report.html in the folder.
    void WriteReportOf(const std::string& results)
    {
        std::string error;
        ASSERT_EQ(WriteReport({results}, report.toStdString(), error), ReportOutcome::Written) << error;
    }

    QString chromium;
    QTemporaryDir folder;
    QDir dir;
    QString report;
};

TEST_F(BenchReportBrowser, ChromiumDrawsThePlots)
{
    const QString picture = dir.filePath("report.png");
    ASSERT_NO_FATAL_FAILURE(WriteReportOf(SATLOOK_BENCH_FIXTURE));

    std::string output;
    ASSERT_TRUE(RunChromium(
        chromium, dir, {"--screenshot=" + picture, "--window-size=1600,2400", QUrl::fromLocalFile(report).toString()},
        output));

    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << "no picture; chromium said:\n" << output;
    EXPECT_EQ(image.size(), QSize(1600, 2400));

    const int white = CountNear(image, Qt::white);
    EXPECT_LT(white, image.width() * image.height() * 95 / 100) << "the page is nearly blank";
    // Each plot in the colour it is drawn with; the counts are well below what the three receivers
    // of the fixture draw (one failed run; sectors blocked on every receiver).
    const std::map<std::string, std::pair<QColor, int>> plots = {
        {"runs", {QColor(PlotColour::kRun), 150}},
        {"failed runs and resets", {QColor(PlotColour::kFailure), 20}},
        {"CEP50 circles", {QColor(PlotColour::kCep50), 300}},
        {"CEP95 circles", {QColor(PlotColour::kCep95), 400}},
        {"C/N0 lines", {QColor(PlotColour::kCn0), 500}},
        {"empty sky cells", {QColor(PlotColour::kSkyEmpty), 5000}},
    };
    for (const auto& [name, expected] : plots)
        EXPECT_GT(CountNear(image, expected.first), expected.second) << name;
}

TEST_F(BenchReportBrowser, TheSurveyPlotsRenderWithoutErrors)
{
    ASSERT_NO_FATAL_FAILURE(WriteReportOf(SATLOOK_BENCH_SURVEY_FIXTURE));

    // The page as the browser built it, and its console: the report has no script, so anything there
    // is a complaint about the page, such as an SVG attribute it could not read.
    std::string output;
    ASSERT_TRUE(RunChromium(chromium, dir,
                            {"--enable-logging=stderr", "--v=0", "--dump-dom", QUrl::fromLocalFile(report).toString()},
                            output));
    ASSERT_NE(output.find("</html>"), std::string::npos) << output;
    EXPECT_EQ(output.find(":CONSOLE"), std::string::npos) << output;
    for (const char* element :
         {"aria-label=\"sky map of C/N0 against the curve", "aria-label=\"C/N0 against elevation per band",
          "class=\"cell\"><title>azimuth ", "class=\"obstructed\"></path>", "class=\"curve\"></path>",
          "class=\"spread\"></path>", "<ul class=\"problems obstructed\">"})
        EXPECT_NE(output.find(element), std::string::npos) << element;
}
