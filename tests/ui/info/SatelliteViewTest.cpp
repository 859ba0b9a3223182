// Pixels of the sky plot and the signal bars in portrait at single scale (240 x 320).
#include "InfoPageFixture.h"

#include "ui/info/SatelliteView.h"

#include <cmath>
#include <set>

namespace {

constexpr QSize kPortrait{240, 320};
constexpr int kCentre = 60; // R of the 121-pixel sky area
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

SatelliteInfo Satellite(int prn, double elevation, double azimuth, double snr, bool used)
{
    return {prn, elevation, azimuth, snr, used ? 1 : 0};
}

std::set<QRgb> ColorsIn(const QImage& image, QRect area)
{
    std::set<QRgb> colors;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colors.insert(image.pixel(x, y));
    return colors;
}

class SkyViewTest : public InfoPageTest {};
class SignalBarsTest : public InfoPageTest {};

TEST_F(SkyViewTest, RingsAndCrossStandOnTheirRectangles)
{
    module.compassLetters = QString(); // letters would cover the horizon ring's extremes
    const QImage& sky = OpenPage(kPortrait).SkyBuffer();
    ASSERT_EQ(page->SkyRect(), QRect(117, 6, 121, 121));

    struct Ring {
        int nearEdge, farEdge; // left = top, right = bottom (both excluded on the far side)
    };
    for (const Ring ring : {Ring{6, 115}, Ring{23, 98}, Ring{40, 81}}) {
        SCOPED_TRACE(testing::Message() << "ring " << ring.nearEdge << ".." << ring.farEdge);
        const int beside = kCentre + 1; // just beside the cross
        EXPECT_EQ(sky.pixel(beside, ring.nearEdge), kGridColor);
        EXPECT_NE(sky.pixel(beside, ring.nearEdge - 1), kGridColor);
        EXPECT_EQ(sky.pixel(beside, ring.farEdge - 1), kGridColor);
        EXPECT_NE(sky.pixel(beside, ring.farEdge), kGridColor);
        EXPECT_EQ(sky.pixel(ring.nearEdge, beside), kGridColor);
        EXPECT_NE(sky.pixel(ring.nearEdge - 1, beside), kGridColor);
        EXPECT_EQ(sky.pixel(ring.farEdge - 1, beside), kGridColor);
        EXPECT_NE(sky.pixel(ring.farEdge, beside), kGridColor);
    }
    // The cross runs from row/column 6 to 113 through the centre.
    for (const int along : {6, 30, 50, 60, 70, 113}) {
        EXPECT_EQ(sky.pixel(kCentre, along), kGridColor) << along;
        EXPECT_EQ(sky.pixel(along, kCentre), kGridColor) << along;
    }
    // Between rings, off the cross, the background shows.
    EXPECT_EQ(sky.pixel(30, 30), PlainSkyModule::kSkyColor);
    EXPECT_EQ(sky.pixel(60 + 30, 60 + 1), PlainSkyModule::kSkyColor);
}

TEST_F(SkyViewTest, CompassLettersAreGreyOutlinedWhiteAroundThePlot)
{
    const QImage& sky = OpenPage(kPortrait).SkyBuffer();
    struct Letter {
        QString text;
        QPoint centre;
    };
    for (const Letter& letter :
         {Letter{"N", {61, 7}}, Letter{"W", {8, 60}}, Letter{"S", {61, 113}}, Letter{"E", {114, 60}}}) {
        SCOPED_TRACE(letter.text.toStdString());
        const QRect around(letter.centre - QPoint(12, 12), QSize(25, 25));
        EXPECT_EQ(InkBox(sky, kCompassColor, around),
                  CentredTextInk(letter.text, letter.centre.x(), letter.centre.y(), false));
        EXPECT_FALSE(InkBox(sky, kWhite, around).isNull());
    }
}

TEST_F(SkyViewTest, WithoutTableOnlyBackgroundRingsCrossAndLetters)
{
    const QImage& sky = OpenPage(kPortrait).SkyBuffer();
    const std::set<QRgb> expected{PlainSkyModule::kSkyColor, kGridColor, kCompassColor, kWhite};
    EXPECT_EQ(ColorsIn(sky, QRect(0, 0, 121, 121)), expected);
}

TEST_F(SkyViewTest, SatelliteLabelsStandAtAzimuthAndElevation)
{
    struct Case {
        double elevation, azimuth;
        QPoint centre;
    };
    OpenPage(kPortrait);
    for (const Case& c : {Case{0, 0, {61, 8}}, Case{0, 90, {114, 61}}, Case{90, 90, {61, 61}}, Case{0, 180, {61, 114}},
                          Case{0, 270, {8, 61}}}) {
        SCOPED_TRACE(testing::Message() << "elevation " << c.elevation << " azimuth " << c.azimuth);
        SatelliteInfo table[12] = {Satellite(1, c.elevation, c.azimuth, 30, true)};
        page->DrawSkyView(table);
        const QRect ink = InkBox(page->SkyBuffer(), kBlack, QRect(0, 0, 121, 121));
        EXPECT_EQ(ink, CentredTextInk("01", c.centre.x(), c.centre.y(), false));
        // The ink's own centre is within a pixel of the point (digits have no descent).
        const QPointF inkCentre = QRectF(ink).center();
        EXPECT_NEAR(inkCentre.x(), c.centre.x(), 1.5);
        EXPECT_NEAR(inkCentre.y(), c.centre.y(), 1.5);
    }
}

TEST_F(SkyViewTest, UsedSatellitesAreBlackOthersRed)
{
    OpenPage(kPortrait);
    struct Case {
        bool used;
        QRgb shown, absent;
    };
    for (const Case& c : {Case{true, kBlack, kRed}, Case{false, kRed, kBlack}}) {
        SatelliteInfo table[12] = {Satellite(7, 45, 45, 30, c.used)};
        page->DrawSkyView(table);
        const QRect plot(0, 0, 121, 121);
        EXPECT_FALSE(InkBox(page->SkyBuffer(), c.shown, plot).isNull()) << c.used;
        EXPECT_TRUE(InkBox(page->SkyBuffer(), c.absent, plot).isNull()) << c.used;
    }
}

TEST_F(SkyViewTest, EmptyEntriesAreSkipped)
{
    OpenPage(kPortrait);
    const QImage empty = page->SkyBuffer().copy();
    SatelliteInfo table[12] = {Satellite(0, 45, 45, 30, true)};
    page->DrawSkyView(table);
    EXPECT_EQ(page->SkyBuffer(), empty);
}

TEST_F(SignalBarsTest, TwelveEmptyTracksWithoutTable)
{
    const QImage& bars = OpenPage(kPortrait).BarsBuffer();
    ASSERT_EQ(page->BarsRect(), QRect(3, 182, 237, 56));
    const QRect tracks(0, 1, 237, 36);
    for (int slot = 0; slot < 12; ++slot) {
        const int x0 = 5 + slot * 19;
        SCOPED_TRACE(slot);
        EXPECT_EQ(ColorsIn(bars, QRect(x0, 1, 13, 36)), std::set<QRgb>{kTrackColor});
        EXPECT_EQ(bars.pixel(x0 - 1, 1), kWhite);
        EXPECT_EQ(bars.pixel(x0 + 13, 36), kWhite);
        EXPECT_EQ(bars.pixel(x0, 0), kWhite);
        EXPECT_EQ(bars.pixel(x0, 37), kWhite);
    }
    EXPECT_EQ(ColorsIn(bars, QRect(0, 0, 237, 56)), (std::set<QRgb>{kWhite, kTrackColor}));
    // The worked slots: the first starts at x 5, the last at 214.
    EXPECT_EQ(InkBox(bars, kTrackColor, QRect(0, 0, 20, 56)), QRect(5, 1, 13, 36));
    EXPECT_EQ(InkBox(bars, kTrackColor, QRect(210, 0, 27, 56)), QRect(214, 1, 13, 36));
}

TEST_F(SignalBarsTest, BarTopFollowsSnrAndColourFollowsUse)
{
    struct Case {
        int slot;
        double snr;
        bool used;
        int top;
        QRgb color;
    };
    OpenPage(kPortrait);
    for (const Case& c :
         {Case{0, 25, true, 18, kUsedColor}, Case{11, 25, false, 18, kNotUsedColor}, Case{3, 50, true, 1, kUsedColor},
          Case{4, 75, false, 1, kNotUsedColor}, Case{5, 1, true, 35, kUsedColor}, Case{6, -20, true, 35, kUsedColor},
          Case{7, -0.5, true, 35, kUsedColor}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " snr " << c.snr);
        SatelliteInfo table[12] = {};
        table[c.slot] = Satellite(9, 40, 40, c.snr, c.used);
        page->DrawSignalBars(table);
        const QImage& bars = page->BarsBuffer();
        const int x0 = 5 + c.slot * 19;
        // The bar's colour runs from its top across the full width; the track shows above it.
        EXPECT_EQ(InkBox(bars, c.color, QRect(x0 - 2, 0, 17, 56)).top(), c.top);
        EXPECT_EQ(bars.pixel(x0, c.top), c.color);
        EXPECT_EQ(bars.pixel(x0 + 12, c.top), c.color);
        EXPECT_EQ(bars.pixel(x0 + 12, 36), c.color);
        EXPECT_EQ(bars.pixel(x0, c.top - 1), c.top == 1 ? kWhite : kTrackColor);
        EXPECT_EQ(bars.pixel(x0, 37), kWhite);
        // The SNR is written in white inside a bar tall enough to show it, the PRN in black
        // under the track.
        if (c.top < 20) {
            EXPECT_FALSE(InkBox(bars, kWhite, QRect(x0, c.top, 13, 37 - c.top)).isNull());
        }
        const QRect label = InkBox(bars, kBlack, QRect(x0 - 4, 0, 21, 56));
        EXPECT_GE(label.top(), 37);
    }
}

TEST_F(SignalBarsTest, ZeroSnrDrawsTheLabelOnly)
{
    OpenPage(kPortrait);
    SatelliteInfo table[12] = {};
    table[2] = Satellite(14, 40, 40, 0, true);
    page->DrawSignalBars(table);
    const QImage& bars = page->BarsBuffer();
    const int x0 = 5 + 2 * 19;
    EXPECT_EQ(ColorsIn(bars, QRect(x0, 1, 13, 36)), std::set<QRgb>{kTrackColor});
    const QRect label = InkBox(bars, kBlack, QRect(0, 0, 237, 56));
    EXPECT_FALSE(label.isNull());
    EXPECT_GE(label.top(), 37);
    EXPECT_GE(label.left(), x0 - 2);
    EXPECT_LE(label.right(), x0 + 14);
}

TEST_F(InfoPageTest, PrnsAboveNinetyNineShowTheirLastTwoDigits)
{
    OpenPage(kPortrait);
    auto draw = [this](int prn) {
        SatelliteInfo table[12] = {Satellite(prn, 30, 200, 33, true)};
        page->DrawSkyView(table);
        page->DrawSignalBars(table);
        return std::pair(page->SkyBuffer().copy(), page->BarsBuffer().copy());
    };
    const auto wide = draw(120);
    const auto narrow = draw(20);
    const auto other = draw(21);
    EXPECT_EQ(wide, narrow);
    EXPECT_NE(wide, other);
    EXPECT_EQ(PrnLabel(7), "07");
    EXPECT_EQ(PrnLabel(120), "20");
}

TEST_F(InfoPageTest, SameTableDrawsTheSamePictures)
{
    const GpsData demo = DecodedDemoRecord();
    OpenPage(kPortrait);
    page->DrawSkyView(demo.satellites);
    page->DrawSignalBars(demo.satellites);
    const QImage sky = page->SkyBuffer().copy();
    const QImage bars = page->BarsBuffer().copy();
    page->DrawSkyView(nullptr);
    page->DrawSignalBars(nullptr);
    EXPECT_NE(page->SkyBuffer(), sky);
    page->DrawSkyView(demo.satellites);
    page->DrawSignalBars(demo.satellites);
    EXPECT_EQ(page->SkyBuffer(), sky);
    EXPECT_EQ(page->BarsBuffer(), bars);
}

TEST_F(InfoPageTest, OutOfRangeValuesDrawWithoutHarm)
{
    OpenPage(kPortrait);
    const double huge = 1e308;
    const double nan = std::nan("");
    SatelliteInfo table[12] = {Satellite(1, huge, -huge, huge, true), Satellite(2, nan, nan, nan, false),
                               Satellite(-5, 400, 720, -huge, true), Satellite(99999, -90, 1e9, 1e12, false)};
    page->DrawSkyView(table);
    page->DrawSignalBars(table);
    // A very large SNR is clamped to the full track.
    EXPECT_EQ(page->BarsBuffer().pixel(5 + 3 * 19, 1), kNotUsedColor);
}

} // namespace
