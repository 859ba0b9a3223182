#include "ui/info/AllSystemsView.h"

#include "gps/nmea/FrequencyBands.h"
#include "gps/nmea/GnssSignals.h"
#include "gps/nmea/TextToNumber.h"
#include "platform/ui/Gdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

using platform::ui::DrawOutlinedText;
using platform::ui::FillRect;

namespace {

constexpr double kSnrFullScale = 0.02; // an SNR of 50 fills the whole track

QString LabelOf(const GnssSatellite& satellite)
{
    return QString::fromStdU16String(SatelliteLabel(satellite));
}

// The top of an SNR bar in a track of height h.
int BarTop(double snr, int h)
{
    return std::clamp(TruncateToInt(h - (h - 1) * snr * kSnrFullScale), 1, h - 1);
}

// The room a band's value needs in its part of a bar: two digits and their outline.
int PartWidth(const QFontMetrics& metrics)
{
    return metrics.horizontalAdvance(QStringLiteral("00")) + 2;
}

// The short name of a signal's band: "L1 C/A" and "L1 P" are both "L1".
QString ShortBandName(GnssSystem system, int signalId)
{
    const QString name = QString::fromLatin1(BandName(system, signalId));
    return name.section(u' ', 0, 0);
}

// Writes the SNR inside a bar's column of the track, on its bottom edge, in white.
void DrawSnrInside(QPainter& painter, const QFontMetrics& metrics, double snr, const QRect& column)
{
    painter.setPen(Qt::white);
    const QString text = QString::asprintf("%.2d", TruncateToInt(snr + 0.5));
    painter.setClipRect(column);
    DrawOutlinedText(painter, text, column.left() + (column.width() - metrics.horizontalAdvance(text) + 1) / 2,
                     column.bottom() + 1 - metrics.height(), false);
    painter.setClipping(false);
}

} // namespace

int SignalBands(const GnssSatelliteList* list)
{
    int bands = 1;
    if (list) {
        for (const GnssSatellite& satellite : *list)
            bands = std::max(bands, std::min(satellite.nSignals, GnssSatellite::kMaxSignals));
    }
    return bands;
}

namespace {

// The width of a satellite's bar: wide enough for every band's value where there are several.
int BarWidthFor(const SatelliteViewLayout& layout, int bands)
{
    // A roomy layout's bar width spreads the default mode's twelve bars; a slot starts from the
    // described width.
    const int described = layout.roomy ? kDescribedBarWidth * layout.scale : layout.barWidth;
    if (bands < 2)
        return described;
    return std::max(described, bands * PartWidth(QFontMetrics(AllSystemsLabelFont(layout.scale))));
}

} // namespace

int SignalBarPitch(const SatelliteViewLayout& layout, int bands)
{
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    // The widest label of a known system: its letter and two digits (digits are all as wide).
    int widest = 0;
    for (const char letter : {'G', 'R', 'E', 'C', 'J', 'S', 'I'})
        widest = std::max(widest, metrics.horizontalAdvance(QChar(letter) + QStringLiteral("00")));
    return std::max(BarWidthFor(layout, bands), widest) + 2 * layout.scale;
}

void SpreadBarsOverPage(SatelliteViewLayout& layout, QSize page, int fieldsBottom, int count, int bands)
{
    const double pageZoom = static_cast<double>(layout.barsOnPage.height()) / layout.bars.height();
    const int margin = static_cast<int>(3 * layout.scale * pageZoom);
    const int width = page.width() - 2 * margin;
    const int pitch = SignalBarPitch(layout, bands);
    if (width <= 0 || count <= 0)
        return;
    const double zoom = std::clamp(static_cast<double>(width) / (count * pitch), 1.0, std::max(pageZoom, 1.0));
    // A row that starts left of its place would run into the value fields: it goes under them.
    const int top = margin < layout.barsOnPage.left() ? std::max(layout.barsOnPage.top(), fieldsBottom + margin)
                                                      : layout.barsOnPage.top();
    // The bars take the height the page gave them, their tracks growing with it.
    const int given = layout.barsOnPage.bottom() + 1 - top;
    const QRect row(margin, top, width, std::max(static_cast<int>(layout.bars.height() * zoom), given));
    if (row.bottom() >= page.height())
        return;
    const int taller = static_cast<int>(row.height() / zoom) - layout.bars.height();
    layout.bars.setWidth(static_cast<int>(width / zoom));
    if (taller > 0) {
        layout.bars.setHeight(layout.bars.height() + taller);
        layout.barHeight += taller;
    }
    layout.barsOnPage = row;
}

BarSlots SignalBarSlots(const SatelliteViewLayout& layout, int bands)
{
    BarSlots row;
    row.barWidth = BarWidthFor(layout, bands);
    row.pitch = SignalBarPitch(layout, bands);
    row.count = layout.bars.width() / row.pitch;
    row.left = (layout.bars.width() - row.count * row.pitch) / 2;
    // The band legend takes a line above the tracks where they keep room for a value under it;
    // shorter tracks have it written over their tops.
    const int line = QFontMetrics(AllSystemsLabelFont(layout.scale)).height();
    if (bands >= 2 && layout.barHeight - line >= line + 4)
        row.trackTop = line;
    return row;
}

