#include "ui/info/AllSystemsView.h"

#include "gps/nmea/GnssSignals.h"
#include "gps/nmea/TextToNumber.h"
#include "platform/ui/Gdi.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

using platform::ui::DrawOutlinedText;
using platform::ui::FillRect;

namespace {

constexpr double kSnrFullScale = 0.02; // an SNR of 50 fills the whole track
constexpr int kDotSide = 3;            // the mark of a satellite whose label found no room
constexpr QRgb kUsedTextColor = 0xFF000000;

QString LabelOf(const GnssSatellite& satellite)
{
    return QString::fromStdU16String(SatelliteLabel(satellite));
}

// An SNR to sort by: one that is not a number counts as none.
double SnrKey(double snr)
{
    return std::isnan(snr) ? 0.0 : snr;
}

// Used satellites first, then the others, each group by falling SNR, ties in list order.
std::vector<int> ByImportance(const GnssSatelliteList& list)
{
    std::vector<int> order(static_cast<std::size_t>(std::clamp(list.nCount, 0, GnssSatelliteList::kCapacity)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&list](int a, int b) {
        const GnssSatellite& first = list.entries[a];
        const GnssSatellite& second = list.entries[b];
        if ((first.bUsed != 0) != (second.bUsed != 0))
            return first.bUsed != 0;
        return SnrKey(first.dSnr) > SnrKey(second.dSnr);
    });
    return order;
}

// Nudges to try around a satellite, nearest first: every offset within `radius` pixels.
std::vector<QPoint> NudgesWithin(int radius)
{
    std::vector<QPoint> nudges;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius)
                nudges.emplace_back(dx, dy);
        }
    }
    std::stable_sort(nudges.begin(), nudges.end(),
                     [](QPoint a, QPoint b) { return a.x() * a.x() + a.y() * a.y() < b.x() * b.x() + b.y() * b.y(); });
    return nudges;
}

// The box of this size centred at the point, moved inside the square area of this side.
QRect BoxInside(QPoint centre, QSize size, int side)
{
    const int left = std::clamp(centre.x() - size.width() / 2, 0, side - size.width());
    const int top = std::clamp(centre.y() - size.height() / 2, 0, side - size.height());
    return {QPoint(left, top), size};
}

bool OverlapsAny(const QRect& box, const std::vector<QRect>& taken)
{
    return std::any_of(taken.begin(), taken.end(), [&box](const QRect& other) { return other.intersects(box); });
}

// The first box of this size near the centre that is free, or a null rectangle.
QRect FreeBoxNear(QPoint centre, QSize size, int side, const std::vector<QPoint>& nudges,
                  const std::vector<QRect>& taken)
{
    if (size.width() > side || size.height() > side)
        return {};
    for (const QPoint nudge : nudges) {
        const QRect box = BoxInside(centre + nudge, size, side);
        if (!OverlapsAny(box, taken))
            return box;
    }
    return {};
}

// The boxes of the compass letters as DrawSkyBackground writes them, outline included.
std::vector<QRect> CompassLetterBoxes(const SatelliteViewLayout& layout, const QString& compassLetters)
{
    const int r = layout.sky.width() / 2;
    const int margin = 7 * layout.scale;
    const QPoint centres[4] = {{r + 1, margin}, {margin + 1, r}, {r + 1, 2 * r - margin}, {2 * r - margin + 1, r}};
    const QFontMetrics metrics(platform::ui::SurfaceFont());
    std::vector<QRect> boxes;
    for (int i = 0; i < 4 && i < compassLetters.size(); ++i) {
        const QSize size(metrics.horizontalAdvance(compassLetters.mid(i, 1)), metrics.height());
        const QPoint topLeft(static_cast<int>(centres[i].x() - size.width() * 0.5 + 0.5),
                             static_cast<int>(centres[i].y() - size.height() * 0.5 + 0.5));
        boxes.emplace_back(QRect(topLeft, size).adjusted(-1, -1, 1, 1));
    }
    return boxes;
}

QColor TextColorOf(const GnssSatellite& satellite)
{
    return QColor::fromRgb(satellite.bUsed ? kUsedTextColor : kNotUsedColor);
}

// The top of an SNR bar in a track of height h.
int BarTop(double snr, int h)
{
    return std::clamp(TruncateToInt(h - (h - 1) * snr * kSnrFullScale), 1, h - 1);
}

