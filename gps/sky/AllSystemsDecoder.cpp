#include "gps/sky/AllSystemsDecoder.h"

#include <algorithm>
#include <span>

#include "gps/nmea/GnssSignals.h"

#include "gps/nmea/TextToNumber.h"

namespace {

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

int AllSystemsDecoder::DecodeTyped(const ParsedLine& line, GpsData& data, const DemoSentences* demo)
{
    const SentenceId& id = line.Id();
    if (demo) {
        static constexpr std::u16string_view kGpsIds[] = {u"", u"$GPGGA,", u"$GPGSA,", u"$GPGSV,", u"$GPRMC,"};
        const int code = DecodeSentence(kGpsIds[static_cast<int>(id.type)], data, demo);
        if (code == kCodeGsv) {
            ShowTableAsList(data);
            m_bChanged = true;
        }
        return code;
    }
    int code = kCodeNone;
    switch (id.type) {
    case SentenceType::Gga:
        if (const GgaSentence* gga = line.Gga()) {
            StoreGga(*gga, data);
            code = kCodeGga;
        }
        break;
    case SentenceType::Gsa:
        if (const GsaSentence* gsa = line.Gsa())
            code = StoreGsa(id.talker, *gsa, data);
        break;
    case SentenceType::Gsv:
        if (const GsvSentence* gsv = line.Gsv())
            code = StoreGsv(id.talker, *gsv, data);
        break;
    case SentenceType::Rmc:
        if (const RmcSentence* rmc = line.Rmc()) {
            StoreRmc(*rmc, data);
            code = kCodeRmc;
        }
        break;
    case SentenceType::None: break;
    }
    if (code != kCodeNone)
        m_bAfterGsa = code == kCodeGsa;
    return code;
}

// The fix mode and PDOP, and the used satellites into the epoch's union. Without a system id the
// satellites' numbers tell their systems.
int AllSystemsDecoder::StoreGsa(Talker talker, const GsaSentence& gsa, GpsData& data)
{
    data.nFixMode = gsa.fixMode;
    data.dPdop = gsa.pdop;
    data.dHdop = gsa.hdop;
    data.dVdop = gsa.vdop;
    const GnssSystem context = gsa.systemId >= 0 ? GsaSystem(gsa.systemId) : TalkerSystem(talker);
    if (!m_bAfterGsa)
        m_views.BeginUsedEpoch();
    // An empty field, 0 or below, is no satellite.
    for (int i = 0; i < gsa.firstUsedCount; ++i)
        if (gsa.firstUsed[i] > 0)
            m_views.AddUsed(ClassifySatellite(context, gsa.firstUsed[i]));
    for (std::u16string_view rest = gsa.laterUsed; rest.data();)
        m_views.AddUsed(ClassifySatellite(context, TextToInt(NextField(rest))));
    return kCodeGsa;
}

// The message into its series' view; a completed series brings data.gnssSatellites up to date.
int AllSystemsDecoder::StoreGsv(Talker talker, const GsvSentence& gsv, GpsData& data)
{
    SatelliteViews::GsvMessage message;
    message.talker = talker;
    message.signal = gsv.signalId;
    message.count = gsv.messageCount;
    message.number = gsv.messageNumber;
    const GnssSystem context = TalkerSystem(talker);
    for (const GsvSentence::Block& b : std::span(gsv.blocks, static_cast<std::size_t>(gsv.blockCount))) {
        SatelliteViews::Block& block = message.blocks[message.blockCount];
        block.id = ClassifySatellite(context, b.number);
        if (block.id.number == 0)
            continue;
        block.dElevation = b.elevation;
        block.dAzimuth = b.azimuth;
        block.dSnr = b.snr;
        block.bHasPosition = b.hasPosition;
        block.signal = gsv.signalId >= 0 ? gsv.signalId : PrimarySignal(block.id.system);
        ++message.blockCount;
    }
    if (m_views.AddGsv(message)) {
        m_views.Refresh(data.gnssSatellites);
        m_bChanged = true;
    }
    return kCodeGsv;
}
