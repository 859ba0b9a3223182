#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NmeaLines.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

// A record with every field set to something no sentence below stores.
GpsData FilledRecord()
{
    GpsData data;
    data.nDate = 11;
    data.nTime = 22;
    data.dSpeedKnots = 3.5;
    data.dCourse = 44.5;
    data.strLatHemisphere = u"X";
    data.strLonHemisphere = u"Y";
    data.dLatitude = 5.5;
    data.dLongitude = 6.5;
    data.dAltitude = 77.5;
    for (int i = 0; i < 12; ++i) {
        data.nUsedPrn[i] = 100 + i;
        data.satellites[i] = SatelliteInfo{200 + i, 1.5, 2.5, 3.5, 1};
    }
    data.nFixMode = 9;
    data.dPdop = 8.5;
    return data;
}

bool SameRecord(const GpsData& a, const GpsData& b)
{
    for (int i = 0; i < 12; ++i) {
        const SatelliteInfo& s = a.satellites[i];
        const SatelliteInfo& t = b.satellites[i];
        if (a.nUsedPrn[i] != b.nUsedPrn[i] || s.nPrn != t.nPrn || s.dElevation != t.dElevation ||
            s.dAzimuth != t.dAzimuth || s.dSnr != t.dSnr || s.bUsed != t.bUsed)
            return false;
    }
    return a.nDate == b.nDate && a.nTime == b.nTime && a.dSpeedKnots == b.dSpeedKnots && a.dCourse == b.dCourse &&
           a.strLatHemisphere == b.strLatHemisphere && a.strLonHemisphere == b.strLonHemisphere &&
           a.dLatitude == b.dLatitude && a.dLongitude == b.dLongitude && a.dAltitude == b.dAltitude &&
           a.nFixMode == b.nFixMode && a.dPdop == b.dPdop;
}

struct IgnoredCase {
    const char* name;
    std::u16string line;
};

TEST(DecodeSentence, LinesThatStoreNothing)
{
    const std::vector<IgnoredCase> cases = {
        {"empty line", u""},
        {"other talker", WithChecksum(u"$GNRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,")},
        {"other sentence", WithChecksum(u"$GPVTG,101.5,T,,M,6.10,N,11.3,K")},
        {"identifier without comma", WithChecksum(u"$GPRMC")},
        {"lower-case identifier", WithChecksum(u"$gprmc,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,")},
        {"lower-case checksum", u"$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1c"},
        {"no checksum", u"$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,"},
        {"GGA of 9 fields", WithChecksum(u"$GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0")},
        {"GSA of 6 fields", WithChecksum(u"$GPGSA,A,3,01,7.5,6.9")},
        {"GSV of 2 fields", WithChecksum(u"$GPGSV,1")},
        {"RMC of 9 fields", WithChecksum(u"$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50")},
        {"proprietary", WithChecksum(u"$PSRF150,1")},
    };
    for (const IgnoredCase& c : cases) {
        GpsData data = FilledRecord();
        EXPECT_EQ(DecodeSentence(c.line, data, nullptr), kCodeNone) << c.name;
        EXPECT_TRUE(SameRecord(data, FilledRecord())) << c.name;
    }
}

