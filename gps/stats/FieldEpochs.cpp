#include "gps/stats/FieldEpochs.h"

#include <algorithm>

#include "gps/nmea/NmeaSentence.h"
#include "gps/nmea/TextToNumber.h"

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

// "hhmmss.ss" and "ddmmyy" to seconds since 1970-01-01 UTC; years 80 to 99 are 1980 to 1999, the
// rest 2000 to 2079. Nothing when either is short or out of range.
std::optional<double> UtcSeconds(std::u16string_view time, std::u16string_view date)
{
    if (time.size() < 6 || date.size() != 6)
        return std::nullopt;
    const int day = TextToInt(date.substr(0, 2)), month = TextToInt(date.substr(2, 2));
    const int yy = TextToInt(date.substr(4, 2));
    const int hours = TextToInt(time.substr(0, 2)), minutes = TextToInt(time.substr(2, 2));
    const double seconds = TextToDouble(time.substr(4));
    if (day < 1 || day > 31 || month < 1 || month > 12 || hours > 23 || minutes > 59 || seconds < 0 || seconds >= 61)
        return std::nullopt;
    // Days from civil dates (proleptic Gregorian), March-based years.
    const int year = (yy >= 80 ? 1900 : 2000) + yy - (month <= 2);
    const int era = year / 400, yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = era * 146097L + dayOfEra - 719468L;
    return static_cast<double>(days) * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds;
}

constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

} // namespace

bool FieldEpochBuilder::OpensEpoch(std::u16string_view time, bool gga) const
{
    if (!m_open)
        return true;
    if (gga ? m_open->hasGga : m_open->hasRmc)
        return true;
    return time != std::u16string_view(m_open->time, m_open->timeSize);
}

std::optional<FieldEpoch> FieldEpochBuilder::Take(const ParsedLine& line, std::uint32_t tickMs,
                                                  const GnssSatelliteList& sky)
{
    const GgaSentence* gga = line.Gga();
    const RmcSentence* rmc = gga ? nullptr : line.Rmc();
    const GsaSentence* gsa = gga || rmc ? nullptr : line.Gsa();
    if (!gga && !rmc && !gsa)
        return std::nullopt;
    const bool isGga = gga != nullptr, isRmc = rmc != nullptr;

    std::optional<FieldEpoch> closed;
    if (isGga || isRmc) {
        const std::u16string_view time = (isGga ? gga->time : rmc->time).substr(0, std::size(Open{}.time));
        if (OpensEpoch(time, isGga)) {
            if (m_open)
                closed = Close(sky);
            m_open = Open{};
            m_open->tickMs = tickMs;
            m_open->timeSize = time.copy(m_open->time, time.size());
        }
    }
    if (!m_open)
        return closed;
    Open& e = *m_open;
    if (isGga) {
        e.hasGga = true;
        if (TextToInt(gga->quality) > 0) {
            e.ggaPosition = Position(gga->latitude, gga->latHemisphere, gga->longitude, gga->lonHemisphere);
            if (e.ggaPosition)
                e.ggaPosition->altitude = Number(gga->altitude);
        }
        e.hdop = Number(gga->hdop);
        if (const auto used = Number(gga->satellitesUsed))
            e.used = static_cast<int>(*used);
    } else if (isRmc) {
        e.hasRmc = true;
        if (rmc->status == u"A")
            e.rmcPosition = Position(rmc->latitude, rmc->latHemisphere, rmc->longitude, rmc->lonHemisphere);
        e.utc = UtcSeconds(rmc->time, rmc->date);
        if (const auto knots = Number(rmc->speedKnots))
            e.speed = *knots * kMetresPerSecondPerKnot;
        e.course = Number(rmc->course);
    } else {
        e.gsaMode = std::max(e.gsaMode, static_cast<int>(gsa->fixMode));
        e.pdop = gsa->pdopGiven ? std::optional<double>(gsa->pdop) : std::nullopt;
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
    epoch.utc = e.utc;
    epoch.speed = e.speed;
    epoch.course = e.course;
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
