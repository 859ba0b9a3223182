#pragma once

#include <string>

#include "gps/sky/SatelliteList.h"

// The decoded receiver state: the latest values from the GGA, GSA, GSV and RMC sentences.
// Every field is zero (texts empty) when value-initialised.

struct SatelliteInfo {
    int nPrn = 0;            // 0 marks an empty entry
    double dElevation = 0.0; // degrees
    double dAzimuth = 0.0;   // degrees from true north
    double dSnr = 0.0;       // as sent, 0 when empty
    int bUsed = 0;           // 1 when nPrn was in nUsedPrn when the GSV was stored

    bool operator==(const SatelliteInfo&) const = default;
};

struct GpsData {
    int nDate = 0;                     // RMC ddmmyy as a number
    int nTime = 0;                     // RMC hhmmss as a number, fraction dropped
    double dSpeedKnots = 0.0;          // RMC
    double dCourse = 0.0;              // RMC, degrees
    std::u16string strLatHemisphere;   // RMC "N"/"S", may be empty
    std::u16string strLonHemisphere;   // RMC "E"/"W", may be empty
    double dLatitude = 0.0;            // RMC, unsigned decimal degrees
    double dLongitude = 0.0;           // RMC, unsigned decimal degrees
    double dAltitude = 0.0;            // GGA, metres
    int nUsedPrn[12] = {};             // GSA, 0 marks an empty slot
    SatelliteInfo satellites[12] = {}; // GSV, groups of four by message number
    int nFixMode = 0;                  // GSA: 1 none, 2 2D, 3 3D
    double dPdop = 0.0;                // GSA
    double dHdop = 0.0;                // GSA
    double dVdop = 0.0;                // GSA
    GnssSatelliteList gnssSatellites;  // all-systems mode only: every system's satellites in view
};
