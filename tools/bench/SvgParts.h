#pragma once

#include "tools/bench/ReportText.h"

#include <QJsonArray>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The pieces the bench report's plots are drawn with: axes, ticks, text and shapes in SVG, and the
// polar sky the maps share.

namespace Svg {

inline constexpr int kWidth = 360;
inline constexpr const char* kAxis = "#555";
inline constexpr const char* kGrid = "#ddd";

// A round step that cuts the range into about the given number of parts.
double NiceStep(double range, int parts);
// The value rounded up to a round number; at least the smallest given.
double NiceCeil(double value, double smallest);
// The multiples of the step from low to high; a few dozen at most, however the two compare.
std::vector<double> Ticks(double low, double high, double step);
// The decimals that tell the ticks of the step apart.
int TickDecimals(double step);

// The opening tag of a plot kWidth wide.
std::string Open(int height, const std::string& label);
std::string Text(double x, double y, std::string_view text, std::string_view anchor = "middle",
                 std::string_view extra = {});
std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke, std::string_view extra = {});
std::string Circle(double x, double y, double r, std::string_view attributes);
// A grey note in the middle of a plot of that height.
std::string NoData(int height, std::string_view text);

// Left axis with ticks and grid lines from low to high, at y(value).
template <class Map>
std::string ValueAxis(double low, double high, double left, double right, Map y, std::string_view unit)
{
    const double step = NiceStep(high - low, 4);
    std::string out;
    for (const double v : Ticks(low, high, step)) {
        out += Line(left, y(v), right, y(v), kGrid);
        out += Text(left - 4, y(v) + 4, Fixed(v, TickDecimals(step)), "end");
    }
    out += Text(left - 4, y(high) - 6 < 8 ? 9 : y(high) - 6, unit, "end", " class=\"unit\"");
    return out;
}

// An element of a JSON array when it is a finite number.
std::optional<double> Element(const QJsonArray& array, qsizetype index);

// An RGB colour ("#rrggbb") between the stops (ascending values) a value falls between; the end
// stops' colours beyond them.
struct RampStop {
    double value;
    std::array<int, 3> rgb;
};
std::string RampColour(double value, std::span<const RampStop> stops);

// RGB colour of a C/N0 on a dark-to-bright ramp.
std::string Cn0Colour(double cn0);

// A colour scale from left to right at y, from low to high, with the ticks written under it and
// the unit after it.
std::string ColourBar(double left, double right, double y, double low, double high,
                      const std::function<std::string(double)>& colour, const std::vector<double>& ticks,
                      std::string_view unit);

// The sky seen from below: north up, azimuth clockwise, the horizon on the outer circle and the
// zenith at the centre.
struct Polar {
    double cx = 180, cy = 172, radius = 150;
    // "x y" of a place in the sky.
    std::string At(double azimuth, double elevation) const;
    // The path of the cell from azimuthFrom clockwise to azimuthTo and between the elevations.
    std::string CellPath(double azimuthFrom, double azimuthTo, double elevationFrom, double elevationTo) const;
    // Elevation rings and azimuth spokes every 30 degrees, and the compass points.
    std::string Frame() const;
};

} // namespace Svg
