#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/nmea/NmeaFields.h"

namespace {

std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

struct SplitCase {
    std::u16string text;
    std::vector<std::u16string> fields;
};

TEST(SplitFields, KeepsEmptyFieldsAndTheChecksumSuffix)
{
    const std::vector<SplitCase> cases = {
        {u"", {u""}},
        {u",", {u"", u""}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u" a , b ", {u" a ", u" b "}},
        {u"$GPGSV,3,3,09,17,39,335,02*4B", {u"$GPGSV", u"3", u"3", u"09", u"17", u"39", u"335", u"02*4B"}},
    };
    for (const SplitCase& c : cases) {
        NmeaFields f;
        SplitFields(c.text, u',', f);
        ASSERT_EQ(f.size(), c.fields.size()) << Narrow(c.text);
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_EQ(f[i], c.fields[i]) << Narrow(c.text) << " field " << i;
        EXPECT_EQ(f[f.size()], u"") << "past the end";
    }
}

TEST(SplitFields, FieldsBeyondTheKeptPositions)
{
    std::u16string text;
    const std::size_t count = NmeaFields::kStoredFields * 2 + 5;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += u',';
        if (i % 3)
            text += u"f" + std::u16string(1, u'a' + i % 26);
    }
    NmeaFields f;
    SplitFields(text, u',', f);
    ASSERT_EQ(f.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(f[i], i % 3 ? u"f" + std::u16string(1, u'a' + i % 26) : u"") << i;
    EXPECT_EQ(f[count + 10], u"");
}

TEST(SplitFields, EveryLengthAndPlacementOfSeparators)
{
    // Texts of 0 to 80 characters with separators sparse, dense and on every character (crossing
    // the kept positions within eight characters), against a character-by-character split.
    for (const int every : {1, 2, 3, 5, 7}) {
        for (std::size_t length = 0; length <= 80; ++length) {
            std::u16string text;
            for (std::size_t i = 0; i < length; ++i)
                text += (i * 7 + length) % every == 0 ? u',' : static_cast<char16_t>(u'a' + i % 26);
            std::vector<std::u16string> expected(1);
            for (char16_t c : text) {
                if (c == u',')
                    expected.emplace_back();
                else
                    expected.back() += c;
            }
            NmeaFields f;
            SplitFields(text, u',', f);
            ASSERT_EQ(f.size(), expected.size()) << Narrow(text);
            for (std::size_t i = 0; i < f.size(); ++i)
                EXPECT_EQ(f[i], expected[i]) << Narrow(text) << " field " << i;
            EXPECT_EQ(f.Last(), expected.back()) << Narrow(text);
        }
    }
}

} // namespace
