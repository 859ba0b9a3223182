/*
 * Checks the arithmetic that turns dialog units into pixels and the rules that pick a layout from
 * a screen size. A font yields base units, the pixels that 4 horizontal and 8 vertical dialog
 * units cover, and these scale a rectangle. The screen size alone decides shape, drawing scale and
 * template. The last test changes a size override shared by the whole process, so it has to clear
 * it again.
 */
#include "platform/ui/DialogUnits.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(PageFont, MeasuresSevenByThirteenAtScaleOneAndFourteenByTwentyFiveAtScaleTwo)
{
    EXPECT_EQ(QFontInfo(PageFont(1)).family(), "DejaVu Sans") << "fonts-dejavu-core must be installed";
    // The height at scale two is 25, not twice 13, so base units must be measured from the font
    // and cannot be had by doubling those of scale one.
    EXPECT_EQ(BaseUnitsOf(PageFont(1)), QSize(7, 13));
    EXPECT_EQ(BaseUnitsOf(PageFont(2)), QSize(14, 25));
}

struct MapCase {
    DialogRect units;
    QSize base;
    QRect pixels;
};

// Edges are rounded, not sizes. In the first row the bottom edge is (47 + 85) * 13 / 8 = 214.5, so
// 215, and the top is 76.375, so 76; the height is their difference, 139. Scaling 85 by itself
// would give 138.
TEST(MapDialogRect, ScalesEachEdgeAndRoundsHalvesAwayFromZero)
{
    const MapCase cases[] = {
        {{4, 47, 129, 85}, {7, 13}, {7, 76, 226, 139}},    // 232.75 -> 233, 214.5 -> 215
        {{42, 3, 91, 89}, {7, 13}, {74, 5, 159, 145}},     // 73.5 -> 74
        {{4, 47, 129, 85}, {14, 26}, {14, 153, 452, 276}}, // 152.75 -> 153, 465.5 -> 466
        {{0, 0, 137, 146}, {7, 13}, {0, 0, 240, 237}},     // 239.75, 237.25
        {{0, 0, 0, 0}, {7, 13}, {0, 0, 0, 0}},
        {{-4, -8, 4, 8}, {7, 13}, {-7, -13, 7, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels) << c.units.x << "," << c.units.y;
}

struct ScreenCase {
    QSize screen;
    ScreenShape shape;
    int scale;
    int chosen; // template of kSet
};

TEST(ScreenRules, ShapeScaleAndTemplateOfTheSixHandheldScreens)
{
    constexpr TemplateSet kSet{201, 202, 203};
    const ScreenCase cases[] = {
        {{240, 320}, ScreenShape::Portrait, 1, 201},  {{320, 240}, ScreenShape::Landscape, 1, 202},
        {{240, 240}, ScreenShape::Square, 1, 203},    {{480, 640}, ScreenShape::Portrait, 2, 201},
        {{640, 480}, ScreenShape::Landscape, 2, 202}, {{480, 480}, ScreenShape::Square, 2, 203},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShapeOf(c.screen), c.shape) << c.screen.width() << "x" << c.screen.height();
        EXPECT_EQ(DrawingScale(c.screen), c.scale) << c.screen.width();
        EXPECT_EQ(TemplateFor(kSet, c.screen), c.chosen) << c.screen.width() << "x" << c.screen.height();
    }
}

TEST(ScreenRules, OtherScreensTakeScaleTwoWhereTheDoubledPageFitsAndSmallOnesAreFilled)
{
    struct Case {
        QSize screen;
        bool small;
        int scale;
    };
    // Being small and having scale one are separate results: 480x800 is small at scale two. Nor
    // does height alone settle the scale, since 600x400 takes one and 1280x400 takes two.
    const Case cases[] = {
        {{240, 320}, true, 1},    {{320, 240}, true, 1},    {{240, 240}, true, 1},
        {{480, 640}, true, 2},    {{640, 480}, true, 2},    {{480, 480}, true, 2},
        {{321, 240}, true, 1},    {{600, 400}, true, 1},    {{360, 720}, true, 1}, // a phone
        {{720, 360}, true, 1},    {{480, 800}, true, 2},    {{800, 480}, true, 2},
        {{1280, 400}, true, 2},   {{700, 480}, false, 2},   {{800, 600}, false, 2},
        {{1920, 1080}, false, 2}, {{1080, 1920}, false, 2}, {{600, 1024}, false, 2},
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height());
        EXPECT_EQ(IsSmallScreen(c.screen), c.small) << where;
        EXPECT_EQ(DrawingScale(c.screen), c.scale) << where;
    }
}

TEST(ScreenSize, OverrideIsReportedAndAnnouncedOncePerChange)
{
    QSignalSpy changed(&ScreenMetrics::Instance(), &ScreenMetrics::Changed);
    SetScreenSizeOverride(QSize(240, 320));
    EXPECT_EQ(ScreenSize(), QSize(240, 320));
    // Setting the same size again must stay silent, which is why three calls give a count of two.
    SetScreenSizeOverride(QSize(240, 320));
    SetScreenSizeOverride(QSize(320, 240));
    EXPECT_EQ(ScreenSize(), QSize(320, 240));
    EXPECT_EQ(changed.count(), 2);

    SetScreenSizeOverride(std::nullopt);
    EXPECT_EQ(ScreenSize(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(changed.count(), 3);
}