TEST(DecodeSentence, DemoSentencesStoreTheirValues)
{
    GpsData data;
    EXPECT_EQ(DecodeSentence(kDemoGga, data, nullptr), kCodeGga);
    EXPECT_EQ(data.dAltitude, 0.0);

    EXPECT_EQ(DecodeSentence(kDemoGsa, data, nullptr), kCodeGsa);
    EXPECT_EQ(data.nFixMode, 3);
    const int used[12] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(data.nUsedPrn[i], used[i]) << i;
    EXPECT_EQ(data.dPdop, 7.5);

    EXPECT_EQ(DecodeSentence(kDemoGsv2, data, nullptr), kCodeGsv);
    const SatelliteInfo expected[4] = {
        {9, 86, 250, 46, 1}, {11, 17, 120, 8, 1}, {13, 89, 164, 49, 1}, {15, 8, 225, 4, 1}};
    for (int i = 0; i < 4; ++i) {
        const SatelliteInfo& s = data.satellites[4 + i];
        EXPECT_EQ(s.nPrn, expected[i].nPrn);
        EXPECT_EQ(s.dElevation, expected[i].dElevation);
        EXPECT_EQ(s.dAzimuth, expected[i].dAzimuth);
        EXPECT_EQ(s.dSnr, expected[i].dSnr);
        EXPECT_EQ(s.bUsed, 1);
        EXPECT_EQ(data.satellites[i].nPrn, 0) << "group 1 untouched";
    }

    EXPECT_EQ(DecodeSentence(kDemoRmc, data, nullptr), kCodeRmc);
    EXPECT_EQ(data.nDate, 90307);
    EXPECT_EQ(data.nTime, 13348);
    EXPECT_EQ(data.dSpeedKnots, 6.10);
    EXPECT_EQ(data.dCourse, 101.50);
    EXPECT_EQ(data.strLatHemisphere, u"N");
    EXPECT_EQ(data.strLonHemisphere, u"E");
    EXPECT_EQ(data.dLatitude, 24.18605);
    EXPECT_EQ(data.dLongitude, 120.61016666666667);
}

TEST(DecodeSentence, RmcEdgeCases)
{
    GpsData data = FilledRecord();
    EXPECT_EQ(DecodeSentence(WithChecksum(u"$GPRMC,013348.250,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,"), data,
                             nullptr),
              kCodeRmc);
    EXPECT_EQ(data.nTime, 13348) << "fraction of a second dropped";

    data = FilledRecord();
    EXPECT_EQ(DecodeSentence(WithChecksum(u"$GPRMC,235959,V,,,,,,,,,"), data, nullptr), kCodeRmc);
    EXPECT_EQ(data.dLatitude, 0.0);
    EXPECT_EQ(data.dLongitude, 0.0);
    EXPECT_EQ(data.strLatHemisphere, u"");
    EXPECT_EQ(data.strLonHemisphere, u"");
    EXPECT_EQ(data.dSpeedKnots, 0.0);
    EXPECT_EQ(data.nDate, 0);
    EXPECT_EQ(data.nTime, 235959);
    EXPECT_EQ(data.dAltitude, 77.5) << "fields of other sentences stay";
    EXPECT_EQ(data.nFixMode, 9);
}

