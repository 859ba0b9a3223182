#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NmeaLines.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/sky/AllSystemsDecoder.h"

namespace {

// The list as "label:snr" texts, "*" after a used satellite.
std::vector<std::string> Listed(const GpsData& data)
{
    std::vector<std::string> out;
    for (const GnssSatellite& s : data.gnssSatellites) {
        const std::u16string label = SatelliteLabel(s);
        out.push_back(std::string(label.begin(), label.end()) + ":" + std::to_string(static_cast<int>(s.dSnr)) +
                      (s.bUsed ? "*" : ""));
    }
    return out;
}

using Texts = std::vector<std::string>;

// A table case: sentence bodies to feed and the texts expected after them.
struct FeedCase {
    const char* name;
    std::vector<std::u16string> bodies;
    Texts expected;
};

struct Fixture {
    AllSystemsDecoder decoder;
    GpsData data;

    // Decodes sentence bodies (the checksum is added), expecting each to be stored.
    void Feed(const std::vector<std::u16string>& bodies)
    {
        for (const std::u16string& body : bodies) {
            const std::u16string line = WithChecksum(body);
            EXPECT_NE(decoder.Decode(ParsedLine(line), data, nullptr), kCodeNone)
                << std::string(line.begin(), line.end());
        }
    }
};

struct TalkerCase {
    std::u16string body;
    int code;
};

TEST(AllSystemsDecoder, EveryTalkerOfTheTableAndNoOther)
{
    const std::vector<TalkerCase> cases = {
        {u"$GNRMC,000951.00,A,4404.13570,N,12118.85775,W,0.124,,100117,,,A", kCodeRmc},
        {u"$GLRMC,000951.00,A,4404.13570,N,12118.85775,W,0.124,,100117,,,A", kCodeRmc},
        {u"$GAGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01,1139.7,M,-21.4,M,,", kCodeGga},
        {u"$GBGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01,1139.7,M,-21.4,M,,", kCodeGga},
        {u"$BDGSA,A,3,214,,,,,,,,,,,,2.1,1.1,1.7", kCodeGsa},
        {u"$GQGSV,1,1,01,02,05,042,29", kCodeGsv},
        {u"$GIGSV,1,1,01,03,05,042,29", kCodeGsv},
        {u"$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,", kCodeRmc},
        {u"$QZGSV,1,1,01,02,05,042,29", kCodeGsv},
        {u"$PQGSA,A,3,,,,,,,,,,,,,1.2,0.9,0.9,5", kCodeGsa},
        {u"$GXGSV,1,1,01,02,05,042,29", kCodeNone},
        {u"$IIGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01,1139.7,M,-21.4,M,,", kCodeNone},
        {u"$GNVTG,,T,,M,0.124,N,0.230,K,A", kCodeNone},
        {u"$GNGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01", kCodeNone},
        {u"$GNGSA,A,3,01,1.5,1.0", kCodeNone},
    };
    for (const TalkerCase& c : cases) {
        AllSystemsDecoder decoder;
        GpsData data;
        EXPECT_EQ(decoder.Decode(ParsedLine(WithChecksum(c.body)), data, nullptr), c.code)
            << std::string(c.body.begin(), c.body.end());
    }
    AllSystemsDecoder decoder;
    GpsData data;
    EXPECT_EQ(decoder.Decode(ParsedLine(u"$GNRMC,000951.00,A,4404.13570,N,12118.85775,W,0.124,,100117,,,A*00"), data,
                             nullptr),
              kCodeNone)
        << "wrong checksum";
}

TEST(AllSystemsDecoder, FixFromCombinedSentencesAsTheDefaultStoresIt)
{
    Fixture f;
    f.Feed({u"$GNRMC,000951.00,A,4404.13570,N,12118.85775,W,0.124,,100117,,,A",
            u"$GNGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01,1139.7,M,-21.4,M,,",
            u"$GNGSA,A,3,29,20,18,16,51,44,26,,,,,,1.03,0.57,0.86,1"});
    EXPECT_EQ(f.data.nDate, 100117);
    EXPECT_EQ(f.data.nTime, 951);
    EXPECT_EQ(f.data.strLatHemisphere, u"N");
    EXPECT_EQ(f.data.strLonHemisphere, u"W");
    EXPECT_EQ(f.data.dLatitude, NmeaToDegrees(4404.13570));
    EXPECT_EQ(f.data.dLongitude, NmeaToDegrees(12118.85775));
    EXPECT_EQ(f.data.dSpeedKnots, 0.124);
    EXPECT_EQ(f.data.dAltitude, 1139.7);
    EXPECT_EQ(f.data.nFixMode, 3);
    EXPECT_EQ(f.data.dPdop, 1.03);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f.data.nUsedPrn[i], 0) << "the twelve-entry tables stay out of it";
}

