#include "ui/field/FieldPictures.h"

#include "platform/ui/Gdi.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace platform::ui;

namespace {

constexpr std::uint32_t kLineGapMs = 5000;

QString MetresText(double metres)
{
    return QString::number(metres, 'g', 3) + QStringLiteral(" m");
}

} // namespace

void UsePictureFont(QPainter& painter, const std::optional<QFont>& pageFont)
{
    if (!pageFont)
        return;
    painter.setFont(*pageFont);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

QRgb SystemLineColor(GnssSystem system)
{
    static constexpr std::array<QRgb, kGnssSystemCount> colors = {
        0xFF0000C0, // G
        0xFFC00000, // R
        0xFF008000, // E
        0xFFD07000, // C
        0xFF800080, // J
        0xFF808080, // S
        0xFF008080, // I
        0xFF000000, // ?
    };
    return colors[static_cast<std::size_t>(system)];
}

double DeviationHalfSpan(double cep95)
{
    const double least = std::max(0.1, 1.25 * cep95);
    double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (const double step : {1.0, 2.0, 5.0}) {
            // A hair of tolerance: 1.25 x 4 m is 5 m, not 10.
            if (step * decade >= least * (1.0 - 1e-12))
                return step * decade;
        }
        decade *= 10.0;
    }
}

void DrawDeviationPicture(QImage& buffer, int side, const std::vector<Enu>& offsets,
                          const std::optional<AccuracyFigures>& accuracy, int scale,
                          const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    FillRect(painter, 0, 0, side, side, Qt::white);
    const int centre = side / 2;
    painter.setPen(QColor::fromRgb(kFieldGridColor));
    DrawLine(painter, 0, centre, side, centre);
    DrawLine(painter, centre, 0, centre, side);
    DrawEllipse(painter, 0, 0, side, side);

    const double halfSpan = DeviationHalfSpan(accuracy ? accuracy->cep95 : 0.0);
    const double pixelsPerMetre = (side / 2 - 1) / halfSpan;
    const int dot = 2 * scale;
    for (const Enu& offset : offsets) {
        const double x = centre + offset.east * pixelsPerMetre;
        const double y = centre - offset.north * pixelsPerMetre;
        if (x < 0 || y < 0 || x >= side || y >= side)
            continue;
        const int left = static_cast<int>(std::lround(x)) - dot / 2;
        const int top = static_cast<int>(std::lround(y)) - dot / 2;
        FillRect(painter, left, top, left + dot, top + dot, QColor::fromRgb(kFixDotColor));
    }
    if (accuracy) {
        for (const auto& [radius, color] : {std::pair{accuracy->cep50, kCep50Color}, {accuracy->cep95, kCep95Color}}) {
            const int r = static_cast<int>(std::lround(radius * pixelsPerMetre));
            painter.setPen(QColor::fromRgb(color));
            DrawEllipse(painter, centre - r, centre - r, centre + r + 1, centre + r + 1);
        }
    }
    painter.setPen(Qt::black);
    DrawOutlinedText(painter, QStringLiteral("±") + MetresText(halfSpan), 1, 0, true);
}

void DrawSignalPicture(QImage& buffer, QSize size, const std::deque<SignalLineHistory::Entry>& entries, bool perSystem,
                       int scale, const std::optional<QFont>& pageFont)
{
    QPainter painter(&buffer);
    PrepareSurfacePainter(painter);
    UsePictureFont(painter, pageFont);
    const int width = size.width(), height = size.height();
    FillRect(painter, 0, 0, width, height, Qt::white);
    const auto yOf = [&](double cn0) {
        const double clamped = std::clamp(cn0, kSignalFloor, kSignalCeiling);
        return static_cast<int>(
            std::lround((kSignalCeiling - clamped) / (kSignalCeiling - kSignalFloor) * (height - 1)));
    };
    painter.setPen(QColor::fromRgb(kFieldGridColor));
    for (int level = 20; level <= 50; level += 10)
        DrawLine(painter, 0, yOf(level), width, yOf(level));
    painter.setPen(QColor::fromRgb(0xFF808080));
    DrawOutlinedText(painter, QStringLiteral("50"), 1, yOf(50) + 1, false);
    DrawOutlinedText(painter, QStringLiteral("20"), 1, yOf(20) - MeasureText(painter, QStringLiteral("20")).height(),
                     false);
    if (entries.empty())
        return;

    const std::uint32_t newest = entries.back().tickMs;
    const auto xOf = [&](std::uint32_t tickMs) {
        const double age = static_cast<double>(newest - tickMs) / SignalLineHistory::kSpanMs;
        return static_cast<int>(std::lround((1.0 - age) * (width - 1)));
    };
    QPen pen;
    pen.setWidth(scale);
    const auto drawLine = [&](QRgb color, auto valueOf) {
        pen.setColor(QColor::fromRgb(color));
        painter.setPen(pen);
        const SignalLineHistory::Entry* previous = nullptr;
        for (const SignalLineHistory::Entry& entry : entries) {
            const std::optional<double> value = valueOf(entry);
            if (!value) {
                previous = nullptr;
                continue;
            }
            if (previous && entry.tickMs - previous->tickMs <= kLineGapMs)
                painter.drawLine(xOf(previous->tickMs), yOf(*valueOf(*previous)), xOf(entry.tickMs), yOf(*value));
            else
                painter.drawPoint(xOf(entry.tickMs), yOf(*value));
            previous = &entry;
        }
    };
    if (!perSystem) {
        drawLine(kTop4LineColor, [](const SignalLineHistory::Entry& entry) { return entry.strength.top4; });
        return;
    }
    int legendRight = width - 2;
    for (int index = kGnssSystemCount - 1; index >= 0; --index) {
        const auto system = static_cast<GnssSystem>(index);
        const bool present =
            std::any_of(entries.begin(), entries.end(), [index](const SignalLineHistory::Entry& entry) {
                return entry.strength.top4BySystem[index].has_value();
            });
        if (!present)
            continue;
        drawLine(SystemLineColor(system),
                 [index](const SignalLineHistory::Entry& entry) { return entry.strength.top4BySystem[index]; });
        const QString letter(QChar(SystemLetter(system)));
        painter.setPen(QColor::fromRgb(SystemLineColor(system)));
        legendRight -= MeasureText(painter, letter).width() + scale;
        DrawOutlinedText(painter, letter, legendRight, 0, true);
    }
}
