/*
 * Turns a SkySnapshot into three pictures: a round obstruction map, C/N0 curves against elevation,
 * and one signal's C/N0 over time. Each drawing function paints its whole area white first, so a
 * reused buffer shows nothing of the picture before. The two plots share one vertical scale
 * through Cn0Y and DrawCn0Grid, while the map's cells and SkyMapPoint share the projection in
 * MapPoint. Nothing is kept between calls: the snapshot, the size and the scale decide the
 * picture.
 */
#include "ui/field/SkyPictures.h"

#include "platform/ui/Gdi.h"
#include "ui/field/FieldPictures.h"
#include "ui/field/InterferencePictures.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform::ui;

namespace {

constexpr QRgb kTextColor = 0xFF606060;
constexpr double kArcStepDegrees = 2.0;

// The band's colour halfway to white: the shade behind its curve.
QColor Lighter(QRgb color)
{
    // Each channel goes three quarters of the way to 255: 0 becomes 191 and 255 stays 255.
    return QColor((qRed(color) + 3 * 255) / 4, (qGreen(color) + 3 * 255) / 4, (qBlue(color) + 3 * 255) / 4);
}

// Elevation sets the distance from the centre linearly, 90 degrees at the centre and 0 on the rim;
// values outside that range are clamped to it. With side 181, azimuth 90 and elevation 30 the
// radius is 90 * 60 / 90 = 60, which gives the point (150, 90). The cosine is subtracted because y
// grows downwards and north is up.
QPointF MapPoint(double side, double azimuth, double elevation)
{
    const double radius = (side - 1) / 2.0 * (90.0 - std::clamp(elevation, 0.0, 90.0)) / 90.0;
    const double angle = azimuth * std::numbers::pi / 180.0;
    return {(side - 1) / 2.0 + radius * std::sin(angle), (side - 1) / 2.0 - radius * std::cos(angle)};
}

// The outline of a cell: along its lower ring clockwise, back along its upper one.
QPolygonF CellOutline(int side, SkyCellIndex cell)
{
    // The cell's width must be a multiple of kArcStepDegrees, or the arcs stop short of the cell's
    // far edge.
    const double from = cell.azimuth * kSkyCellDegrees, to = from + kSkyCellDegrees;
    const double low = cell.elevation * kSkyCellDegrees, high = low + kSkyCellDegrees;
    QPolygonF outline;
    // The small slack keeps the end point of the arc when adding up the steps leaves a rounding
    // error.
    for (double azimuth = from; azimuth <= to + 1e-9; azimuth += kArcStepDegrees)
        outline << MapPoint(side, azimuth, low);
    // Running backwards keeps the polygon's edge from crossing itself. Where `high` is 90 all
    // these points fall on the centre and the cell becomes a wedge.
    for (double azimuth = to; azimuth >= from - 1e-9; azimuth -= kArcStepDegrees)
        outline << MapPoint(side, azimuth, high);
    return outline;
}

// The y of a C/N0 in a plot `height` pixels high.
int Cn0Y(double cn0, int height)
{
    // Readings beyond the scale are held at its edge, so the result stays between 0 (ceiling) and
    // height - 1 (floor). A value midway between the two in a plot 101 pixels high lands on y 50.
    const double clamped = std::clamp(cn0, kSignalFloor, kSignalCeiling);
    return static_cast<int>(std::lround((kSignalCeiling - clamped) / (kSignalCeiling - kSignalFloor) * (height - 1)));
}

// A white plot with C/N0 grid lines every 10 dB-Hz and the scale's ends written at the left.
void DrawCn0Grid(QPainter& painter, QSize size)
{
    // The font has to be set before this runs, as the label positions depend on measured text. The
    // pen is left in the text colour, so callers set their own afterwards.
    const int width = size.width(), height = size.height();
    FillRect(painter, 0, 0, width, height, Qt::white);
    painter.setPen(QColor::fromRgb(kFieldGridColor));
    for (int level = 20; level <= 50; level += 10)
        DrawLine(painter, 0, Cn0Y(level, height), width, Cn0Y(level, height));
    DrawLine(painter, 0, height - 1, width, height - 1);
    painter.setPen(QColor::fromRgb(kTextColor));
    // The 50 hangs below its grid line and the 20 stands on top of its own, which puts both labels
    // between the two lines.
    DrawOutlinedText(painter, QStringLiteral("50"), 1, Cn0Y(50, height) + 1, false);
    DrawOutlinedText(painter, QStringLiteral("20"), 1,
                     Cn0Y(20, height) - MeasureText(painter, QStringLiteral("20")).height(), false);
}

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// "40 s", "25 min", "3.5 h", "2.1 d".
QString SpanText(double seconds)
{
    // Each unit is kept until two of the next are reached: 119 gives "119 s", 120 gives "2 min",
    // 7200 gives "2.0 h" and 172800 gives "2.0 d".
    if (seconds < 120)
        return QStringLiteral("%1 s").arg(std::lround(seconds));
    if (seconds < 7200)
        return QStringLiteral("%1 min").arg(std::lround(seconds / 60));
    if (seconds < 172800)
        return QStringLiteral("%1 h").arg(seconds / 3600, 0, 'f', 1);
    return QStringLiteral("%1 d").arg(seconds / 86400, 0, 'f', 1);
}

} // namespace

