#include "gps/source/PrintableText.h"

namespace {

void AppendEscape(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
}

// The length of the well-formed UTF-8 sequence at the start of text, with its code point; 0 when
// the bytes there are no such sequence (a stray continuation, an overlong form, a surrogate, cut
// short).
std::size_t Utf8Sequence(std::string_view text, char32_t& code)
{
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (byte < 0x80) {
        code = byte;
        return 1;
    }
    if (byte >= 0xc2 && byte <= 0xdf) {
        length = 2;
        code = byte & 0x1f;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        length = 3;
        code = byte & 0x0f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        length = 4;
        code = byte & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return overlong || surrogate || code > 0x10ffff ? 0 : length;
}

// Control characters, and the marks and overrides that reorder text around them.
bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x061c || code == 0x200e || code == 0x200f ||
           (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string PrintableText(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text.substr(i), code);
        // A stray byte, or every byte of a control, as \xHH.
        const std::size_t escaped = length == 0 ? 1 : IsControl(code) ? length : 0;
        const std::size_t shown = escaped ? 4 * escaped : length;
        if (out.size() + shown > maxBytes) {
            out += "...";
            break;
        }
        if (escaped) {
            for (std::size_t k = 0; k < escaped; ++k)
                AppendEscape(out, static_cast<unsigned char>(text[i + k]));
            i += escaped;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