TEST(AllSystemsDecoder, UsedSatellitesAreTheUnionOfTheEpochsGsa)
{
    const std::vector<std::u16string> gsv = {
        u"$GPGSV,1,1,04,07,46,259,27,09,67,312,39,46,31,150,33,193,20,100,22",
        u"$GLGSV,1,1,03,70,76,297,22,80,78,285,25,07,10,10,10",
        u"$GAGSV,1,1,02,03,44,149,41,05,42,071,39,7",
        u"$GBGSV,1,1,02,07,03,328,30,27,78,059,44,1",
    };
    const std::vector<FeedCase> cases = {
        {"repeated $GNGSA by numbering",
         {u"$GNGSA,A,3,07,46,193,,,,,,,,,,1.71,1.01,1.38", u"$GNGSA,A,3,80,,,,,,,,,,,,1.71,1.01,1.38"},
         {"G7:27*", "G9:39", "R6:22", "R7:10", "R16:25*", "E3:41", "E5:39", "C7:30", "C27:44", "J1:22*", "S46:33*"}},
        {"system ids",
         {u"$GNGSA,A,3,09,,,,,,,,,,,,1.03,0.57,0.86,1", u"$GNGSA,A,3,07,,,,,,,,,,,,1.03,0.57,0.86,2",
          u"$GNGSA,A,3,05,,,,,,,,,,,,1.03,0.57,0.86,3", u"$GNGSA,A,3,07,27,,,,,,,,,,,1.03,0.57,0.86,4"},
         {"G7:27", "G9:39*", "R6:22", "R7:10*", "R16:25", "E3:41", "E5:39*", "C7:30*", "C27:44*", "J1:22", "S46:33"}},
        {"one talker per system",
         {u"$GPGSA,A,3,07,,,,,,,,,,,,1.5,0.9,1.2", u"$GLGSA,A,3,70,,,,,,,,,,,,1.5,0.9,1.2",
          u"$GAGSA,A,3,03,,,,,,,,,,,,1.5,0.9,1.2", u"$BDGSA,A,3,207,,,,,,,,,,,,1.5,0.9,1.2"},
         {"G7:27*", "G9:39", "R6:22*", "R7:10", "R16:25", "E3:41*", "E5:39", "C7:30*", "C27:44", "J1:22", "S46:33"}},
    };
    for (const FeedCase& c : cases) {
        Fixture f;
        // An earlier epoch's GSA, ended by the RMC: its satellites are not used any more.
        f.Feed(
            {u"$GNGSA,A,3,09,05,27,,,,,,,,,,1.0,0.5,0.8,1", u"$GNRMC,000951.00,A,4404.1,N,12118.8,W,0.1,,100117,,,A"});
        f.Feed(c.bodies);
        f.Feed(gsv);
        EXPECT_EQ(Listed(f.data), c.expected) << c.name;
    }
}

TEST(AllSystemsDecoder, SeriesOfEachTalkerAndSignalStayApart)
{
    Fixture f;
    f.Feed({u"$GPGSV,2,1,05,01,10,100,31,02,20,200,32,03,30,300,33,04,40,40,34",
            u"$GLGSV,2,1,05,65,10,100,21,66,20,200,22,67,30,300,23,68,40,40,24", u"$GPGSV,2,2,05,05,50,50,35",
            u"$GLGSV,2,2,05,69,50,50,25"});
    EXPECT_EQ(Listed(f.data),
              (Texts{"G1:31", "G2:32", "G3:33", "G4:34", "G5:35", "R1:21", "R2:22", "R3:23", "R4:24", "R5:25"}));
    // A cut-short GLONASS series keeps its last view; GPS goes on.
    f.Feed({u"$GLGSV,2,1,05,70,10,100,26,71,20,200,27,72,30,300,28,73,40,40,29", u"$GPGSV,1,1,01,06,60,60,36"});
    EXPECT_EQ(Listed(f.data), (Texts{"G6:36", "R1:21", "R2:22", "R3:23", "R4:24", "R5:25"}));
    // NMEA 4.11: two GPS signals, one satellite on both shows its stronger one.
    f.Feed({u"$GPGSV,1,1,02,06,60,60,36,07,10,10,20,1", u"$GPGSV,1,1,02,07,10,10,41,12,5,5,0,8"});
    EXPECT_EQ(Listed(f.data), (Texts{"G6:36", "G7:41", "G12:0", "R1:21", "R2:22", "R3:23", "R4:24", "R5:25"}))
        << "the signal-less GPS series stays until it drops out";
    // A series of four messages, 16 satellites.
    for (int n = 1; n <= 4; ++n) {
        std::u16string body = u"$GAGSV,4,";
        body += static_cast<char16_t>(u'0' + n);
        body += u",16";
        for (int b = 1; b <= 4; ++b)
            body += u"," + std::u16string(1, u'0' + (b + 4 * (n - 1)) / 10) +
                    std::u16string(1, u'0' + (b + 4 * (n - 1)) % 10) + u",10,10,30";
        body += u",7";
        f.Feed({body});
    }
    int galileo = 0;
    for (const GnssSatellite& s : f.data.gnssSatellites)
        galileo += s.system == GnssSystem::Galileo;
    EXPECT_EQ(galileo, 16);
}

