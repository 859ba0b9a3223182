// The application icon: a round sky plot (horizon ring, elevation ring, cross) with three
// satellites. Small sizes drop the inner ring and the cross so the glyph stays readable.
#include "Pictures.h"
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

struct Satellite {
    double azimuthDegrees;
    double elevationDegrees;
    Colour colour;
};

} // namespace

QImage ApplicationIcon(int size)
{
    const double n = size;
    const Point centre{n / 2, n / 2};
    const double radius = 0.47 * n;
    const double rim = std::max(0.035 * n, 1.0);
    const double line = std::max(0.022 * n, 0.9);
    const double horizon = 0.36 * n;
    const bool detailed = size >= 32;
    const double dot = std::max(0.075 * n, 1.5);
    const double halo = detailed ? 0.025 * n : 0.0;
    const Satellite satellites[] = {
        {40, 25, Rgb(255, 196, 40)},
        {220, 35, Rgb(96, 220, 120)},
        {300, 65, Rgb(244, 86, 72)},
    };
    // Plot position of each satellite: north up, east right, elevation 90 at the centre.
    std::vector<Point> positions;
    for (const Satellite& s : satellites) {
        const double rho = horizon * std::cos(s.elevationDegrees * M_PI / 180);
        const double theta = (s.azimuthDegrees - 90) * M_PI / 180;
        positions.push_back({centre.x + rho * std::cos(theta), centre.y + rho * std::sin(theta)});
    }

    const Colour gridColour = Rgb(176, 210, 240);
    return Render(size, size, 8, [&](double x, double y) {
        const Point p{x, y};
        const double r = Distance(p, centre);
        if (r > radius + 1)
            return Colour{0, 0, 0, 0};
        Colour colour = Mix(Rgb(52, 128, 206), Rgb(18, 56, 120), Smoothstep(0, radius, r));
        const double grid =
            std::min({std::abs(r - horizon), detailed ? std::abs(r - horizon / 2) : INFINITY,
                      detailed && r < horizon ? std::min(std::abs(x - centre.x), std::abs(y - centre.y)) : INFINITY});
        if (grid < line / 2)
            colour = gridColour;
        if (r > radius - rim)
            colour = Rgb(226, 236, 246);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const double d = Distance(p, positions[i]);
            if (d < dot)
                colour = satellites[i].colour;
            else if (d < dot + halo)
                colour = Rgb(255, 255, 255);
        }
        return r > radius ? Colour{0, 0, 0, 0} : colour;
    });
}

} // namespace pictures
