#include "gps/nmea/GnssSystems.h"

namespace {

struct Range {
    int first, last, offset; // first..last map to number - offset
    GnssSystem system;
};

bool InRange(const Range& r, int number, SatelliteId& id)
{
    if (number < r.first || number > r.last)
        return false;
    id = {r.system, number - r.offset};
    return true;
}

// A system's own numbers in its own sentences, beside 1-64 as they are.
constexpr Range kOwnRanges[] = {
    {65, 96, 64, GnssSystem::Glonass},   {301, 336, 300, GnssSystem::Galileo}, {101, 136, 100, GnssSystem::Galileo},
    {201, 263, 200, GnssSystem::BeiDou}, {401, 463, 400, GnssSystem::BeiDou},  {193, 202, 192, GnssSystem::Qzss},
};

// The GPS talker's ranges and their extensions, for every other number.
constexpr Range kSharedRanges[] = {
    {1, 32, 0, GnssSystem::Gps},          {33, 64, 0, GnssSystem::Sbas},       {65, 96, 64, GnssSystem::Glonass},
    {120, 158, 87, GnssSystem::Sbas},     {193, 200, 192, GnssSystem::Qzss},   {201, 263, 200, GnssSystem::BeiDou},
    {301, 336, 300, GnssSystem::Galileo}, {401, 463, 400, GnssSystem::BeiDou},
};

} // namespace

char SystemLetter(GnssSystem system)
{
    switch (system) {
    case GnssSystem::Gps: return 'G';
    case GnssSystem::Glonass: return 'R';
    case GnssSystem::Galileo: return 'E';
    case GnssSystem::BeiDou: return 'C';
    case GnssSystem::Qzss: return 'J';
    case GnssSystem::Sbas: return 'S';
    case GnssSystem::NavIC: return 'I';
    case GnssSystem::Unknown: break;
    }
    return '?';
}

GnssSystem GsaSystem(int systemId)
{
    switch (systemId) {
    case 1: return GnssSystem::Gps;
    case 2: return GnssSystem::Glonass;
    case 3: return GnssSystem::Galileo;
    case 4: return GnssSystem::BeiDou;
    case 5: return GnssSystem::Qzss;
    case 6: return GnssSystem::NavIC;
    default: return GnssSystem::Unknown;
    }
}

SatelliteId ClassifySatellite(GnssSystem context, int number)
{
    if (number <= 0)
        return {};
    if (number <= 32 && context == GnssSystem::Gps)
        return {GnssSystem::Gps, number}; // the common case first
    SatelliteId id;
    const bool ownSentence = context != GnssSystem::Gps && context != GnssSystem::Unknown;
    if (ownSentence && number <= 64)
        return {context, number};
    if (ownSentence)
        for (const Range& r : kOwnRanges)
            if (r.system == context && InRange(r, number, id))
                return id;
    for (const Range& r : kSharedRanges)
        if (InRange(r, number, id))
            return id;
    return {GnssSystem::Unknown, number};
}
