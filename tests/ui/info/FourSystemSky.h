#pragma once

#include "gps/sky/SatelliteList.h"

#include <initializer_list>

// A receiver's view of the sky with satellites of many systems, as a list of every system's
// satellites in view.

// One epoch of a multi-GNSS receiver (GPS, GLONASS, Galileo, BeiDou and SBAS) in the field: 43
// satellites in view, 25 used in the fix, as its GSV and GSA sentences reported them.
inline GnssSatelliteList FourSystemSky()
{
    // system, number, elevation, azimuth, SNR, used, has position
    const std::initializer_list<GnssSatellite> satellites{
        {GnssSystem::Gps, 5, 0, 47, 0, 0, true},         {GnssSystem::Gps, 10, 30, 225, 37, 1, true},
        {GnssSystem::Gps, 13, 22, 61, 27, 1, true},      {GnssSystem::Gps, 15, 40, 93, 0, 0, true},
        {GnssSystem::Gps, 16, 25, 305, 0, 0, true},      {GnssSystem::Gps, 18, 68, 0, 41, 1, true},
        {GnssSystem::Gps, 20, 64, 237, 39, 1, true},     {GnssSystem::Gps, 21, 36, 293, 0, 0, true},
        {GnssSystem::Gps, 23, 58, 226, 0, 0, true},      {GnssSystem::Gps, 25, 0, 178, 0, 0, true},
        {GnssSystem::Gps, 26, 33, 264, 35, 1, true},     {GnssSystem::Gps, 27, 7, 316, 0, 0, true},
        {GnssSystem::Gps, 29, 45, 134, 42, 1, true},     {GnssSystem::Glonass, 2, 8, 27, 0, 0, true},
        {GnssSystem::Glonass, 3, 55, 52, 41, 1, true},   {GnssSystem::Glonass, 4, 56, 168, 44, 1, true},
        {GnssSystem::Glonass, 5, 9, 194, 22, 0, true},   {GnssSystem::Glonass, 9, 13, 281, 28, 1, true},
        {GnssSystem::Glonass, 10, 10, 317, 15, 1, true}, {GnssSystem::Glonass, 17, 9, 110, 16, 1, true},
        {GnssSystem::Glonass, 18, 50, 78, 41, 1, true},  {GnssSystem::Glonass, 19, 53, 348, 25, 1, true},
        {GnssSystem::Glonass, 20, 6, 307, 0, 0, true},   {GnssSystem::Galileo, 3, 44, 149, 39, 1, true},
        {GnssSystem::Galileo, 5, 42, 71, 41, 1, true},   {GnssSystem::Galileo, 8, 8, 190, 22, 0, true},
        {GnssSystem::Galileo, 9, 6, 34, 0, 0, true},     {GnssSystem::Galileo, 13, 11, 292, 0, 0, true},
        {GnssSystem::Galileo, 15, 56, 322, 38, 1, true}, {GnssSystem::Galileo, 21, 10, 318, 28, 0, true},
        {GnssSystem::Galileo, 27, 24, 267, 23, 1, true}, {GnssSystem::Galileo, 30, 14, 215, 27, 1, true},
        {GnssSystem::Galileo, 36, 8, 98, 0, 0, true},    {GnssSystem::BeiDou, 4, 1, 262, 0, 0, true},
        {GnssSystem::BeiDou, 7, 3, 328, 0, 0, true},     {GnssSystem::BeiDou, 27, 78, 59, 43, 1, true},
        {GnssSystem::BeiDou, 28, 29, 115, 34, 1, true},  {GnssSystem::BeiDou, 30, 38, 312, 36, 1, true},
        {GnssSystem::BeiDou, 32, 46, 196, 44, 1, true},  {GnssSystem::BeiDou, 33, 19, 43, 33, 1, true},
        {GnssSystem::Sbas, 44, 45, 171, 45, 1, true},    {GnssSystem::Sbas, 46, 45, 191, 43, 0, true},
        {GnssSystem::Sbas, 51, 43, 156, 44, 1, true},
    };
    GnssSatelliteList list;
    for (const GnssSatellite& satellite : satellites)
        list.entries[list.nCount++] = satellite;
    return list;
}

// The list filled to its capacity with satellites of every system (and numbers no convention
// places), spread over the sky in clusters, every third one used: the most a list can crowd.
inline GnssSatelliteList CrowdedSky()
{
    constexpr GnssSystem kSystems[] = {GnssSystem::Gps,  GnssSystem::Glonass, GnssSystem::Galileo, GnssSystem::BeiDou,
                                       GnssSystem::Qzss, GnssSystem::Sbas,    GnssSystem::NavIC,   GnssSystem::Unknown};
    GnssSatelliteList list;
    for (int i = 0; i < GnssSatelliteList::kCapacity; ++i) {
        GnssSatellite& satellite = list.entries[list.nCount++];
        satellite.system = kSystems[i % 8];
        satellite.nNumber = satellite.system == GnssSystem::Unknown ? 100 + i % 28 : 1 + i % 64;
        satellite.dElevation = (i * 37) % 91;
        satellite.dAzimuth = (i * 53) % 360;
        satellite.dSnr = (i * 17) % 55;
        satellite.bUsed = i % 3 == 0 ? 1 : 0;
        satellite.bHasPosition = i % 11 != 5;
    }
    return list;
}
