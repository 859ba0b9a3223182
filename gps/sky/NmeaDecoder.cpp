#include "gps/sky/NmeaDecoder.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gps/nmea/NmeaSentence.h"
#include "gps/nmea/ParsedLine.h"
#include "gps/nmea/TextToNumber.h"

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

void StoreGga(const GgaSentence& gga, GpsData& data)
{
    data.dAltitude = TextToDouble(gga.altitude);
}

void StoreRmc(const RmcSentence& rmc, GpsData& data)
{
    data.strLatHemisphere.assign(rmc.latHemisphere);
    data.strLonHemisphere.assign(rmc.lonHemisphere);
    data.dLatitude = NmeaToDegrees(TextToDouble(rmc.latitude));
    data.dLongitude = NmeaToDegrees(TextToDouble(rmc.longitude));
    data.dSpeedKnots = TextToDouble(rmc.speedKnots);
    data.dCourse = TextToDouble(rmc.course);
    data.nDate = TextToInt(rmc.date);
    data.nTime = TextToInt(rmc.time);
}

namespace {

// The twelve used-satellite slots take the GSA's first twelve fields.
void StoreGsa(const GsaSentence& gsa, GpsData& data)
{
    data.nFixMode = TextToInt(gsa.fixMode);
    for (int i = 0; i < 12; ++i)
        data.nUsedPrn[i] = i < gsa.firstUsedCount ? TextToInt(gsa.firstUsed[i]) : 0;
    data.dPdop = TextToDouble(gsa.pdop);
}

// Message n (1 to 3) fills the table's group n, four entries; its blocks mark the satellites
// the last GSA used.
void StoreGsv(const GsvSentence& gsv, GpsData& data)
{
    const std::int32_t n = TextToInt(gsv.messageNumber);
    if (n < 1 || n > 3)
        return;
    SatelliteInfo* group = data.satellites + 4 * (n - 1);
    // The last message of its series also clears the groups after it: satellites that left the
    // view when the series shrank must not stay in the table.
    const int clearEnd = n == TextToInt(gsv.messageCount) ? 12 : 4 * n;
    for (SatelliteInfo* e = group; e != data.satellites + clearEnd; ++e)
        *e = SatelliteInfo{};
    for (int i = 0; i < gsv.blockCount; ++i) {
        const GsvSentence::Block& b = gsv.blocks[i];
        SatelliteInfo& sat = group[i];
        sat.nPrn = TextToInt(b.number);
        sat.dElevation = TextToDouble(b.elevation);
        sat.dAzimuth = TextToDouble(b.azimuth);
        sat.dSnr = TextToDouble(b.snr);
        for (int prn : data.nUsedPrn) {
            if (prn == sat.nPrn) {
                sat.bUsed = 1;
                break;
            }
        }
    }
}

// A checked line of the GPS talker into the record: its code, 0 with too few fields.
int StoreChecked(const ParsedLine& line, GpsData& data)
{
    switch (line.Id().type) {
    case SentenceType::Gga:
        if (const GgaSentence* gga = line.Gga()) {
            StoreGga(*gga, data);
            return kCodeGga;
        }
        break;
    case SentenceType::Gsa:
        if (const GsaSentence* gsa = line.Gsa()) {
            StoreGsa(*gsa, data);
            return kCodeGsa;
        }
        break;
    case SentenceType::Gsv:
        if (const GsvSentence* gsv = line.Gsv()) {
            StoreGsv(*gsv, data);
            return kCodeGsv;
        }
        break;
    case SentenceType::Rmc:
        if (const RmcSentence* rmc = line.Rmc()) {
            StoreRmc(*rmc, data);
            return kCodeRmc;
        }
        break;
    case SentenceType::None: break;
    }
    return kCodeNone;
}

// By SentenceType, GGA first; null for GSV, which picks one of three.
constexpr std::u16string_view DemoSentences::*kDemoSentences[] = {
    &DemoSentences::gga,
    &DemoSentences::gsa,
    nullptr,
    &DemoSentences::rmc,
};

} // namespace

