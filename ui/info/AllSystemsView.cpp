#include "ui/info/AllSystemsView.h"

#include "platform/ui/Gdi.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

using platform::ui::DrawOutlinedText;
using platform::ui::FillRect;

namespace {

constexpr int kDotSide = 3;     // the mark of a satellite whose label found no room
constexpr int kLeaderReach = 4; // in label heights: how far a roomy sky's label may move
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

} // namespace

QFont AllSystemsLabelFont(int scale)
{
    QFont font = platform::ui::SurfaceFont();
    if (scale < 2)
        font.setPixelSize(9);
    return font;
}

namespace {

// A satellite to mark in the sky: its place in the sky area and its label.
struct SkyCandidate {
    int index = 0;
    QString label;
    QPoint centre;
    bool used = false;
};

// Places the candidates' marks, most important first (see PlaceSkyMarks).
std::vector<SkyMark> PlaceMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                const std::vector<SkyCandidate>& candidates, const QFont& font)
{
    const int side = layout.sky.width();
    const QFontMetrics metrics(font);
    // A mark may move by up to a label's height from its satellite; in a roomy sky a label goes
    // further, tied to its dot by a leader line, rather than leave it.
    const std::vector<QPoint> nudges = NudgesWithin(metrics.ascent() + 2);
    const std::vector<QPoint> farNudges = layout.roomy ? NudgesWithin(kLeaderReach * metrics.height()) : nudges;
    const QSize dot(kDotSide + 2, kDotSide + 2);

    std::vector<SkyMark> marks;
    for (const SkyCandidate& candidate : candidates) {
        SkyMark mark;
        mark.index = candidate.index;
        mark.centre = candidate.centre;
        marks.push_back(mark);
    }

    // Every used satellite (every satellite in a roomy sky) keeps a dot's room at its place
    // first, so that no label covers it.
    std::vector<QRect> taken = CompassLetterBoxes(layout, compassLetters);
    std::vector<QRect> kept(marks.size());
    for (std::size_t i = 0; i < marks.size() && (candidates[i].used || layout.roomy); ++i) {
        kept[i] = FreeBoxNear(marks[i].centre, dot, side, nudges, taken);
        if (!kept[i].isNull())
            taken.push_back(kept[i]);
    }

    for (std::size_t i = 0; i < marks.size(); ++i) {
        SkyMark& mark = marks[i];
        if (!kept[i].isNull() && !layout.roomy)
            taken.erase(std::find(taken.begin(), taken.end(), kept[i]));
        // The label's ink with its white outline around it.
        const QString& label = candidates[i].label;
        const QRect outlined = metrics.boundingRect(label).translated(0, metrics.ascent()).adjusted(-1, -1, 1, 1);
        QRect box = FreeBoxNear(mark.centre, outlined.size(), side, nudges, taken);
        if (box.isNull() && layout.roomy && !kept[i].isNull()) {
            box = FreeBoxNear(mark.centre, outlined.size(), side, farNudges, taken);
            mark.leader = !box.isNull();
        }
        if (!box.isNull()) {
            mark.kind = SkyMark::Label;
            mark.box = box;
            mark.textAt = box.topLeft() - outlined.topLeft();
            if (layout.roomy)
                mark.dot = kept[i];
        } else if (!kept[i].isNull()) {
            mark.kind = SkyMark::Dot;
            mark.box = kept[i];
            if (layout.roomy)
                continue; // its room is taken already
        } else if (const QRect free = FreeBoxNear(mark.centre, dot, side, nudges, taken); !free.isNull()) {
            mark.kind = SkyMark::Dot;
            mark.box = free;
        } else {
            continue;
        }
        taken.push_back(mark.box);
    }
    return marks;
}

