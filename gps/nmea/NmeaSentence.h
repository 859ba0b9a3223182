#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gps/nmea/GnssSystems.h"

// The sentence layer: a line is identified once (talker and type) and each of the four decoded
// sentence types is parsed once into a small struct: the numbers the record takes, converted by a
// parse that succeeds (left unset by one that fails), beside views into the line where readers want
// the text (GSA and GSV are numbers alone). The decoders only store what these structs hold.

// The four sentence types, numbered as the decoders' notification codes.
enum class SentenceType : int { None = 0, Gga = 1, Gsa = 2, Gsv = 3, Rmc = 4 };

struct SentenceId {
    SentenceType type = SentenceType::None;
    Talker talker = Talker::GP;
};

// Whether a line of at least 3 characters comes from that talker: one comparison, for a decoder
// that takes a single talker.
inline bool IsTalker(std::u16string_view line, Talker talker)
{
    const TalkerEntry& t = kTalkers[static_cast<int>(talker)];
    return line[1] == static_cast<unsigned char>(t.first) && line[2] == static_cast<unsigned char>(t.second);
}

// The type of a line of at least 7 characters from its characters 3 to 6: "GGA,", "GSA,", "GSV,"
// or "RMC,"; SentenceType::None for anything else.
inline SentenceType TypeOf(std::u16string_view line)
{
    // The four characters are compared as one word.
    constexpr auto word = [](const char(&s)[5]) {
        std::uint64_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= std::uint64_t{static_cast<unsigned char>(s[i])}
                 << 16 * (std::endian::native == std::endian::little ? i : 3 - i);
        return w;
    };
    std::uint64_t w;
    std::memcpy(&w, line.data() + 3, sizeof w);
    if (w == word("GSV,"))
        return SentenceType::Gsv;
    if (w == word("GGA,"))
        return SentenceType::Gga;
    if (w == word("RMC,"))
        return SentenceType::Rmc;
    if (w == word("GSA,"))
        return SentenceType::Gsa;
    return SentenceType::None;
}

// "$ttGGA,", "$ttGSA,", "$ttGSV," or "$ttRMC," with tt a talker of the talker table; anything
// else is SentenceType::None. The checksum is not looked at.
inline SentenceId IdentifySentence(std::u16string_view line)
{
    // The type first: most lines of other types are turned away by it alone.
    SentenceId id;
    if (line.size() < 7 || line[0] != u'$')
        return id;
    const SentenceType type = TypeOf(line);
    if (type != SentenceType::None && TalkerOf(line[1], line[2], id.talker))
        id.type = type;
    return id;
}

// A line HasValidChecksum accepted, without its "*hh" checksum suffix.
inline std::u16string_view SentenceBody(std::u16string_view line)
{
    return line.substr(0, line.size() - 3);
}

// The first comma-separated field of `rest`; `rest` moves past it and its comma. After the last
// field `rest` is a view without data, so `rest.data() != nullptr` tells that a field is left.
// Walking a text this way visits each character once.
std::u16string_view NextField(std::u16string_view& rest);

// $GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17
// 0 id, 1 time, 2 lat, 3 N/S, 4 lon, 5 E/W, 6 quality, 7 satellites, 8 HDOP, 9 altitude, ...
struct GgaSentence {
    std::u16string_view time, latitude, latHemisphere, longitude, lonHemisphere, quality, satellitesUsed, hdop,
        altitude;
    struct Numbers {
        double altitude;
    } numbers;
};
// False with fewer than 10 fields. `body` is the line without its checksum suffix.
bool ParseGga(std::u16string_view body, GgaSentence& gga);

// $GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C
// 0 id, 1 time, 2 status, 3 lat, 4 N/S, 5 lon, 6 E/W, 7 knots, 8 course, 9 date.
struct RmcSentence {
    std::u16string_view time, status, latitude, latHemisphere, longitude, lonHemisphere, speedKnots, course, date;
    struct Numbers {
        double latitude, longitude; // decimal degrees, without the hemisphere's sign
        double speedKnots, course;
        std::int32_t date, time;
    } numbers;
};
// False with fewer than 10 fields.
bool ParseRmc(std::u16string_view body, RmcSentence& rmc);

// $GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D
// 0 id, 1 mode, 2 fix mode, 3.. satellites used, then PDOP, HDOP, VDOP. From NMEA 4.10 on a
// system id may follow VDOP ($GNGSA,A,3,29,20,18,16,51,44,26,,,,,,1.03,0.57,0.86,1*08): a last
// field of one digit 1-9 or A-F in a sentence of at least 8 fields is that id and is left out
// before the fields are counted, so PDOP is the third field from the end.
struct GsaSentence {
    std::int32_t fixMode;
    double pdop;
    bool pdopGiven; // the PDOP field is not empty
    double hdop, vdop;
    int systemId; // 1 to 15, or -1 when the sentence has none
    // The used satellites (at least one field): the first twelve one by one, as a twelve-slot table
    // takes them, and those after them as one text with its commas (a view without data when none).
    int firstUsedCount;
    std::int32_t firstUsed[12];
    std::u16string_view laterUsed;
};
// False with fewer than 7 fields (system id left out).
bool ParseGsa(std::u16string_view body, GsaSentence& gsa);

// $GPGSV,3,3,12,17,39,335,02,19,80,104,11,21,69,147,10,23,56,217,22*7D
// 0 id, 1 message count, 2 message number, 3 satellites in view, then blocks of four from field 4:
// number, elevation, azimuth, SNR; from NMEA 4.11 on a signal id after the last block
// ($GAGSV,3,1,10,03,44,149,41,05,42,071,39,08,08,190,,09,06,034,,7*75).
struct GsvSentence {
    // One satellite's block, as numbers.
    struct Block {
        std::int32_t number;
        double elevation, azimuth, snr;
        bool hasPosition; // neither elevation nor azimuth left empty
    };
    std::int32_t messageCount, messageNumber;
    int blockCount; // the whole blocks within fields 4 to 19
    Block blocks[4];
    int signalId; // the hexadecimal signal id 0 to F, or -1 when the message has none
};
// False with fewer than 3 fields.
bool ParseGsv(std::u16string_view body, GsvSentence& gsv);

// The value of a field of one hexadecimal digit 0 to F; -1 for any other field.
int HexDigit(std::u16string_view field);

// ddmm.mmmm (or dddmm.mmmm) to decimal degrees: whole degrees plus minutes times the
// double nearest 1/60.
double NmeaToDegrees(double value);
