#pragma once

#include <string_view>

#include "gps/sky/NmeaDecoder.h"

// The built-in demonstration sentences: one fix near 24.19 N 120.61 E on 9 March 2007.
// All six carry correct checksums.
inline constexpr std::u16string_view kDemoGga = u"$GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17";
inline constexpr std::u16string_view kDemoGsa = u"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D";
inline constexpr std::u16string_view kDemoGsv1 =
    u"$GPGSV,3,1,12,01,06,157,10,03,62,104,21,05,20,208,26,07,56,057,25*74";
inline constexpr std::u16string_view kDemoGsv2 =
    u"$GPGSV,3,2,12,09,86,250,46,11,17,120,08,13,89,164,49,15,08,225,04*74";
inline constexpr std::u16string_view kDemoGsv3 =
    u"$GPGSV,3,3,12,17,39,335,02,19,80,104,11,21,69,147,10,23,56,217,22*7D";
inline constexpr std::u16string_view kDemoRmc = u"$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C";

// The six built-in sentences, with the C library's rand() choosing among the GSVs.
constexpr DemoSentences BuiltInDemoSentences()
{
    DemoSentences demo;
    demo.gga = kDemoGga;
    demo.gsa = kDemoGsa;
    demo.gsv[0] = kDemoGsv1;
    demo.gsv[1] = kDemoGsv2;
    demo.gsv[2] = kDemoGsv3;
    demo.rmc = kDemoRmc;
    return demo;
}