QRgb SkyCellColor(const SkyCellFigures& cell)
{
    // The order of these tests matters: unseen wins over obstructed, and an obstructed cell keeps
    // its dark colour even when it has no figure against the curve.
    if (!cell.seen)
        return kSkyUnseenColor;
    if (cell.obstructed)
        return kSkyObstructedColor;
    if (!cell.againstCurve)
        return kSkyUnreadColor;
    const double against = *cell.againstCurve;
    // The limits belong to the better step: -2.0 is still step 0, -5.0 is step 1, -8.0 is step 2,
    // and -8.1 falls to step 3.
    const int step = against >= -2.0 ? 0 : against >= -5.0 ? 1 : against >= -8.0 ? 2 : 3;
    return kSkyAgainstCurveColors[static_cast<std::size_t>(step)];
}

QPoint SkyMapPoint(int side, double azimuth, double elevation)
{
    // Rounded to the nearest pixel from the same projection the cells are drawn with, so a point
    // found here matches the map.
    return MapPoint(side, azimuth, elevation).toPoint();
}

void DrawSkyMap(QImage& buffer, int side, const SkySnapshot& sky, int scale, const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    FillRect(painter, 0, 0, side, side, Qt::white);
    // Without a pen the cells are filled with no border line between neighbours.
    painter.setPen(Qt::NoPen);
    for (const SkyCellFigures& cell : sky.map) {
        const QPolygonF outline = CellOutline(side, cell.index);
        painter.setBrush(QColor::fromRgb(SkyCellColor(cell)));
        painter.drawPolygon(outline);
        // The hatching is a second pass over the same outline; its pattern leaves gaps through
        // which the colour below still shows.
        if (cell.multipath) {
            painter.setBrush(QBrush(QColor::fromRgb(kSkyMultipathColor), Qt::BDiagPattern));
            painter.drawPolygon(outline);
        }
    }
    // With a brush still set, the rings would be filled and cover the cells.
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor::fromRgb(kFieldGridColor));
    pen.setWidth(scale);
    painter.setPen(pen);
    const double centre = (side - 1) / 2.0;
    for (const double elevation : {0.0, 30.0, 60.0}) {
        // The same linear rule as MapPoint: the rings for 0, 30 and 60 degrees have the full
        // radius, two thirds and one third of it.
        const double radius = centre * (90.0 - elevation) / 90.0;
        painter.drawEllipse(QPointF(centre, centre), radius, radius);
    }
    DrawLine(painter, 0, side / 2, side, side / 2);
    DrawLine(painter, side / 2, 0, side / 2, side);
    painter.setPen(QColor::fromRgb(kTextColor));
    DrawOutlinedText(painter, QStringLiteral("N"), side / 2 + 2 * scale, 0, true);
}

