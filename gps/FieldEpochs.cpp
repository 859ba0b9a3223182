#include "gps/FieldEpochs.h"

#include <algorithm>

#include "gps/GnssSystems.h"
#include "gps/NmeaDecoder.h"
#include "gps/TextToNumber.h"

namespace {

std::optional<double> Number(std::u16string_view field)
{
    if (field.empty())
        return std::nullopt;
    return TextToDouble(field);
}

// "2411.1630","N" and "12036.6100","E" to signed decimal degrees; nothing when a field is empty.
std::optional<GeoPoint> Position(std::u16string_view lat, std::u16string_view ns, std::u16string_view lon,
                                 std::u16string_view ew)
{
    if (lat.empty() || lon.empty())
        return std::nullopt;
    GeoPoint p;
    p.latitude = NmeaToDegrees(TextToDouble(lat)) * (ns == u"S" ? -1 : 1);
    p.longitude = NmeaToDegrees(TextToDouble(lon)) * (ew == u"W" ? -1 : 1);
    return p;
}

} // namespace

bool FieldEpochBuilder::OpensEpoch(std::u16string_view time, bool gga) const
{
    if (!m_open)
        return true;
    if (gga ? m_open->hasGga : m_open->hasRmc)
        return true;
    return time != std::u16string_view(m_open->time, m_open->timeSize);
}

std::optional<FieldEpoch> FieldEpochBuilder::Take(std::u16string_view line, std::uint32_t tickMs,
                                                  const GnssSatelliteList& sky)
{
    Talker talker;
    if (line.size() < 7 || line[0] != u'$' || line[6] != u',' || !TalkerOf(line[1], line[2], talker))
        return std::nullopt;
    const std::u16string_view type = line.substr(3, 3);
    const bool gga = type == u"GGA", rmc = type == u"RMC", gsa = type == u"GSA";
    if (!(gga || rmc || gsa || type == u"GSV") || !HasValidChecksum(line))
        return std::nullopt;
    NmeaFields f;
    SplitFields(line.substr(0, line.size() - 3), u',', f);

    std::optional<FieldEpoch> closed;
    if (gga || rmc) {
        if (f.size() < 10)
            return std::nullopt;
        const std::u16string_view time = f[1].substr(0, std::size(Open{}.time));
        if (OpensEpoch(time, gga)) {
            if (m_open)
                closed = Close(sky);
            m_open.emplace();
            m_open->tickMs = tickMs;
            m_open->timeSize = time.copy(m_open->time, time.size());
        }
    }
    if (!m_open)
        return closed;
    Open& e = *m_open;
    if (gga) {
        // $GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17
        // 0 id, 1 time, 2 lat, 3 N/S, 4 lon, 5 E/W, 6 quality, 7 satellites used, 8 HDOP, 9 altitude
        e.hasGga = true;
        if (TextToInt(f[6]) > 0) {
            e.ggaPosition = Position(f[2], f[3], f[4], f[5]);
            if (e.ggaPosition)
                e.ggaPosition->altitude = Number(f[9]);
        }
        e.hdop = Number(f[8]);
        if (const auto used = Number(f[7]))
            e.used = static_cast<int>(*used);
    } else if (rmc) {
        // $GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C
        // 0 id, 1 time, 2 status, 3 lat, 4 N/S, 5 lon, 6 E/W
        e.hasRmc = true;
        if (f[2] == u"A")
            e.rmcPosition = Position(f[3], f[4], f[5], f[6]);
    } else if (gsa) {
        // $GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D: fix mode 2, PDOP third from
        // the end once an NMEA 4.10 system id is left out.
        const std::size_t c = f.size() - (HasGsaSystemId(f) ? 1 : 0);
        if (c >= 7) {
            e.gsaMode = std::max(e.gsaMode, static_cast<int>(TextToInt(f[2])));
            e.pdop = Number(f[c - 3]);
        }
    }
    return closed;
}

std::optional<FieldEpoch> FieldEpochBuilder::Flush(const GnssSatelliteList& sky)
{
    if (!m_open)
        return std::nullopt;
    FieldEpoch epoch = Close(sky);
    m_open.reset();
    return epoch;
}

FieldEpoch FieldEpochBuilder::Close(const GnssSatelliteList& sky)
{
    const Open& e = *m_open;
    FieldEpoch epoch;
    epoch.tickMs = e.tickMs;
    epoch.position = e.ggaPosition ? e.ggaPosition : e.rmcPosition;
    if (e.gsaMode != 0)
        epoch.fix = e.gsaMode == 3 ? FixKind::ThreeD : e.gsaMode == 2 ? FixKind::TwoD : FixKind::None;
    else if (e.ggaPosition)
        epoch.fix = e.ggaPosition->altitude ? FixKind::ThreeD : FixKind::TwoD;
    else if (e.rmcPosition)
        epoch.fix = FixKind::TwoD;
    epoch.hdop = e.hdop;
    epoch.pdop = e.pdop;
    std::size_t signals = 0;
    int used = 0;
    for (const GnssSatellite& s : sky) {
        used += s.bUsed;
        if (s.bUsed && s.dSnr > 0)
            m_signals[signals++] = {s.system, s.dSnr};
    }
    epoch.used = e.used ? *e.used : used;
    epoch.inView = sky.nCount;
    epoch.usedSignals = std::span<const SignalReading>(m_signals, signals);
    return epoch;
}