TEST(AllSystemsDecoder, SbasAndQzssNumbering)
{
    Fixture f;
    f.Feed({u"$GPGSV,1,1,04,46,31,150,40,120,10,10,30,193,20,20,25,51,37,160,35",
            u"$GQGSV,1,1,02,02,05,042,29,193,20,20,27", u"$GLGSV,1,1,01,07,10,10,11"});
    EXPECT_EQ(Listed(f.data), (Texts{"R7:11", "J1:27", "J2:29", "S33:30", "S46:40", "S51:35"}))
        << "J1 on GPS and QZSS talkers is one satellite, with its stronger signal";
    GnssSatelliteList list = f.data.gnssSatellites;
    EXPECT_TRUE(list.entries[0].bHasPosition);
}

TEST(AllSystemsDecoder, EmptyPositionsAndNumbers)
{
    Fixture f;
    f.Feed({u"$GLGSV,1,1,03,66,,,38,,10,10,20,74,52,302,,0"});
    ASSERT_EQ(f.data.gnssSatellites.nCount, 2) << "a block without a number is no satellite";
    EXPECT_FALSE(f.data.gnssSatellites.entries[0].bHasPosition);
    EXPECT_EQ(f.data.gnssSatellites.entries[0].dSnr, 38.0);
    EXPECT_TRUE(f.data.gnssSatellites.entries[1].bHasPosition);
    EXPECT_EQ(f.data.gnssSatellites.entries[1].dSnr, 0.0);
}

TEST(AllSystemsDecoder, DemonstrationSentencesFromAnyTalker)
{
    DemoSentences demo = BuiltInDemoSentences();
    demo.random = [] { return 0; };
    AllSystemsDecoder decoder;
    GpsData data;
    EXPECT_EQ(decoder.Decode(ParsedLine(u"$GNRMC,anything*00"), data, &demo), kCodeRmc);
    EXPECT_EQ(data.nDate, 90307);
    EXPECT_EQ(decoder.Decode(ParsedLine(u"$GNGSA,"), data, &demo), kCodeGsa);
    EXPECT_EQ(decoder.Decode(ParsedLine(u"$GLGSV,"), data, &demo), kCodeGsv);
    EXPECT_EQ(Listed(data), (Texts{"G1:10*", "G3:21*", "G5:26*", "G7:25*"})) << "the first demonstration GSV";
    EXPECT_EQ(decoder.Decode(ParsedLine(u"$GXGSV,"), data, &demo), kCodeNone);
}

// Each satellite's signals as "label:id/snr,id/snr".
Texts Signals(const GpsData& data)
{
    Texts out;
    for (const GnssSatellite& s : data.gnssSatellites) {
        const std::u16string label = SatelliteLabel(s);
        std::string text = std::string(label.begin(), label.end()) + ":";
        for (int i = 0; i < s.nSignals; ++i)
            text += (i ? "," : "") + std::to_string(s.signalEntries[i].nSignalId) + "/" +
                    std::to_string(static_cast<int>(s.signalEntries[i].dSnr));
        out.push_back(text);
    }
    return out;
}

