// The maker's logo: a globe with a tilted orbit and a satellite, then the name "Zelmor"
// lettered from stroked lines and arcs (no font, so it looks the same everywhere).
#include "Pictures.h"
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pictures {

namespace {

constexpr int kWidth = 111;
constexpr int kHeight = 37;
constexpr double kHalfStroke = 1.5;
constexpr double kBaseline = 29;   // outer bottom of the letters
constexpr double kCapTop = 8;      // outer top of capitals and ascenders
constexpr double kXHeightTop = 15; // outer top of small letters
constexpr double kLetterGap = 2.5;

// Centre lines of the strokes (inset by half the stroke so the outer edges meet the metrics).
constexpr double kTop = kCapTop + kHalfStroke;
constexpr double kXTop = kXHeightTop + kHalfStroke;
constexpr double kBottom = kBaseline - kHalfStroke;
constexpr double kBowlCentre = (kXHeightTop + kBaseline) / 2;
constexpr double kBowlRadiusY = (kBaseline - kXHeightTop) / 2 - kHalfStroke;

struct Glyph {
    std::vector<Polyline> strokes;
    double width;
};

Polyline Line(Point a, Point b)
{
    return Polyline{{a, b}};
}

Polyline Joined(Polyline first, const Polyline& second)
{
    first.points.insert(first.points.end(), second.points.begin(), second.points.end());
    return first;
}

Glyph LetterZ(double l)
{
    const double w = 11;
    return {{Polyline{{{l + kHalfStroke, kTop},
                       {l + w - kHalfStroke, kTop},
                       {l + kHalfStroke, kBottom},
                       {l + w - kHalfStroke, kBottom}}}},
            w};
}

Glyph LetterE(double l)
{
    const double w = 10;
    const Point centre{l + w / 2, kBowlCentre};
    const double rx = w / 2 - kHalfStroke;
    return {{Joined(Line({l + kHalfStroke, kBowlCentre}, {l + w - kHalfStroke, kBowlCentre}),
                    Arc(centre, rx, kBowlRadiusY, 0, -2 * M_PI + 0.85, 40))},
            w};
}

Glyph LetterL(double l)
{
    return {{Line({l + kHalfStroke, kTop}, {l + kHalfStroke, kBottom})}, 2 * kHalfStroke};
}

Glyph LetterM(double l)
{
    const double w = 15;
    const double left = l + kHalfStroke;
    const double middle = l + w / 2;
    const double right = l + w - kHalfStroke;
    const double rx = (middle - left) / 2;
    const double shoulder = kXTop + rx;
    return {{Line({left, kXTop}, {left, kBottom}),
             Joined(Joined(Arc({left + rx, shoulder}, rx, rx, M_PI, 2 * M_PI, 20),
                           Arc({middle + rx, shoulder}, rx, rx, M_PI, 2 * M_PI, 20)),
                    Line({right, shoulder}, {right, kBottom})),
             Line({middle, shoulder}, {middle, kBottom})},
            w};
}

Glyph LetterO(double l)
{
    const double w = 10;
    return {{Arc({l + w / 2, kBowlCentre}, w / 2 - kHalfStroke, kBowlRadiusY, 0, 2 * M_PI, 48)}, w};
}

Glyph LetterR(double l)
{
    const double w = 7;
    const double stem = l + kHalfStroke;
    const double rx = w - 2 * kHalfStroke - 0.5;
    return {{Line({stem, kXTop}, {stem, kBottom}), Arc({stem + rx, kXTop + 3.5}, rx, 3.5, M_PI, 1.72 * M_PI, 16)}, w};
}

std::vector<Polyline> WordStrokes(double left)
{
    using Letter = Glyph (*)(double);
    const Letter letters[] = {LetterZ, LetterE, LetterL, LetterM, LetterO, LetterR};
    std::vector<Polyline> strokes;
    for (Letter letter : letters) {
        Glyph glyph = letter(left);
        strokes.insert(strokes.end(), glyph.strokes.begin(), glyph.strokes.end());
        left += glyph.width + kLetterGap;
    }
    return strokes;
}

// A stroke with its bounding box, so that points far from it are turned away without measuring.
struct Stroke {
    Polyline line;
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
};

Stroke Boxed(Polyline line)
{
    Stroke stroke{std::move(line)};
    for (const Point& point : stroke.line.points) {
        stroke.left = std::min(stroke.left, point.x);
        stroke.right = std::max(stroke.right, point.x);
        stroke.top = std::min(stroke.top, point.y);
        stroke.bottom = std::max(stroke.bottom, point.y);
    }
    return stroke;
}

// Whether p lies closer than `limit` to the stroke's centre line.
bool Within(Point p, const Stroke& stroke, double limit)
{
    if (p.x <= stroke.left - limit || p.x >= stroke.right + limit || p.y <= stroke.top - limit ||
        p.y >= stroke.bottom + limit)
        return false;
    return PolylineDistance(p, stroke.line) < limit;
}

bool WithinAny(Point p, const std::vector<Stroke>& strokes, double limit)
{
    return std::any_of(strokes.begin(), strokes.end(), [&](const Stroke& s) { return Within(p, s, limit); });
}

// The point at `angle` on the orbit, an ellipse tilted by `tilt` about the globe's centre.
Point OrbitPoint(Point centre, double rx, double ry, double tilt, double angle)
{
    const double x = rx * std::cos(angle), y = ry * std::sin(angle);
    return {centre.x + x * std::cos(tilt) - y * std::sin(tilt), centre.y + x * std::sin(tilt) + y * std::cos(tilt)};
}

} // namespace

QImage MakerLogo()
{
    return MakerLogo(QSize(kWidth, kHeight), 8);
}

QImage MakerLogo(QSize size, int samples)
{
    const Point globe{18, 18.5};
    const double globeRadius = 11.5;
    const double tilt = -0.38;
    const double orbitRx = 16.5, orbitRy = 5.2;
    // The orbit's far half (angles pi..2pi, the upper side) passes behind the globe.
    Polyline nearOrbit, farOrbit;
    for (int i = 0; i <= 48; ++i) {
        nearOrbit.points.push_back(OrbitPoint(globe, orbitRx, orbitRy, tilt, M_PI * i / 48));
        farOrbit.points.push_back(OrbitPoint(globe, orbitRx, orbitRy, tilt, M_PI + M_PI * i / 48));
    }
    const Point satellite = OrbitPoint(globe, orbitRx, orbitRy, tilt, 0.35 * M_PI);
    std::vector<Stroke> word;
    for (Polyline& line : WordStrokes(38.5))
        word.push_back(Boxed(std::move(line)));
    const Stroke near = Boxed(nearOrbit);
    const Stroke far = Boxed(farOrbit);

    const Colour ink = Rgb(22, 46, 92);
    const Colour orbitColour = Rgb(236, 140, 28);
    const Colour white = Rgb(255, 255, 255);
    // The logo's own units are its pixels at 111 x 37; a larger picture samples them more finely.
    const double unitsX = static_cast<double>(kWidth) / size.width();
    const double unitsY = static_cast<double>(kHeight) / size.height();
    return Render(size.width(), size.height(), samples, [&](double px, double py) {
        const double x = px * unitsX, y = py * unitsY;
        const Point p{x, y};
        Colour colour = white;
        if (Within(p, far, 0.8))
            colour = orbitColour;
        const double fromCentre = Distance(p, globe);
        if (fromCentre < globeRadius) {
            // Lit from the upper left: lighter blue there, deeper towards the lower right.
            const double light = Distance(p, {globe.x - 4, globe.y - 4.5}) / (globeRadius * 1.6);
            colour = Mix(Rgb(84, 160, 226), Rgb(20, 62, 138), Clamp01(light));
            // Two meridians (half-width ellipses) and a slanted equator as faint lines.
            const double dy = (y - globe.y) / globeRadius;
            const double meridianX = 0.55 * globeRadius * std::sqrt(std::max(0.0, 1 - dy * dy));
            const double equatorY = globe.y + 1.5 * (x - globe.x) / globeRadius;
            if (std::abs(std::abs(x - globe.x) - meridianX) < 0.45 || std::abs(y - equatorY) < 0.45)
                colour = Mix(colour, white, 0.35);
        }
        if (std::abs(fromCentre - globeRadius) < 0.6)
            colour = Mix(colour, Rgb(16, 44, 100), 0.8);
        if (fromCentre < globeRadius + 1.0 && Within(p, near, 1.7))
            colour = white; // gap that lifts the orbit off the globe
        if (Within(p, near, 0.8))
            colour = orbitColour;
        const double toSatellite = Distance(p, satellite);
        if (toSatellite < 3.9)
            colour = white;
        if (toSatellite < 2.7)
            colour = orbitColour;
        if (WithinAny(p, word, kHalfStroke))
            colour = ink;
        return colour;
    });
}

} // namespace pictures
