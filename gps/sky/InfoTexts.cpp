#include "gps/sky/InfoTexts.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "gps/nmea/TextToNumber.h"

namespace {

void AppendAscii(std::u16string& out, const char* begin, const char* end)
{
    out.append(begin, end);
}

// "%.*d": the number with at least `digits` digits, zero-padded after any sign.
void AppendInt(std::u16string& out, long long value, int digits = 1)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    if (value < 0)
        out.push_back(u'-');
    for (long long n = res.ptr - buf; n < digits; ++n)
        out.push_back(u'0');
    AppendAscii(out, buf, res.ptr);
}

// "%.1f", independent of the locale.
std::u16string OneDecimal(double value)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    std::u16string out;
    AppendAscii(out, buf, res.ptr);
    return out;
}

// "%.6d" of a number, read back as three pairs of digits (ddmmyy or hhmmss).
struct DigitPairs {
    int first, second, third;
};

DigitPairs SplitPairs(int value)
{
    std::u16string digits;
    AppendInt(digits, value, 6);
    const std::u16string_view text(digits);
    return {TextToInt(text.substr(0, 2)), TextToInt(text.substr(2, 2)), TextToInt(text.substr(4, 2))};
}

// "24°11'9\"": degrees, minutes and seconds, each truncated.
std::u16string DegreesMinutesSeconds(double value)
{
    const std::int32_t d = TruncateToInt(value);
    const std::int32_t m = TruncateToInt((value - d) * 60);
    const std::int32_t s = TruncateToInt(((value - d) * 60 - m) * 60);
    std::u16string out;
    AppendInt(out, d);
    out.push_back(u'\u00B0');
    AppendInt(out, m);
    out.push_back(u'\'');
    AppendInt(out, s);
    out.push_back(u'"');
    return out;
}

std::u16string Position(std::u16string_view hemisphere, std::u16string_view fallback, double value)
{
    std::u16string out(hemisphere.empty() ? fallback : hemisphere);
    out.push_back(u' ');
    out += DegreesMinutesSeconds(value);
    return out;
}

} // namespace

int CurrentTimeZoneBias()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return static_cast<int>(-(local.tm_gmtoff / 60));
}

DateTimeTexts FormatDateTime(int nDate, int nTime, int biasMinutes)
{
    using namespace std::chrono;
    DateTimeTexts texts;
    const DigitPairs date = SplitPairs(nDate);
    const DigitPairs time = SplitPairs(nTime);
    const int day = date.first, month = date.second, year = date.third + 2000;
    const int hour = time.first, minute = time.second, second = time.third;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return texts;

    // A day beyond the month's length carries into the next month (31 February is 3 March).
    const sys_days firstOfMonth{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / 1};
    const sys_seconds utc = firstOfMonth + days{day - 1} + hours{hour} + minutes{minute} + seconds{second};
    const sys_seconds local = utc - minutes{biasMinutes};
    const sys_days localDay = floor<days>(local);
    const year_month_day ymd{localDay};
    const hh_mm_ss<seconds> clock{local - localDay};

    AppendInt(texts.date, static_cast<int>(ymd.year()), 4);
    texts.date.push_back(u'/');
    AppendInt(texts.date, static_cast<unsigned>(ymd.month()), 2);
    texts.date.push_back(u'/');
    AppendInt(texts.date, static_cast<unsigned>(ymd.day()), 2);

    AppendInt(texts.time, clock.hours().count(), 2);
    texts.time.push_back(u':');
    AppendInt(texts.time, clock.minutes().count(), 2);
    texts.time.push_back(u':');
    AppendInt(texts.time, clock.seconds().count(), 2);
    return texts;
}

DateTimeTexts FormatDateTime(int nDate, int nTime)
{
    return FormatDateTime(nDate, nTime, CurrentTimeZoneBias());
}

std::u16string FormatSpeed(double speedKnots)
{
    return OneDecimal(speedKnots * 1.852) + u" km/h";
}

std::u16string FormatCourse(double course)
{
    static constexpr std::u16string_view kCompass[8] = {u"N", u"NE", u"E", u"SE", u"S", u"SW", u"W", u"NW"};
    // Each name covers 45 degrees centred on its direction.
    const int sector = ((TruncateToInt((course + 22.5) * (1.0 / 45.0)) % 8) + 8) % 8;
    std::u16string out(kCompass[sector]);
    out.push_back(u' ');
    AppendInt(out, TruncateToInt(course));
    out.push_back(u'\u00B0');
    return out;
}

std::u16string FormatFix(int fixMode)
{
    return fixMode == 3 ? u"3D" : fixMode == 2 ? u"2D" : u"No Fix";
}

std::u16string FormatAltitude(double altitude)
{
    return OneDecimal(altitude);
}

std::u16string FormatPdop(double pdop)
{
    return OneDecimal(pdop);
}

std::u16string FormatLatitude(double latitude, std::u16string_view hemisphere)
{
    return Position(hemisphere, u"N", latitude);
}

std::u16string FormatLongitude(double longitude, std::u16string_view hemisphere)
{
    return Position(hemisphere, u"E", longitude);
}
