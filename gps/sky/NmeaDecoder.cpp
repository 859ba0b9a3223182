#include "gps/sky/NmeaDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gps/nmea/ParsedLine.h"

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
    data.dAltitude = gga.numbers.altitude;
}

void StoreRmc(const RmcSentence& rmc, GpsData& data)
{
    data.strLatHemisphere.assign(rmc.latHemisphere);
    data.strLonHemisphere.assign(rmc.lonHemisphere);
    data.dLatitude = rmc.numbers.latitude;
    data.dLongitude = rmc.numbers.longitude;
    data.dSpeedKnots = rmc.numbers.speedKnots;
    data.dCourse = rmc.numbers.course;
    data.nDate = rmc.numbers.date;
    data.nTime = rmc.numbers.time;
}

namespace {

// The twelve used-satellite slots take the GSA's first twelve fields.
void StoreGsa(const GsaSentence& gsa, GpsData& data)
{
    data.nFixMode = gsa.fixMode;
    for (int i = 0; i < 12; ++i)
        data.nUsedPrn[i] = i < gsa.firstUsedCount ? gsa.firstUsed[i] : 0;
    data.dPdop = gsa.pdop;
    data.dHdop = gsa.hdop;
    data.dVdop = gsa.vdop;
}

// Whether the number is among the twelve used-satellite slots.
bool IsUsed(const int (&used)[12], int prn)
{
#if defined(__SSE2__)
    // The twelve compared four at a time.
    const __m128i wanted = _mm_set1_epi32(prn);
    auto equal = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(used + at)), wanted);
    };
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(equal(0), equal(4)), equal(8))) != 0;
#else
    return std::find(std::begin(used), std::end(used), prn) != std::end(used);
#endif
}

// Message n (1 to 3) fills the table's group n, four entries; its blocks mark the satellites
// the last GSA used.
void StoreGsv(const GsvSentence& gsv, GpsData& data)
{
    const std::int32_t n = gsv.messageNumber;
    if (n < 1 || n > 3)
        return;
    SatelliteInfo* group = data.satellites + 4 * (n - 1);
    // The last message of its series also clears the groups after it: satellites that left the
    // view when the series shrank must not stay in the table.
    const int clearEnd = n == gsv.messageCount ? 12 : 4 * n;
    for (SatelliteInfo* e = group; e != data.satellites + clearEnd; ++e)
        *e = SatelliteInfo{};
    for (int i = 0; i < gsv.blockCount; ++i) {
        const GsvSentence::Block& b = gsv.blocks[i];
        SatelliteInfo& sat = group[i];
        sat.nPrn = b.number;
        sat.dElevation = b.elevation;
        sat.dAzimuth = b.azimuth;
        sat.dSnr = b.snr;
        if (IsUsed(data.nUsedPrn, sat.nPrn))
            sat.bUsed = 1;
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
