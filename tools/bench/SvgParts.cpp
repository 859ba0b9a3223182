#include "tools/bench/SvgParts.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace Svg {

double NiceStep(double range, int parts)
{
    const double raw = range / parts;
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
}

double NiceCeil(double value, double smallest)
{
    if (!std::isfinite(value) || value < smallest)
        return smallest;
    const double step = NiceStep(value, 5);
    const double rounded = std::ceil(value / step) * step;
    return std::isfinite(rounded) ? rounded : value;
}

std::vector<double> Ticks(double low, double high, double step)
{
    std::vector<double> ticks;
    const double first = std::ceil(low / step) * step;
    for (int i = 0; i <= 40; ++i) {
        const double tick = first + i * step;
        if (!std::isfinite(tick) || tick > high + step * 1e-6)
            break;
        ticks.push_back(tick);
    }
    return ticks;
}

int TickDecimals(double step)
{
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

std::string Open(int height, const std::string& label)
{
    return "<svg class=\"plot\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
           "\" role=\"img\" aria-label=\"" + HtmlEscaped(label) + "\">";
}

std::string Text(double x, double y, std::string_view text, std::string_view anchor, std::string_view extra)
{
    return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
           std::string(extra) + ">" + HtmlEscaped(text) + "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke, std::string_view extra)
{
    return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" stroke=\"" +
           std::string(stroke) + "\"" + std::string(extra) + "/>";
}

std::string Circle(double x, double y, double r, std::string_view attributes)
{
    return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"" + Px(r) + "\" " + std::string(attributes) + "/>";
}

std::string NoData(int height, std::string_view text)
{
    return Text(kWidth / 2.0, height / 2.0, text, "middle", " class=\"nodata\"");
}

std::optional<double> Element(const QJsonArray& pair, qsizetype index)
{
    const QJsonValue value = pair.at(index);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::string RampColour(double value, std::span<const RampStop> stops)
{
    std::array<int, 3> rgb = stops.back().rgb;
    if (value <= stops.front().value)
        rgb = stops.front().rgb;
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (value > stops[i - 1].value && value <= stops[i].value) {
            const double f = (value - stops[i - 1].value) / (stops[i].value - stops[i - 1].value);
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                    static_cast<int>(std::lround(stops[i - 1].rgb[c] + f * (stops[i].rgb[c] - stops[i - 1].rgb[c])));
        }
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

std::string Cn0Colour(double cn0)
{
    static constexpr std::array<RampStop, 5> kStops{{{15, {0x44, 0x01, 0x54}},
                                                     {25, {0x3b, 0x52, 0x8b}},
                                                     {32, {0x21, 0x91, 0x8c}},
                                                     {40, {0x5e, 0xc9, 0x62}},
                                                     {48, {0xfd, 0xe7, 0x25}}}};
    return RampColour(cn0, kStops);
}

std::string ColourBar(double left, double right, double y, double low, double high,
                      const std::function<std::string(double)>& colour, const std::vector<double>& ticks,
                      std::string_view unit)
{
    constexpr int segments = 40;
    std::string out;
    for (int i = 0; i < segments; ++i) {
        const double value = low + (high - low) * (i + 0.5) / segments;
        out += "<rect x=\"" + Px(left + (right - left) * i / segments) + "\" y=\"" + Px(y) + "\" width=\"" +
               Px((right - left) / segments + 0.3) + "\" height=\"10\" fill=\"" + colour(value) + "\"/>";
    }
    for (const double tick : ticks)
        out += Text(left + (right - left) * (tick - low) / (high - low), y + 24, Fixed(tick, 0));
    out += Text(right + 6, y + 9, unit, "start", " class=\"unit\"");
    return out;
}

std::string Polar::At(double azimuth, double elevation) const
{
    const double a = azimuth * std::numbers::pi / 180;
    const double r = radius * (90 - std::clamp(elevation, 0.0, 90.0)) / 90;
    return Px(cx + r * std::sin(a)) + " " + Px(cy - r * std::cos(a));
}

std::string Polar::CellPath(double azimuthFrom, double azimuthTo, double elevationFrom, double elevationTo) const
{
    const auto r = [&](double elevation) { return radius * (90 - std::clamp(elevation, 0.0, 90.0)) / 90; };
    const double outer = r(elevationFrom), inner = r(elevationTo);
    const std::string large = azimuthTo - azimuthFrom > 180 ? " 1 " : " 0 ";
    std::string d = "M" + At(azimuthFrom, elevationFrom) + " A" + Px(outer) + " " + Px(outer) + " 0" + large + "1 " +
                    At(azimuthTo, elevationFrom) + " L" + At(azimuthTo, elevationTo);
    if (inner > 0)
        d += " A" + Px(inner) + " " + Px(inner) + " 0" + large + "0 " + At(azimuthFrom, elevationTo);
    return d + " Z";
}

std::string Polar::Frame() const
{
    std::string out;
    for (const double elevation : {0.0, 30.0, 60.0}) {
        const double r = radius * (90 - elevation) / 90;
        out += Circle(cx, cy, r,
                      std::string("fill=\"none\" stroke=\"") + kAxis + "\" stroke-width=\"" +
                          (elevation == 0 ? "1.2" : "0.6") + "\"");
        if (elevation > 0)
            out += Text(cx + 3, cy - r + 11, Fixed(elevation, 0) + "\u00b0", "start", " class=\"unit\"");
    }
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
        out += "<path d=\"M" + At(azimuth, 90) + " L" + At(azimuth, 0) + "\" stroke=\"" + kAxis +
               "\" stroke-width=\"0.6\"/>";
    out += Text(cx, cy - radius - 5, "N");
    out += Text(cx + radius + 6, cy + 4, "E", "start");
    out += Text(cx, cy + radius + 14, "S");
    out += Text(cx - radius - 6, cy + 4, "W", "end");
    return out;
}

} // namespace Svg
