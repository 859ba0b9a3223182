/*
 * Computes where the sky plot and the signal bars lie, and paints both from a twelve-entry
 * satellite table. Drawing uses the described coordinates of layout.sky and layout.bars, while
 * skyOnPage and barsOnPage say where the pictures go on the page; the painter's scale turns one
 * into the other, including the device pixel ratio. A layout function comes first, optionally
 * followed by SpreadOverPhonePage, which changes only the page rectangles. EmptySkyPicture then
 * paints the fixed part of the sky, which DrawSkyPicture copies under the labels, so both must be
 * given the same layout. The bars are repainted in full each time.
 */
#include "ui/info/SatelliteView.h"

#include "gps/nmea/TextToNumber.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::ui::DrawCenteredText;
using platform::ui::DrawEllipse;
using platform::ui::DrawLine;
using platform::ui::FillRect;
using platform::ui::MeasureText;

namespace {

// Degrees to radians with the program's own constant, a few units in the last place below pi/180.
constexpr double kDegreesToRadians = 0.017453292519943278;
// An SNR of 50 fills the whole track.
constexpr double kSnrFullScale = 0.02;
// The drawing loops read this many entries without checking, so a table passed in must hold at
// least twelve.
constexpr int kSatelliteCount = 12;

// Right and bottom are exclusive, unlike QRect's own right() and bottom(): edges 117 and 238 give
// a width of 121.
QRect FromEdges(int left, int top, int right, int bottom)
{
    return {left, top, right - left, bottom - top};
}

} // namespace

SatelliteViewLayout SatelliteViewLayoutFor(QSize screen)
{
    const int s = platform::ui::DrawingScale(screen);
    SatelliteViewLayout layout;
    layout.scale = s;
    layout.barWidth = kDescribedBarWidth * s;
    switch (platform::ui::ShapeOf(screen)) {
    case platform::ui::ScreenShape::Portrait:
        // The extra 1 on the right and bottom makes the side odd at any scale, so the plot has a
        // true centre pixel: 121 at scale 1 is 60 on either side of pixel 60, and scale 2 gives
        // 241. At scale 1 the side equals backgroundSide, here and in the other two shapes.
        layout.sky = FromEdges(117 * s, 6 * s, 237 * s + 1, 126 * s + 1);
        layout.backgroundId = resource_ids::pictures::kSkyPortrait;
        layout.backgroundSide = 121;
        layout.bars = FromEdges(3 * s, 182 * s, 240 * s, 238 * s);
        layout.barGap = 6 * s;
        layout.barHeight = 36 * s;
        break;
    case platform::ui::ScreenShape::Landscape:
        layout.sky = FromEdges(132 * s, 6 * s, 236 * s + 1, 110 * s + 1);
        layout.backgroundId = resource_ids::pictures::kSkyLandscape;
        layout.backgroundSide = 105;
        layout.bars = FromEdges(127 * s, 122 * s, 320 * s, 162 * s);
        layout.barGap = 2 * s;
        layout.barHeight = 22 * s;
        break;
    case platform::ui::ScreenShape::Square:
        layout.sky = FromEdges(133 * s, 5 * s, 211 * s + 1, 83 * s + 1);
        layout.backgroundId = resource_ids::pictures::kSkySquare;
        layout.backgroundSide = 79;
        layout.bars = FromEdges(3 * s, 126 * s, 240 * s, 162 * s);
        layout.barGap = 6 * s;
        layout.barHeight = 18 * s;
        break;
    }
    // Until a caller zooms or moves them, the pictures lie on the page exactly where they are
    // described.
    layout.skyOnPage = layout.sky;
    layout.barsOnPage = layout.bars;
    return layout;
}

namespace {

QRect Zoomed(const QRect& rect, double zoom)
{
    // Edges are rounded, not sizes, so rectangles that touch still touch after zooming. At zoom
    // 1.5, left 117 and width 121 become edges 175 and 357, a width of 182.
    const auto down = [zoom](int edge) { return static_cast<int>(std::floor(edge * zoom)); };
    return FromEdges(down(rect.left()), down(rect.top()), down(rect.left() + rect.width()),
                     down(rect.top() + rect.height()));
}

} // namespace

SatelliteViewLayout ZoomedSatelliteViewLayout(QSize screen, double zoom, double devicePixelRatio)
{
    SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
    layout.devicePixelRatio = devicePixelRatio;
    // Only the page rectangles grow. The described ones stay, and the drawing functions make up
    // the difference with their scale.
    if (zoom > 1) {
        layout.skyOnPage = Zoomed(layout.sky, zoom);
        layout.barsOnPage = Zoomed(layout.bars, zoom);
    }
    return layout;
}