TEST(DecodeSentence, GsaEdgeCases)
{
    GpsData data = FilledRecord();
    ASSERT_EQ(DecodeSentence(WithChecksum(u"$GPGSA,A,2,05,1.5,1.0,0.9"), data, nullptr), kCodeGsa);
    EXPECT_EQ(data.nFixMode, 2);
    EXPECT_EQ(data.nUsedPrn[0], 5) << "seven fields read one PRN slot";
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(data.nUsedPrn[i], 0) << i;
    EXPECT_EQ(data.dPdop, 1.5);

    data = FilledRecord();
    ASSERT_EQ(DecodeSentence(WithChecksum(u"$GPGSA,A,3,,03,,07,,,,,,,,,2.5,1.2,2.1"), data, nullptr), kCodeGsa);
    const int used[12] = {0, 3, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(data.nUsedPrn[i], used[i]) << "empty slot gives 0, slot " << i;
    EXPECT_EQ(data.dPdop, 2.5);

    // More fields than are kept by position: PDOP is still the third from the end.
    std::u16string many = u"$GPGSA,A,3";
    for (int prn = 1; prn <= 40; ++prn)
        many += u"," + std::u16string(1, u'0' + prn % 10);
    many += u",4.25,1.5,3.5";
    data = FilledRecord();
    ASSERT_EQ(DecodeSentence(WithChecksum(many), data, nullptr), kCodeGsa);
    EXPECT_EQ(data.dPdop, 4.25);
    EXPECT_EQ(data.nUsedPrn[11], 2);
}

TEST(DecodeSentence, GsvEdgeCases)
{
    GpsData data = FilledRecord();
    ASSERT_EQ(DecodeSentence(u"$GPGSV,3,3,09,17,39,335,02*4B", data, nullptr), kCodeGsv);
    const SatelliteInfo& s = data.satellites[8];
    EXPECT_EQ(s.nPrn, 17);
    EXPECT_EQ(s.dElevation, 39.0);
    EXPECT_EQ(s.dAzimuth, 335.0);
    EXPECT_EQ(s.dSnr, 2.0);
    EXPECT_EQ(s.bUsed, 0);
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ(data.satellites[i].nPrn, 0) << "cleared entry " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(data.satellites[i].nPrn, 200 + i) << "other groups keep entry " << i;

    data = FilledRecord();
    EXPECT_EQ(DecodeSentence(WithChecksum(u"$GPGSV,4,4,13,31,10,20,30"), data, nullptr), kCodeGsv);
    EXPECT_TRUE(SameRecord(data, FilledRecord())) << "message 4 changes nothing";

    data = FilledRecord();
    ASSERT_EQ(DecodeSentence(WithChecksum(u"$GPGSV,2,1,20,1,10,11,12,2,20,21,22,3,30,31,32,4,40,41,42,5,50,51,52"),
                             data, nullptr),
              kCodeGsv);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.satellites[i].nPrn, i + 1) << "five blocks store the first four";
    EXPECT_EQ(data.satellites[4].nPrn, 204) << "the fifth block goes nowhere";

    data = FilledRecord();
    data.nUsedPrn[3] = 12;
    ASSERT_EQ(DecodeSentence(WithChecksum(u"$GPGSV,2,2,07,,45,90,,12,5,6,7,13,8"), data, nullptr), kCodeGsv);
    EXPECT_EQ(data.satellites[4].nPrn, 0) << "empty PRN";
    EXPECT_EQ(data.satellites[4].dElevation, 45.0);
    EXPECT_EQ(data.satellites[4].dSnr, 0.0);
    EXPECT_EQ(data.satellites[5].nPrn, 12);
    EXPECT_EQ(data.satellites[5].bUsed, 1);
    EXPECT_EQ(data.satellites[6].nPrn, 0) << "a trailing block of two fields is skipped";
    EXPECT_EQ(data.satellites[6].dElevation, 0.0);

    data = FilledRecord();
    ASSERT_EQ(DecodeSentence(WithChecksum(u"$GPGSV,1,1,00"), data, nullptr), kCodeGsv);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.satellites[i].nPrn, 0) << "no blocks still clears the group";
}

struct GsaPdopCase {
    const char* name;
    std::u16string body;
    int fixMode;
    double pdop, hdop, vdop;
    std::vector<int> used; // the slots that are not 0, from slot 0 on
};

