#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The satellite systems of multi-GNSS receivers and the numbering conventions their NMEA output
// uses. Every satellite is known by its system and its number within that system.

// In the order the merged satellite list is sorted by.
enum class GnssSystem : std::uint8_t {
    Gps,
    Glonass,
    Galileo,
    BeiDou,
    Qzss,
    Sbas,
    NavIC,
    Unknown, // a number no convention below places
};
inline constexpr int kGnssSystemCount = 8;

// The letter labels carry: G GPS, R GLONASS, E Galileo, C BeiDou, J QZSS, S SBAS, I NavIC, ? unknown.
char SystemLetter(GnssSystem system);

// The talkers whose GGA, GSA, GSV and RMC the all-systems mode decodes: the standard ones and
// vendor talkers with a documented meaning.
enum class Talker : std::uint8_t {
    GP, // GPS (its GSV series also lists SBAS and sometimes QZSS satellites)
    GL, // GLONASS
    GA, // Galileo
    GB, // BeiDou
    BD, // BeiDou, older talker
    GQ, // QZSS
    GI, // NavIC
    GN, // combined: any system
    PQ, // BeiDou, as some Quectel receivers report it
    QZ, // QZSS, as some Quectel and Telit receivers report it
};

// The one talker table: the two letters after "$" and the system the talker's satellite numbers
// belong to in the first place (Unknown for GN). In Talker order.
struct TalkerEntry {
    char first, second;
    Talker talker;
    GnssSystem system;
};
inline constexpr TalkerEntry kTalkers[] = {
    {'G', 'P', Talker::GP, GnssSystem::Gps},     {'G', 'L', Talker::GL, GnssSystem::Glonass},
    {'G', 'A', Talker::GA, GnssSystem::Galileo}, {'G', 'B', Talker::GB, GnssSystem::BeiDou},
    {'B', 'D', Talker::BD, GnssSystem::BeiDou},  {'G', 'Q', Talker::GQ, GnssSystem::Qzss},
    {'G', 'I', Talker::GI, GnssSystem::NavIC},   {'G', 'N', Talker::GN, GnssSystem::Unknown},
    {'P', 'Q', Talker::PQ, GnssSystem::BeiDou},  {'Q', 'Z', Talker::QZ, GnssSystem::Qzss},
};
inline constexpr int kTalkerCount = static_cast<int>(std::size(kTalkers));
static_assert(
    [] {
        for (int i = 0; i < kTalkerCount; ++i)
            if (static_cast<int>(kTalkers[i].talker) != i)
                return false;
        return true;
    }(),
    "a talker's place in kTalkers is its value");

// kTalkers by their letters, for a lookup in constant time: index 26 * first + second (letters
// A to Z), the talker's place in kTalkers plus one, 0 where none.
inline constexpr auto kTalkerByLetters = [] {
    std::array<std::uint8_t, 26 * 26> table{};
    for (std::size_t i = 0; i < std::size(kTalkers); ++i)
        table[26 * (kTalkers[i].first - 'A') + (kTalkers[i].second - 'A')] = static_cast<std::uint8_t>(i + 1);
    return table;
}();

// The talker of a sentence identifier's two letters after "$"; false when the table has none.
inline bool TalkerOf(char16_t first, char16_t second, Talker& talker)
{
    const unsigned a = static_cast<unsigned>(first) - u'A', b = static_cast<unsigned>(second) - u'A';
    if (a >= 26 || b >= 26)
        return false;
    const std::uint8_t place = kTalkerByLetters[26 * a + b];
    if (place == 0)
        return false;
    talker = static_cast<Talker>(place - 1);
    return true;
}

// The system a talker's satellite numbers belong to in the first place; Unknown for GN.
inline GnssSystem TalkerSystem(Talker talker)
{
    return kTalkers[static_cast<int>(talker)].system;
}

// The system an NMEA 4.10 GSA system id names (1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou, 5 QZSS,
// 6 NavIC); Unknown for any other id.
GnssSystem GsaSystem(int systemId);

struct SatelliteId {
    GnssSystem system = GnssSystem::Unknown;
    int number = 0; // within its system; 0 for no satellite

    friend bool operator==(const SatelliteId&, const SatelliteId&) = default;
};

// Places a satellite number as a sentence sends it. `context` is the system the sentence speaks
// for (its talker's, or its GSA system id's); Unknown when it may speak for any system ("$GN").
//
// Numbers within a system's own sentences:
//   GLONASS  1-64 as they are (slots 1-24), 65-96 less 64   ("$GL")
//   Galileo  1-64 as they are (1-36), 301-336 less 300      ("$GA")
//   BeiDou   1-64 as they are (1-63), 201-263 less 200, 401-463 less 400   ("$GB", "$BD")
//   QZSS     1-64 as they are (1-10), 193-202 less 192      ("$GQ")
//   NavIC    1-64 as they are (1-14)                        ("$GI")
// Numbers outside those, and every number of GPS and combined sentences, follow the ranges of the
// GPS talker and its extensions:
//   1-32 GPS; 33-64 SBAS as they are; 65-96 GLONASS less 64; 120-158 SBAS less 87 (the 33-64
//   form: PRN 120 is S33); 193-200 QZSS less 192; 201-263 BeiDou less 200; 301-336 Galileo less
//   300; 401-463 BeiDou less 400.
// Any other positive number is Unknown with the number as sent; 0 and below are no satellite.
SatelliteId ClassifySatellite(GnssSystem context, int number);
