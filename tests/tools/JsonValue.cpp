#include "JsonValue.h"

#include <charconv>
#include <stdexcept>

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    JsonValue Document()
    {
        JsonValue v = Value();
        SkipSpace();
        if (m_pos != m_text.size())
            throw std::runtime_error("trailing text");
        return v;
    }

private:
    void SkipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    char Next()
    {
        if (m_pos >= m_text.size())
            throw std::runtime_error("unexpected end");
        return m_text[m_pos++];
    }

    void Expect(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            throw std::runtime_error("bad literal");
        m_pos += word.size();
    }

    JsonValue Value()
    {
        SkipSpace();
        JsonValue v;
        if (m_pos >= m_text.size())
            throw std::runtime_error("no value");
        const char c = m_text[m_pos];
        if (c == '{') {
            ++m_pos;
            v.kind = JsonValue::Kind::Object;
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                ++m_pos;
                return v;
            }
            for (;;) {
                SkipSpace();
                if (Next() != '"')
                    throw std::runtime_error("key expected");
                const std::u16string key = String();
                SkipSpace();
                if (Next() != ':')
                    throw std::runtime_error("colon expected");
                v.object[std::string(key.begin(), key.end())] = Value();
                SkipSpace();
                const char sep = Next();
                if (sep == '}')
                    return v;
                if (sep != ',')
                    throw std::runtime_error("comma expected");
            }
        }
        if (c == '[') {
            ++m_pos;
            v.kind = JsonValue::Kind::Array;
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return v;
            }
            for (;;) {
                v.array.push_back(Value());
                SkipSpace();
                const char sep = Next();
                if (sep == ']')
                    return v;
                if (sep != ',')
                    throw std::runtime_error("comma expected");
            }
        }
        if (c == '"') {
            ++m_pos;
            v.kind = JsonValue::Kind::String;
            v.string = String();
            return v;
        }
        if (c == 't' || c == 'f') {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = c == 't';
            Expect(c == 't' ? "true" : "false");
            return v;
        }
        if (c == 'n') {
            Expect("null");
            return v;
        }
        return Number();
    }

    JsonValue Number()
    {
        const std::size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            if (m_pos == from)
                throw std::runtime_error("digits expected");
        };
        if (m_pos < m_text.size() && m_text[m_pos] == '0')
            ++m_pos;
        else
            digits();
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            digits();
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            digits();
        }
        JsonValue v;
        v.kind = JsonValue::Kind::Number;
        v.numberText = std::string(m_text.substr(start, m_pos - start));
        const auto res = std::from_chars(v.numberText.data(), v.numberText.data() + v.numberText.size(), v.number);
        if (res.ec != std::errc())
            throw std::runtime_error("bad number");
        return v;
    }

    unsigned Hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Next();
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                throw std::runtime_error("bad escape");
        }
        return value;
    }

    // After the opening quote; UTF-8 must be well formed.
    std::u16string String()
    {
        std::u16string out;
        for (;;) {
            const auto c = static_cast<unsigned char>(Next());
            if (c == '"')
                return out;
            if (c < 0x20)
                throw std::runtime_error("raw control character");
            if (c == '\\') {
                const char e = Next();
                switch (e) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u': out += static_cast<char16_t>(Hex4()); break;
                default: throw std::runtime_error("bad escape");
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char16_t>(c);
                continue;
            }
            const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
            if (extra < 0)
                throw std::runtime_error("bad UTF-8");
            char32_t cp = c & (0x3F >> extra);
            for (int k = 0; k < extra; ++k) {
                const auto cc = static_cast<unsigned char>(Next());
                if ((cc & 0xC0) != 0x80)
                    throw std::runtime_error("bad UTF-8");
                cp = (cp << 6) | (cc & 0x3F);
            }
            if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF)
                throw std::runtime_error("bad UTF-8");
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (cp >> 10));
                out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out += static_cast<char16_t>(cp);
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

const JsonValue& Missing()
{
    static const JsonValue missing;
    return missing;
}

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    const auto it = object.find(key);
    return it == object.end() ? Missing() : it->second;
}

const JsonValue& JsonValue::operator[](std::size_t index) const
{
    return index < array.size() ? array[index] : Missing();
}

std::optional<JsonValue> ParseJson(std::string_view text)
{
    try {
        return Parser(text).Document();
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::optional<std::vector<JsonValue>> ParseJsonLines(std::string_view text)
{
    std::vector<JsonValue> values;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        auto value = ParseJson(text.substr(start, nl - start));
        if (!value)
            return std::nullopt;
        values.push_back(std::move(*value));
    }
    if (start != text.size())
        return std::nullopt;
    return values;
}
