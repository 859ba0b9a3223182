/*
 * Builds repeatable noise from two 256-entry tables that the constructor fills from a single
 * generator. The order of its draws therefore fixes the pattern, and changing it changes every
 * picture drawn from the noise. Afterwards the tables are only read: Fractal sums calls to At,
 * which blends four Lattice values.
 */
#include "Noise.h"

#include <cmath>
#include <utility>

namespace pictures {

std::uint64_t SeededRandom::Next()
{
    m_state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SeededRandom::Unit()
{
    // Keeps the top 53 bits, which a double holds exactly, so the largest result stays just below
    // 1.
    return static_cast<double>(Next() >> 11) / static_cast<double>(1ULL << 53);
}

ValueNoise::ValueNoise(std::uint64_t seed)
{
    SeededRandom random(seed);
    for (int i = 0; i < 256; ++i) {
        m_permutation[i] = static_cast<std::uint8_t>(i);
        m_values[i] = random.Unit();
    }
    for (int i = 255; i > 0; --i)
        std::swap(m_permutation[i], m_permutation[random.Next() % (i + 1)]);
}

double ValueNoise::Lattice(int x, int y) const
{
    // The masks also wrap negative coordinates (-1 becomes 255), so the pattern repeats every 256
    // units along each axis.
    return m_values[m_permutation[(m_permutation[x & 255] + y) & 255]];
}

double ValueNoise::At(double x, double y) const
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    // The fade's slope is zero at 0 and 1, which hides creases at cell borders.
    const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double tx = fade(x - fx);
    const double ty = fade(y - fy);
    const double top = Lattice(ix, iy) + (Lattice(ix + 1, iy) - Lattice(ix, iy)) * tx;
    const double bottom = Lattice(ix, iy + 1) + (Lattice(ix + 1, iy + 1) - Lattice(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double ValueNoise::Fractal(double x, double y, int octaves) const
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += At(x, y) * weight;
        total += weight;
        weight *= 0.5;
        // Shift each layer so that the lattice points of different octaves do not line up.
        x = x * 2 + 17.31;
        y = y * 2 + 5.77;
    }
    return sum / total;
}

} // namespace pictures
