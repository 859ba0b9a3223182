/*
 * Samples a shader over a grid inside each pixel and supplies the blending and distance functions
 * that shaders are built from. Colours stay as doubles until Render has averaged them, so rounding
 * to bytes happens once per pixel.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace pictures {

Colour Rgb(int r, int g, int b, double alpha)
{
    return {r / 255.0, g / 255.0, b / 255.0, alpha};
}

Colour Mix(const Colour& from, const Colour& to, double t)
{
    // t is not clamped, so values outside 0..1 extrapolate past the two colours.
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

double Clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double Smoothstep(double edge0, double edge1, double x)
{
    // The edges must differ, since equal ones divide by zero.
    const double t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double Distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // t is the position along a-b nearest to p, clamped to the ends, which makes them round. When
    // a and b coincide it stays 0 and the distance is to a.
    double t = 0;
    if (lengthSquared > 0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return Distance(p, {a.x + t * dx, a.y + t * dy});
}

double PolylineDistance(Point p, const Polyline& line)
{
    // An empty path stays infinitely far away, so it never counts as near.
    double nearest = INFINITY;
    if (line.points.size() == 1)
        return Distance(p, line.points.front());
    for (std::size_t i = 1; i < line.points.size(); ++i)
        nearest = std::min(nearest, SegmentDistance(p, line.points[i - 1], line.points[i]));
    return nearest;
}

Polyline Arc(Point centre, double radiusX, double radiusY, double from, double to, int steps)
{
    Polyline line;
    for (int i = 0; i <= steps; ++i) {
        // steps must be at least 1; when `to` is below `from` the points run the other way round.
        const double angle = from + (to - from) * i / steps;
        line.points.push_back({centre.x + radiusX * std::cos(angle), centre.y + radiusY * std::sin(angle)});
    }
    return line;
}

namespace {

int ToByte(double value)
{
    return static_cast<int>(std::lround(Clamp01(value) * 255.0));
}

} // namespace

QImage Render(int width, int height, int samples, const Shader& shader)
{
    QImage image(width, height, QImage::Format_ARGB32);
    const double weight = 1.0 / (samples * samples);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Premultiplied sums, so that transparent samples do not darken the edges.
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of their sub-cells: 0.25 and 0.75 when samples is
                    // 2.
                    const Colour c = shader(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            if (a <= 0) {
                row[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // Dividing by the alpha sum makes the colour straight again. With two opaque red
            // samples out of four, r and a are both 2, giving red 255 and alpha 128.
            row[x] = qRgba(ToByte(r / a), ToByte(g / a), ToByte(b / a), ToByte(a * weight));
        }
    }
    return image;
}

} // namespace pictures