// Draws the marks: dots first, then leader lines, then the labels over them.
template <typename ColorOf, typename LabelOfIndex>
void DrawSkyMarks(QPainter& painter, const std::vector<SkyMark>& marks, const QFont& font, ColorOf colorOf,
                  LabelOfIndex labelOf)
{
    for (const SkyMark& mark : marks) {
        const QRect box = mark.kind == SkyMark::Dot ? mark.box : mark.dot;
        if (mark.kind == SkyMark::Hidden || box.isNull())
            continue;
        FillRect(painter, box.left(), box.top(), box.right() + 1, box.bottom() + 1, Qt::white);
        const QRect inner = box.adjusted(1, 1, -1, -1);
        FillRect(painter, inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1, colorOf(mark.index));
    }
    for (const SkyMark& mark : marks) {
        if (!mark.leader)
            continue;
        const QPoint from = mark.dot.center();
        const QPoint to(std::clamp(from.x(), mark.box.left(), mark.box.right()),
                        std::clamp(from.y(), mark.box.top(), mark.box.bottom()));
        painter.setPen(colorOf(mark.index));
        platform::ui::DrawLine(painter, from.x(), from.y(), to.x(), to.y());
    }
    painter.setFont(font);
    for (const SkyMark& mark : marks) {
        if (mark.kind != SkyMark::Label)
            continue;
        painter.setPen(colorOf(mark.index));
        DrawOutlinedText(painter, labelOf(mark.index), mark.textAt.x(), mark.textAt.y(), true);
    }
}

} // namespace

std::vector<SkyMark> PlaceSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                   const GnssSatelliteList& list)
{
    std::vector<SkyCandidate> candidates;
    for (const int index : ByImportance(list)) {
        const GnssSatellite& satellite = list.entries[index];
        if (satellite.bHasPosition) {
            candidates.push_back({index, LabelOf(satellite),
                                  SkyPosition(layout, satellite.dElevation, satellite.dAzimuth) + QPoint(1, 1),
                                  satellite.bUsed != 0});
        }
    }
    return PlaceMarks(layout, compassLetters, candidates, AllSystemsLabelFont(layout.scale));
}

std::vector<SkyMark> PlaceTableSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                        const SatelliteInfo* table)
{
    std::vector<int> order;
    for (int i = 0; i < 12; ++i) {
        if (table[i].nPrn != 0)
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [table](int a, int b) {
        if ((table[a].bUsed != 0) != (table[b].bUsed != 0))
            return table[a].bUsed != 0;
        return SnrKey(table[a].dSnr) > SnrKey(table[b].dSnr);
    });
    std::vector<SkyCandidate> candidates;
    for (const int index : order) {
        const SatelliteInfo& satellite = table[index];
        candidates.push_back({index, PrnLabel(satellite.nPrn),
                              SkyPosition(layout, satellite.dElevation, satellite.dAzimuth) + QPoint(1, 1),
                              satellite.bUsed != 0});
    }
    return PlaceMarks(layout, compassLetters, candidates, platform::ui::SurfaceFont());
}

std::vector<SkyMark> DrawTableSkyPictureApart(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                                              const QString& compassLetters, const SatelliteInfo* table)
{
    QPainter painter(&buffer);
    platform::ui::PrepareSurfacePainter(painter);
    painter.drawImage(QPoint(0, 0), emptySky);
    if (!table)
        return {};
    BeginDescribedDrawing(painter, SkyDeviceScale(layout));
    std::vector<SkyMark> marks = PlaceTableSkyMarks(layout, compassLetters, table);
    DrawSkyMarks(
        painter, marks, platform::ui::SurfaceFont(),
        [table](int index) { return QColor::fromRgb(table[index].bUsed ? kUsedTextColor : kNotUsedColor); },
        [table](int index) { return PrnLabel(table[index].nPrn); });
    return marks;
}

std::vector<SkyMark> DrawAllSystemsSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                                              const QString& compassLetters, const GnssSatelliteList* list)
{
    QPainter painter(&buffer);
    platform::ui::PrepareSurfacePainter(painter);
    painter.drawImage(QPoint(0, 0), emptySky);
    if (!list)
        return {};
    BeginDescribedDrawing(painter, SkyDeviceScale(layout));
    std::vector<SkyMark> marks = PlaceSkyMarks(layout, compassLetters, *list);
    DrawSkyMarks(
        painter, marks, AllSystemsLabelFont(layout.scale),
        [list](int index) { return TextColorOf(list->entries[index]); },
        [list](int index) { return LabelOf(list->entries[index]); });
    return marks;
}

std::vector<int> SignalBarOrder(const GnssSatelliteList& list, int slotCount)
{
    std::vector<int> order = ByImportance(list);
    if (static_cast<int>(order.size()) > slotCount)
        order.resize(static_cast<std::size_t>(std::max(slotCount, 0)));
    return order;
}
