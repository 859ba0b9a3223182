#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "gps/nmea/TextToNumber.h"

namespace {

std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

struct DoubleCase {
    std::u16string text;
    double value;
};

TEST(TextToDouble, AcceptsOnlySignDigitsPointAndExponent)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<DoubleCase> cases = {
        {u"2411.1630", 2411.163},
        {u"  \t12.5xyz", 12.5},
        {u"-3", -3.0},
        {u"+.5", 0.5},
        {u"7.", 7.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"", 0.0},
        {u"abc", 0.0},
        {u"inf", 0.0},
        {u"-infinity", 0.0},
        {u"nan", 0.0},
        {u"NAN(1)", 0.0},
        {u"0x10", 0.0},
        {u"1e3", 1000.0},
        {u"1E+3,", 1000.0},
        {u"1.5e-2", 0.015},
        {u"2e", 2.0},
        {u"2e+", 2.0},
        {u"2e-x", 2.0},
        {u"1,5", 1.0},
        {u"02*4B", 2.0},
        {u"1e400", inf},
        {u"-1e400", -inf},
        {u"1e-400", 0.0},
        {u"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {u"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {u"\u00A012", 0.0},
        {u"\uFF11", 0.0},
        {u"1" + std::u16string(300, u'0') + u"e-300", 1.0},
        {u"0." + std::u16string(400, u'0') + u"1e401", 1.0},
    };
    for (const DoubleCase& c : cases) {
        const double got = TextToDouble(c.text);
        EXPECT_EQ(got, c.value) << Narrow(c.text);
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << Narrow(c.text);
    }
}

TEST(TextToDouble, MatchesTheCLibraryOnNumbers)
{
    // Correct rounding: the C library's conversion in the "C" locale is the reference.
    const char* numbers[] = {"0.1",
                             "2411.1630",
                             "12036.6100",
                             "9007199254740993",
                             "1.7976931348623157e308",
                             "2.2250738585072011e-308",
                             "123456789012345678901234567890",
                             "0.30000000000000004",
                             "-0.0",
                             "5e-324",
                             "6.10",
                             "101.50",
                             "8.98846567431158e307"};
    for (const char* n : numbers) {
        const std::u16string text(n, n + std::char_traits<char>::length(n));
        EXPECT_EQ(TextToDouble(text), std::strtod(n, nullptr)) << n;
    }
}

TEST(TextToDouble, MatchesTheCLibraryForEveryDigitCountAndPointPosition)
{
    // Up to 20 digits with the point anywhere (or nowhere), with and without a sign: the short
    // plain decimals and the long ones must both come out as the C library rounds them.
    const std::string digits = "90071992547409937182";
    for (std::size_t count = 1; count <= digits.size(); ++count) {
        for (std::size_t point = 0; point <= count + 1; ++point) {
            std::string number = digits.substr(0, count);
            if (point <= count)
                number.insert(point, ".");
            for (const char* sign : {"", "-", "+"}) {
                const std::string n = sign + number;
                const std::u16string text(n.begin(), n.end());
                const double expected = std::strtod(n.c_str(), nullptr);
                EXPECT_EQ(TextToDouble(text), expected) << n;
                EXPECT_EQ(std::signbit(TextToDouble(text)), std::signbit(expected)) << n;
            }
        }
    }
    for (const char* n : {"0", "-0", "-0.000", "000000000000000000001.5", "-.0", "0.000000000000001"}) {
        const std::u16string text(n, n + std::char_traits<char>::length(n));
        EXPECT_EQ(TextToDouble(text), std::strtod(n, nullptr)) << n;
        EXPECT_EQ(std::signbit(TextToDouble(text)), std::signbit(std::strtod(n, nullptr))) << n;
    }
}

struct IntCase {
    std::u16string text;
    std::int32_t value;
};

TEST(TextToInt, SignAndDecimalDigits)
{
    const std::vector<IntCase> cases = {
        {u"013348", 13348},
        {u"013348.25", 13348},
        {u" -12", -12},
        {u"+7,", 7},
        {u"x1", 0},
        {u"", 0},
        {u"-", 0},
        {u"0x10", 0},
        {u"1e5", 1},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-2147483649", -2147483647 - 1},
        {u"99999999999999999999999", 2147483647},
        {u"\n\v\f\r 42", 42},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << Narrow(c.text);
}

TEST(TruncateToInt, TruncatesAndSaturates)
{
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {{101.5, 101},
                 {-101.5, -101},
                 {0.99, 0},
                 {1e12, 2147483647},
                 {-1e12, -2147483647 - 1},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}

} // namespace