SatelliteViewLayout RoomySatelliteViewLayout(QSize screen, const QRect& sky, const QRect& bars, double devicePixelRatio)
{
    SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
    layout.roomy = true;
    layout.devicePixelRatio = devicePixelRatio;
    // Described and page coordinates have the same size here, so the drawing scale is about the
    // device pixel ratio. The width serves for both sides, which means the sky passed in must be
    // square.
    layout.sky = QRect(0, 0, sky.width(), sky.width());
    layout.skyOnPage = sky;
    layout.bars = QRect(0, 0, bars.width(), bars.height());
    layout.barsOnPage = bars;
    const QFontMetrics metrics(platform::ui::SurfaceFont());
    // The labels under the bars need a line of text and the gap above it.
    layout.barHeight = std::max(bars.height() - metrics.height() - 3 * layout.scale, 2);
    // The scale is kept free at each end of the row. With bars 962 wide at scale 1, pitch is 960 /
    // 12 = 80, split into a gap of 20 and a bar of 60. The lower limit of 2 leaves at least 1 for
    // each.
    const int pitch = std::max((bars.width() - 2 * layout.scale) / kSatelliteCount, 2);
    layout.barGap = std::max(pitch / 4, 1);
    layout.barWidth = pitch - layout.barGap;
    return layout;
}

void SpreadOverPhonePage(SatelliteViewLayout& layout, QSize page, int fieldsBottom)
{
    // The zoom isn't stored in the layout, so it is recovered from the bars, whose page height is
    // their described height times the zoom, give or take rounding.
    const double zoom = static_cast<double>(layout.barsOnPage.height()) / layout.bars.height();
    // The described pictures keep 3 pixels of the page's edge at scale 1.
    const int margin = static_cast<int>(3 * layout.scale * zoom);
    if (platform::ui::ShapeOf(page) == platform::ui::ScreenShape::Landscape) {
        // Sky and bars move right by the same amount, which keeps their distance from each other.
        // With a page 400 wide, margin 3 and bars ending at 320, the shift is 77; a negative
        // result leaves them in place.
        const int shift = page.width() - margin - (layout.barsOnPage.left() + layout.barsOnPage.width());
        if (shift > 0) {
            layout.skyOnPage.translate(shift, 0);
            layout.barsOnPage.translate(shift, 0);
        }
        return;
    }
    // The bars span the page under the sky plot; the sky takes the height between them and the fields.
    const int barsWidth = page.width() - 2 * margin;
    // On a portrait page 480 wide at zoom 1.5 and scale 1, margin is 4 and the bars 472 wide, so
    // their zoom is 472 / 237, about 1.99, and their height 111.
    const double barsZoom = std::max(zoom, static_cast<double>(barsWidth) / layout.bars.width());
    const QRect bars(margin, 0, barsWidth, static_cast<int>(layout.bars.height() * barsZoom));
    const int gap = margin;
    const int side = std::min(page.width() - 2 * margin, page.height() - fieldsBottom - 2 * gap - bars.height());
    // When the sky wouldn't grow, nothing is changed at all, the bars included, so the two never
    // end up from different arrangements.
    if (side <= layout.skyOnPage.width())
        return;
    layout.skyOnPage = QRect((page.width() - side) / 2, fieldsBottom + gap, side, side);
    // The bars were built at row 0 because their height was needed to find the sky's side; now
    // they move to their row. The 1 is added because bottom() is the last row inside the sky.
    layout.barsOnPage = bars.translated(0, layout.skyOnPage.bottom() + 1 + gap);
}

QSize DeviceSizeOf(const QRect& onPage, double devicePixelRatio)
{
    // Rounded up so that the picture covers its whole area on the page: 121 at a ratio of 1.25 is
    // 151.25 and becomes 152.
    return {static_cast<int>(std::ceil(onPage.width() * devicePixelRatio)),
            static_cast<int>(std::ceil(onPage.height() * devicePixelRatio))};
}

double SkyDeviceScale(const SatelliteViewLayout& layout)
{
    // The sky is square, so the width gives the scale for both axes. It is a divisor here and must
    // not be zero.
    return static_cast<double>(DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio).width()) / layout.sky.width();
}

