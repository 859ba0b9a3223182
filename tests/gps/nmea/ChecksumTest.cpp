#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NmeaLines.h"
#include "gps/nmea/Checksum.h"
#include "gps/receiver/DemoSentences.h"

namespace {

std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

struct ValidityCase {
    const char* name;
    std::u16string line;
    bool valid;
};

TEST(IsValidSentence, ChecksumAndShapeRules)
{
    const std::vector<ValidityCase> cases = {
        {"demo GGA", std::u16string(kDemoGga), true},
        {"demo GSA", std::u16string(kDemoGsa), true},
        {"demo GSV 1", std::u16string(kDemoGsv1), true},
        {"demo GSV 2", std::u16string(kDemoGsv2), true},
        {"demo GSV 3", std::u16string(kDemoGsv3), true},
        {"demo RMC", std::u16string(kDemoRmc), true},
        {"lower-case checksum", u"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3d", false},
        {"no checksum", u"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4", false},
        {"wrong checksum", u"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3E", false},
        {"one checksum digit", u"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*D", false},
        {"other talker", WithChecksum(u"$GNRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,"), false},
        {"shortest valid", WithChecksum(u"$GPXYZ"), true},
        {"eight characters", WithChecksum(u"$GPXY"), false},
        {"empty", u"", false},
        {"high byte counts by its low 8 bits", WithChecksum(u"$GPTXT,\u0141"), true},
    };
    for (const ValidityCase& c : cases)
        EXPECT_EQ(IsValidSentence(c.line), c.valid) << c.name;
    // U+0141 has low byte 0x41 ('A'): it checks as "A" would.
    EXPECT_EQ(WithChecksum(u"$GPTXT,\u0141").substr(9), WithChecksum(u"$GPTXT,A").substr(9));
}

TEST(IsValidSentence, EveryCharacterCountsAtEveryLength)
{
    // Lines of every length from the shortest on: the checksum must cover each character between
    // "$" and "*", wherever it stands, so changing any one of them must fail the test.
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,.-";
    for (std::size_t bodyLength = 3; bodyLength <= 40; ++bodyLength) {
        std::u16string body = u"$GP";
        for (std::size_t i = 3; i < bodyLength + 3; ++i)
            body += letters[(i * 7) % letters.size()];
        const std::u16string line = WithChecksum(body);
        SCOPED_TRACE(Narrow(line));
        EXPECT_TRUE(IsValidSentence(line));
        for (std::size_t i = 3; i + 3 < line.size(); ++i) {
            std::u16string changed = line;
            changed[i] ^= 1;
            EXPECT_FALSE(IsValidSentence(changed)) << "character " << i << " changed";
        }
    }
}

} // namespace
