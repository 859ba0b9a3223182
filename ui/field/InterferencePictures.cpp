#include "ui/field/InterferencePictures.h"

#include "gps/stats/InterferenceText.h"
#include "platform/ui/Gdi.h"
#include "ui/field/FieldPictures.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace platform::ui;

namespace {

constexpr std::uint32_t kLineGapMs = 5000;
constexpr int kPlotLines = 3;        // the least height of the plot, in lines of text
constexpr int kEventLinesBeside = 3; // event lines kept under a plot

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// "10:15:02" from the receiver's UTC, else "+1:02" into the run.
QString TimeText(std::optional<double> utc, double runSeconds)
{
    if (utc) {
        const auto ofDay = static_cast<long long>(std::floor(*utc)) % 86400;
        return QStringLiteral("%1:%2:%3")
            .arg(ofDay / 3600, 2, 10, QChar(u'0'))
            .arg(ofDay / 60 % 60, 2, 10, QChar(u'0'))
            .arg(ofDay % 60, 2, 10, QChar(u'0'));
    }
    const auto seconds = static_cast<long long>(std::lround(runSeconds));
    return QStringLiteral("+%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

QRgb InterferenceLevelColor(InterferenceLevel level)
{
    switch (level) {
    case InterferenceLevel::Clear: return 0xFF007000;
    case InterferenceLevel::Warning: return 0xFFB06000;
    case InterferenceLevel::Critical: break;
    }
    return 0xFFC00000;
}

QRgb InterferenceShadeColor(InterferenceKind kind, InterferenceLevel level)
{
    const bool critical = level == InterferenceLevel::Critical;
    if (kind == InterferenceKind::Jamming)
        return critical ? 0xFFFFB8B8 : 0xFFFFE4A8;
    return critical ? 0xFFC8B0FF : 0xFFE4D8FF;
}

QRgb BandLineColor(FrequencyBand band)
{
    static constexpr std::array<QRgb, kFrequencyBandCount> colors = {
        0xFF0000C0, // L1
        0xFF008000, // L2
        0xFFD07000, // L5
        0xFF800080, // L6
        0xFF808080, // S
    };
    return colors[static_cast<std::size_t>(band)];
}

QString BandStateText(FrequencyBand band, const InterferenceHistory::BandLevels& levels)
{
    QString text = Utf8(std::string(FrequencyBandName(band)));
    QStringList judged;
    for (int k = 0; k < kInterferenceKindCount; ++k) {
        const InterferenceLevel level = levels[static_cast<int>(band)][k];
        if (level != InterferenceLevel::Clear)
            judged.push_back(Utf8(std::string(InterferenceKindName(static_cast<InterferenceKind>(k)))) + u' ' +
                             Utf8(std::string(InterferenceLevelName(level))));
    }
    return text + u' ' + (judged.isEmpty() ? QStringLiteral("clear") : judged.join(QStringLiteral(", ")));
}

QString EventLineText(const InterferenceEvent& event)
{
    QString text = TimeText(event.startUtc, event.startSeconds) + QStringLiteral("\u2013") +
                   (event.endSeconds ? TimeText(event.endUtc, *event.endSeconds) : QStringLiteral("now")) + u' ' +
                   Utf8(std::string(InterferenceKindName(event.kind))) + u' ' +
                   Utf8(std::string(InterferenceLevelName(event.level)));
    if (event.bands)
        text += u' ' + Utf8(InterferenceBandsText(event.bands));
    const std::string evidence = InterferenceEvidenceText(event);
    if (!evidence.empty())
        text += QStringLiteral(": ") + Utf8(evidence);
    return text;
}

namespace {

void DrawStates(QPainter& painter, int width, const InterferenceHistory& history)
{
    std::uint8_t bands = history.BandsSeen();
    for (int b = 0; b < kFrequencyBandCount; ++b)
        for (const InterferenceLevel level : history.Levels()[b])
            if (level != InterferenceLevel::Clear)
                bands |= static_cast<std::uint8_t>(1u << b);
    if (!bands) {
        painter.setPen(QColor::fromRgb(0xFF808080));
        DrawOutlinedText(painter, QStringLiteral("Interference: no band judged yet"), 1, 0, false);
        return;
    }
    int x = 1;
    for (int b = 0; b < kFrequencyBandCount && x < width; ++b) {
        if (!(bands & (1u << b)))
            continue;
        const auto& levels = history.Levels()[b];
        painter.setPen(QColor::fromRgb(InterferenceLevelColor(*std::max_element(levels.begin(), levels.end()))));
        const QString text = BandStateText(static_cast<FrequencyBand>(b), history.Levels());
        DrawOutlinedText(painter, text, x, 0, false);
        x += MeasureText(painter, text + QStringLiteral("  ")).width();
    }
}

void DrawPlot(QPainter& painter, QRect area, const InterferenceHistory& history, int scale)
{
    const auto yOf = [&](double change) {
        const double clamped = std::clamp(change, kChangeFloor, kChangeCeiling);
        return area.top() + static_cast<int>(std::lround((kChangeCeiling - clamped) / (kChangeCeiling - kChangeFloor) *
                                                         (area.height() - 1)));
    };
    const auto& samples = history.Samples();
    const std::uint32_t newest = samples.empty() ? 0 : samples.back().tickMs;
    const auto xOf = [&](std::uint32_t tickMs) {
        const double age = static_cast<double>(newest - tickMs) / InterferenceHistory::kSpanMs;
        return area.left() + static_cast<int>(std::lround((1.0 - age) * (area.width() - 1)));
    };
    if (!samples.empty()) {
        for (const InterferenceHistory::Event& e : history.Events()) {
            const std::uint32_t startAge = newest - e.startTickMs;
            const std::uint32_t endAge = e.endTickMs ? newest - *e.endTickMs : 0;
            // Ages past the span (or ticks past the newest, which wrap) lie outside the plot.
            if (endAge > InterferenceHistory::kSpanMs)
                continue;
            const int left = startAge > InterferenceHistory::kSpanMs ? area.left() : xOf(e.startTickMs);
            const int right = e.endTickMs ? xOf(*e.endTickMs) : area.right();
            FillRect(painter, left, area.top(), std::max(left + 1, right + 1), area.bottom() + 1,
                     QColor::fromRgb(InterferenceShadeColor(e.event.kind, e.event.level)));
        }
    }
    for (int level = -20; level <= 10; level += 10) {
        painter.setPen(QColor::fromRgb(level == 0 ? 0xFF808080 : kFieldGridColor));
        DrawLine(painter, area.left(), yOf(level), area.right() + 1, yOf(level));
    }
    painter.setPen(QColor::fromRgb(0xFF808080));
    DrawOutlinedText(painter, QStringLiteral("0"), area.left() + 1, yOf(0) + 1, false);
    const QString floorLabel = QStringLiteral("\u221220");
    DrawOutlinedText(painter, floorLabel, area.left() + 1, yOf(-20) - MeasureText(painter, floorLabel).height(), false);
    if (samples.empty())
        return;

    QPen pen;
    pen.setWidth(scale);
    int legendRight = area.right() - 1;
    for (int b = kFrequencyBandCount - 1; b >= 0; --b) {
        if (!(history.BandsSeen() & (1u << b)))
            continue;
        const auto band = static_cast<FrequencyBand>(b);
        pen.setColor(QColor::fromRgb(BandLineColor(band)));
        painter.setPen(pen);
        const InterferenceHistory::Sample* previous = nullptr;
        for (const InterferenceHistory::Sample& sample : samples) {
            if (!sample.changes[b]) {
                previous = nullptr;
                continue;
            }
            const int y = yOf(*sample.changes[b]);
            if (previous && sample.tickMs - previous->tickMs <= kLineGapMs)
                painter.drawLine(xOf(previous->tickMs), yOf(*previous->changes[b]), xOf(sample.tickMs), y);
            else
                painter.drawPoint(xOf(sample.tickMs), y);
            previous = &sample;
        }
        const QString name = Utf8(std::string(FrequencyBandName(band)));
        painter.setPen(QColor::fromRgb(BandLineColor(band)));
        legendRight -= MeasureText(painter, name).width() + scale;
        DrawOutlinedText(painter, name, legendRight, area.top(), true);
    }
}

} // namespace

void DrawInterferencePicture(QImage& buffer, QSize size, const InterferenceHistory& history, int scale,
                             const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    const int width = size.width(), height = size.height();
    FillRect(painter, 0, 0, width, height, Qt::white);
    const int line = MeasureText(painter, QStringLiteral("Ag")).height();
    DrawStates(painter, width, history);

    const auto& events = history.Events();
    const int count = static_cast<int>(events.size());
    int top = line;
    int eventLines = std::min(count, kEventLinesBeside);
    const int plotHeight = height - top - eventLines * line;
    if (plotHeight >= kPlotLines * line) {
        DrawPlot(painter, QRect(0, top + 1, width, plotHeight - 2), history, scale);
        top += plotHeight;
    } else {
        eventLines = std::min(count, std::max(0, (height - top) / line));
    }
    for (int i = 0; i < eventLines; ++i) {
        const InterferenceEvent& event = events[static_cast<std::size_t>(count - 1 - i)].event;
        painter.setPen(QColor::fromRgb(InterferenceLevelColor(event.level)));
        DrawOutlinedText(painter, EventLineText(event), 1, top + i * line, false);
    }
}
