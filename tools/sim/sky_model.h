#pragma once

#include "random_source.h"

#include <vector>

namespace sim {

struct SatelliteView {
    int prn = 0;
    int elevation = 0;  // degrees
    int azimuth = 0;    // degrees, 0 to 359
    int snr = 0;        // dB-Hz, 0 while not tracked
    bool used = false;  // part of the fix
};

// The receiver's world: a constellation drifting overhead and the antenna moving along a track.
// Everything advances one epoch per step, so a seeded run is the same whatever the wall clock does.
class SkyModel {
public:
    SkyModel(std::uint64_t seed, int ttffEpochs, double epochSeconds);

    void step();
    // Forget the fix and the tracked satellites; they come back after the time to first fix.
    void coldStart();

    bool hasFix() const;
    // Satellites in view as the receiver reports them, in a stable order, at most 12.
    std::vector<SatelliteView> satellites() const;
    int usedCount() const;
    double pdop() const;
    double hdop() const;
    double vdop() const;

    double latitude() const { return m_latitude; }    // degrees, north positive
    double longitude() const { return m_longitude; }  // degrees, east positive
    double altitude() const { return m_altitude; }    // metres above mean sea level
    double speedKnots() const { return m_speed * 1.943844; }
    double course() const { return m_course; }        // degrees true, 0 to 360

private:
    struct Satellite {
        int prn;
        double elevation, azimuth;
        double elevationRate, azimuthRate;  // degrees per second
        double snrBase;
        bool obstructed;                    // in view but too weak to use
        int acquireOrder;
    };

    int epochsSinceAcquisition() const { return m_epoch - m_acquisitionStart; }
    int snrOf(const Satellite& s) const;

    RandomSource m_random;
    int m_ttffEpochs;
    double m_epochSeconds;
    int m_epoch = 0;
    int m_acquisitionStart = 0;
    std::vector<Satellite> m_satellites;
    double m_latitude, m_longitude, m_altitude;
    double m_speed;   // metres per second
    double m_course;
    double m_turnRate = 0;  // degrees per second
};

}  // namespace sim
