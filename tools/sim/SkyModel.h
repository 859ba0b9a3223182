#pragma once

#include "RandomSource.h"

#include <vector>

namespace sim {

// The satellite systems the simulated receiver can track, in the order it reports them.
enum class Constellation { Gps, Glonass, Galileo, BeiDou };

// The signal bands a simulated receiver can track: its system's signal on the first, second and
// third civil frequency (GPS L1 C/A, L2C, L5).
enum class Band { L1, L2, L5 };
inline constexpr int kBandCount = 3;

// Interference laid over the usual sky, in seconds from the start.
struct Jam {
    double start = 0, seconds = 0, db = 0;
    std::vector<Band> bands; // empty: every band
};
struct Block {
    double start = 0, seconds = 0, azimuthFrom = 0, azimuthTo = 0, maxElevation = 90;
};
enum class SpoofKind { Flat, Shift, Drift, Time, L1Only };
struct Spoof {
    double start = 0, seconds = 0;
    SpoofKind kind = SpoofKind::Flat;
    double value = 0; // dB-Hz (flat, l1only), metres (shift), m/s (drift), seconds (time)
};

struct SatelliteView {
    Constellation system = Constellation::Gps;
    int prn = 0;                  // within its system: GPS 1-32, GLONASS slot 1-24, Galileo 1-36, BeiDou 1-63
    int elevation = 0;            // degrees
    int azimuth = 0;              // degrees, 0 to 359
    int snr = 0;                  // dB-Hz, 0 while not tracked
    int bandSnr[kBandCount] = {}; // on each band, 0 where not tracked
    bool used = false;            // part of the fix
};

// The receiver's world: a constellation drifting overhead and the antenna moving along a track.
// Everything advances one epoch per step, so a seeded run is the same whatever the wall clock does.
class SkyModel {
public:
    // GPS alone, as by default, draws exactly the constellation it always drew; every further system
    // adds its satellites after it, 20 to 35 in view with all four.
    SkyModel(std::uint64_t seed, int ttffEpochs, double epochSeconds,
             const std::vector<Constellation>& systems = {Constellation::Gps});

    void Step();

    // A receiver standing still: it neither moves nor drifts in altitude.
    void SetStatic();
    // Moves it along its wandering track at this speed, static or not.
    void SetSpeed(double metresPerSecond);
    // Puts it at this place; the sky and the track's random draws stay those of the seed.
    void SetPosition(double latitude, double longitude, double altitude);
    // Independent Gaussian noise on each epoch's reported position, drawn from a generator of its own
    // (the sky stays as without it): standard deviation `metres` east and north, 1.5 times that up.
    void SetPositionNoise(double metres, std::uint64_t seed);
    // Shifts every signal by `db` dB-Hz.
    void SetCn0Offset(double db) { m_cn0Offset = db; }
    // Jamming, blockage and spoofing over the run, in seconds from its start.
    void SetInterference(std::vector<Jam> jams, std::vector<Block> blocks, std::vector<Spoof> spoofs);
    // Seconds a spoofer moves the UTC by now.
    double TimeOffset() const;
    // Forget the fix and the tracked satellites; they come back after the time to first fix.
    void ColdStart();
    // As ColdStart, with the fix back after `ttffEpochs` (a warm or hot start's shorter time).
    void Restart(int ttffEpochs);

    bool HasFix() const;
    const std::vector<Constellation>& Systems() const { return m_systems; }
    // Satellites in view as the receiver reports them, in a stable order (GPS alone: at most 12).
    std::vector<SatelliteView> Satellites() const;
    int UsedCount() const;
    double Pdop() const;
    double Hdop() const;
    double Vdop() const;

    // The position reported, noise included.
    double Latitude() const { return m_latitude + m_noise.latitude + SpoofedNorth() / kMetresPerDegree; }
    double Longitude() const;                                         // degrees, east positive
    double Altitude() const { return m_altitude + m_noise.altitude; } // metres above mean sea level
    double SpeedKnots() const { return m_speed * 1.943844; }
    double Course() const { return m_course; } // degrees true, 0 to 360

private:
    struct Satellite {
        Constellation system;
        int prn;
        double elevation, azimuth;
        double elevationRate, azimuthRate; // degrees per second
        double snrBase;
        bool obstructed; // in view but too weak to use
        int acquireOrder;
    };

    // count satellites of one system, from minCount to maxCount numbered 1 to maxPrn; the first
    // two sit low on the horizon and one or two more are obstructed.
    void AddSatellites(Constellation system, int minCount, int maxCount, int maxPrn);
    int EpochsSinceAcquisition() const { return m_epoch - m_acquisitionStart; }
    int SnrOf(const Satellite& s) const;
    // The signal on each band with the interference of this moment; false when blocked.
    void BandSignals(const Satellite& s, int snr, SatelliteView& view) const;
    double Seconds() const { return m_epoch * m_epochSeconds; }
    // The spoof of that kind under way, if any.
    const Spoof* ActiveSpoof(SpoofKind kind) const;
    // Metres a spoofer moves the position north by now.
    double SpoofedNorth() const;
    static constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;
    double Gaussian();
    void DrawNoise();

    RandomSource m_random;
    std::vector<Constellation> m_systems;
    int m_ttffEpochs;
    int m_acquisitionEpochs; // the time to first fix of the acquisition under way
    double m_epochSeconds;
    int m_epoch = 0;
    int m_acquisitionStart = 0;
    std::vector<Satellite> m_satellites;
    double m_latitude, m_longitude, m_altitude;
    double m_speed; // metres per second
    double m_course;
    double m_turnRate = 0; // degrees per second
    bool m_static = false;
    double m_cn0Offset = 0;
    std::vector<Jam> m_jams;
    std::vector<Block> m_blocks;
    std::vector<Spoof> m_spoofs;
    double m_noiseMetres = 0;
    RandomSource m_noiseRandom{0};
    struct {
        double latitude = 0, longitude = 0, altitude = 0; // degrees, degrees, metres
    } m_noise;                                            // this epoch's
};

} // namespace sim
