#include "ui/info/SatelliteView.h"

#include "gps/TextToNumber.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"

#include <QPainter>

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
constexpr int kSatelliteCount = 12;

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
    layout.barWidth = 13 * s;
    switch (platform::ui::ShapeOf(screen)) {
    case platform::ui::ScreenShape::Portrait:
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
    return layout;
}

QString PrnLabel(int prn)
{
    return QString::asprintf("%.2d", prn).right(2);
}

QPoint SkyPosition(const SatelliteViewLayout& layout, double elevation, double azimuth)
{
    const int r = layout.sky.width() / 2;
    const int margin = 7 * layout.scale;
    // North is up and east to the right; the centre is the zenith, the horizon ring elevation 0.
    const double rho = (r - margin) * std::cos(elevation * kDegreesToRadians);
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
        platform::ui::StretchCopy(painter, QRect(0, 0, w, w), background,
                                  QRect(0, 0, layout.backgroundSide, layout.backgroundSide));
    }

    // Horizon ring (elevation 0) and two inner rings, one step smaller on every side each.
    painter.setPen(QColor::fromRgb(kGridColor));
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
    for (int i = 0; i < 4 && i < compassLetters.size(); ++i)
        DrawCenteredText(painter, compassLetters.mid(i, 1), letterCentres[i].x(), letterCentres[i].y(), true);
}

QImage EmptySkyPicture(const SatelliteViewLayout& layout, const QImage& background, const QString& compassLetters)
{
    QImage picture = platform::ui::CreateSurface(layout.sky.size());
    QPainter painter(&picture);
    platform::ui::PrepareSurfacePainter(painter);
    DrawSkyBackground(painter, layout, background, compassLetters);
    return picture;
}

void DrawSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                    const SatelliteInfo* table)
{
    QPainter painter(&buffer);
    platform::ui::PrepareSurfacePainter(painter);
    painter.drawImage(QPoint(0, 0), emptySky);
    if (!table)
        return;
    for (int i = 0; i < kSatelliteCount; ++i) {
        const SatelliteInfo& satellite = table[i];
        if (satellite.nPrn == 0)
            continue;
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
    platform::ui::PrepareSurfacePainter(painter);
    FillRect(painter, 0, 0, layout.bars.width(), layout.bars.height(), Qt::white);

    for (int i = 0; i < kSatelliteCount; ++i) {
        const int slot = i * (bw + g);
        const int x0 = slot - (bw + 1) / 2 + 12 * s;
        FillRect(painter, x0, 1, x0 + bw, h + 1, QColor::fromRgb(kTrackColor));
        if (!table || table[i].nPrn == 0)
            continue;
        const SatelliteInfo& satellite = table[i];
        if (satellite.dSnr != 0) {
            int top = TruncateToInt(h - (h - 1) * satellite.dSnr * kSnrFullScale);
            if (top < 1)
                top = 1;
            if (top > h - 1)
                top = h - 1;
            FillRect(painter, x0, top, x0 + bw, h + 1, QColor::fromRgb(satellite.bUsed ? kUsedColor : kNotUsedColor));
            // The SNR sits inside the bar, on its bottom edge.
            painter.setPen(Qt::white);
            const QString snr = QString::asprintf("%.2d", TruncateToInt(satellite.dSnr + 0.5));
            const QSize size = MeasureText(painter, snr);
            DrawCenteredText(painter, snr, slot + (size.width() + 1) / 2 + 5 * s, h + 1 - (size.height() + 1) / 2,
                             false);
        }
        // The PRN label stands just under the track.
        painter.setPen(Qt::black);
        const QString label = PrnLabel(satellite.nPrn);
        const QSize size = MeasureText(painter, label);
        DrawCenteredText(painter, label, slot + (size.width() + 1) / 2 + 5 * s, h + 2 * s + (size.height() + 1) / 2,
                         false);
    }
}
