// Smooth pseudo-random patterns (clouds, land) from a fixed seed, identical on every run.
#pragma once

#include <array>
#include <cstdint>

namespace pictures {

// SplitMix64: a small, well-mixed generator; the seed alone decides the sequence.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [0, 1).
    double Unit();

private:
    std::uint64_t m_state;
};

// Value noise on an integer lattice, smoothly interpolated; values in [0, 1].
class ValueNoise {
public:
    explicit ValueNoise(std::uint64_t seed);
    double At(double x, double y) const;
    // Sum of `octaves` layers, each of double frequency and half weight, scaled back to [0, 1].
    double Fractal(double x, double y, int octaves) const;

private:
    double Lattice(int x, int y) const;

    std::array<std::uint8_t, 256> m_permutation{};
    std::array<double, 256> m_values{};
};

} // namespace pictures
