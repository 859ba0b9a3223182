// Received bytes to UTF-16 through the locale's encoding (UTF-8 here), appended to what a
// buffer already holds; and UTF-8 to UTF-16 whatever the locale.
#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Converts byte strings to UTF-16 and compares the result unit for unit with the expected text,
// for malformed input as well as valid. The CodePage tests set a UTF-8 locale and go through
// AppendLocalToWide and WriteLocalToWide, while the Utf8ToWide test calls its function without the
// fixture. Tables of TextCase serve both, with the name printed when a case fails; bytes and text
// are string objects so that they can hold a zero in the middle, given an explicit length.
struct TextCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class CodePage : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The locale belongs to the whole process and is
    // not put back; setlocale returns null where C.UTF-8 is not installed, which fails the suite
    // here.
    static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }

    static std::u16string Appended(std::string_view bytes)
    {
        // The buffer starts with one unit, so a conversion that overwrites or clears what is there
        // shows up in each comparison.
        std::u16string out = u">";
        platform::AppendLocalToWide(bytes, out);
        return out;
    }
};

TEST_F(CodePage, AsciiOfEveryLengthAndOffsetIsCopiedUnitForUnit)
{
    // Lengths around the run sizes that are taken in one go, starting at every offset.
    const std::string text = "$GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17\r";
    for (std::size_t offset = 0; offset < 9; ++offset) {
        for (std::size_t length = 0; offset + length <= 40; ++length) {
            const std::string bytes = text.substr(offset, length);
            // Widening char by char gives the expected text for ASCII alone; length 0 must leave
            // just the ">".
            EXPECT_EQ(Appended(bytes), u">" + std::u16string(bytes.begin(), bytes.end())) << bytes;
        }
    }
}

TEST_F(CodePage, NonAsciiBytesGoThroughTheLocale)
{
    // Some literals are split because a hex escape swallows the hex digits after it: "\xFF"
    // followed directly by CD would be read as one escape. The four bytes of U+1F6F0 become the
    // two units D83D DEF0, and a character cut off after two bytes gives one U+FFFD for each.
    const TextCase cases[] = {
        {"two-byte character", "caf\xC3\xA9", u"caf\u00E9"},
        {"between word-long ASCII runs", "ABCDEFGHIJ\xC3\xA9KLMNOPQRSTU", u"ABCDEFGHIJ\u00E9KLMNOPQRSTU"},
        {"three-byte character at the start",
         "\xE2\x82\xAC"
         "12345678",
         u"\u20AC12345678"},
        {"surrogate pair", "x\xF0\x9F\x9B\xB0y", u"x\U0001F6F0y"},
        {"invalid byte",
         "AB\xFF"
         "CD",
         u"AB\uFFFDCD"},
        {"lone continuation bytes", "\x80\x80", u"\uFFFD\uFFFD"},
        {"character cut off at the end", "12345678\xE2\x82", u"12345678\uFFFD\uFFFD"},
        {"zero byte", std::string("A\0B", 3), std::u16string(u"A\0B", 3)},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Appended(c.bytes), u">" + c.text) << c.name;
}

TEST_F(CodePage, NonAsciiCharacterAtEveryPlaceOfALongerText)
{
    // Lengths around the sixteen-byte steps, with the character in the first, a middle or the last step.
    const std::string ascii = "$GPGSV,3,1,10,03,41,050,46,07,60,317,49*71";
    // The two-byte character makes the input 17 to 38 bytes long. With at = 15 it occupies bytes
    // 15 and 16 and so straddles the first sixteen-byte step.
    for (std::size_t length = 15; length <= 36; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            const std::string bytes = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at, length - at);
            const std::u16string text = std::u16string(ascii.begin(), ascii.begin() + at) + u"\u00E9" +
                                        std::u16string(ascii.begin() + at, ascii.begin() + length);
            EXPECT_EQ(Appended(bytes), u">" + text) << bytes;
        }
    }
}

TEST_F(CodePage, WritingIntoAReusedBufferKeepsWhatFollowsAndGrowsOnlyWhenShort)
{
    std::u16string buffer = u"0123456789";
    // The return value is the position after the last unit written, not the count: 2 + 3 units =
    // 5.
    EXPECT_EQ(platform::WriteLocalToWide("ab\xC3\xA9", buffer, 2), 5u);
    EXPECT_EQ(buffer, u"01ab\u00E956789") << "one unit for the two bytes, the rest as it was";
    const std::string longer = "$GPGSV,3,1,10,03,41,050,46*71";
    // The 29 characters from position 8 need 37 units where the buffer has 10, so it must grow and
    // keep the first eight.
    EXPECT_EQ(platform::WriteLocalToWide(longer, buffer, 8), 8 + longer.size());
    // Only the written part is compared, since the buffer may be longer than that.
    EXPECT_EQ(buffer.substr(0, 8 + longer.size()), u"01ab\u00E9567" + std::u16string(longer.begin(), longer.end()));
}

TEST_F(CodePage, LongNonAsciiTextKeepsEveryCharacter)
{
    std::string bytes;
    std::u16string text = u">";
    // Cycles through four-byte, two-byte and one-byte characters, 4668 bytes in all for 2667
    // units, so the output length matches neither the byte count nor the character count.
    for (int i = 0; i < 2000; ++i) {
        bytes += i % 3 == 0 ? "\xF0\x9F\x9B\xB0" : i % 3 == 1 ? "\xC3\xA9" : "a";
        text += i % 3 == 0 ? u"\U0001F6F0" : i % 3 == 1 ? u"\u00E9" : u"a";
    }
    EXPECT_EQ(Appended(bytes), text);
}

TEST(Utf8ToWide, ShortestFormsOnly)
{
    // Every byte that does not start a valid shortest form gives one U+FFFD.
    const TextCase cases[] = {
        {"ASCII", "/dev/ttyUSB0", u"/dev/ttyUSB0"},
        {"zero byte", std::string("A\0B", 3), std::u16string(u"A\0B", 3)},
        {"smallest two-byte form", "\xC2\x80", u"\u0080"},
        {"largest two-byte form", "\xDF\xBF", u"\u07FF"},
        {"smallest three-byte form", "\xE0\xA0\x80", u"\u0800"},
        {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"first after the surrogates", "\xEE\x80\x80", u"\uE000"},
        {"largest three-byte form", "\xEF\xBF\xBF", u"\uFFFF"},
        {"smallest four-byte form", "\xF0\x90\x80\x80", u"\U00010000"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"overlong zero", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong two-byte slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong two-byte form of U+007F", "\xC1\xBF", u"\uFFFD\uFFFD"},
        {"overlong three-byte slash",
         "a\xE0\x80\xAF"
         "b",
         u"a\uFFFD\uFFFD\uFFFDb"},
        {"overlong three-byte form of U+07FF", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four-byte form of U+FFFF", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"first surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"last surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"lead byte without its continuation",
         "\xC3"
         "a",
         u"\uFFFDa"},
        {"character cut off at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"bytes never used", "\xFE\xFF", u"\uFFFD\uFFFD"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(platform::Utf8ToWide(c.bytes), c.text) << c.name;
}

} // namespace