int DecodeSentence(const ParsedLine& line, GpsData& data, const DemoSentences* demo)
{
    // Most lines come from other talkers: the talker is looked at first.
    const SentenceId& id = line.Id();
    if (id.type == SentenceType::None || id.talker != Talker::GP)
        return kCodeNone;
    if (demo) {
        const auto member = kDemoSentences[static_cast<int>(id.type) - 1];
        const ParsedLine demoLine(member ? demo->*member : PickDemoGsv(*demo));
        if (demoLine.Id().type != id.type || demoLine.Id().talker != Talker::GP || !demoLine.ChecksumValid())
            return kCodeNone;
        return StoreChecked(demoLine, data);
    }
    if (!line.ChecksumValid())
        return kCodeNone;
    return StoreChecked(line, data);
}

int DecodeSentence(std::u16string_view line, GpsData& data, const DemoSentences* demo)
{
    return DecodeSentence(ParsedLine(line), data, demo);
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
    // Beyond the stored positions: walk on from the first field not stored.
    std::size_t start = m_starts[kStoredFields];
    for (std::size_t k = kStoredFields; k < i; ++k)
        start = m_text.find(m_separator, start) + 1;
    const std::size_t end = m_text.find(m_separator, start);
    return m_text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields)
{
    fields.m_text = text;
    fields.m_separator = separator;
    fields.m_starts[0] = 0;
    // One pass over the text; each separator found starts the next field. The count stays local so
    // that storing a start does not make the compiler reload it.
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    std::size_t count = 0; // separators so far
    auto separatorAt = [&](std::size_t offset) {
        if (count < NmeaFields::kStoredFields)
            fields.m_starts[count + 1] = offset + 1;
        ++count;
    };
    const char16_t* p = begin;
#if defined(__SSE2__)
    // Eight characters at a time: the compare marks both bytes of each separator in the mask; the
    // low bit of each pair is visited, from character `skip` of the eight on. Eight characters
    // hold at most eight separators, so while the count is within the stored positions, a block's
    // starts are stored without a check each (m_starts has room for eight past them).
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(separator));
    auto block = [&](const char16_t* at, unsigned skip) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, wanted))) & (0x5555u << 2 * skip);
        if (count > NmeaFields::kStoredFields) {
            count += static_cast<std::size_t>(std::popcount(hits));
            return;
        }
        for (const auto next = static_cast<std::size_t>(at - begin) + 1; hits != 0; hits &= hits - 1)
            fields.m_starts[++count] = next + std::countr_zero(hits) / 2;
    };
    for (; end - p >= 8; p += 8)
        block(p, 0);
    // The characters left: the text's last eight, less those already looked at.
    if (p != end && end - begin >= 8) {
        block(end - 8, static_cast<unsigned>(8 - (end - p)));
        p = end;
    }
#endif
    // Four characters at a time: the lanes equal to the separator get their top bit set (exactly,
    // no carry crosses a lane), and only those are visited.
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
    const std::uint64_t pattern = 0x0001000100010001ull * separator;
    for (std::uint64_t word; end - p >= 4; p += 4) {
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t t = word ^ pattern;
        const auto at = static_cast<std::size_t>(p - begin);
        for (std::uint64_t hits = ~(((t & kLow15) + kLow15) | t | kLow15); hits != 0; hits &= hits - 1) {
            const int lane = std::countr_zero(hits) / 16;
            separatorAt(at + (std::endian::native == std::endian::little ? lane : 3 - lane));
        }
    }
    for (; p != end; ++p)
        if (*p == separator)
            separatorAt(static_cast<std::size_t>(p - begin));
    // The text's end ends the last field as a separator would.
    const std::size_t lastStart =
        count <= NmeaFields::kStoredFields ? fields.m_starts[count] : text.rfind(separator) + 1;
    fields.m_last = {begin + lastStart, text.size() - lastStart};
    separatorAt(text.size());
    fields.m_count = count;
}

double NmeaToDegrees(double value)
{
    constexpr double kOneSixtieth = 1.0 / 60.0;
    const std::int32_t d = TruncateToInt(value * 0.01);
    // The product in 64 bits: whole degrees times 100 cannot overflow for any input.
    const double m = value - static_cast<double>(std::int64_t{d} * 100);
    return m * kOneSixtieth + d;
}
