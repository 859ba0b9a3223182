#include "EpochSentences.h"

#include "Nmea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace sim {

namespace {

struct UtcFields {
    std::string time; // hhmmss.sss
    std::string date; // ddmmyy
};

UtcFields ToUtcFields(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(utc.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(utc);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char time[40], date[40];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    std::snprintf(date, sizeof date, "%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
    return {time, date};
}

std::string Format(const char* fmt, auto... args)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string Gga(const SkyModel& sky, const UtcFields& utc)
{
    if (!sky.HasFix())
        return NmeaSentence("GPGGA," + utc.time + ",,,,,0,00,,,M,,M,,");
    return NmeaSentence(Format("GPGGA,%s,%s,%c,%s,%c,1,%02d,%.1f,%.1f,M,%.1f,M,,", utc.time.c_str(),
                               NmeaAngle(sky.Latitude(), 2).c_str(), sky.Latitude() < 0 ? 'S' : 'N',
                               NmeaAngle(sky.Longitude(), 3).c_str(), sky.Longitude() < 0 ? 'W' : 'E', sky.UsedCount(),
                               sky.Hdop(), sky.Altitude(), 47.0));
}

// "GPGSA,A,3,..." without "$" and checksum: the used satellites that `counts` takes, their numbers
// moved by `numberOffset`, twelve slots, then PDOP, HDOP and VDOP.
template <class Counts> std::string GsaBody(const SkyModel& sky, const char* id, Counts counts, int numberOffset)
{
    std::string body = Format("%s,A,%d", id, sky.HasFix() ? 3 : 1);
    int slots = 0;
    if (sky.HasFix())
        for (const SatelliteView& v : sky.Satellites())
            if (counts(v) && v.used && slots < 12) {
                body += Format(",%02d", v.prn + numberOffset);
                ++slots;
            }
    for (; slots < 12; ++slots)
        body += ',';
    if (sky.HasFix())
        body += Format(",%.1f,%.1f,%.1f", sky.Pdop(), sky.Hdop(), sky.Vdop());
    else
        body += ",,,";
    return body;
}

std::string Gsa(const SkyModel& sky)
{
    return NmeaSentence(GsaBody(
        sky, "GPGSA", [](const SatelliteView&) { return true; }, 0));
}

std::vector<std::string> Gsv(const SkyModel& sky)
{
    const std::vector<SatelliteView> sats = sky.Satellites();
    const int total = static_cast<int>(sats.size());
    const int messages = total == 0 ? 1 : (total + 3) / 4;
    std::vector<std::string> out;
    for (int m = 0; m < messages; ++m) {
        std::string body = Format("GPGSV,%d,%d,%02d", messages, m + 1, total);
        for (int i = m * 4; i < total && i < m * 4 + 4; ++i) {
            const SatelliteView& v = sats[static_cast<std::size_t>(i)];
            body += Format(",%02d,%02d,%03d,", v.prn, v.elevation, v.azimuth);
            if (v.snr > 0)
                body += Format("%02d", v.snr);
        }
        out.push_back(NmeaSentence(body));
    }
    return out;
}

std::string Rmc(const SkyModel& sky, const UtcFields& utc)
{
    if (!sky.HasFix())
        return NmeaSentence("GPRMC," + utc.time + ",V,,,,,,," + utc.date + ",,,N");
    return NmeaSentence(Format("GPRMC,%s,A,%s,%c,%s,%c,%.2f,%.2f,%s,,,A", utc.time.c_str(),
                               NmeaAngle(sky.Latitude(), 2).c_str(), sky.Latitude() < 0 ? 'S' : 'N',
                               NmeaAngle(sky.Longitude(), 3).c_str(), sky.Longitude() < 0 ? 'W' : 'E', sky.SpeedKnots(),
                               sky.Course(), utc.date.c_str()));
}

std::string Vtg(const SkyModel& sky)
{
    if (!sky.HasFix())
        return NmeaSentence("GPVTG,,T,,M,,N,,K,N");
    return NmeaSentence(
        Format("GPVTG,%.2f,T,,M,%.2f,N,%.2f,K,A", sky.Course(), sky.SpeedKnots(), sky.SpeedKnots() * 1.852));
}

// A multi-system receiver (NMEA 4.10): "$GN" GGA, RMC and VTG, one "$GNGSA" per system ending
// with its system id, one GSV series per system talker. Satellites are numbered as the system's
// own talker numbers them: GPS 1-32, GLONASS 65-96, Galileo 1-36, BeiDou 1-63.
// With bands, each band's NMEA 4.11 signal id (0 where the system has none here): GPS L1 C/A 1,
// L2C-L 6, L5-Q 8; GLONASS L1OF 1, L2OF 3; Galileo E1 7, E5b 2, E5a 1; BeiDou B1I 1, B2I 11, B2a 5.
struct SystemTalk {
    Constellation system;
    const char* gsvTalker;
    int gsaSystemId;
    int numberOffset;
    int signalIds[3]; // by Band
};

constexpr SystemTalk kSystemTalk[] = {
    {Constellation::Gps, "GP", 1, 0, {1, 6, 8}},
    {Constellation::Glonass, "GL", 2, 64, {1, 3, 0}},
    {Constellation::Galileo, "GA", 3, 0, {7, 2, 1}},
    {Constellation::BeiDou, "GB", 4, 0, {1, 11, 5}},
};

std::string Combined(std::string sentence)
{
    sentence.replace(1, 2, "GN");
    return NmeaSentence(sentence.substr(1, sentence.find('*') - 1));
}

std::string GsaOfSystem(const SkyModel& sky, const SystemTalk& talk)
{
    const auto ofSystem = [&talk](const SatelliteView& v) { return v.system == talk.system; };
    return NmeaSentence(GsaBody(sky, "GNGSA", ofSystem, talk.numberOffset) + Format(",%d", talk.gsaSystemId));
}

// One system's GSV series; with a signal id (above 0), on that band: each message ends with the id.
std::vector<std::string> GsvOfSystem(const SkyModel& sky, const SystemTalk& talk, int signalId = 0,
                                     Band band = Band::L1)
{
    std::vector<SatelliteView> sats;
    for (const SatelliteView& v : sky.Satellites())
        if (v.system == talk.system)
            sats.push_back(v);
    const int total = static_cast<int>(sats.size());
    const int messages = total == 0 ? 1 : (total + 3) / 4;
    std::vector<std::string> out;
    for (int m = 0; m < messages; ++m) {
        std::string body = Format("%sGSV,%d,%d,%02d", talk.gsvTalker, messages, m + 1, total);
        for (int i = m * 4; i < total && i < m * 4 + 4; ++i) {
            const SatelliteView& v = sats[static_cast<std::size_t>(i)];
            body += Format(",%02d,%02d,%03d,", v.prn + talk.numberOffset, v.elevation, v.azimuth);
            const int snr = signalId > 0 ? v.bandSnr[static_cast<int>(band)] : v.snr;
            if (snr > 0)
                body += Format("%02d", snr);
        }
        if (signalId > 0)
            body += Format(",%X", signalId);
        out.push_back(NmeaSentence(body));
    }
    return out;
}

std::vector<std::string> MultiSystemEpoch(const SkyModel& sky, const UtcFields& fields, const std::vector<Band>& bands)
{
    std::vector<std::string> out;
    out.push_back(Combined(Gga(sky, fields)));
    for (const SystemTalk& talk : kSystemTalk)
        if (std::find(sky.Systems().begin(), sky.Systems().end(), talk.system) != sky.Systems().end())
            out.push_back(GsaOfSystem(sky, talk));
    for (const SystemTalk& talk : kSystemTalk) {
        if (std::find(sky.Systems().begin(), sky.Systems().end(), talk.system) == sky.Systems().end())
            continue;
        if (bands.empty()) {
            for (std::string& s : GsvOfSystem(sky, talk))
                out.push_back(std::move(s));
            continue;
        }
        for (const Band band : bands) {
            const auto b = static_cast<std::size_t>(band);
            if (talk.signalIds[b] > 0)
                for (std::string& s : GsvOfSystem(sky, talk, talk.signalIds[b], band))
                    out.push_back(std::move(s));
        }
    }
    out.push_back(Combined(Rmc(sky, fields)));
    out.push_back(Combined(Vtg(sky)));
    return out;
}

std::string Status(const SkyModel& sky)
{
    const auto sats = sky.Satellites();
    return NmeaSentence(
        Format("PSLKST,%s,%02d,%02d", sky.HasFix() ? "NAV" : "ACQ", static_cast<int>(sats.size()), sky.UsedCount()));
}

} // namespace

std::string NmeaAngle(double degrees, int degreeDigits)
{
    // Round once in ten-thousandths of a minute so 59.99995' never prints as 60.0000'.
    const long long units = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const long long whole = units / (60 * 10000);
    const long long minutes = units % (60 * 10000);
    return Format("%0*lld%02lld.%04lld", degreeDigits, whole, minutes / 10000, minutes % 10000);
}

std::vector<std::string> EpochSentences(const SkyModel& sky, std::chrono::system_clock::time_point utc, int epoch,
                                        bool proprietaryOnly, const std::vector<Band>& bands)
{
    if (proprietaryOnly)
        return {Status(sky)};
    const UtcFields fields = ToUtcFields(utc);
    if (sky.Systems() != std::vector{Constellation::Gps} || !bands.empty()) {
        std::vector<std::string> out = MultiSystemEpoch(sky, fields, bands);
        if (epoch % 5 == 0)
            out.push_back(Status(sky));
        return out;
    }
    std::vector<std::string> out;
    out.push_back(Gga(sky, fields));
    out.push_back(Gsa(sky));
    for (std::string& s : Gsv(sky))
        out.push_back(std::move(s));
    out.push_back(Rmc(sky, fields));
    out.push_back(Vtg(sky));
    if (epoch % 5 == 0)
        out.push_back(Status(sky));
    return out;
}

} // namespace sim
