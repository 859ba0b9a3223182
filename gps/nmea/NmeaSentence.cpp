#include "gps/nmea/NmeaSentence.h"

#include <algorithm>

#include "gps/nmea/NmeaFields.h"
#include "gps/nmea/TextToNumber.h"

namespace {

// The last comma-separated field of `head`; `head` keeps the text before that field's comma
// (empty when it was the only field).
std::u16string_view TakeLastField(std::u16string_view& head)
{
    const std::size_t comma = head.rfind(u',');
    if (comma == std::u16string_view::npos) {
        const std::u16string_view field = head;
        head = {};
        return field;
    }
    const std::u16string_view field = head.substr(comma + 1);
    head = head.substr(0, comma);
    return field;
}

} // namespace

std::u16string_view NextField(std::u16string_view& rest)
{
    const std::size_t comma = rest.find(u',');
    const std::u16string_view field = rest.substr(0, comma);
    rest = comma == std::u16string_view::npos ? std::u16string_view{} : rest.substr(comma + 1);
    return field;
}

bool ParseGga(std::u16string_view body, GgaSentence& gga)
{
    NmeaFields f;
    SplitFields(body, u',', f);
    gga.time = f[1];
    gga.latitude = f[2];
    gga.latHemisphere = f[3];
    gga.longitude = f[4];
    gga.lonHemisphere = f[5];
    gga.quality = f[6];
    gga.satellitesUsed = f[7];
    gga.hdop = f[8];
    gga.altitude = f[9];
    if (f.size() < 10)
        return false;
    gga.numbers.altitude = TextToDouble(gga.altitude);
    return true;
}

bool ParseRmc(std::u16string_view body, RmcSentence& rmc)
{
    NmeaFields f;
    SplitFields(body, u',', f);
    rmc.time = f[1];
    rmc.status = f[2];
    rmc.latitude = f[3];
    rmc.latHemisphere = f[4];
    rmc.longitude = f[5];
    rmc.lonHemisphere = f[6];
    rmc.speedKnots = f[7];
    rmc.course = f[8];
    rmc.date = f[9];
    if (f.size() < 10)
        return false;
    rmc.numbers = {NmeaToDegrees(TextToDouble(rmc.latitude)),
                   NmeaToDegrees(TextToDouble(rmc.longitude)),
                   TextToDouble(rmc.speedKnots),
                   TextToDouble(rmc.course),
                   TextToInt(rmc.date),
                   TextToInt(rmc.time)};
    return true;
}

bool ParseGsa(std::u16string_view body, GsaSentence& gsa)
{
    NmeaFields f;
    SplitFields(body, u',', f);
    std::size_t count = f.size();
    const int id = HexDigit(f.Last());
    gsa.systemId = count >= 8 && id >= 1 ? id : -1;
    if (gsa.systemId >= 0)
        --count;
    if (count < 7)
        return false;
    gsa.fixMode = TextToInt(f.Stored(2));
    gsa.firstUsedCount = static_cast<int>(std::min<std::size_t>(count - 6, 12));
    for (int i = 0; i < gsa.firstUsedCount; ++i)
        gsa.firstUsed[i] = TextToInt(f.Stored(3 + i));
    // PDOP, HDOP and VDOP are the fields count - 3 to count - 1. A long sentence's tail is found
    // from its end, so it is walked once.
    std::u16string_view pdop, hdop, vdop;
    if (count - 1 < NmeaFields::kStoredFields) {
        pdop = f.Stored(count - 3);
        hdop = f.Stored(count - 2);
        vdop = f.Stored(count - 1);
    } else {
        std::u16string_view head = body;
        for (std::size_t i = f.size(); i > count; --i)
            TakeLastField(head);
        vdop = TakeLastField(head);
        hdop = TakeLastField(head);
        pdop = TakeLastField(head);
    }
    gsa.pdop = TextToDouble(pdop);
    gsa.pdopGiven = !pdop.empty();
    gsa.hdop = TextToDouble(hdop);
    gsa.vdop = TextToDouble(vdop);
    gsa.laterUsed = {};
    if (count - 6 > 12) {
        const char16_t* later = f.Stored(15).data();
        gsa.laterUsed = std::u16string_view(later, static_cast<std::size_t>(pdop.data() - 1 - later));
    }
    return true;
}

bool ParseGsv(std::u16string_view body, GsvSentence& gsv)
{
    NmeaFields f;
    SplitFields(body, u',', f);
    const std::size_t count = f.size();
    if (count < 3)
        return false;
    gsv.messageCount = TextToInt(f.Stored(1));
    gsv.messageNumber = TextToInt(f.Stored(2));
    gsv.signalId = -1;
    if (count >= 5 && (count - 4) % 4 == 1)
        gsv.signalId = HexDigit(f.Last());
    gsv.blockCount = 0;
    for (std::size_t i = 4; i <= 16 && i + 3 < count; i += 4) {
        const std::u16string_view elevation = f.Stored(i + 1), azimuth = f.Stored(i + 2);
        gsv.blocks[gsv.blockCount++] = {TextToInt(f.Stored(i)), TextToDouble(elevation), TextToDouble(azimuth),
                                        TextToDouble(f.Stored(i + 3)), !elevation.empty() && !azimuth.empty()};
    }
    return true;
}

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

double NmeaToDegrees(double value)
{
    constexpr double kOneSixtieth = 1.0 / 60.0;
    const std::int32_t d = TruncateToInt(value * 0.01);
    // The product in 64 bits: whole degrees times 100 cannot overflow for any input.
    const double m = value - static_cast<double>(std::int64_t{d} * 100);
    return m * kOneSixtieth + d;
}
