#include "tools/RecordJson.h"

#include <charconv>
#include <cmath>

#include "gps/nmea/GnssSignals.h"
#include "gps/sky/InfoTexts.h"
#include "platform/core/CodePage.h"

namespace {

void AppendInt(std::string& out, long long value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendKey(std::string& out, const char* key)
{
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

void AppendJsonString(std::string& out, std::u16string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : platform::WideToUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0.0 && std::signbit(value)) {
        out += "-0.0"; // "-0" would read back as the integer 0 in many parsers
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// A satellite's place in the sky, signal and use, as both satellite lists write them.
void AppendSkyFields(std::string& out, double elevation, double azimuth, double snr, int used)
{
    AppendKey(out, "dElevation");
    AppendJsonNumber(out, elevation);
    out += ',';
    AppendKey(out, "dAzimuth");
    AppendJsonNumber(out, azimuth);
    out += ',';
    AppendKey(out, "dSnr");
    AppendJsonNumber(out, snr);
    out += ',';
    AppendKey(out, "bUsed");
    AppendInt(out, used);
}

void AppendRecordJson(std::string& out, const GpsData& data, bool allSystems)
{
    out += '{';
    AppendKey(out, "nDate");
    AppendInt(out, data.nDate);
    out += ',';
    AppendKey(out, "nTime");
    AppendInt(out, data.nTime);
    out += ',';
    AppendKey(out, "dSpeedKnots");
    AppendJsonNumber(out, data.dSpeedKnots);
    out += ',';
    AppendKey(out, "dCourse");
    AppendJsonNumber(out, data.dCourse);
    out += ',';
    AppendKey(out, "strLatHemisphere");
    AppendJsonString(out, data.strLatHemisphere);
    out += ',';
    AppendKey(out, "strLonHemisphere");
    AppendJsonString(out, data.strLonHemisphere);
    out += ',';
    AppendKey(out, "dLatitude");
    AppendJsonNumber(out, data.dLatitude);
    out += ',';
    AppendKey(out, "dLongitude");
    AppendJsonNumber(out, data.dLongitude);
    out += ',';
    AppendKey(out, "dAltitude");
    AppendJsonNumber(out, data.dAltitude);
    out += ',';
    AppendKey(out, "nUsedPrn");
    out += '[';
    for (int i = 0; i < 12; ++i) {
        if (i)
            out += ',';
        AppendInt(out, data.nUsedPrn[i]);
    }
    out += "],";
    AppendKey(out, "satellites");
    out += '[';
    for (int i = 0; i < 12; ++i) {
        const SatelliteInfo& s = data.satellites[i];
        out += i ? ",{" : "{";
        AppendKey(out, "nPrn");
        AppendInt(out, s.nPrn);
        out += ',';
        AppendSkyFields(out, s.dElevation, s.dAzimuth, s.dSnr, s.bUsed);
        out += '}';
    }
    out += "],";
    AppendKey(out, "nFixMode");
    AppendInt(out, data.nFixMode);
    out += ',';
    AppendKey(out, "dPdop");
    AppendJsonNumber(out, data.dPdop);
    if (allSystems) {
        out += ',';
        AppendKey(out, "gnssSatellites");
        out += '[';
        for (const GnssSatellite& s : data.gnssSatellites) {
            out += &s == data.gnssSatellites.begin() ? "{" : ",{";
            AppendKey(out, "system");
            out += '"';
            out += SystemLetter(s.system);
            out += "\",";
            AppendKey(out, "nNumber");
            AppendInt(out, s.nNumber);
            out += ',';
            AppendSkyFields(out, s.dElevation, s.dAzimuth, s.dSnr, s.bUsed);
            out += ',';
            AppendKey(out, "bHasPosition");
            out += s.bHasPosition ? "true" : "false";
            out += ',';
            AppendKey(out, "signals");
            out += '[';
            for (int i = 0; i < s.nSignals; ++i) {
                out += i ? ",{" : "{";
                AppendKey(out, "nSignalId");
                AppendInt(out, s.signalEntries[i].nSignalId);
                out += ',';
                AppendKey(out, "strBand");
                out += '"';
                out += BandName(s.system, s.signalEntries[i].nSignalId);
                out += "\",";
                AppendKey(out, "dSnr");
                AppendJsonNumber(out, s.signalEntries[i].dSnr);
                out += '}';
            }
            out += "]}";
        }
        out += ']';
    }
    out += '}';
}

void AppendInfoTextsJson(std::string& out, const GpsData& data, int biasMinutes)
{
    const DateTimeTexts dateTime = FormatDateTime(data.nDate, data.nTime, biasMinutes);
    const struct {
        const char* key;
        std::u16string text;
    } texts[] = {
        {"date", dateTime.date},
        {"time", dateTime.time},
        {"speed", FormatSpeed(data.dSpeedKnots)},
        {"course", FormatCourse(data.dCourse)},
        {"fix", FormatFix(data.nFixMode)},
        {"latitude", FormatLatitude(data.dLatitude, data.strLatHemisphere)},
        {"longitude", FormatLongitude(data.dLongitude, data.strLonHemisphere)},
        {"altitude", FormatAltitude(data.dAltitude)},
        {"pdop", FormatPdop(data.dPdop)},
    };
    out += '{';
    for (const auto& t : texts) {
        if (t.key != texts[0].key)
            out += ',';
        AppendKey(out, t.key);
        AppendJsonString(out, t.text);
    }
    out += '}';
}
