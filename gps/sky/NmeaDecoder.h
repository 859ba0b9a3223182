#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gps/sky/GpsData.h"
#include "gps/nmea/NmeaSentence.h"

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

// True when the line is "$GP...*hh" with hh the upper-case hex XOR of the characters
// between "$" and "*".
bool IsValidSentence(std::u16string_view line);

// The checksum test of IsValidSentence for any identifier: "$...*hh", at least 9 characters.
bool HasValidChecksum(std::u16string_view line);

// The comma-separated fields of a line, as views into it (no allocation). The first
// kStoredFields field positions are kept; a field beyond them is found again by scanning
// the text, so every index below size() is valid whatever the count.
class NmeaFields {
public:
    static constexpr std::size_t kStoredFields = 32;

    std::size_t size() const { return m_count; }
    // Field i, or an empty view when i >= size().
    std::u16string_view operator[](std::size_t i) const
    {
        return i < m_count && i < kStoredFields ? Stored(i) : Unstored(i);
    }
    // The last field, whatever the count.
    std::u16string_view Last() const { return {m_last.data, m_last.size}; }
    // Field i without the checks, for i below both size() and kStoredFields.
    std::u16string_view Stored(std::size_t i) const
    {
        return {m_text.data() + m_starts[i], m_starts[i + 1] - 1 - m_starts[i]};
    }

private:
    std::u16string_view Unstored(std::size_t i) const;

    friend void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields);

    std::u16string_view m_text;
    char16_t m_separator = u',';
    std::size_t m_count = 0;
    // Where field k starts in the text: one past the separator before it (entry 0 is 0). Field k
    // ends one before entry k + 1; after the last field that entry is one past the text's end, as
    // if a separator followed. Only the entries up to the last stored field's end are ever set or
    // read, so a split touches no more of it than the line has fields, with one store a separator.
    // The eight entries after them are room for a split that stores eight at a time.
    std::size_t m_starts[kStoredFields + 1 + 8];
    struct Span {
        const char16_t* data;
        std::size_t size;
    };
    Span m_last;
};

// n separators give n+1 fields; empty fields stay in place and nothing is trimmed.
void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields);

// What a GGA and an RMC store, whatever their talker.
void StoreGga(const GgaSentence& gga, GpsData& data);
void StoreRmc(const RmcSentence& rmc, GpsData& data);

// ddmm.mmmm (or dddmm.mmmm) to decimal degrees: whole degrees plus minutes times the
// double nearest 1/60.
double NmeaToDegrees(double value);
