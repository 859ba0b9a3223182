#include "gps/nmea/FrequencyBands.h"

#include "gps/nmea/GnssSignals.h"

namespace {

using B = FrequencyBand;
// Signal ids 1 to 15 of each system, from the NMEA 4.11 GSV table (GnssSignals.cpp names them).
using BandTable = FrequencyBand[15];
constexpr BandTable kGps = {B::L1, B::L1, B::L1, B::L2, B::L2, B::L2, B::L5, B::L5};
constexpr BandTable kGlonass = {B::L1, B::L1, B::L2, B::L2};
constexpr BandTable kGalileo = {B::L5, B::L2, B::L5, B::L6, B::L6, B::L1, B::L1};
constexpr BandTable kBeiDou = {B::L1, B::L1, B::L1, B::L1, B::L5, B::L2, B::L5, B::L6, B::L6, B::L6, B::L2, B::L2};
constexpr BandTable kQzss = {B::L1, B::L1, B::L1, B::L1, B::L2, B::L2, B::L5, B::L5, B::L6, B::L6};
constexpr BandTable kNavIc = {B::L5, B::S, B::L5, B::S, B::L1};

const BandTable& BandsOf(GnssSystem system)
{
    switch (system) {
    case GnssSystem::Glonass: return kGlonass;
    case GnssSystem::Galileo: return kGalileo;
    case GnssSystem::BeiDou: return kBeiDou;
    case GnssSystem::Qzss: return kQzss;
    case GnssSystem::NavIC: return kNavIc;
    case GnssSystem::Gps:
    case GnssSystem::Sbas:
    case GnssSystem::Unknown: break;
    }
    return kGps;
}

} // namespace

FrequencyBand FrequencyBandOf(GnssSystem system, int signalId)
{
    if (signalId == 0)
        signalId = PrimarySignal(system);
    if (signalId < 1 || signalId > 15)
        return FrequencyBand::L1;
    return BandsOf(system)[signalId - 1];
}

std::string_view FrequencyBandName(FrequencyBand band)
{
    constexpr std::string_view kNames[] = {"L1", "L2", "L5", "L6", "S"};
    return kNames[static_cast<int>(band)];
}
