#include "gps/AllSystemsDecoder.h"

#include <algorithm>

#include "gps/TextToNumber.h"

namespace {

enum class Type { None, Gga, Gsa, Gsv, Rmc };

// "$ttGGA," and the like, tt a standard talker.
Type Identify(std::u16string_view line, Talker& talker)
{
    if (line.size() < 7 || line[0] != u'$' || line[6] != u',' || !TalkerOf(line[1], line[2], talker))
        return Type::None;
    const char16_t a = line[3], b = line[4], c = line[5];
    if (a == u'G' && b == u'G' && c == u'A')
        return Type::Gga;
    if (a == u'G' && b == u'S' && c == u'A')
        return Type::Gsa;
    if (a == u'G' && b == u'S' && c == u'V')
        return Type::Gsv;
    if (a == u'R' && b == u'M' && c == u'C')
        return Type::Rmc;
    return Type::None;
}

// The value of a field of one hexadecimal digit 0 to F (a GSV signal id, a GSA system id); -1
// for any other field.
int HexDigit(std::u16string_view field)
{
    if (field.size() != 1)
        return -1;
    const char16_t c = field[0];
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The demonstration GSVs fill the twelve-entry table; the list shows that table.
void ShowTableAsList(GpsData& data)
{
    GnssSatelliteList& list = data.gnssSatellites;
    list.nCount = 0;
    for (const SatelliteInfo& s : data.satellites) {
        const SatelliteId id = ClassifySatellite(GnssSystem::Gps, s.nPrn);
        if (id.number == 0)
            continue;
        list.entries[list.nCount++] = {id.system, id.number, s.dElevation, s.dAzimuth, s.dSnr, s.bUsed, true};
    }
    std::sort(list.entries, list.entries + list.nCount, [](const GnssSatellite& x, const GnssSatellite& y) {
        return x.system != y.system ? x.system < y.system : x.nNumber < y.nNumber;
    });
}

} // namespace

int AllSystemsDecoder::Decode(std::u16string_view line, GpsData& data, const DemoSentences* demo)
{
    Talker talker{};
    const Type type = Identify(line, talker);
    if (type == Type::None)
        return kCodeNone;
    if (demo) {
        static constexpr std::u16string_view kGpsIds[] = {u"", u"$GPGGA,", u"$GPGSA,", u"$GPGSV,", u"$GPRMC,"};
        const int code = DecodeSentence(kGpsIds[static_cast<int>(type)], data, demo);
        if (code == kCodeGsv)
            ShowTableAsList(data);
        return code;
    }
    if (!HasValidChecksum(line))
        return kCodeNone;
    int code = kCodeNone;
    switch (type) {
    case Type::Gga: code = StoreGga(line, data); break;
    case Type::Gsa: code = StoreGsa(talker, line, data); break;
    case Type::Gsv: code = StoreGsv(talker, line, data); break;
    case Type::Rmc: code = StoreRmc(line, data); break;
    case Type::None: break;
    }
    if (code != kCodeNone)
        m_bAfterGsa = code == kCodeGsa;
    return code;
}

// $GNGSA,A,3,29,20,18,16,51,44,26,,,,,,1.03,0.57,0.86,1*08
// 0 id, 1 mode, 2 fix mode, 3.. used satellites, then PDOP, HDOP, VDOP and the system id from
// NMEA 4.10 on. Without the id the satellites' numbers tell their systems.
int AllSystemsDecoder::StoreGsa(Talker talker, std::u16string_view line, GpsData& data)
{
    NmeaFields f;
    SplitFields(line.substr(0, line.rfind(u'*')), u',', f);
    const bool hasSystemId = HasGsaSystemId(f);
    const std::size_t c = f.size() - (hasSystemId ? 1 : 0);
    if (c < 7)
        return kCodeNone;
    data.nFixMode = TextToInt(f[2]);
    data.dPdop = TextToDouble(f[c - 3]);
    const GnssSystem context = hasSystemId ? GsaSystem(HexDigit(f[c])) : TalkerSystem(talker);
    if (!m_bAfterGsa)
        m_views.BeginUsedEpoch();
    for (std::size_t i = 3; i < c - 3; ++i)
        if (!f[i].empty())
            m_views.AddUsed(ClassifySatellite(context, TextToInt(f[i])));
    return kCodeGsa;
}

// $GAGSV,3,1,10,03,44,149,41,05,42,071,39,08,08,190,,09,06,034,,7*75
// 0 id, 1 message count, 2 message number, 3 satellites in view, then blocks of four from
// field 4: number, elevation, azimuth, SNR; from NMEA 4.11 on a signal id after the last block.
int AllSystemsDecoder::StoreGsv(Talker talker, std::u16string_view line, GpsData& data)
{
    NmeaFields f;
    SplitFields(line.substr(0, line.rfind(u'*')), u',', f);
    std::size_t c = f.size();
    if (c < 3)
        return kCodeNone;
    SatelliteViews::GsvMessage message;
    message.talker = talker;
    if (c >= 5 && (c - 4) % 4 == 1) {
        message.signal = HexDigit(f[c - 1]);
        --c;
    }
    message.count = TextToInt(f[1]);
    message.number = TextToInt(f[2]);
    const GnssSystem context = TalkerSystem(talker);
    for (std::size_t i = 4; i <= 16 && i + 3 < c; i += 4) {
        SatelliteViews::Block& block = message.blocks[message.blockCount];
        block.id = ClassifySatellite(context, TextToInt(f[i]));
        if (block.id.number == 0)
            continue;
        block.dElevation = TextToDouble(f[i + 1]);
        block.dAzimuth = TextToDouble(f[i + 2]);
        block.dSnr = TextToDouble(f[i + 3]);
        block.bHasPosition = !f[i + 1].empty() && !f[i + 2].empty();
        ++message.blockCount;
    }
    if (m_views.AddGsv(message))
        m_views.Refresh(data.gnssSatellites);
    return kCodeGsv;
}
