#include "gps/nmea/NmeaSentence.h"

#include <algorithm>

#include "gps/nmea/NmeaFields.h"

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
    gga = {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
    return f.size() >= 10;
}

bool ParseRmc(std::u16string_view body, RmcSentence& rmc)
{
    NmeaFields f;
    SplitFields(body, u',', f);
    rmc = {f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
    return f.size() >= 10;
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
    gsa.fixMode = f.Stored(2);
    gsa.firstUsedCount = static_cast<int>(std::min<std::size_t>(count - 6, 12));
    for (int i = 0; i < gsa.firstUsedCount; ++i)
        gsa.firstUsed[i] = f.Stored(3 + i);
    // PDOP is field count - 3. A long sentence's tail is found from its end, so it is walked once.
    if (count - 3 < NmeaFields::kStoredFields) {
        gsa.pdop = f.Stored(count - 3);
    } else {
        std::u16string_view head = body;
        for (std::size_t i = f.size(); i > count - 2; --i)
            TakeLastField(head);
        gsa.pdop = TakeLastField(head);
    }
    gsa.laterUsed = {};
    if (count - 6 > 12) {
        const char16_t* later = f.Stored(15).data();
        gsa.laterUsed = std::u16string_view(later, static_cast<std::size_t>(gsa.pdop.data() - 1 - later));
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
    gsv.messageCount = f.Stored(1);
    gsv.messageNumber = f.Stored(2);
    gsv.signalId = -1;
    if (count >= 5 && (count - 4) % 4 == 1)
        gsv.signalId = HexDigit(f.Last());
    gsv.blockCount = 0;
    for (std::size_t i = 4; i <= 16 && i + 3 < count; i += 4)
        gsv.blocks[gsv.blockCount++] = {f.Stored(i), f.Stored(i + 1), f.Stored(i + 2), f.Stored(i + 3)};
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