double BarsDeviceScale(const SatelliteViewLayout& layout)
{
    const QSize device = DeviceSizeOf(layout.barsOnPage, layout.devicePixelRatio);
    // The smaller of the two ratios is used for both axes, so neither width nor height runs over
    // the picture and text isn't distorted. What is left over on the other axis stays white from
    // ClearPicture.
    return std::min(static_cast<double>(device.width()) / layout.bars.width(),
                    static_cast<double>(device.height()) / layout.bars.height());
}

QImage PictureBuffer(QSize deviceSize, QSize described)
{
    // Takes the larger width and the larger height of the two sizes, so the buffer also holds the
    // picture at its described size.
    return platform::ui::CreateSurface(deviceSize.expandedTo(described));
}

void ClearPicture(QPainter& painter, QSize deviceSize)
{
    // The size is in device pixels, so this has to run before BeginDescribedDrawing scales the
    // painter.
    FillRect(painter, 0, 0, deviceSize.width(), deviceSize.height(), Qt::white);
}

void BeginDescribedDrawing(QPainter& painter, double deviceScale)
{
    platform::ui::PrepareSurfacePainter(painter);
    if (deviceScale != 1)
        painter.scale(deviceScale, deviceScale);
}

QString PrnLabel(int prn)
{
    // Pads to two digits, then keeps the last two: 7 becomes "07" and 133 becomes "33".
    return QString::asprintf("%.2d", prn).right(2);
}

QPoint SkyPosition(const SatelliteViewLayout& layout, double elevation, double azimuth)
{
    const int r = layout.sky.width() / 2;
    const int margin = 7 * layout.scale;
    // North is up and east to the right; the centre is the zenith, the horizon ring elevation 0.
    const double rho = (r - margin) * std::cos(elevation * kDegreesToRadians);
    // Azimuth runs clockwise from north while angle 0 points right and y grows downwards, so
    // taking off 90 puts north at the top. With r 60 and margin 7, elevation 60 at azimuth 90
    // gives rho 26.5 and lands at (86, 60).
    const double theta = (azimuth - 90) * kDegreesToRadians;
    // Values that are not numbers (from out-of-range input) land on 0 rather than overflow.
    return {TruncateToInt(r + rho * std::cos(theta)), TruncateToInt(r + rho * std::sin(theta))};
}

void DrawSkyBackground(QPainter& painter, const SatelliteViewLayout& layout, const QImage& background,
                       const QString& compassLetters)
{
    const int s = layout.scale;
    const int w = layout.sky.width();
    const int r = w / 2;
    const int margin = 7 * s;

    FillRect(painter, 0, 0, w, w, Qt::white);
    if (!background.isNull()) {
        // A picture of exactly the described width is read only in its top square of that side;
        // one of another width is stretched whole onto the plot.
        const bool described = background.width() == layout.backgroundSide;
        platform::ui::StretchCopy(painter, QRect(0, 0, w, w), background,
                                  described ? QRect(0, 0, layout.backgroundSide, layout.backgroundSide)
                                            : background.rect());
    }

    // Horizon ring (elevation 0) and two inner rings, one step smaller on every side each.
    painter.setPen(QColor::fromRgb(kGridColor));
    // For a side of 121 at scale 1, r is 60 and step 17, so the rings run from 6 to 115, 23 to 98
    // and 40 to 81. The remainder of the division goes to the innermost ring.
    const int step = (r - margin) / 3;
    for (int k = 0; k < 3; ++k) {
        const int near = margin - 1 + k * step;
        const int far = 2 * r - margin + 2 - k * step;
        DrawEllipse(painter, near, near, far, far);
    }
    DrawLine(painter, r, margin - 1, r, 2 * r - margin + 1);
    DrawLine(painter, margin - 1, r, 2 * r - margin + 1, r);

    // Compass letters in the order north, west, south, east.
    painter.setPen(QColor::fromRgb(kCompassColor));
    const QPoint letterCentres[4] = {
        {r + 1, margin}, {margin + 1, r}, {r + 1, 2 * r - margin}, {2 * r - margin + 1, r}};
    // A string shorter than four letters just leaves out the last directions. The letters are
    // drawn after the rings and the cross, which would otherwise run through them.
    for (int i = 0; i < 4 && i < compassLetters.size(); ++i)
        DrawCenteredText(painter, compassLetters.mid(i, 1), letterCentres[i].x(), letterCentres[i].y(), true);
}