TEST(DecodeSentence, GsaSystemIdIsLeftOutBeforeCounting)
{
    std::u16string prn24 = u"$GPGSA,A,3";
    for (int prn = 1; prn <= 24; ++prn)
        prn24 += u"," + std::u16string(1, u'0' + prn % 10);
    const std::vector<GsaPdopCase> cases = {
        {"NMEA 4.10 system id",
         u"$GPGSA,A,3,07,30,19,11,15,,,,,,,,2.88,1.20,2.62,1",
         3,
         2.88,
         1.20,
         2.62,
         {7, 30, 19, 11, 15}},
        {"system id F", u"$GPGSA,A,3,07,30,,,,,,,,,,,2.88,1.20,2.62,F", 3, 2.88, 1.20, 2.62, {7, 30}},
        {"without system id",
         u"$GPGSA,A,3,07,30,19,11,15,,,,,,,,2.88,1.20,2.62",
         3,
         2.88,
         1.20,
         2.62,
         {7, 30, 19, 11, 15}},
        {"last field 2.0 is VDOP", u"$GPGSA,A,3,07,30,,,,,,,,,,,3.5,1.5,2.0", 3, 3.5, 1.5, 2.0, {7, 30}},
        {"last field 0 is no system id", u"$GPGSA,A,3,07,30,,,,,,,,,,,3.5,1.5,2.0,0", 3, 1.5, 2.0, 0, {7, 30}},
        {"last field G is no system id", u"$GPGSA,A,3,07,30,,,,,,,,,,,3.5,1.5,2.0,G", 3, 1.5, 2.0, 0, {7, 30}},
        {"lower-case digit is no system id", u"$GPGSA,A,3,07,30,,,,,,,,,,,3.5,1.5,2.0,a", 3, 1.5, 2.0, 0, {7, 30}},
        {"seven fields", u"$GPGSA,A,2,05,1.5,1.0,9", 2, 1.5, 1.0, 9, {5}},
        {"eight fields with system id", u"$GPGSA,A,2,05,1.5,1.0,0.9,1", 2, 1.5, 1.0, 0.9, {5}},
        {"24 PRNs", prn24 + u",4.25,1.5,3.5", 3, 4.25, 1.5, 3.5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
        {"24 PRNs and a system id",
         prn24 + u",4.25,1.5,3.5,2",
         3,
         4.25,
         1.5,
         3.5,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
        {"30 PRNs and a system id",
         prn24 + u",1,2,3,4,5,6,4.25,1.5,3.5,2",
         3,
         4.25,
         1.5,
         3.5,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
    };
    for (const GsaPdopCase& c : cases) {
        GpsData data = FilledRecord();
        ASSERT_EQ(DecodeSentence(WithChecksum(c.body), data, nullptr), kCodeGsa) << c.name;
        EXPECT_EQ(data.nFixMode, c.fixMode) << c.name;
        EXPECT_EQ(data.dPdop, c.pdop) << c.name;
        EXPECT_EQ(data.dHdop, c.hdop) << c.name;
        EXPECT_EQ(data.dVdop, c.vdop) << c.name;
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(data.nUsedPrn[i], i < c.used.size() ? c.used[i] : 0) << c.name << " slot " << i;
    }
}

struct GsvSeriesCase {
    const char* name;
    std::vector<std::u16string> bodies; // decoded in order into a record of 12 satellites
    std::vector<int> prns;              // nPrn of entries 0 to 11 afterwards
};

TEST(DecodeSentence, LastGsvOfASeriesClearsTheEntriesAfterIt)
{
    const std::u16string m1 = u"$GPGSV,2,1,06,01,10,100,31,02,20,200,32,03,30,300,33,04,40,40,34";
    const std::vector<GsvSeriesCase> cases = {
        {"three to two", {m1, u"$GPGSV,2,2,06,05,50,50,35,06,60,60,36"}, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {"three to one", {u"$GPGSV,1,1,02,07,10,100,31,08,20,200,32"}, {7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"nothing in view", {u"$GPGSV,1,1,00"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"first of two keeps the rest", {m1}, {1, 2, 3, 4, 204, 205, 206, 207, 208, 209, 210, 211}},
        {"last of three", {u"$GPGSV,3,3,09,17,39,335,02"}, {200, 201, 202, 203, 204, 205, 206, 207, 17, 0, 0, 0}},
        {"series of four, message 3",
         {u"$GPGSV,4,3,16,09,1,2,3"},
         {200, 201, 202, 203, 204, 205, 206, 207, 9, 0, 0, 0}},
        {"series of four, message 4",
         {u"$GPGSV,4,4,16,10,1,2,3"},
         {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211}},
        {"message 2 of 3", {u"$GPGSV,3,2,09,05,50,50,35"}, {200, 201, 202, 203, 5, 0, 0, 0, 208, 209, 210, 211}},
    };
    for (const GsvSeriesCase& c : cases) {
        GpsData data = FilledRecord();
        for (const std::u16string& body : c.bodies)
            ASSERT_EQ(DecodeSentence(WithChecksum(body), data, nullptr), kCodeGsv) << c.name;
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(data.satellites[i].nPrn, c.prns[i]) << c.name << " entry " << i;
        for (std::size_t i = 0; i < 12; ++i) {
            if (c.prns[i] == 0) {
                EXPECT_EQ(data.satellites[i].dSnr, 0.0) << c.name << " entry " << i << " cleared whole";
            }
        }
    }
}

TEST(DecodeSentence, UsedFlagReflectsGsaSeenBeforeTheGsv)
{
    GpsData data;
    ASSERT_EQ(DecodeSentence(u"$GPGSV,3,3,09,17,39,335,02*4B", data, nullptr), kCodeGsv);
    ASSERT_EQ(DecodeSentence(kDemoGsa, data, nullptr), kCodeGsa);
    EXPECT_EQ(data.satellites[8].bUsed, 0) << "stays until the next GSV of its group";
    ASSERT_EQ(DecodeSentence(u"$GPGSV,3,3,09,17,39,335,02*4B", data, nullptr), kCodeGsv);
    EXPECT_EQ(data.satellites[8].bUsed, 1);
}

int g_nextRandom = 0;
int FixedRandom()
{
    return g_nextRandom;
}

TEST(DecodeSentence, DemoSubstitution)
{
    DemoSentences demo = BuiltInDemoSentences();
    demo.random = FixedRandom;

    GpsData data = FilledRecord();
    EXPECT_EQ(DecodeSentence(u"$GPGGA,bad checksum*00", data, &demo), kCodeGga);
    EXPECT_EQ(data.dAltitude, 0.0) << "the demonstration GGA was stored";

    EXPECT_EQ(DecodeSentence(u"$GPRMC,", data, &demo), kCodeRmc);
    EXPECT_EQ(data.nDate, 90307);
    EXPECT_EQ(DecodeSentence(u"$GPGSA,", data, &demo), kCodeGsa);
    EXPECT_EQ(data.dPdop, 7.5);
    EXPECT_EQ(DecodeSentence(kDemoGga.substr(0, 6), data, &demo), kCodeNone) << "six characters identify nothing";
    EXPECT_EQ(DecodeSentence(u"$GNGGA,1,2,3", data, &demo), kCodeNone);

    struct GsvPick {
        int random;
        int group; // 0, 1 or 2: which demonstration GSV was stored
    };
    const GsvPick picks[] = {{0, 0}, {10922, 0}, {10923, 1}, {21844, 1}, {21845, 2}, {32766, 2}, {32767, 2}};
    const int firstPrn[3] = {1, 9, 17};
    for (const GsvPick& p : picks) {
        GpsData fresh;
        g_nextRandom = p.random;
        EXPECT_EQ(DecodeSentence(u"$GPGSV,", fresh, &demo), kCodeGsv) << p.random;
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(fresh.satellites[4 * g].nPrn, g == p.group ? firstPrn[g] : 0) << p.random << " group " << g;
    }
}

TEST(DecodeSentence, DemoWithTheLibraryRandomSource)
{
    const DemoSentences demo = BuiltInDemoSentences();
    ASSERT_EQ(demo.random, nullptr);
    std::srand(7);
    bool seen[3] = {};
    for (int n = 0; n < 200; ++n) {
        GpsData data;
        ASSERT_EQ(DecodeSentence(u"$GPGSV,", data, &demo), kCodeGsv);
        int filled = 0;
        for (int g = 0; g < 3; ++g) {
            if (data.satellites[4 * g].nPrn != 0) {
                seen[g] = true;
                ++filled;
            }
        }
        ASSERT_EQ(filled, 1);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "all three GSVs come up";
}

} // namespace
