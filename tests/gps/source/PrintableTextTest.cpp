// Text from outside made fit for a terminal: what could move the cursor, reorder the line or
// confuse a terminal's decoder is escaped, the rest passes as it is.
#include "gps/source/PrintableText.h"

#include <gtest/gtest.h>

TEST(PrintableText, EscapesWhatIsNotPrintableUtf8)
{
    const struct {
        std::string_view text;
        std::string_view printed;
    } cases[] = {
        {"plain text, \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0",
         "plain text, \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xb0"},
        {std::string_view("a\0b\x1b[2Jc\x7f", 9), "a\\x00b\\x1b[2Jc\\x7f"},
        {"C1 \xc2\x9b in UTF-8", "C1 \\xc2\\x9b in UTF-8"},
        {"a lone CSI \x9b byte", "a lone CSI \\x9b byte"},
        {"invalid \xff\xfe, cut \xe2\x82", "invalid \\xff\\xfe, cut \\xe2\\x82"},
        {"overlong \xc0\xaf and \xe0\x80\xaf", "overlong \\xc0\\xaf and \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"right-to-left \xe2\x80\xae override", "right-to-left \\xe2\\x80\\xae override"},
        {"isolate \xe2\x81\xa6x\xe2\x81\xa9 and mark \xe2\x80\x8f",
         "isolate \\xe2\\x81\\xa6x\\xe2\\x81\\xa9 and mark \\xe2\\x80\\x8f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text, 1000), c.printed) << c.printed;
}

TEST(PrintableText, CutsAtTheLimitWithoutSplittingASequence)
{
    EXPECT_EQ(PrintableText("abc\xe2\x82\xac", 5), "abc...");
    EXPECT_EQ(PrintableText("ab\x1b", 5), "ab...");
    EXPECT_EQ(PrintableText("abcdef", 6), "abcdef");
}
