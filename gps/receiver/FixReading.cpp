#include "gps/receiver/FixReading.h"

#include "gps/nmea/ParsedLine.h"
#include "gps/nmea/TextToNumber.h"

std::optional<FixReading> ReadFix(const ParsedLine& line)
{
    if (const GgaSentence* gga = line.GgaFields()) {
        const bool fix = TextToInt(gga->quality) > 0;
        return FixReading{fix, fix ? TextToInt(gga->satellitesUsed) : 0};
    }
    if (const RmcSentence* rmc = line.RmcFields())
        return FixReading{rmc->status == u"A", 0};
    return std::nullopt;
}
