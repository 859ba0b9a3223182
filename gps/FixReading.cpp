#include "gps/FixReading.h"

#include "gps/NmeaSentence.h"
#include "gps/TextToNumber.h"

std::optional<FixReading> ReadFix(std::u16string_view line)
{
    const SentenceId id = IdentifySentence(line);
    const std::u16string_view body = SentenceBody(line);
    if (id.type == SentenceType::Gga) {
        GgaSentence gga;
        ParseGga(body, gga);
        const bool fix = TextToInt(gga.quality) > 0;
        return FixReading{fix, fix ? TextToInt(gga.satellitesUsed) : 0};
    }
    if (id.type == SentenceType::Rmc) {
        RmcSentence rmc;
        ParseRmc(body, rmc);
        return FixReading{rmc.status == u"A", 0};
    }
    return std::nullopt;
}