// A satellite on several signals: its bar split side by side, one part per signal in signal id
// order, each as high as its SNR; a part whose band name fits gets the name at the track's top.
void DrawSplitBar(QPainter& painter, const QFontMetrics& metrics, const GnssSatellite& satellite, int x0, int bw, int h)
{
    const int parts = std::min(satellite.nSignals, bw);
    const QColor color = QColor::fromRgb(satellite.bUsed ? kUsedColor : kNotUsedColor);
    for (int i = 0, left = x0; i < parts; ++i) {
        // The pixels that do not divide evenly go to the first parts.
        const int width = bw / parts + (i < bw % parts ? 1 : 0);
        const GnssSignal& part = satellite.signalEntries[i];
        if (part.dSnr != 0)
            FillRect(painter, left, BarTop(part.dSnr, h), left + width, h + 1, color);
        const QString band = QString::fromLatin1(BandName(satellite.system, part.nSignalId));
        if (!band.isEmpty() && metrics.horizontalAdvance(band) + 2 <= width && metrics.height() * 2 < h) {
            painter.setPen(Qt::black);
            painter.setClipRect(QRect(left, 1, width, h));
            DrawOutlinedText(painter, band, left + (width - metrics.horizontalAdvance(band) + 1) / 2, 2, false);
            painter.setClipping(false);
        }
        left += width;
    }
}

} // namespace

QFont AllSystemsLabelFont(int scale)
{
    QFont font = platform::ui::SurfaceFont();
    if (scale < 2)
        font.setPixelSize(9);
    return font;
}

std::vector<SkyMark> PlaceSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                   const GnssSatelliteList& list)
{
    const int side = layout.sky.width();
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    // A mark may move by up to a label's height from its satellite.
    const std::vector<QPoint> nudges = NudgesWithin(metrics.ascent() + 2);
    const QSize dot(kDotSide + 2, kDotSide + 2);

    std::vector<SkyMark> marks;
    for (const int index : ByImportance(list)) {
        const GnssSatellite& satellite = list.entries[index];
        if (!satellite.bHasPosition)
            continue;
        SkyMark mark;
        mark.index = index;
        mark.centre = SkyPosition(layout, satellite.dElevation, satellite.dAzimuth) + QPoint(1, 1);
        marks.push_back(mark);
    }

    // Every used satellite keeps a dot's room at its place first, so that no label covers it.
    std::vector<QRect> taken = CompassLetterBoxes(layout, compassLetters);
    std::vector<QRect> kept(marks.size());
    for (std::size_t i = 0; i < marks.size() && list.entries[marks[i].index].bUsed; ++i) {
        kept[i] = FreeBoxNear(marks[i].centre, dot, side, nudges, taken);
        if (!kept[i].isNull())
            taken.push_back(kept[i]);
    }

    for (std::size_t i = 0; i < marks.size(); ++i) {
        SkyMark& mark = marks[i];
        if (!kept[i].isNull())
            taken.erase(std::find(taken.begin(), taken.end(), kept[i]));
        // The label's ink with its white outline around it.
        const QString label = LabelOf(list.entries[mark.index]);
        const QRect outlined = metrics.boundingRect(label).translated(0, metrics.ascent()).adjusted(-1, -1, 1, 1);
        if (const QRect box = FreeBoxNear(mark.centre, outlined.size(), side, nudges, taken); !box.isNull()) {
            mark.kind = SkyMark::Label;
            mark.box = box;
            mark.textAt = box.topLeft() - outlined.topLeft();
        } else if (!kept[i].isNull()) {
            mark.kind = SkyMark::Dot;
            mark.box = kept[i];
        } else if (const QRect box = FreeBoxNear(mark.centre, dot, side, nudges, taken); !box.isNull()) {
            mark.kind = SkyMark::Dot;
            mark.box = box;
        } else {
            continue;
        }
        taken.push_back(mark.box);
    }
    return marks;
}

void DrawAllSystemsSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                              const QString& compassLetters, const GnssSatelliteList* list)
{
    QPainter painter(&buffer);
    platform::ui::PrepareSurfacePainter(painter);
    painter.drawImage(QPoint(0, 0), emptySky);
    if (!list)
        return;
    BeginDescribedDrawing(painter, SkyDeviceScale(layout));
    const std::vector<SkyMark> marks = PlaceSkyMarks(layout, compassLetters, *list);
    for (const SkyMark& mark : marks) {
        if (mark.kind != SkyMark::Dot)
            continue;
        FillRect(painter, mark.box.left(), mark.box.top(), mark.box.right() + 1, mark.box.bottom() + 1, Qt::white);
        const QRect dot = mark.box.adjusted(1, 1, -1, -1);
        FillRect(painter, dot.left(), dot.top(), dot.right() + 1, dot.bottom() + 1,
                 TextColorOf(list->entries[mark.index]));
    }
    painter.setFont(AllSystemsLabelFont(layout.scale));
    for (const SkyMark& mark : marks) {
        if (mark.kind != SkyMark::Label)
            continue;
        const GnssSatellite& satellite = list->entries[mark.index];
        painter.setPen(TextColorOf(satellite));
        DrawOutlinedText(painter, LabelOf(satellite), mark.textAt.x(), mark.textAt.y(), true);
    }
}

