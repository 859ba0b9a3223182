#pragma once

#include <string>
#include <string_view>

// The GPS Info page's value texts, formatted from the decoded record's values.
// Numbers are formatted independently of the locale.

struct DateTimeTexts {
    std::u16string date; // "yyyy/mm/dd", local
    std::u16string time; // "hh:mm:ss", local
};

// The local zone's current bias in minutes: UTC minus local time (-480 eight hours east).
int CurrentTimeZoneBias();

// nDate (ddmmyy) and nTime (hhmmss, UTC) shifted to local time by the bias. A month, day,
// hour, minute or second out of range empties both texts; a day beyond the month's length
// carries into the next month.
DateTimeTexts FormatDateTime(int nDate, int nTime, int biasMinutes);
DateTimeTexts FormatDateTime(int nDate, int nTime); // at CurrentTimeZoneBias()

std::u16string FormatSpeed(double speedKnots);  // "11.3 km/h"
std::u16string FormatCourse(double course);     // "E 101°"
std::u16string FormatFix(int fixMode);          // "3D", "2D", "No Fix"
std::u16string FormatAltitude(double altitude); // "0.0"
std::u16string FormatPdop(double pdop);         // "7.5"

// "N 24°11'9\"": the hemisphere as received ("N" / "E" when empty) and the degrees,
// minutes and seconds, each truncated.
std::u16string FormatLatitude(double latitude, std::u16string_view hemisphere);
std::u16string FormatLongitude(double longitude, std::u16string_view hemisphere);
