/*
 * Draws with each GDI-like call on a small surface and then reads the pixels back. Drawn creates
 * the surface, prepares a painter, runs the drawing lambda and returns the finished image.
 * InkBounds and PixelsOf reduce that image to a box or a set of points that can be compared
 * exactly. Colours have to match exactly too, so a blended pixel counts as ink but belongs to no
 * expected colour.
 */
#include "platform/ui/Gdi.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <set>

using namespace platform::ui;

namespace {

// Bounding box of the pixels that are not the background colour.
QRect InkBounds(const QImage& image, QRgb background = qRgb(255, 255, 255))
{
    // A null QRect united with another gives the other, so the first inked pixel starts the box.
    // An image with no ink returns the null rectangle, which tests compare with QRect().
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::set<std::pair<int, int>> PixelsOf(const QImage& image, QRgb colour)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                pixels.insert({x, y});
    return pixels;
}

// PrepareSurfacePainter runs before the lambda, so each drawing starts from the same painter
// state. The painter is ended before the surface is returned, so callers read a finished image.
template <typename Draw> QImage Drawn(QSize size, Draw draw, QColor background = Qt::white)
{
    QImage surface = CreateSurface(size);
    surface.fill(background);
    QPainter painter(&surface);
    PrepareSurfacePainter(painter);
    draw(painter);
    painter.end();
    return surface;
}

} // namespace

TEST(Surface, StartsWhiteWithSmoothingOff)
{
    const QImage surface = CreateSurface({10, 7});
    EXPECT_EQ(surface.size(), QSize(10, 7));
    EXPECT_EQ(InkBounds(surface), QRect());
    // Only the NoAntialias bit is checked; the font may carry other strategy flags as well.
    EXPECT_EQ(SurfaceFont().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
};

// The start pixel is drawn and the end pixel is not, so direction matters: 2 to 6 covers x 2 to 5,
// while 6 to 2 covers x 6 to 3. A line of zero length therefore draws nothing.
TEST(DrawLine, DrawsEveryPixelButTheEndPoint)
{
    const LineCase cases[] = {
        {"right", 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {"left", 6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {"down", 5, 1, 5, 4, {{5, 1}, {5, 2}, {5, 3}}},
        {"up", 5, 4, 5, 1, {{5, 4}, {5, 3}, {5, 2}}},
        {"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {"one pixel", 3, 3, 4, 3, {{3, 3}}},
        {"zero length", 3, 3, 3, 3, {}},
    };
    for (const auto& c : cases) {
        const QImage image = Drawn({10, 10}, [&](QPainter& p) { DrawLine(p, c.x1, c.y1, c.x2, c.y2); });
        EXPECT_EQ(PixelsOf(image, qRgb(0, 0, 0)), c.pixels) << c.name;
        // Black and white together must make up all 10 * 10 pixels, which rules out smoothed greys
        // that the set comparison above would miss.
        EXPECT_EQ(PixelsOf(image, qRgb(0, 0, 0)).size() + PixelsOf(image, qRgb(255, 255, 255)).size(), 100u) << c.name;
    }
}

// The right and bottom values lie one past the last pixel, so {0, 0, 5, 5} covers 0 to 4 both
// ways.
struct BoxCase {
    int left, top, right, bottom;
};

TEST(DrawEllipse, BoundingBoxExcludesRightAndBottom)
{
    // The sky plot's three rings at single scale, and small ones.
    const BoxCase cases[] = {{6, 6, 115, 115}, {23, 23, 98, 98}, {40, 40, 81, 81}, {0, 0, 5, 5}, {3, 2, 11, 7}};
    for (const auto& c : cases) {
        const QImage image = Drawn({121, 121}, [&](QPainter& p) { DrawEllipse(p, c.left, c.top, c.right, c.bottom); });
        // A QRect built from two points includes both of them, hence the - 1 on the exclusive
        // edges.
        EXPECT_EQ(InkBounds(image), QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)))
            << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        // In a very small box the outline itself may cover the centre, so the hollow check needs
        // more than 4 pixels each way. For {3, 2, 11, 7} the pixel read is (7, 4).
        if (c.right - c.left > 4 && c.bottom - c.top > 4) {
            const int cx = (c.left + c.right) / 2;
            const int cy = (c.top + c.bottom) / 2;
            EXPECT_EQ(image.pixel(cx, cy), qRgb(255, 255, 255)) << "outline only";
        }
    }
}

TEST(FillRect, ExcludesRightAndBottom)
{
    // The last two rows have no area: one has zero width, the other has its edges reversed. A
    // reversed box must draw nothing rather than be turned round and filled.
    const BoxCase cases[] = {{2, 3, 7, 9}, {0, 0, 1, 1}, {4, 4, 4, 9}, {5, 5, 3, 3}};
    for (const auto& c : cases) {
        const QImage image =
            Drawn({12, 12}, [&](QPainter& p) { FillRect(p, c.left, c.top, c.right, c.bottom, Qt::red); });
        const QRect expected = c.right > c.left && c.bottom > c.top
                                   ? QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1))
                                   : QRect();
        EXPECT_EQ(InkBounds(image), expected);
        if (!expected.isNull()) {
            // The bounds alone would also fit a mere outline, so the red pixels are counted: {2,
            // 3, 7, 9} needs 5 * 6 = 30.
            EXPECT_EQ(PixelsOf(image, qRgb(255, 0, 0)).size(), std::size_t(expected.width() * expected.height()));
        }
    }
}

