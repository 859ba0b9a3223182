#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "gps/receiver/DemoSentences.h"
#include "gps/sky/InfoTexts.h"

namespace {

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

GpsData DemoRecord()
{
    GpsData data;
    for (std::u16string_view line : {kDemoGga, kDemoGsa, kDemoGsv1, kDemoGsv2, kDemoGsv3, kDemoRmc})
        EXPECT_NE(DecodeSentence(line, data, nullptr), kCodeNone) << Narrow(line);
    return data;
}

TEST(InfoTexts, DemonstrationValues)
{
    const GpsData data = DemoRecord();
    EXPECT_EQ(FormatAltitude(data.dAltitude), u"0.0");
    EXPECT_EQ(FormatFix(data.nFixMode), u"3D");
    EXPECT_EQ(FormatPdop(data.dPdop), u"7.5");
    EXPECT_EQ(FormatSpeed(data.dSpeedKnots), u"11.3 km/h");
    EXPECT_EQ(FormatCourse(data.dCourse), u"E 101\u00B0");
    EXPECT_EQ(FormatLatitude(data.dLatitude, data.strLatHemisphere), u"N 24\u00B011'9\"");
    EXPECT_EQ(FormatLongitude(data.dLongitude, data.strLonHemisphere), u"E 120\u00B036'36\"");

    const DateTimeTexts utc = FormatDateTime(data.nDate, data.nTime, 0);
    EXPECT_EQ(utc.date, u"2007/03/09");
    EXPECT_EQ(utc.time, u"01:33:48");
    const DateTimeTexts east = FormatDateTime(data.nDate, data.nTime, -480);
    EXPECT_EQ(east.date, u"2007/03/09");
    EXPECT_EQ(east.time, u"09:33:48");
}

struct DateTimeCase {
    const char* name;
    int nDate, nTime, bias;
    const char16_t* date;
    const char16_t* time;
};

TEST(InfoTexts, DateAndTime)
{
    const std::vector<DateTimeCase> cases = {
        {"month end carries", 310307, 233000, -60, u"2007/04/01", u"00:30:00"},
        {"year end carries", 311207, 233000, -60, u"2008/01/01", u"00:30:00"},
        {"west of UTC goes back a day", 10107, 20000, 300, u"2006/12/31", u"21:00:00"},
        {"31 February is 3 March", 310207, 120000, 0, u"2007/03/03", u"12:00:00"},
        {"29 February of a leap year", 290208, 0, 0, u"2008/02/29", u"00:00:00"},
        {"29 February of a common year", 290207, 0, 0, u"2007/03/01", u"00:00:00"},
        {"half-hour zone", 90307, 13348, -330, u"2007/03/09", u"07:03:48"},
        {"year 2099", 311299, 235959, 0, u"2099/12/31", u"23:59:59"},
        {"empty date", 0, 13348, 0, u"", u""},
        {"month 13", 11307, 0, 0, u"", u""},
        {"day 32", 320107, 0, 0, u"", u""},
        {"hour 24", 90307, 240000, 0, u"", u""},
        {"minute 60", 90307, 6000, 0, u"", u""},
        {"second 60", 90307, 60, 0, u"", u""},
        {"negative date", -90307, 0, 0, u"", u""},
        {"seven digits", 1090307, 0, 0, u"", u""},
    };
    for (const DateTimeCase& c : cases) {
        const DateTimeTexts t = FormatDateTime(c.nDate, c.nTime, c.bias);
        EXPECT_EQ(t.date, c.date) << c.name;
        EXPECT_EQ(t.time, c.time) << c.name;
    }
}

struct ZoneCase {
    const char* tz;
    int bias;
    const char16_t* time;
};

TEST(InfoTexts, LocalZoneFromTz)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    const ZoneCase zones[] = {{"UTC0", 0, u"01:33:48"}, {"CST-8", -480, u"09:33:48"}, {"EST5", 300, u"20:33:48"}};
    for (const ZoneCase& z : zones) {
        setenv("TZ", z.tz, 1);
        tzset();
        EXPECT_EQ(CurrentTimeZoneBias(), z.bias) << z.tz;
        EXPECT_EQ(FormatDateTime(90307, 13348).time, z.time) << z.tz;
    }
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

struct CourseCase {
    double course;
    const char16_t* text;
};

TEST(InfoTexts, CourseSectors)
{
    const CourseCase cases[] = {
        {0, u"N 0\u00B0"},       {22.4, u"N 22\u00B0"},    {22.5, u"NE 22\u00B0"},   {67.5, u"E 67\u00B0"},
        {101.5, u"E 101\u00B0"}, {112.5, u"SE 112\u00B0"}, {180, u"S 180\u00B0"},    {202.5, u"SW 202\u00B0"},
        {270, u"W 270\u00B0"},   {292.5, u"NW 292\u00B0"}, {337.4, u"NW 337\u00B0"}, {337.5, u"N 337\u00B0"},
        {359.9, u"N 359\u00B0"}, {360, u"N 360\u00B0"},    {405, u"NE 405\u00B0"},   {-100, u"NW -100\u00B0"},
    };
    for (const CourseCase& c : cases)
        EXPECT_EQ(FormatCourse(c.course), c.text) << c.course;
}

TEST(InfoTexts, FixNames)
{
    const struct {
        int mode;
        const char16_t* text;
    } cases[] = {{3, u"3D"}, {2, u"2D"}, {1, u"No Fix"}, {0, u"No Fix"}, {4, u"No Fix"}, {-3, u"No Fix"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFix(c.mode), c.text) << c.mode;
}

TEST(InfoTexts, OneDecimalAsPrintfHasIt)
{
    for (double v : {0.0, 0.05, 0.25, 0.35, -0.04, 1234.56, 7.45, 99.95, 1e20, -12.5}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.1f", v);
        EXPECT_EQ(Narrow(FormatAltitude(v)), expected) << v;
        EXPECT_EQ(Narrow(FormatPdop(v)), expected) << v;
        std::snprintf(expected, sizeof expected, "%.1f km/h", v * 1.852);
        EXPECT_EQ(Narrow(FormatSpeed(v)), expected) << v;
    }
}

struct PositionCase {
    double value;
    const char16_t* hemisphere;
    const char16_t* latitude;
    const char16_t* longitude;
};

TEST(InfoTexts, DegreesMinutesSeconds)
{
    const PositionCase cases[] = {
        {0.0, u"", u"N 0\u00B00'0\"", u"E 0\u00B00'0\""},
        {24.18605, u"S", u"S 24\u00B011'9\"", u"S 24\u00B011'9\""},
        {120.61016666666667, u"W", u"W 120\u00B036'36\"", u"W 120\u00B036'36\""},
        {59.99999833333333, u"N", u"N 59\u00B059'59\"", u"N 59\u00B059'59\""},
        {0.5, u"", u"N 0\u00B030'0\"", u"E 0\u00B030'0\""},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(FormatLatitude(c.value, c.hemisphere), c.latitude) << c.value;
        EXPECT_EQ(FormatLongitude(c.value, c.hemisphere), c.longitude) << c.value;
    }
}

} // namespace
