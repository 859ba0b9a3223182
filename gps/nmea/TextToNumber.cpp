#include "gps/nmea/TextToNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

// Whether c is white space as the C library's classification has it in the "C" locale.
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

std::u16string_view SkipSpace(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Digits gather in 64 bits and stop growing here, so a long run saturates instead of wrapping.
constexpr std::int64_t kIntLimit = std::int64_t{1} << 32;

// The accepted prefix [sign] digits [. digits] [e [sign] digits] of a text, or its length 0
// when it holds no digit in the mantissa.
std::size_t NumberPrefixLength(std::u16string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == u'.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Whether a decimal number (ASCII, as accepted above, without its sign) is at least 1 in
// magnitude: tells an overflow from an underflow when the conversion is out of range.
bool AtLeastOne(std::string_view number)
{
    long long order = 0; // decimal exponent of the leading non-zero digit
    std::size_t i = 0;
    long long intDigits = 0;
    while (i < number.size() && number[i] == '0')
        ++i;
    for (; i < number.size() && IsDigit(number[i]); ++i)
        ++intDigits;
    if (intDigits > 0) {
        order = intDigits - 1;
    } else if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && number[i] == '0'; ++i)
            --order;
        --order;
    }
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        const bool negative = number[j] == '-';
        if (number[j] == '+' || number[j] == '-')
            ++j;
        long long exponent = 0;
        for (; j < number.size(); ++j)
            exponent = std::min<long long>(exponent * 10 + (number[j] - '0'), 1'000'000'000);
        order += negative ? -exponent : exponent;
    }
    return order >= 0;
}

double AsciiToDouble(std::string_view number)
{
    const bool negative = number.front() == '-';
    if (number.front() == '+' || number.front() == '-')
        number.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        value = AtLeastOne(number) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

// The plain decimals receivers send ("2411.1630", "-12.5", "7"), without an exponent and with
// at most 15 digits, convert exactly: the digits as an integer below 2^53 divided by an exactly
// held power of ten is one correctly rounded operation. Other texts are left to the full
// conversion (nullopt).
std::optional<double> PlainDecimal(std::u16string_view text)
{
    constexpr int kMaxDigits = 15;
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Unsigned, so that too many digits wrap harmlessly: such a text goes to the full conversion.
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        mantissa = mantissa * 10 + (text[i] - u'0');
    if (i < text.size() && text[i] == u'.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits, ++fractionDigits)
            mantissa = mantissa * 10 + (text[i] - u'0');
    if (digits > kMaxDigits || (i < text.size() && (text[i] == u'e' || text[i] == u'E')))
        return std::nullopt;
    if (digits == 0)
        return 0.0; // no number, whatever sign stood there
    const double value = static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

// Any number text, leading white space already skipped.
double AnyTextToDouble(std::u16string_view text)
{
    const std::size_t len = NumberPrefixLength(text);
    if (len == 0)
        return 0.0;
    // Receiver fields are short: convert from a stack copy; only absurd lengths use the heap.
    constexpr std::size_t kStackChars = 128;
    char stackBuf[kStackChars];
    std::string heapBuf;
    char* ascii = stackBuf;
    if (len > kStackChars) {
        heapBuf.resize(len);
        ascii = heapBuf.data();
    }
    for (std::size_t i = 0; i < len; ++i)
        ascii[i] = static_cast<char>(text[i]);
    return AsciiToDouble(std::string_view(ascii, len));
}

} // namespace

double FullTextToDouble(std::u16string_view text)
{
    text = SkipSpace(text);
    if (const std::optional<double> plain = PlainDecimal(text))
        return *plain;
    return AnyTextToDouble(text);
}

std::int32_t FullTextToInt(std::u16string_view text)
{
    text = SkipSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), kIntLimit);
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}