QRect SignalBarLabelBox(const SatelliteViewLayout& layout, const BarSlots& row, int slot, const QString& text)
{
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    const int slotLeft = row.left + slot * row.pitch;
    const int width = metrics.horizontalAdvance(text);
    return {slotLeft + (row.pitch - width) / 2, layout.barHeight + 2 * layout.scale, width, metrics.height()};
}

QRect SignalBarTrack(const SatelliteViewLayout& layout, const BarSlots& row, int slot)
{
    const int left = row.left + slot * row.pitch + (row.pitch - row.barWidth) / 2;
    return {left, row.trackTop + 1, row.barWidth, layout.barHeight - row.trackTop};
}

std::vector<GnssSignal> SignalsInBandOrder(const GnssSatellite& satellite)
{
    std::vector<GnssSignal> ordered(satellite.signalEntries,
                                    satellite.signalEntries +
                                        std::clamp(satellite.nSignals, 0, GnssSatellite::kMaxSignals));
    // Highest carrier first: L1 before L2 before L5, E1 before E5b before E5a, B1 before B2.
    std::stable_sort(ordered.begin(), ordered.end(), [&satellite](const GnssSignal& a, const GnssSignal& b) {
        const FrequencyBand first = FrequencyBandOf(satellite.system, a.nSignalId);
        const FrequencyBand second = FrequencyBandOf(satellite.system, b.nSignalId);
        return first != second ? first < second : a.nSignalId < b.nSignalId;
    });
    return ordered;
}

std::vector<BandBar> SignalBandBars(const SatelliteViewLayout& layout, const BarSlots& row, int slot,
                                    const GnssSatellite& satellite)
{
    const QRect track = SignalBarTrack(layout, row, slot);
    const std::vector<GnssSignal> ordered = SignalsInBandOrder(satellite);
    const int parts = static_cast<int>(ordered.size());
    std::vector<BandBar> bars;
    // The pixels that do not divide evenly go to the first parts.
    for (int i = 0, left = track.left(); i < parts; ++i) {
        const int width = track.width() / parts + (i < track.width() % parts ? 1 : 0);
        const GnssSignal& signal = ordered[static_cast<std::size_t>(i)];
        bars.push_back({signal.nSignalId, signal.dSnr, QRect(left, track.top(), width, track.height())});
        left += width;
    }
    return bars;
}

QString SignalBandLegend(const GnssSatelliteList& list, const std::vector<int>& shown)
{
    // One entry per system whose satellites are shown on several bands, in the bars' order.
    QStringList entries;
    QString seen;
    for (const int index : shown) {
        const GnssSatellite& satellite = list.entries[index];
        const QChar letter = LabelOf(satellite).front();
        if (satellite.nSignals < 2 || seen.contains(letter))
            continue;
        seen += letter;
        QStringList names;
        for (const GnssSignal& signal : SignalsInBandOrder(satellite))
            names.push_back(ShortBandName(satellite.system, signal.nSignalId));
        entries.push_back(letter + u' ' + names.join(u'|'));
    }
    return entries.join(QStringLiteral("  "));
}

void DrawAllSystemsBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList* list)
{
    const BarSlots row = SignalBarSlots(layout, SignalBands(list));

    QPainter painter(&buffer);
    ClearPicture(painter, DeviceSizeOf(layout.barsOnPage, layout.devicePixelRatio));
    BeginDescribedDrawing(painter, BarsDeviceScale(layout));
    for (int slot = 0; slot < row.count; ++slot) {
        const QRect track = SignalBarTrack(layout, row, slot);
        FillRect(painter, track.left(), track.top(), track.right() + 1, track.bottom() + 1,
                 QColor::fromRgb(kTrackColor));
    }
    if (!list)
        return;

    painter.setFont(AllSystemsLabelFont(layout.scale));
    const QFontMetrics metrics(painter.font());
    const std::vector<int> order = SignalBarOrder(*list, row.count);
    for (int slot = 0; slot < static_cast<int>(order.size()); ++slot) {
        const GnssSatellite& satellite = list->entries[order[static_cast<std::size_t>(slot)]];
        const QColor color = QColor::fromRgb(satellite.bUsed ? kUsedColor : kNotUsedColor);
        const QRect track = SignalBarTrack(layout, row, slot);
        const auto drawBar = [&](double snr, const QRect& part) {
            if (snr == 0)
                return;
            const int top = track.top() - 1 + BarTop(snr, track.height());
            FillRect(painter, part.left(), top, part.right() + 1, track.bottom() + 1, color);
            DrawSnrInside(painter, metrics, snr, QRect(part.left(), track.top(), part.width(), track.height()));
        };
        if (satellite.nSignals >= 2) {
            for (const BandBar& bar : SignalBandBars(layout, row, slot, satellite))
                drawBar(bar.snr, bar.track);
        } else {
            drawBar(satellite.dSnr, track);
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
    if (const QString legend = SignalBandLegend(*list, order); !legend.isEmpty()) {
        // Which band each part of a bar stands for, above the bars or over their tops.
        painter.setPen(Qt::black);
        painter.setClipRect(QRect(0, 0, layout.bars.width(), layout.barHeight));
        DrawOutlinedText(painter, legend, row.left, 0, false);
        painter.setClipping(false);
    }
}
