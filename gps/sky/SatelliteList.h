#pragma once

#include <string>

#include "gps/nmea/GnssSystems.h"

// The satellites in view of every system, merged into one list: what the all-systems mode shows.
//
// Interface for readers (the GPS Info page, the tools), kept stable:
// - GpsData::gnssSatellites is a GnssSatelliteList, written only in the all-systems mode
//   (CGPSReadThread::m_bAllSystems) and read under the reader thread's lock like every field.
// - The list holds nCount entries, sorted by system in GnssSystem order (G, R, E, C, J, S, I, ?)
//   and by number within a system; each satellite appears once, dSnr its strongest signal.
// - bUsed is 1 when the satellite was among the used satellites of the latest epoch's GSA
//   sentences (all systems together) when the list was last rebuilt from a GSV series.
// - bHasPosition is false when the receiver left elevation or azimuth empty: such a satellite
//   has a signal but no place in the sky plot.
// - signalEntries holds the satellite's signals (nSignals of them), one per GSV signal id, sorted by
//   id; a series without a signal id counts as its system's primary signal (GnssSignals.h).
// - SatelliteLabel gives the label text, the system letter and the number: "G12", "R7", "S33".
// One signal of a satellite: its GSV signal id and its SNR.
struct GnssSignal {
    int nSignalId = 0;
    double dSnr = 0.0; // dB-Hz as sent, 0 when empty

    bool operator==(const GnssSignal&) const = default;
};

struct GnssSatellite {
    static constexpr int kMaxSignals = 8;

    GnssSystem system = GnssSystem::Gps;
    int nNumber = 0;         // within its system (see ClassifySatellite)
    double dElevation = 0.0; // degrees
    double dAzimuth = 0.0;   // degrees from true north
    double dSnr = 0.0;       // dB-Hz as sent, 0 when empty
    int bUsed = 0;           // 1 when used in the fix
    bool bHasPosition = false;
    int nSignals = 0;
    GnssSignal signalEntries[kMaxSignals] = {}; // the first nSignals, by signal id; the rest mean nothing

    bool operator==(const GnssSatellite& other) const;
};

struct GnssSatelliteList {
    static constexpr int kCapacity = 96;

    int nCount = 0;
    GnssSatellite entries[kCapacity] = {};

    const GnssSatellite* begin() const { return entries; }
    const GnssSatellite* end() const { return entries + nCount; }
};

// "G12": the system letter followed by the number in decimal.
std::u16string SatelliteLabel(const GnssSatellite& satellite);