int SignalBarPitch(const SatelliteViewLayout& layout)
{
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    // The widest label of a known system: its letter and two digits (digits are all as wide).
    int widest = 0;
    for (const char letter : {'G', 'R', 'E', 'C', 'J', 'S', 'I'})
        widest = std::max(widest, metrics.horizontalAdvance(QChar(letter) + QStringLiteral("00")));
    return std::max(layout.barWidth, widest) + 2 * layout.scale;
}

void SpreadBarsOverPage(SatelliteViewLayout& layout, QSize page, int fieldsBottom, int count)
{
    const double pageZoom = static_cast<double>(layout.barsOnPage.height()) / layout.bars.height();
    const int margin = static_cast<int>(3 * layout.scale * pageZoom);
    const int width = page.width() - 2 * margin;
    const int pitch = SignalBarPitch(layout);
    if (width <= 0 || count <= 0)
        return;
    const double zoom = std::clamp(static_cast<double>(width) / (count * pitch), 1.0, std::max(pageZoom, 1.0));
    // A row that starts left of its place would run into the value fields: it goes under them.
    const int top = margin < layout.barsOnPage.left() ? std::max(layout.barsOnPage.top(), fieldsBottom + margin)
                                                      : layout.barsOnPage.top();
    const QRect row(margin, top, width, static_cast<int>(layout.bars.height() * zoom));
    if (row.bottom() >= page.height())
        return;
    layout.bars.setWidth(static_cast<int>(width / zoom));
    layout.barsOnPage = row;
}

BarSlots SignalBarSlots(const SatelliteViewLayout& layout)
{
    BarSlots row;
    row.barWidth = layout.barWidth;
    row.pitch = SignalBarPitch(layout);
    row.count = layout.bars.width() / row.pitch;
    row.left = (layout.bars.width() - row.count * row.pitch) / 2;
    return row;
}

std::vector<int> SignalBarOrder(const GnssSatelliteList& list, int slotCount)
{
    std::vector<int> order = ByImportance(list);
    if (static_cast<int>(order.size()) > slotCount)
        order.resize(static_cast<std::size_t>(std::max(slotCount, 0)));
    return order;
}

QRect SignalBarLabelBox(const SatelliteViewLayout& layout, const BarSlots& row, int slot, const QString& text)
{
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    const int slotLeft = row.left + slot * row.pitch;
    const int width = metrics.horizontalAdvance(text);
    return {slotLeft + (row.pitch - width) / 2, layout.barHeight + 2 * layout.scale, width, metrics.height()};
}

void DrawAllSystemsBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList* list)
{
    const int h = layout.barHeight;
    const BarSlots row = SignalBarSlots(layout);
    const int bw = row.barWidth;

    QPainter painter(&buffer);
    ClearPicture(painter, DeviceSizeOf(layout.barsOnPage, layout.devicePixelRatio));
    BeginDescribedDrawing(painter, BarsDeviceScale(layout));
    const auto barLeft = [&row, bw](int slot) { return row.left + slot * row.pitch + (row.pitch - bw) / 2; };
    for (int slot = 0; slot < row.count; ++slot)
        FillRect(painter, barLeft(slot), 1, barLeft(slot) + bw, h + 1, QColor::fromRgb(kTrackColor));
    if (!list)
        return;

    painter.setFont(AllSystemsLabelFont(layout.scale));
    const QFontMetrics metrics(painter.font());
    const std::vector<int> order = SignalBarOrder(*list, row.count);
    for (int slot = 0; slot < static_cast<int>(order.size()); ++slot) {
        const GnssSatellite& satellite = list->entries[order[static_cast<std::size_t>(slot)]];
        const int x0 = barLeft(slot);
        if (satellite.nSignals >= 2)
            DrawSplitBar(painter, metrics, satellite, x0, bw, h);
        if (satellite.dSnr != 0) {
            if (satellite.nSignals < 2)
                FillRect(painter, x0, BarTop(satellite.dSnr, h), x0 + bw, h + 1,
                         QColor::fromRgb(satellite.bUsed ? kUsedColor : kNotUsedColor));
            // The SNR sits inside the bar, on its bottom edge.
            painter.setPen(Qt::white);
            const QString snr = QString::asprintf("%.2d", TruncateToInt(satellite.dSnr + 0.5));
            const int width = metrics.horizontalAdvance(snr);
            painter.setClipRect(QRect(x0, 1, bw, h));
            DrawOutlinedText(painter, snr, x0 + (bw - width + 1) / 2, h + 1 - metrics.height(), false);
            painter.setClipping(false);
        }
        // The label stands just under the track.
        painter.setPen(Qt::black);
        const QString label = LabelOf(satellite);
        const QRect box = SignalBarLabelBox(layout, row, slot, label);
        // A label wider than its slot (a number no convention places) is cut at the slot's edges.
        painter.setClipRect(box.intersected(QRect(row.left + slot * row.pitch, 0, row.pitch, layout.bars.height())));
        DrawOutlinedText(painter, label, box.left(), box.top(), false);
        painter.setClipping(false);
    }
}
