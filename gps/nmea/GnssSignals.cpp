#include "gps/nmea/GnssSignals.h"

namespace {

// Signal ids 1 to 15 of each system, from the NMEA 4.11 GSV table; codes on one band share its
// name (L5-I and L5-Q are both "L5").
using BandTable = std::string_view[15];
constexpr BandTable kGpsBands = {"L1 C/A", "L1 P", "L1 M", "L2 P", "L2C", "L2C", "L5", "L5"};
constexpr BandTable kGlonassBands = {"L1OF", "L1SF", "L2OF", "L2SF"};
constexpr BandTable kGalileoBands = {"E5a", "E5b", "E5", "E6", "E6", "E1", "E1"};
constexpr BandTable kBeiDouBands = {"B1I", "B1Q", "B1C", "B1A", "B2a", "B2b", "B2", "B3I", "B3Q", "B3A", "B2I", "B2Q"};
constexpr BandTable kQzssBands = {"L1 C/A", "L1C", "L1C", "L1S", "L2C", "L2C", "L5", "L5", "L6", "L6"};
constexpr BandTable kNavIcBands = {"L5", "S", "L5", "S", "L1"};

const BandTable& BandsOf(GnssSystem system)
{
    switch (system) {
    case GnssSystem::Glonass: return kGlonassBands;
    case GnssSystem::Galileo: return kGalileoBands;
    case GnssSystem::BeiDou: return kBeiDouBands;
    case GnssSystem::Qzss: return kQzssBands;
    case GnssSystem::NavIC: return kNavIcBands;
    case GnssSystem::Gps:
    case GnssSystem::Sbas:
    case GnssSystem::Unknown: break;
    }
    return kGpsBands;
}

} // namespace

std::string_view BandName(GnssSystem system, int signalId)
{
    if (signalId == 0)
        return "all";
    if (signalId == kUnknownSignal)
        return "unknown";
    if (signalId < 1 || signalId > 15)
        return {};
    return BandsOf(system)[signalId - 1];
}
