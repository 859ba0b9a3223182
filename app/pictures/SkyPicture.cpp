// Background of the satellite sky plot. Rings, a grey cross, grey outlined letters and black or
// red satellite numbers are drawn over it, so it keeps to mid tones: a mid-blue sky brightening
// towards the horizon, translucent clouds, and a dark globe whose edge carries a thin bright
// band of atmosphere.
#include "Noise.h"
#include "Pictures.h"
#include "Raster.h"

#include <cmath>

namespace pictures {

namespace {

// The scene lives in the unit square, y downwards. The globe is a large circle whose top edge
// crosses the lower quarter of the picture, slightly tilted.
constexpr Point kGlobeCentre{0.42, 2.05};
constexpr double kGlobeRadius = 1.30;

class SkyScene {
public:
    SkyScene() : m_clouds(0x5A7E1100), m_land(0x6E0B0057) {}

    Colour At(double u, double v) const
    {
        const double height = Distance({u, v}, kGlobeCentre) - kGlobeRadius; // < 0 on the globe
        return height < 0 ? Globe(u, v, -height) : Sky(u, v, height);
    }

private:
    Colour Sky(double u, double v, double height) const
    {
        const Colour zenith = Rgb(58, 112, 184);
        const Colour horizon = Rgb(150, 192, 228);
        Colour colour = Mix(zenith, horizon, Smoothstep(0.0, 0.85, v));
        // Haze and the bright rim of the atmosphere just above the globe's edge.
        colour = Mix(colour, Rgb(196, 224, 244), 0.55 * std::exp(-height / 0.05));
        colour = Mix(colour, Rgb(226, 244, 255), 0.85 * std::exp(-std::pow(height / 0.012, 2)));
        // Stretched noise gives flat, drifting clouds; thinner towards the top of the sky.
        const double density = m_clouds.Fractal(u * 3.2 + 1.7, v * 6.5 + 0.3, 5);
        const double cover = Smoothstep(0.50, 0.78, density) * (0.45 + 0.55 * Smoothstep(0.0, 0.6, v));
        const double shade = Smoothstep(0.55, 0.85, m_clouds.Fractal(u * 3.2 + 1.74, v * 6.5 + 0.36, 4));
        const Colour cloud = Mix(Rgb(250, 252, 255), Rgb(204, 214, 230), 0.6 * (1 - shade));
        return Mix(colour, cloud, 0.62 * cover);
    }

    Colour Globe(double u, double v, double depth) const
    {
        const Colour ocean = Mix(Rgb(22, 58, 104), Rgb(14, 38, 78), Smoothstep(0.0, 0.25, depth));
        const double landShape = m_land.Fractal(u * 4.0 + 3.1, v * 9.0, 5);
        const Colour land = Mix(Rgb(44, 92, 58), Rgb(70, 104, 62), m_land.At(u * 12, v * 20));
        Colour colour = Mix(ocean, land, Smoothstep(0.54, 0.60, landShape));
        // Cloud streaks seen from above, and the globe's edge fading into the air.
        const double streaks = Smoothstep(0.58, 0.80, m_clouds.Fractal(u * 5.0 + 9.0, v * 14.0, 4));
        colour = Mix(colour, Rgb(190, 204, 220), 0.45 * streaks);
        colour = Mix(colour, Rgb(120, 170, 214), 0.75 * std::exp(-depth / 0.018));
        return colour;
    }

    ValueNoise m_clouds;
    ValueNoise m_land;
};

} // namespace

QImage SkyPicture(int side, int samples)
{
    const SkyScene scene;
    return Render(side, side, samples, [&](double x, double y) { return scene.At(x / side, y / side); });
}

} // namespace pictures