QImage EmptySkyPicture(const SatelliteViewLayout& layout, const QImage& background, const QString& compassLetters)
{
    // Made at device size, so that DrawSkyPicture can copy it pixel for pixel. It holds no
    // satellites and stays usable as long as the layout, background and letters don't change.
    QImage picture = platform::ui::CreateSurface(DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio));
    QPainter painter(&picture);
    BeginDescribedDrawing(painter, SkyDeviceScale(layout));
    DrawSkyBackground(painter, layout, background, compassLetters);
    return picture;
}

void DrawSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                    const SatelliteInfo* table)
{
    QPainter painter(&buffer);
    platform::ui::PrepareSurfacePainter(painter);
    // Copied before the painter is scaled, because the empty sky is already in device pixels and
    // would otherwise be enlarged a second time.
    painter.drawImage(QPoint(0, 0), emptySky);
    if (!table)
        return;
    BeginDescribedDrawing(painter, SkyDeviceScale(layout));
    for (int i = 0; i < kSatelliteCount; ++i) {
        const SatelliteInfo& satellite = table[i];
        if (satellite.nPrn == 0)
            continue;
        // Labels are drawn where the satellites stand, in table order, so a later one covers an
        // earlier one at the same place.
        const QPoint at = SkyPosition(layout, satellite.dElevation, satellite.dAzimuth);
        painter.setPen(QColor::fromRgb(satellite.bUsed ? 0xFF000000 : kNotUsedColor));
        DrawCenteredText(painter, PrnLabel(satellite.nPrn), at.x() + 1, at.y() + 1, true);
    }
}

void DrawBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const SatelliteInfo* table)
{
    const int s = layout.scale;
    const int h = layout.barHeight;
    const int bw = layout.barWidth;
    const int g = layout.barGap;

    QPainter painter(&buffer);
    ClearPicture(painter, DeviceSizeOf(layout.barsOnPage, layout.devicePixelRatio));
    BeginDescribedDrawing(painter, BarsDeviceScale(layout));

    for (int i = 0; i < kSatelliteCount; ++i) {
        const int slot = i * (bw + g);
        // A roomy row is spread evenly, each bar centred in its share of the width.
        const int x0 = layout.roomy ? slot + g / 2 + s : slot - (bw + 1) / 2 + 12 * s;
        // The track is drawn before the entry is checked, so empty slots and a null table still
        // show twelve tracks.
        FillRect(painter, x0, 1, x0 + bw, h + 1, QColor::fromRgb(kTrackColor));
        if (!table || table[i].nPrn == 0)
            continue;
        const SatelliteInfo& satellite = table[i];
        if (satellite.dSnr != 0) {
            // With h 36, an SNR of 25 gives 36 - 17.5 = 18.5, so the bar starts at row 18. An SNR
            // of 60 would give -6 and is held at row 1, while very weak signals are held at h - 1
            // so that a sliver stays visible. An SNR of 0 draws neither bar nor number.
            int top = TruncateToInt(h - (h - 1) * satellite.dSnr * kSnrFullScale);
            if (top < 1)
                top = 1;
            if (top > h - 1)
                top = h - 1;
            FillRect(painter, x0, top, x0 + bw, h + 1, QColor::fromRgb(satellite.bUsed ? kUsedColor : kNotUsedColor));
            // The SNR sits inside the bar, on its bottom edge.
            painter.setPen(Qt::white);
            // Adding 0.5 before truncating rounds to the nearest whole number, so 37.5 shows as
            // 38.
            const QString snr = QString::asprintf("%.2d", TruncateToInt(satellite.dSnr + 0.5));
            const QSize size = MeasureText(painter, snr);
            const int left = layout.roomy ? x0 + (bw - size.width()) / 2 : slot + 5 * s;
            // DrawCenteredText wants a centre, so the left and bottom edges are turned into one
            // with half the text size, rounded up. With h 36 and text 12 high, the centre is at
            // row 31.
            DrawCenteredText(painter, snr, left + (size.width() + 1) / 2, h + 1 - (size.height() + 1) / 2, false);
        }
        // The PRN label stands just under the track.
        painter.setPen(Qt::black);
        const QString label = PrnLabel(satellite.nPrn);
        const QSize size = MeasureText(painter, label);
        const int left = layout.roomy ? x0 + (bw - size.width()) / 2 : slot + 5 * s;
        // Here the top edge is fixed, 2 * s below h. In a roomy layout barHeight was reduced by a
        // text line and 3 * s, which leaves room for this label and one s beneath it.
        DrawCenteredText(painter, label, left + (size.width() + 1) / 2, h + 2 * s + (size.height() + 1) / 2, false);
    }
}
