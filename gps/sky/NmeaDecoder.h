#pragma once

#include <string_view>

#include "gps/nmea/NmeaSentence.h"
#include "gps/sky/GpsData.h"

// Decoding of one received line (UTF-16, without its CR LF) into the GpsData record.
// GGA, GSA, GSV and RMC of the GPS talker are decoded; every other line is left alone.

// Notification codes returned by DecodeSentence.
enum : int {
    kCodeNone = 0,
    kCodeGga = 1,
    kCodeGsa = 2,
    kCodeGsv = 3,
    kCodeRmc = 4,
};

// The built-in sentences that demonstration mode stores in place of the received ones.
struct DemoSentences {
    std::u16string_view gga, gsa, gsv[3], rmc;
    int (*random)() = nullptr; // 0..32767; nullptr means the C library's rand()
};

class ParsedLine;

// Decodes one line into data. With demo given, a recognised line is replaced by the
// demonstration sentence of the same type before it is checked and stored.
// Returns 1 (GGA stored), 2 (GSA), 3 (GSV) or 4 (RMC), 0 when nothing was stored.
int DecodeSentence(const ParsedLine& line, GpsData& data, const DemoSentences* demo);
// The same for a line nothing else reads.
int DecodeSentence(std::u16string_view line, GpsData& data, const DemoSentences* demo);

// What a GGA and an RMC store, whatever their talker.
void StoreGga(const GgaSentence& gga, GpsData& data);
void StoreRmc(const RmcSentence& rmc, GpsData& data);
