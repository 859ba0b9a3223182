// Shows the GPS Info page with the demonstration satellites in a sheet on each of the six
// handheld screens, checks that painting shows the pictures in full, and saves a PNG of each
// sheet for people to look at.
#include "FourSystemSky.h"
#include "InfoPageFixture.h"
#include "ModeReader.h"

#include "gps/sky/InfoTexts.h"
#include "platform/ui/PropertySheet.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// The pixels of the area of the image, read row by row, leaving out those that stand under one of
// the page's controls when the area's top-left is placed at `onPage` (the controls paint over the
// pictures, as on the square screen where the second column's labels reach into the sky plot).
std::vector<QRgb> PixelsOffControls(const CStatusPpg& page, const QImage& image, QRect area, QPoint onPage)
{
    const QList<QWidget*> controls = page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QRgb> pixels;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPoint at = onPage + QPoint(x, y);
            const bool covered = std::any_of(controls.begin(), controls.end(), [&](const QWidget* control) {
                return control->isVisible() && control->geometry().contains(at);
            });
            if (!covered)
                pixels.push_back(image.pixel(area.topLeft() + QPoint(x, y)));
        }
    }
    return pixels;
}

class InfoScreenshotTest : public ::testing::TestWithParam<QSize> {
protected:
    void TearDown() override { platform::ui::SetScreenSizeOverride(std::nullopt); }

    app::CSatlookResources resources;
};

TEST_P(InfoScreenshotTest, PageShowsTheDemonstrationView)
{
    const QSize screen = GetParam();
    platform::ui::SetScreenSizeOverride(screen);
    const GpsData demo = DecodedDemoRecord();
    const auto q = [](const std::u16string& text) { return QString::fromStdU16String(text); };

    CStatusPpg page(resources);
    {
        platform::ui::CPropertySheet sheet;
        sheet.SetTitle("Satlook");
        sheet.AddPage(&page);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(page.HasWindow());

        const DateTimeTexts when = FormatDateTime(demo.nDate, demo.nTime, 0);
        page.SetDateTime(q(when.date), q(when.time));
        page.SetSpeed(q(FormatSpeed(demo.dSpeedKnots)));
        page.SetCourse(q(FormatCourse(demo.dCourse)));
        page.SetFix(q(FormatFix(demo.nFixMode)));
        page.SetLatitude(q(FormatLatitude(demo.dLatitude, demo.strLatHemisphere)));
        page.SetLongitude(q(FormatLongitude(demo.dLongitude, demo.strLonHemisphere)));
        page.SetAltitude(q(FormatAltitude(demo.dAltitude)));
        page.SetPdop(q(FormatPdop(demo.dPdop)));
        page.DrawSkyView(demo.satellites);
        page.DrawSignalBars(demo.satellites);
        QCoreApplication::processEvents();

        // The page is large enough for both pictures, and painting copies them in full.
        const QImage shown = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect sky = page.SkyRect();
        const QRect bars = page.BarsRect();
        ASSERT_TRUE(shown.rect().contains(sky));
        ASSERT_TRUE(shown.rect().contains(bars));
        const qreal ratio = shown.devicePixelRatio();
        ASSERT_EQ(ratio, 1.0);
        const QRect skyInBuffer(QPoint(0, 0), sky.size());
        const QRect barsInBuffer(QPoint(0, 0), bars.size());
        EXPECT_EQ(PixelsOffControls(page, shown, sky, sky.topLeft()),
                  PixelsOffControls(page, page.SkyBuffer(), skyInBuffer, sky.topLeft()));
        EXPECT_EQ(PixelsOffControls(page, shown, bars, bars.topLeft()),
                  PixelsOffControls(page, page.BarsBuffer(), barsInBuffer, bars.topLeft()));

        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file =
            QStringLiteral("%1/gps-info-%2x%3.png").arg(folder).arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(sheet.grab().save(file)) << file.toStdString();
        sheet.RemovePage(&page);
    }
}

TEST_P(InfoScreenshotTest, PageShowsEverySystemsSatellites)
{
    const QSize screen = GetParam();
    platform::ui::SetScreenSizeOverride(screen);
    const GnssSatelliteList list = FourSystemSky();

    CStatusPpg page(resources);
    SwitchModeByReader(page, true);
    {
        platform::ui::CPropertySheet sheet;
        sheet.SetTitle("Satlook");
        sheet.AddPage(&page);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(page.HasWindow());

        // The values of the same epoch, as the page shows them.
        page.SetDateTime("2020/07/11", "22:38:45");
        page.SetSpeed(QString::fromStdU16String(FormatSpeed(0.018)));
        page.SetCourse(QString::fromStdU16String(FormatCourse(0)));
        page.SetFix(QString::fromStdU16String(FormatFix(3)));
        page.SetLatitude(QString::fromStdU16String(FormatLatitude(38.110501, u"N")));
        page.SetLongitude(QString::fromStdU16String(FormatLongitude(122.626923, u"W")));
        page.SetAltitude(QString::fromStdU16String(FormatAltitude(81.8)));
        page.SetPdop(QString::fromStdU16String(FormatPdop(1.05)));
        page.DrawAllSystemsSkyView(&list);
        page.DrawAllSystemsSignalBars(&list);
        QCoreApplication::processEvents();

        const QImage shown = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect sky = page.SkyRect();
        const QRect bars = page.BarsRect();
        ASSERT_TRUE(shown.rect().contains(sky));
        ASSERT_TRUE(shown.rect().contains(bars));
        EXPECT_EQ(PixelsOffControls(page, shown, sky, sky.topLeft()),
                  PixelsOffControls(page, page.SkyBuffer(), QRect(QPoint(0, 0), sky.size()), sky.topLeft()));
        EXPECT_EQ(PixelsOffControls(page, shown, bars, bars.topLeft()),
                  PixelsOffControls(page, page.BarsBuffer(), QRect(QPoint(0, 0), bars.size()), bars.topLeft()));

        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file =
            QStringLiteral("%1/gps-info-all-systems-%2x%3.png").arg(folder).arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(sheet.grab().save(file)) << file.toStdString();
        sheet.RemovePage(&page);
    }
}

INSTANTIATE_TEST_SUITE_P(HandheldScreens, InfoScreenshotTest,
                         ::testing::Values(QSize(240, 320), QSize(320, 240), QSize(240, 240), QSize(480, 640),
                                           QSize(640, 480), QSize(480, 480)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