TEST(StretchCopy, DoublesWithoutSmoothing)
{
    // Four different colours, none of them white, show a swapped or blended pixel and let
    // InkBounds find the whole target. Target columns 0 and 1 come from source column 0, and
    // columns 2 and 3 from column 1.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    const QImage image =
        Drawn({6, 6}, [&](QPainter& p) { StretchCopy(p, QRect(1, 1, 4, 4), picture, QRect(0, 0, 2, 2)); });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(1 + x, 1 + y), picture.pixel(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(InkBounds(image), QRect(1, 1, 4, 4));
}

TEST(DrawOutlinedText, PlacedByItsTopLeftCorner)
{
    QSize size;
    const QImage at = Drawn({60, 40}, [&](QPainter& p) {
        // Measuring needs the prepared painter, so it happens inside the lambda and the size is
        // passed out by reference.
        size = MeasureText(p, "07");
        EXPECT_TRUE(DrawOutlinedText(p, "07", 10, 10, false));
    });
    const QImage moved = Drawn({60, 40}, [&](QPainter& p) { DrawOutlinedText(p, "07", 13, 12, false); });
    const QRect ink = InkBounds(at);
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(QRect(10, 10, size.width(), size.height()).contains(ink)) << "ink inside the measured box";
    // The text moved from (10, 10) to (13, 12), so its ink must shift by exactly (3, 2).
    EXPECT_EQ(InkBounds(moved), ink.translated(3, 2));
    EXPECT_EQ(PixelsOf(at, qRgb(0, 0, 0)).size() + PixelsOf(at, qRgb(255, 255, 255)).size(), 2400u)
        << "no smoothed pixels";
}

TEST(DrawOutlinedText, OutlineIsWhiteAroundTheTextAndRestoresTheColour)
{
    // A grey background keeps the white outline visible and countable; on the default white it
    // would vanish.
    const QColor grey(128, 128, 128);
    // The text without outline, in the default black pen, gives the reference shape for the glyph.
    const QImage plain = Drawn(
        {60, 40}, [&](QPainter& p) { DrawOutlinedText(p, "N", 20, 10, false); }, grey);
    QColor after;
    const QImage outlined = Drawn(
        {60, 40},
        [&](QPainter& p) {
            p.setPen(Qt::red);
            DrawOutlinedText(p, "N", 20, 10, true);
            after = p.pen().color();
        },
        grey);
    EXPECT_EQ(after, QColor(Qt::red));

    const auto glyph = PixelsOf(plain, qRgb(0, 0, 0));
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(PixelsOf(outlined, qRgb(255, 0, 0)), glyph) << "the text itself is drawn last, at (x, y)";
    std::set<std::pair<int, int>> outline;
    // The outline expected is each glyph pixel's left, right, upper and lower neighbour, less
    // those that belong to the glyph. Diagonal neighbours are left out, so a corner pixel touched
    // only diagonally stays grey.
    for (const auto& [x, y] : glyph)
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            if (!glyph.count({x + dx, y + dy}))
                outline.insert({x + dx, y + dy});
    EXPECT_EQ(PixelsOf(outlined, qRgb(255, 255, 255)), outline);
}

TEST(DrawOutlinedText, FailsOnAnInactivePainter)
{
    // This painter was never begun on a device, so the call has to report failure through its
    // return value.
    QPainter idle;
    EXPECT_FALSE(DrawOutlinedText(idle, "x", 0, 0, false));
}

struct CentredCase {
    const char* text;
    int x, y;
};

TEST(DrawCenteredText, TopLeftIsTheTruncatedHalfSizeOffset)
{
    const CentredCase cases[] = {{"07", 61, 8}, {"N", 61, 8}, {"NWSE", 30, 20}, {"120", 5, 3}, {"W", 8, 61}};
    for (const auto& c : cases) {
        const QFontMetrics metrics(SurfaceFont());
        const int cx = metrics.horizontalAdvance(c.text);
        const int cy = metrics.height();
        // The cast truncates towards zero, which matters once the offset is negative. With a
        // height of 14 around y 3, 3 - 7 + 0.5 = -3.5 becomes -3, where rounding down would give
        // -4.
        const int left = static_cast<int>(c.x - cx * 0.5 + 0.5);
        const int top = static_cast<int>(c.y - cy * 0.5 + 0.5);
        const QImage centred = Drawn(
            {130, 130}, [&](QPainter& p) { DrawCenteredText(p, c.text, c.x, c.y, true); }, Qt::gray);
        const QImage direct = Drawn(
            {130, 130}, [&](QPainter& p) { DrawOutlinedText(p, c.text, left, top, true); }, Qt::gray);
        EXPECT_EQ(centred, direct) << c.text;
    }
}

TEST(MeasureText, IsTheFontsAdvanceAndHeight)
{
    // Drawn only lends its prepared painter here; the checks run inside the lambda. Empty text has
    // no width but keeps the full line height.
    const QImage unused = Drawn({1, 1}, [](QPainter& p) {
        const QFontMetrics metrics(SurfaceFont());
        EXPECT_EQ(MeasureText(p, "59"), QSize(metrics.horizontalAdvance("59"), metrics.height()));
        EXPECT_EQ(MeasureText(p, ""), QSize(0, metrics.height()));
    });
    EXPECT_FALSE(unused.isNull());
}
