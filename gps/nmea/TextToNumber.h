#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Numbers from the text of received fields (UTF-16), independent of the locale.

// The whole number of a text of one to nine decimal digits and nothing else, or -1. Most fields
// receivers send are such ("335", "07"), so the two conversions below try this first, in line.
inline std::int32_t PlainDigits(std::u16string_view text)
{
    const std::size_t n = text.size();
    if (n == 0 || n > 9)
        return -1;
    std::int32_t whole = 0;
    for (char16_t c : text) {
        const unsigned digit = static_cast<unsigned>(c) - u'0';
        if (digit > 9)
            return -1;
        whole = whole * 10 + static_cast<std::int32_t>(digit);
    }
    return whole;
}

// The conversions below for every other text.
double FullTextToDouble(std::u16string_view text);
std::int32_t FullTextToInt(std::u16string_view text);

// The number at the start of the text after leading white space: an optional sign, digits
// with an optional "." and an optional exponent. No number gives 0. Independent of the locale;
// the result is the correctly rounded double (overflow gives an infinity as strtod does).
inline double TextToDouble(std::u16string_view text)
{
    const std::int32_t whole = PlainDigits(text);
    return whole >= 0 ? whole : text.empty() ? 0.0 : FullTextToDouble(text);
}

// An optional sign and decimal digits after leading white space; no number gives 0.
// Values beyond the 32-bit range saturate at its ends.
inline std::int32_t TextToInt(std::u16string_view text)
{
    const std::int32_t whole = PlainDigits(text);
    return whole >= 0 ? whole : text.empty() ? 0 : FullTextToInt(text);
}

// The integer part of a double as a 32-bit int, saturating at the range ends; NaN gives 0.
std::int32_t TruncateToInt(double value);
