// Resolution-independent drawing: a picture is a function from a point to a colour, and the
// rasteriser averages a grid of samples inside every pixel. Everything is plain arithmetic, so the
// same source gives the same bytes on every machine (no fonts, no platform paint engine).
#pragma once

#include <QImage>

#include <functional>
#include <vector>

namespace pictures {

// Straight (not premultiplied) colour, components 0..1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

Colour Rgb(int r, int g, int b, double alpha = 1.0);
Colour Mix(const Colour& from, const Colour& to, double t);

double Clamp01(double value);
double Smoothstep(double edge0, double edge1, double x);

struct Point {
    double x = 0, y = 0;
};

double Distance(Point a, Point b);
double SegmentDistance(Point p, Point a, Point b);

// A stroked path: connected points drawn as a line of the given width with round ends.
struct Polyline {
    std::vector<Point> points;
};
double PolylineDistance(Point p, const Polyline& line);
// Points of an elliptical arc from angle `from` to `to` (radians, y downwards), both ends included.
Polyline Arc(Point centre, double radiusX, double radiusY, double from, double to, int steps);

// Shader arguments are continuous pixel coordinates: (0, 0) is the top-left corner of the picture,
// (width, height) its bottom-right corner.
using Shader = std::function<Colour(double x, double y)>;

// Renders `width` x `height` pixels, each the average of samples x samples evenly placed samples.
// The result is QImage::Format_ARGB32.
QImage Render(int width, int height, int samples, const Shader& shader);

} // namespace pictures
