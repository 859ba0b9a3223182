#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gps/nmea/FrequencyBands.h"
#include "gps/nmea/GnssSystems.h"
#include "gps/stats/ElevationCurve.h"

// What a receiver's signals normally read, learnt as the run goes: the C/N0 of each satellite on
// each band, and per band a C/N0 against elevation curve (ElevationCurve's following means) for
// the satellites without a baseline of their own. Memory is fixed: satellite numbers 1 to 64 of each system.
// Nothing is a baseline before `samples` epochs were learnt: a curve fed by many satellites at once
// would otherwise stand after an epoch or two.
class SignalBaseline {
public:
    // `samples` readings make a baseline; afterwards it follows over about `memory` readings.
    SignalBaseline(int samples, int memory);

    // The place of a satellite's signal on a band; nothing for numbers outside 1 to 64.
    static std::optional<std::uint16_t> Key(GnssSystem system, int number, FrequencyBand band);

    // A reading taken as normal.
    void Learn(std::uint16_t key, FrequencyBand band, double elevation, double cn0);
    // An epoch's readings were learnt.
    void EpochLearnt() { ++m_epochs; }
    // What the signal should read at that elevation: its own baseline, else its band's curve.
    std::optional<double> Expected(std::uint16_t key, FrequencyBand band, double elevation) const;

    void Clear();

private:
    static constexpr int kNumbers = 64;

    int m_samples, m_memory;
    int m_epochs = 0;
    std::vector<FollowingMean> m_signals; // by Key
    ElevationCurve m_curve;
};
