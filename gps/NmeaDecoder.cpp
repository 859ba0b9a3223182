#include "gps/NmeaDecoder.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gps/TextToNumber.h"

namespace {

int RandomBelow32768(int (*random)())
{
    if (random)
        return random();
    // glibc's rand() reaches RAND_MAX = 2^31 - 1: scale it to the range 0..32767.
    return static_cast<int>(static_cast<long long>(std::rand()) * 32768 / (static_cast<long long>(RAND_MAX) + 1));
}

// The GSV that demonstration mode stores: k = 3r / 32767 picks the first, second or third
// (k = 3, from r = 32767, also picks the third).
std::u16string_view PickDemoGsv(const DemoSentences& demo)
{
    const long long k = 3LL * RandomBelow32768(demo.random) / 32767;
    return demo.gsv[k <= 0 ? 0 : k == 1 ? 1 : 2];
}

} // namespace

bool HasGsaSystemId(const NmeaFields& f)
{
    if (f.size() < 8)
        return false;
    const std::u16string_view last = f[f.size() - 1];
    if (last.size() != 1)
        return false;
    const char16_t c = last[0];
    return (c >= u'1' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// $GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17
// 0 id, 1 time, 2 lat, 3 N/S, 4 lon, 5 E/W, 6 quality, 7 satellites, 8 HDOP, 9 altitude, ...
int StoreGga(std::u16string_view line, GpsData& data)
{
    NmeaFields f;
    SplitFields(line, u',', f);
    if (f.size() < 10)
        return kCodeNone;
    data.dAltitude = TextToDouble(f[9]);
    return kCodeGga;
}

namespace {

// $GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D
// 0 id, 1 mode, 2 fix mode, 3..14 PRNs used, then PDOP, HDOP, VDOP (PDOP third from the end).
// The checksum suffix is cut off first, so the last field is VDOP alone; a system id after VDOP
// (NMEA 4.10: $GPGSA,A,3,07,30,19,11,15,,,,,,,,2.88,1.20,2.62,1*10) is left out of the count.
int StoreGsa(std::u16string_view line, GpsData& data)
{
    const std::size_t star = line.rfind(u'*');
    NmeaFields f;
    SplitFields(line.substr(0, star), u',', f);
    const std::size_t c = f.size() - (HasGsaSystemId(f) ? 1 : 0);
    if (c < 7)
        return kCodeNone;
    data.nFixMode = TextToInt(f[2]);
    for (int& prn : data.nUsedPrn)
        prn = 0;
    for (std::size_t i = 0; i < 12 && i + 3 < c - 3; ++i)
        data.nUsedPrn[i] = TextToInt(f[i + 3]);
    data.dPdop = TextToDouble(f[c - 3]);
    return kCodeGsa;
}

// $GPGSV,3,3,12,17,39,335,02,19,80,104,11,21,69,147,10,23,56,217,22*7D
// 0 id, 1 message count, 2 message number, 3 satellites in view, then blocks of four from
// field 4: PRN, elevation, azimuth, SNR. The checksum suffix stays on the last field.
int StoreGsv(std::u16string_view line, GpsData& data)
{
    NmeaFields f;
    SplitFields(line, u',', f);
    const std::size_t c = f.size();
    if (c < 3)
        return kCodeNone;
    const std::int32_t n = TextToInt(f[2]);
    if (n < 1 || n > 3)
        return kCodeGsv;
    SatelliteInfo* group = data.satellites + 4 * (n - 1);
    // The last message of its series also clears the groups after it: satellites that left the
    // view when the series shrank must not stay in the table.
    const int clearEnd = n == TextToInt(f[1]) ? 12 : 4 * n;
    for (SatelliteInfo* e = group; e != data.satellites + clearEnd; ++e)
        *e = SatelliteInfo{};
    if (c < 8)
        return kCodeGsv;
    for (std::size_t i = 4; i <= 16 && i + 3 < c; i += 4) {
        SatelliteInfo& sat = group[(i - 4) / 4];
        sat.nPrn = TextToInt(f[i]);
        sat.dElevation = TextToDouble(f[i + 1]);
        sat.dAzimuth = TextToDouble(f[i + 2]);
        sat.dSnr = TextToDouble(f[i + 3]);
        for (int used : data.nUsedPrn) {
            if (used == sat.nPrn) {
                sat.bUsed = 1;
                break;
            }
        }
    }
    return kCodeGsv;
}

} // namespace

// $GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C
// 0 id, 1 time, 2 status (not read), 3 lat, 4 N/S, 5 lon, 6 E/W, 7 knots, 8 course, 9 date.
int StoreRmc(std::u16string_view line, GpsData& data)
{
    NmeaFields f;
    SplitFields(line, u',', f);
    if (f.size() < 10)
        return kCodeNone;
    data.strLatHemisphere.assign(f[4]);
    data.strLonHemisphere.assign(f[6]);
    data.dLatitude = NmeaToDegrees(TextToDouble(f[3]));
    data.dLongitude = NmeaToDegrees(TextToDouble(f[5]));
    data.dSpeedKnots = TextToDouble(f[7]);
    data.dCourse = TextToDouble(f[8]);
    data.nDate = TextToInt(f[9]);
    data.nTime = TextToInt(f[1]);
    return kCodeRmc;
}

namespace {

struct SentenceType {
    std::u16string_view id;
    std::u16string_view DemoSentences::*demo; // null for GSV, which picks one of three
    int (*store)(std::u16string_view line, GpsData& data);
};

constexpr SentenceType kSentenceTypes[] = {
    {u"$GPGGA,", &DemoSentences::gga, StoreGga},
    {u"$GPGSA,", &DemoSentences::gsa, StoreGsa},
    {u"$GPGSV,", nullptr, StoreGsv},
    {u"$GPRMC,", &DemoSentences::rmc, StoreRmc},
};

} // namespace

int DecodeSentence(std::u16string_view line, GpsData& data, const DemoSentences* demo)
{
    // Most lines come from other talkers or are other sentences: every decoded identifier is
    // "$GP", three letters and a comma, so anything else is turned away before the table.
    if (line.size() < 7 || line[0] != u'$' || line[1] != u'G' || line[2] != u'P' || line[6] != u',')
        return kCodeNone;
    for (const SentenceType& type : kSentenceTypes) {
        if (line[3] != type.id[3] || line[4] != type.id[4] || line[5] != type.id[5])
            continue;
        if (demo)
            line = type.demo ? demo->*type.demo : PickDemoGsv(*demo);
        if (!IsValidSentence(line))
            return kCodeNone;
        return type.store(line, data);
    }
    return kCodeNone;
}

bool IsValidSentence(std::u16string_view line)
{
    return line.substr(0, 3) == u"$GP" && HasValidChecksum(line);
}

bool HasValidChecksum(std::u16string_view line)
{
    const std::size_t len = line.size();
    if (len < 9 || line[len - 3] != u'*')
        return false;
    // Four characters at a time: XOR the 16-bit units as lanes of a word, then fold the lanes
    // together; the low 8 bits of the result are the XOR of the characters' low 8 bits.
    const std::size_t end = len - 3;
    std::size_t i = 1;
    std::uint64_t lanes = 0;
    for (std::uint64_t word; i + 4 <= end; i += 4) {
        std::memcpy(&word, line.data() + i, sizeof word);
        lanes ^= word;
    }
    lanes ^= lanes >> 32;
    lanes ^= lanes >> 16;
    unsigned x = static_cast<unsigned>(lanes) & 0xFFu;
    for (; i < end; ++i)
        x ^= line[i] & 0xFFu;
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    return line[len - 2] == kHex[x >> 4] && line[len - 1] == kHex[x & 0xF];
}

std::u16string_view NmeaFields::Unstored(std::size_t i) const
{
    if (i >= m_count)
        return {};
    // Beyond the stored positions: walk on from the last stored field.
    const Span& last = m_stored[kStoredFields - 1];
    std::size_t start = static_cast<std::size_t>(last.data - m_text.data()) + last.size + 1;
    for (std::size_t k = kStoredFields; k < i; ++k)
        start = m_text.find(m_separator, start) + 1;
    const std::size_t end = m_text.find(m_separator, start);
    return m_text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields)
{
    fields.m_text = text;
    fields.m_separator = separator;
    // One pass over the text; a field is stored when the separator after it (or the end) is met.
    // The count stays local so that storing a field does not make the compiler reload it.
    const char16_t* const end = text.data() + text.size();
    const char16_t* start = text.data();
    std::size_t count = 0;
    auto separatorAt = [&](const char16_t* p) {
        if (count < NmeaFields::kStoredFields)
            fields.m_stored[count] = {start, static_cast<std::size_t>(p - start)};
        ++count;
        start = p + 1;
    };
    // Four characters at a time: the lanes equal to the separator get their top bit set (exactly,
    // no carry crosses a lane), and only those are visited.
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
    const std::uint64_t pattern = 0x0001000100010001ull * separator;
    const char16_t* p = text.data();
    for (std::uint64_t word; end - p >= 4; p += 4) {
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t t = word ^ pattern;
        for (std::uint64_t hits = ~(((t & kLow15) + kLow15) | t | kLow15); hits != 0; hits &= hits - 1) {
            const int lane = std::countr_zero(hits) / 16;
            separatorAt(p + (std::endian::native == std::endian::little ? lane : 3 - lane));
        }
    }
    for (; p != end; ++p)
        if (*p == separator)
            separatorAt(p);
    if (count < NmeaFields::kStoredFields)
        fields.m_stored[count] = {start, static_cast<std::size_t>(end - start)};
    fields.m_count = count + 1;
}

double NmeaToDegrees(double value)
{
    constexpr double kOneSixtieth = 1.0 / 60.0;
    const std::int32_t d = TruncateToInt(value * 0.01);
    // The product in 64 bits: whole degrees times 100 cannot overflow for any input.
    const double m = value - static_cast<double>(std::int64_t{d} * 100);
    return m * kOneSixtieth + d;
}
