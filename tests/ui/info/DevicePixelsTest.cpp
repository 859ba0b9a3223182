// The satellite view on a high-density display: CTest runs this at several QT_SCALE_FACTOR values.
// The pictures are drawn at the display's device pixels, the sky background drawn afresh at the
// size shown, never a picture made at scale 1 and enlarged.
#include "FourSystemSky.h"
#include "InfoPageFixture.h"
#include "ModeReader.h"

#include "ui/info/AllSystemsView.h"
#include "ui/info/SatelliteView.h"

#include <algorithm>

#include <cmath>

namespace {

constexpr QSize kPortrait{240, 320};

class DevicePixels : public ::testing::Test {
protected:
    void TearDown() override
    {
        page.reset();
        platform::ui::SetScreenSizeOverride(std::nullopt);
    }

    CStatusPpg& OpenPage()
    {
        platform::ui::SetScreenSizeOverride(kPortrait);
        page = std::make_unique<CStatusPpg>(module);
        page->CreatePageWindow();
        return *page;
    }

    app::CSatlookResources module;
    std::unique_ptr<CStatusPpg> page;
};

// Share of the 2 x 2 blocks on even rows and columns whose four pixels are not all alike.
double MixedBlocks(const QImage& image, QSize size)
{
    int mixed = 0;
    int blocks = 0;
    for (int y = 0; y + 1 < size.height(); y += 2) {
        for (int x = 0; x + 1 < size.width(); x += 2) {
            const QRgb first = image.pixel(x, y);
            mixed +=
                image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first || image.pixel(x + 1, y + 1) != first;
            ++blocks;
        }
    }
    return blocks ? static_cast<double>(mixed) / blocks : 0;
}

} // namespace

TEST_F(DevicePixels, SkyPlotIsDrawnAtTheDisplaysResolution)
{
    CStatusPpg& info = OpenPage();
    const double ratio = info.devicePixelRatioF();
    info.DrawSkyView(nullptr);
    // The page keeps its described place; the buffer holds that place's device pixels.
    ASSERT_EQ(info.SkyRect(), QRect(117, 6, 121, 121));
    const int side = static_cast<int>(std::ceil(121 * ratio));
    const QSize device(side, side);
    ASSERT_GE(info.SkyBuffer().width(), side);
    if (ratio == 1)
        GTEST_SKIP() << "a display of device pixel ratio 1 shows the described picture";

    // Most pixels differ from the picture drawn at scale 1 and enlarged to the device's size.
    const SatelliteViewLayout atOne = SatelliteViewLayoutFor(kPortrait);
    const QImage enlarged = EmptySkyPicture(atOne, module.Picture(atOne.backgroundId),
                                            module.String(resource_ids::strings::kCompassLetters))
                                .scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differing = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            differing += info.SkyBuffer().pixel(x, y) != enlarged.pixel(x, y);
    EXPECT_GT(differing, side * side / 2) << "ratio " << ratio;
    if (ratio >= 2) {
        EXPECT_GT(MixedBlocks(info.SkyBuffer(), device), 0.5) << "not 2 x 2 blocks";
    }

    // The compass letters are as tall in device pixels as the display makes them.
    const QRect letterAtOne = CentredTextInk(QStringLiteral("N"), 61, 7, false);
    const QRect letter = InkBox(info.SkyBuffer(), kCompassColor, QRect(0, 0, side, static_cast<int>(30 * ratio)));
    EXPECT_GE(letter.height(), static_cast<int>(letterAtOne.height() * ratio) - 1) << "ratio " << ratio;
}

TEST_F(DevicePixels, BarsAndTheirNumbersAreDrawnAtTheDisplaysResolution)
{
    CStatusPpg& info = OpenPage();
    const double ratio = info.devicePixelRatioF();
    const GpsData demo = DecodedDemoRecord();
    info.DrawSatellites(&demo);
    ASSERT_EQ(info.BarsRect(), QRect(3, 182, 237, 56));
    const QSize device(static_cast<int>(std::ceil(237 * ratio)), static_cast<int>(std::ceil(56 * ratio)));
    const QImage& bars = info.BarsBuffer();
    ASSERT_GE(bars.width(), device.width());
    ASSERT_GE(bars.height(), device.height());
    // Slot 0's track reaches the bottom of the bar area in device pixels.
    const int x0 = static_cast<int>(std::ceil(5 * ratio)) + 1;
    EXPECT_NE(bars.pixel(x0, static_cast<int>(36 * ratio) - 1), 0xFFFFFFFF);
    // Every PRN label under the tracks is at least as tall, in device pixels, as at scale 1 times the ratio.
    const QRect labelAtOne = CentredTextInk(QStringLiteral("07"), 20, 20, false);
    const QRect labels =
        InkBox(bars, 0xFF000000, QRect(0, static_cast<int>(37 * ratio), device.width(), device.height()));
    ASSERT_FALSE(labels.isNull());
    EXPECT_GE(labels.height(), static_cast<int>(labelAtOne.height() * ratio) - 1) << "ratio " << ratio;
}

TEST_F(DevicePixels, AllSystemsPicturesKeepTheirLabelsApart)
{
    CStatusPpg& info = OpenPage();
    SwitchModeByReader(info, true);
    const GnssSatelliteList list = FourSystemSky();
    info.DrawAllSystemsSkyView(&list);
    const double ratio = info.devicePixelRatioF();
    const SatelliteViewLayout layout = info.CurrentLayout(list.nCount);
    const double scale = SkyDeviceScale(layout);
    EXPECT_NEAR(scale, ratio, 0.01);
    // Black ink (used satellites' labels) lies only in the label boxes, enlarged to device pixels.
    const std::vector<SkyMark> marks =
        PlaceSkyMarks(layout, module.String(resource_ids::strings::kCompassLetters), list);
    std::vector<QRect> boxes;
    for (const SkyMark& mark : marks) {
        if (mark.kind != SkyMark::Hidden) {
            boxes.emplace_back(
                QPoint(static_cast<int>(mark.box.left() * scale) - 1, static_cast<int>(mark.box.top() * scale) - 1),
                QPoint(static_cast<int>((mark.box.right() + 1) * scale) + 1,
                       static_cast<int>((mark.box.bottom() + 1) * scale) + 1));
        }
    }
    const QImage& sky = info.SkyBuffer();
    const int side = static_cast<int>(std::ceil(layout.sky.width() * ratio));
    int stray = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (sky.pixel(x, y) == 0xFF000000 &&
                std::none_of(boxes.begin(), boxes.end(), [x, y](const QRect& box) { return box.contains(x, y); }))
                ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << "ratio " << ratio;
}
