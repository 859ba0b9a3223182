#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamilyFeed.h"
#include "gps/receiver/ColdStart.h"
#include "gps/receiver/ReceiverFamilies.h"

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(ReceiverFamilies, ResetCommandsAsTheFamiliesDocumentThem)
{
    struct Case {
        ReceiverFamily family;
        StartKind kind;
        std::string expected;
    };
    const Case cases[] = {
        {ReceiverFamily::Sirf, StartKind::Cold, std::string(ColdStartSentence)}, // the program's own cold start
        {ReceiverFamily::Sirf, StartKind::Warm, "$PSRF104,0,0,0,96000,237759,1946,12,2*1B\r\n"},
        {ReceiverFamily::Sirf, StartKind::Hot, "$PSRF104,0,0,0,96000,237759,1946,12,1*18\r\n"},
        {ReceiverFamily::Mtk, StartKind::Cold, "$PMTK103*30\r\n"},
        {ReceiverFamily::Mtk, StartKind::Warm, "$PMTK102*31\r\n"},
        {ReceiverFamily::Mtk, StartKind::Hot, "$PMTK101*32\r\n"},
        {ReceiverFamily::Ubx, StartKind::Cold,
         Bytes({0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x61})},
        {ReceiverFamily::Ubx, StartKind::Warm,
         Bytes({0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x11, 0x6C})},
        {ReceiverFamily::Ubx, StartKind::Hot,
         Bytes({0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x68})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResetCommand(c.family, c.kind), c.expected) << FamilyName(c.family) << " " << StartKindName(c.kind);
    EXPECT_EQ(VersionQuery(ReceiverFamily::Mtk), "$PMTK605*31\r\n");
    EXPECT_EQ(VersionQuery(ReceiverFamily::Ubx), Bytes({0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34}));
    EXPECT_EQ(VersionQuery(ReceiverFamily::Sirf), "");
}

TEST(ReceiverFamilies, NamesReadBack)
{
    for (ReceiverFamily f : {ReceiverFamily::Sirf, ReceiverFamily::Mtk, ReceiverFamily::Ubx})
        EXPECT_EQ(FamilyFromName(FamilyName(f)), f);
    for (StartKind k : {StartKind::Cold, StartKind::Warm, StartKind::Hot})
        EXPECT_EQ(StartKindFromName(StartKindName(k)), k);
    EXPECT_FALSE(FamilyFromName("SiRF"));
    EXPECT_FALSE(StartKindFromName("lukewarm"));
}

std::string MonVer(std::string software, std::string hardware)
{
    software.resize(30, '\0');
    hardware.resize(10, '\0');
    return UbxFrame(0x0A, 0x04, software + hardware + std::string(30, '\0'));
}

TEST(FamilyRecogniser, TellsTheFamilyAndIdentityFromWhatTheReceiverSends)
{
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::optional<ReceiverFamily> family;
        std::string identity;
    };
    const std::string nmea = "$GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C\r\n";
    const std::string monVer = MonVer("ROM CORE 3.01 (107888)", "00080000");
    const Case cases[] = {
        {"plain NMEA tells nothing", {nmea, nmea}, std::nullopt, ""},
        {"MTK start-up text", {"$PMTK011,MTKGPS*08\r\n$PMTK010,001*2E\r\n"}, ReceiverFamily::Mtk, "MTKGPS"},
        {"MTK version answer wins over the start-up text",
         {"$PMTK011,MTKGPS*08\r\n", nmea, "$PMTK705,AXN_5.1.7_3333_19020118,0027,SIMULATED,1.0*79\r\n"},
         ReceiverFamily::Mtk,
         "AXN_5.1.7_3333_19020118"},
        {"SiRF text, split across reads",
         {"$PSRFTXT,Version G", "SW3.5.0*6C\r", "\n"},
         ReceiverFamily::Sirf,
         "Version GSW3.5.0"},
        {"u-blox text",
         {"$GPTXT,01,01,02,u-blox ag - www.u-blox.com*50\r\n"},
         ReceiverFamily::Ubx,
         "u-blox ag - www.u-blox.com"},
        {"UBX-MON-VER between sentences",
         {nmea + monVer + nmea},
         ReceiverFamily::Ubx,
         "ROM CORE 3.01 (107888) / 00080000"},
        {"a wrong checksum is noise", {"$PMTK011,MTKGPS*09\r\n"}, std::nullopt, ""},
        {"a UBX frame with a wrong checksum is noise",
         {monVer.substr(0, monVer.size() - 1) + "\x01" + nmea},
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyRecogniser r;
        FamilyFeed feed(r);
        for (const std::string& read : c.reads)
            feed.Feed(read);
        EXPECT_EQ(r.Family(), c.family);
        EXPECT_EQ(r.Identity(), c.identity);
    }
    // A frame fed one byte at a time.
    FamilyRecogniser bytewise;
    FamilyFeed bytewiseFeed(bytewise);
    for (char b : monVer)
        bytewiseFeed.Feed(std::string_view(&b, 1));
    EXPECT_EQ(bytewise.Family(), ReceiverFamily::Ubx);
}

} // namespace