TEST(AllSystemsDecoder, EverySignalOfASatellite)
{
    const std::vector<FeedCase> cases = {
        {"dual band, L1 C/A and L5-Q",
         {u"$GPGSV,1,1,02,06,60,60,36,07,10,10,20,1", u"$GPGSV,1,1,02,07,10,10,41,12,5,5,,8"},
         {"G6:1/36", "G7:1/20,8/41", "G12:8/0"}},
        {"no signal id: the system's primary signal",
         {u"$GPGSV,1,1,01,06,60,60,36", u"$GAGSV,1,1,01,03,44,149,41", u"$GBGSV,1,1,01,07,03,328,30"},
         {"G6:1/36", "E3:7/41", "C7:1/30"}},
        {"the id in the last message only: each message's satellites on its own signal",
         {u"$GPGSV,3,1,10,01,10,100,31,02,20,200,32,03,30,300,33,04,40,40,34",
          u"$GPGSV,3,2,10,05,50,50,35,07,10,10,36,08,10,10,37,10,10,10,38", u"$GPGSV,3,3,10,06,,,40,09,,,27,30,,,39,8"},
         {"G1:1/31", "G2:1/32", "G3:1/33", "G4:1/34", "G5:1/35", "G6:8/40", "G7:1/36", "G8:1/37", "G9:8/27", "G10:1/38",
          "G30:8/39"}},
        {"a series without an id beside series with ids: a signal of its own",
         {u"$GBGSV,1,1,02,07,40,100,38,19,60,200,41,1", u"$GBGSV,1,1,02,07,40,100,33,19,60,200,36"},
         {"C7:1/38,16/33", "C19:1/41,16/36"}},
        {"a talker that never sends ids keeps its primary signal beside talkers that do",
         {u"$GPGSV,1,1,01,06,60,60,36,1", u"$PQGSV,1,1,01,07,03,328,30"},
         {"G6:1/36", "C7:1/30"}},
        {"Galileo numbered from 101 in its own series",
         {u"$GAGSV,1,1,02,101,10,100,31,136,20,200,32,7"},
         {"E1:7/31", "E36:7/32"}},
        {"the same signal in two series keeps its stronger value",
         {u"$GPGSV,1,1,01,07,10,10,20,1", u"$GNGSV,1,1,01,07,10,10,25,1"},
         {"G7:1/25"}},
    };
    for (const FeedCase& c : cases) {
        Fixture f;
        f.Feed(c.bodies);
        EXPECT_EQ(Signals(f.data), c.expected) << c.name;
    }
}

TEST(AllSystemsDecoder, VendorTalkersOfBeiDouAndQzss)
{
    Fixture f;
    f.Feed({u"$PQGSV,2,1,08,02,20,116,,03,,,,05,34,137,,07,06,045,,0,4",
            u"$PQGSV,2,2,08,09,16,119,,10,27,049,,16,07,123,,19,36,213,,0,4",
            u"$QZGSV,1,1,01,193,34,332,35,,,,,,,,,,,,"});
    EXPECT_EQ(Listed(f.data), (Texts{"C2:0", "C3:0", "C5:0", "C7:0", "C9:0", "C10:0", "C16:0", "C19:0", "J1:35"}));
}

TEST(AllSystemsDecoder, NoLiveSeriesIsPushedOutAndMalformedOnesTakeNothing)
{
    Fixture f;
    // Every talker on two signals: twenty live series, each with satellites of its own.
    const std::u16string talkers[] = {u"GP", u"GL", u"GA", u"GB", u"BD", u"GQ", u"GI", u"GN", u"PQ", u"QZ"};
    const std::u16string numbers[] = {u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09", u"10"};
    for (int round = 0; round < 3; ++round) {
        for (int t = 0; t < 10; ++t) {
            f.Feed({u"$" + talkers[t] + u"GSV,1,1,01," + numbers[t] + u",10,10,30,1",
                    u"$" + talkers[t] + u"GSV,1,1,01," + numbers[t] + u",10,10,31,5"});
            // Malformed messages of new series in between: a count of 0 and a number beyond the count.
            f.Feed({u"$" + talkers[t] + u"GSV,0,1,01,20,10,10,30,3", u"$" + talkers[t] + u"GSV,2,3,01,21,10,10,30,4"});
        }
    }
    int signalCount = 0;
    for (const GnssSatellite& s : f.data.gnssSatellites)
        signalCount += s.nSignals;
    EXPECT_EQ(f.data.gnssSatellites.nCount, 10) << "G1 R2 E3 C4 C5 J6 I7 G8 C9 J10, none of the malformed ones";
    EXPECT_EQ(signalCount, 20);
}

TEST(AllSystemsDecoder, LongGsaIsReadToItsEnd)
{
    // A 4 KB GSA of one satellite repeated, with PDOP, HDOP, VDOP and a system id at the end.
    std::u16string body = u"$GNGSA,A,3";
    while (body.size() < 4000)
        body += u",07";
    body += u",2.5,1.5,2.0,1";
    Fixture f;
    f.Feed({body, u"$GPGSV,1,1,02,07,10,10,20,09,10,10,30"});
    EXPECT_EQ(f.data.dPdop, 2.5);
    EXPECT_EQ(Listed(f.data), (Texts{"G7:20*", "G9:30"}));
    // One more used satellite at the very end of the list.
    f.Feed({body.substr(0, body.size() - 14) + u",09,2.5,1.5,2.0,1", u"$GPGSV,1,1,02,07,10,10,20,09,10,10,30"});
    EXPECT_EQ(Listed(f.data), (Texts{"G7:20*", "G9:30*"}));
}

} // namespace
