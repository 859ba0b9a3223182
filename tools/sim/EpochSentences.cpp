#include "EpochSentences.h"

#include "Nmea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace sim {

namespace {

struct UtcFields {
    std::string time;  // hhmmss.sss
    std::string date;  // ddmmyy
};

UtcFields utcFields(std::chrono::system_clock::time_point utc)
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

std::string format(const char* fmt, auto... args)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string gga(const SkyModel& sky, const UtcFields& utc)
{
    if (!sky.hasFix())
        return nmeaSentence("GPGGA," + utc.time + ",,,,,0,00,,,M,,M,,");
    return nmeaSentence(format("GPGGA,%s,%s,%c,%s,%c,1,%02d,%.1f,%.1f,M,%.1f,M,,", utc.time.c_str(),
                               nmeaAngle(sky.latitude(), 2).c_str(), sky.latitude() < 0 ? 'S' : 'N',
                               nmeaAngle(sky.longitude(), 3).c_str(), sky.longitude() < 0 ? 'W' : 'E',
                               sky.usedCount(), sky.hdop(), sky.altitude(), 47.0));
}

// "GPGSA,A,3,..." without "$" and checksum: the used satellites that `counts` takes, their numbers
// moved by `numberOffset`, twelve slots, then PDOP, HDOP and VDOP.
template <class Counts>
std::string gsaBody(const SkyModel& sky, const char* id, Counts counts, int numberOffset)
{
    std::string body = format("%s,A,%d", id, sky.hasFix() ? 3 : 1);
    int slots = 0;
    if (sky.hasFix())
        for (const SatelliteView& v : sky.satellites())
            if (counts(v) && v.used && slots < 12) {
                body += format(",%02d", v.prn + numberOffset);
                ++slots;
            }
    for (; slots < 12; ++slots)
        body += ',';
    if (sky.hasFix())
        body += format(",%.1f,%.1f,%.1f", sky.pdop(), sky.hdop(), sky.vdop());
    else
        body += ",,,";
    return body;
}

std::string gsa(const SkyModel& sky)
{
    return nmeaSentence(gsaBody(sky, "GPGSA", [](const SatelliteView&) { return true; }, 0));
}

std::vector<std::string> gsv(const SkyModel& sky)
{
    const std::vector<SatelliteView> sats = sky.satellites();
    const int total = static_cast<int>(sats.size());
    const int messages = total == 0 ? 1 : (total + 3) / 4;
    std::vector<std::string> out;
    for (int m = 0; m < messages; ++m) {
        std::string body = format("GPGSV,%d,%d,%02d", messages, m + 1, total);
        for (int i = m * 4; i < total && i < m * 4 + 4; ++i) {
            const SatelliteView& v = sats[static_cast<std::size_t>(i)];
            body += format(",%02d,%02d,%03d,", v.prn, v.elevation, v.azimuth);
            if (v.snr > 0)
                body += format("%02d", v.snr);
        }
        out.push_back(nmeaSentence(body));
    }
    return out;
}

std::string rmc(const SkyModel& sky, const UtcFields& utc)
{
    if (!sky.hasFix())
        return nmeaSentence("GPRMC," + utc.time + ",V,,,,,,," + utc.date + ",,,N");
    return nmeaSentence(format("GPRMC,%s,A,%s,%c,%s,%c,%.2f,%.2f,%s,,,A", utc.time.c_str(),
                               nmeaAngle(sky.latitude(), 2).c_str(), sky.latitude() < 0 ? 'S' : 'N',
                               nmeaAngle(sky.longitude(), 3).c_str(), sky.longitude() < 0 ? 'W' : 'E',
                               sky.speedKnots(), sky.course(), utc.date.c_str()));
}

std::string vtg(const SkyModel& sky)
{
    if (!sky.hasFix())
        return nmeaSentence("GPVTG,,T,,M,,N,,K,N");
    return nmeaSentence(format("GPVTG,%.2f,T,,M,%.2f,N,%.2f,K,A", sky.course(), sky.speedKnots(),
                               sky.speedKnots() * 1.852));
}

// A multi-system receiver (NMEA 4.10): "$GN" GGA, RMC and VTG, one "$GNGSA" per system ending
// with its system id, one GSV series per system talker. Satellites are numbered as the system's
// own talker numbers them: GPS 1-32, GLONASS 65-96, Galileo 1-36, BeiDou 1-63.
struct SystemTalk {
    Constellation system;
    const char* gsvTalker;
    int gsaSystemId;
    int numberOffset;
};

constexpr SystemTalk kSystemTalk[] = {
    {Constellation::Gps, "GP", 1, 0},
    {Constellation::Glonass, "GL", 2, 64},
    {Constellation::Galileo, "GA", 3, 0},
    {Constellation::BeiDou, "GB", 4, 0},
};

std::string combined(std::string sentence)
{
    sentence.replace(1, 2, "GN");
    return nmeaSentence(sentence.substr(1, sentence.find('*') - 1));
}

std::string gsaOfSystem(const SkyModel& sky, const SystemTalk& talk)
{
    const auto ofSystem = [&talk](const SatelliteView& v) { return v.system == talk.system; };
    return nmeaSentence(gsaBody(sky, "GNGSA", ofSystem, talk.numberOffset) + format(",%d", talk.gsaSystemId));
}

std::vector<std::string> gsvOfSystem(const SkyModel& sky, const SystemTalk& talk)
{
    std::vector<SatelliteView> sats;
    for (const SatelliteView& v : sky.satellites())
        if (v.system == talk.system)
            sats.push_back(v);
    const int total = static_cast<int>(sats.size());
    const int messages = total == 0 ? 1 : (total + 3) / 4;
    std::vector<std::string> out;
    for (int m = 0; m < messages; ++m) {
        std::string body = format("%sGSV,%d,%d,%02d", talk.gsvTalker, messages, m + 1, total);
        for (int i = m * 4; i < total && i < m * 4 + 4; ++i) {
            const SatelliteView& v = sats[static_cast<std::size_t>(i)];
            body += format(",%02d,%02d,%03d,", v.prn + talk.numberOffset, v.elevation, v.azimuth);
            if (v.snr > 0)
                body += format("%02d", v.snr);
        }
        out.push_back(nmeaSentence(body));
    }
    return out;
}

std::vector<std::string> multiSystemEpoch(const SkyModel& sky, const UtcFields& fields)
{
    std::vector<std::string> out;
    out.push_back(combined(gga(sky, fields)));
    for (const SystemTalk& talk : kSystemTalk)
        if (std::find(sky.systems().begin(), sky.systems().end(), talk.system) != sky.systems().end())
            out.push_back(gsaOfSystem(sky, talk));
    for (const SystemTalk& talk : kSystemTalk)
        if (std::find(sky.systems().begin(), sky.systems().end(), talk.system) != sky.systems().end())
            for (std::string& s : gsvOfSystem(sky, talk))
                out.push_back(std::move(s));
    out.push_back(combined(rmc(sky, fields)));
    out.push_back(combined(vtg(sky)));
    return out;
}

std::string status(const SkyModel& sky)
{
    const auto sats = sky.satellites();
    return nmeaSentence(format("PSLKST,%s,%02d,%02d", sky.hasFix() ? "NAV" : "ACQ",
                               static_cast<int>(sats.size()), sky.usedCount()));
}

}  // namespace

std::string nmeaAngle(double degrees, int degreeDigits)
{
    // Round once in ten-thousandths of a minute so 59.99995' never prints as 60.0000'.
    const long long units = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const long long whole = units / (60 * 10000);
    const long long minutes = units % (60 * 10000);
    return format("%0*lld%02lld.%04lld", degreeDigits, whole, minutes / 10000, minutes % 10000);
}

std::vector<std::string> epochSentences(const SkyModel& sky, std::chrono::system_clock::time_point utc,
                                        int epoch, bool proprietaryOnly)
{
    if (proprietaryOnly)
        return {status(sky)};
    const UtcFields fields = utcFields(utc);
    if (sky.systems() != std::vector{Constellation::Gps}) {
        std::vector<std::string> out = multiSystemEpoch(sky, fields);
        if (epoch % 5 == 0)
            out.push_back(status(sky));
        return out;
    }
    std::vector<std::string> out;
    out.push_back(gga(sky, fields));
    out.push_back(gsa(sky));
    for (std::string& s : gsv(sky))
        out.push_back(std::move(s));
    out.push_back(rmc(sky, fields));
    out.push_back(vtg(sky));
    if (epoch % 5 == 0)
        out.push_back(status(sky));
    return out;
}

}  // namespace sim
