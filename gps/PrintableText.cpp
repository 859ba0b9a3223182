#include "gps/PrintableText.h"

namespace {

void AppendEscape(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
}

} // namespace

std::string PrintableText(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The length of what this byte begins: an escape, a C1 pair, a UTF-8 sequence or itself.
        std::size_t length = 1;
        if (byte >= 0xc0)
            length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
        const bool c1 = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        const std::size_t shown = byte < 0x20 || byte == 0x7f ? 4 : c1 ? 8 : length;
        if (out.size() + shown > maxBytes) {
            out += "...";
            break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            AppendEscape(out, byte);
        } else if (c1) {
            AppendEscape(out, byte);
            AppendEscape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out.append(text.substr(i, length));
            i += length - 1;
        }
    }
    return out;
}