void DrawSkyCurves(QImage& buffer, QSize size, const SkySnapshot& sky, int scale, const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    DrawCn0Grid(painter, size);
    const int width = size.width(), height = size.height();
    // Elevation 0 falls on the first column and 90 on the last, width - 1.
    const auto xOf = [&](double elevation) { return static_cast<int>(std::lround(elevation / 90.0 * (width - 1))); };
    // The shades first, so that no band's hides another's dots and lines.
    painter.setPen(Qt::NoPen);
    for (const SkySnapshot::Band& band : sky.bands) {
        // The shade is one closed polygon: the 90th percentiles from left to right, then the 10th
        // percentiles back from right to left. Points without a percentile are skipped, so the
        // shade spans such a gap, while the median line below breaks there.
        QPolygon shade;
        for (const CurvePoint& point : band.curve)
            if (point.p90)
                shade << QPoint(xOf((point.elevationFrom + point.elevationTo) / 2), Cn0Y(*point.p90, height));
        for (auto point = band.curve.rbegin(); point != band.curve.rend(); ++point)
            if (point->p10)
                shade << QPoint(xOf((point->elevationFrom + point->elevationTo) / 2), Cn0Y(*point->p10, height));
        painter.setBrush(Lighter(BandLineColor(band.band)));
        painter.drawPolygon(shade);
    }
    painter.setBrush(Qt::NoBrush);
    // Band names are laid out from the right edge leftwards, so the first band stands furthest
    // right.
    int legendRight = width - 2;
    for (const SkySnapshot::Band& band : sky.bands) {
        const QColor color = QColor::fromRgb(BandLineColor(band.band));
        // Each cell's median across its row's width by azimuth, so that a row's cells stand apart.
        for (const SkyCellFigures& cell : band.cells) {
            if (!cell.cn0Median)
                continue;
            // The azimuth adds a fraction between 0 and 1 of a row, so a dot stays within its own
            // row: the northern cell 0 sits near the row's lower elevation, the last one near its
            // upper.
            const double elevation =
                (cell.index.elevation + (cell.index.azimuth + 0.5) / kAzimuthCells) * kSkyCellDegrees;
            FillRect(painter, xOf(elevation), Cn0Y(*cell.cn0Median, height), xOf(elevation) + 2 * scale,
                     Cn0Y(*cell.cn0Median, height) + 2 * scale, color);
        }
        QPen pen(color);
        pen.setWidth(2 * scale);
        painter.setPen(pen);
        std::optional<QPoint> previous;
        for (const CurvePoint& point : band.curve) {
            // A row without a median breaks the line. A median with no neighbour on either side
            // leaves no line at all, as a segment needs two points in succession.
            if (!point.median) {
                previous.reset();
                continue;
            }
            const QPoint here(xOf((point.elevationFrom + point.elevationTo) / 2), Cn0Y(*point.median, height));
            if (previous)
                painter.drawLine(*previous, here);
            previous = here;
        }
        const QString name = Utf8(FrequencyBandName(band.band));
        painter.setPen(color);
        // The start moves left by the name's width and a gap before drawing, so the names do not
        // overlap.
        legendRight -= MeasureText(painter, name).width() + 2 * scale;
        DrawOutlinedText(painter, name, legendRight, 0, true);
    }
    painter.setPen(QColor::fromRgb(kTextColor));
    const QString axis = QStringLiteral("elevation 0–90°");
    const QSize axisSize = MeasureText(painter, axis);
    DrawOutlinedText(painter, axis, width - axisSize.width() - 2, height - axisSize.height() - 1, true);
}

void DrawSkyHistory(QImage& buffer, QSize size, const SkySnapshot& sky, int scale, const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    DrawCn0Grid(painter, size);
    const int width = size.width(), height = size.height();
    // This return also guards the front() and back() calls below, which need at least one point.
    if (!sky.picked || sky.history.empty()) {
        const QString hint =
            sky.pickable.empty() ? QStringLiteral("no signal yet") : QStringLiteral("pick a satellite");
        DrawCenteredText(painter, hint, width / 2, height / 2, true);
        return;
    }
    // The last point's own step counts, so the time axis reaches to the end of that step.
    const double first = sky.history.front().utc, last = sky.history.back().utc + sky.history.back().step;
    // The minimum of 60 seconds avoids dividing by zero and keeps a young history from being
    // stretched: 15 seconds fill the left quarter of the plot.
    const double span = std::max(60.0, last - first);
    const auto xOf = [&](double utc) { return static_cast<int>(std::lround((utc - first) / span * (width - 1))); };
    const QColor color = QColor::fromRgb(BandLineColor(FrequencyBandOf(sky.picked->system, sky.picked->signalId)));
    QPen pen(color);
    pen.setWidth(scale);
    painter.setPen(pen);
    // Points into sky.history, which stays unchanged during the loop. A point that starts a line
    // is drawn as a dot, so a lone reading is still visible; with steps of 10 seconds, a distance
    // of 20 is joined and 21 is not.
    const SurveyHistoryPoint* previous = nullptr;
    for (const SurveyHistoryPoint& point : sky.history) {
        const QPoint here(xOf(point.utc), Cn0Y(point.cn0, height));
        // A point more than two of its steps after the one before starts a new line.
        if (previous && point.utc - previous->utc <= 2.0 * std::max(point.step, previous->step))
            painter.drawLine(QPoint(xOf(previous->utc), Cn0Y(previous->cn0, height)), here);
        else
            painter.drawPoint(here);
        previous = &point;
    }
    const QString title =
        QStringLiteral("%1  %2 dB-Hz").arg(SurveySignalName(*sky.picked)).arg(std::lround(sky.history.back().cn0));
    painter.setPen(color);
    const int titleWidth = MeasureText(painter, title).width();
    // A title wider than the plot starts at the left edge, so its beginning stays readable.
    DrawOutlinedText(painter, title, std::max(0, width - titleWidth - 2), 0, true);
    painter.setPen(QColor::fromRgb(kTextColor));
    // This is the real length, not the widened `span`: 15 seconds of history read "15 s".
    const QString spanText = SpanText(last - first);
    const QSize spanSize = MeasureText(painter, spanText);
    DrawOutlinedText(painter, spanText, width - spanSize.width() - 2, height - spanSize.height() - 1, true);
}
