#include "platform/core/CodePage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cuchar>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsAscii(unsigned char c)
{
    return c < 0x80;
}

// Bytes are tested a machine word at a time: a word is all ASCII when no byte has its top bit.
constexpr std::size_t kWord = sizeof(std::uint64_t);
constexpr std::uint64_t kTopBits = 0x8080808080808080u;

// Eight ASCII bytes written as eight UTF-16 units in one vector conversion (an unpack on x86-64).
// Written as a conversion rather than a per-byte loop: whether and how the compiler vectorises such
// a loop differs between optimisation levels, and at -O3 it took several times the instructions.
void WidenAsciiWord(const char* src, char16_t* dst)
{
    using Bytes = unsigned char __attribute__((vector_size(kWord)));
    using Units = char16_t __attribute__((vector_size(2 * kWord)));
    Bytes bytes;
    std::memcpy(&bytes, src, kWord);
    const Units units = __builtin_convertvector(bytes, Units);
    std::memcpy(dst, &units, sizeof units);
}

bool IsAsciiWord(const char* src)
{
    std::uint64_t word;
    std::memcpy(&word, src, kWord);
    return (word & kTopBits) == 0;
}

// Sixteen bytes, tested and widened together.
constexpr std::size_t kBlock = 2 * kWord;

// When the sixteen bytes at src are ASCII, writes them as sixteen units at dst and returns true;
// otherwise writes nothing.
bool WidenAsciiBlock(const char* src, char16_t* dst)
{
#if defined(__SSE2__)
    // One load, the top bits gathered in one mask, and the bytes interleaved with zero bytes.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (_mm_movemask_epi8(bytes) != 0)
        return false;
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + kWord), _mm_unpackhi_epi8(bytes, zero));
#else
    if (!IsAsciiWord(src) || !IsAsciiWord(src + kWord))
        return false;
    WidenAsciiWord(src, dst);
    WidenAsciiWord(src + kWord, dst + kWord);
#endif
    return true;
}

// Widens the ASCII bytes at the start of a text of at least kBlock bytes, a block at a time, into
// one unit per byte at dst; returns how many bytes it took (a whole number of blocks, or all of
// them). Up to the first non-ASCII byte every byte gives one unit, so a last block that overlaps
// the blocks before it writes their units again, unchanged: a text that is ASCII throughout, as
// received sentences are, takes no byte-by-byte loop.
std::size_t WidenAsciiStart(std::string_view bytes, char16_t* dst)
{
    const char* src = bytes.data();
    std::size_t i = 0;
    while (i + kBlock <= bytes.size() && WidenAsciiBlock(src + i, dst + i))
        i += kBlock;
    const std::size_t last = bytes.size() - kBlock;
    if (i < bytes.size() && i + kBlock > bytes.size() && WidenAsciiBlock(src + last, dst + last))
        return bytes.size();
    return i;
}

void AppendCodePoint(char32_t cp, std::u16string& out)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

std::size_t WriteLocalToWide(std::string_view bytes, std::u16string& out, std::size_t at)
{
    // No byte gives more than one UTF-16 unit except a character decoded as a surrogate pair,
    // which takes more bytes than units: room for one unit a byte is made up front (grown
    // should a locale ever need more).
    std::size_t n = at;
    if (out.size() < n + bytes.size())
        out.resize(n + bytes.size());
    std::size_t i = 0;
    if (bytes.size() >= kBlock) {
        i = WidenAsciiStart(bytes, out.data() + n);
        n += i;
    }
    while (i < bytes.size()) {
        // ASCII bytes a word at a time.
        for (; i + kWord <= bytes.size() && IsAsciiWord(bytes.data() + i); i += kWord, n += kWord)
            WidenAsciiWord(bytes.data() + i, out.data() + n);
        for (; i < bytes.size() && IsAscii(static_cast<unsigned char>(bytes[i])); ++i)
            out[n++] = static_cast<unsigned char>(bytes[i]);
        if (i == bytes.size())
            break;

        if (out.size() < n + 2 + (bytes.size() - i))
            out.resize(n + 2 + (bytes.size() - i));
        std::mbstate_t state{};
        char16_t unit = 0;
        const std::size_t used = std::mbrtoc16(&unit, bytes.data() + i, bytes.size() - i, &state);
        if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            out[n++] = kReplacement;
            ++i;
            continue;
        }
        out[n++] = unit;
        char16_t low = 0;
        if (std::mbrtoc16(&low, "", 0, &state) == static_cast<std::size_t>(-3))
            out[n++] = low;
        i += used;
    }
    return n;
}

void AppendLocalToWide(std::string_view bytes, std::u16string& out)
{
    out.resize(WriteLocalToWide(bytes, out, out.size()));
}

std::u16string LocalToWide(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    AppendLocalToWide(bytes, out);
    return out;
}

std::string WideToLocal(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        const std::size_t n = std::c16rtomb(buf, unit, &state);
        if (n == static_cast<std::size_t>(-1)) {
            out.push_back('?');
            state = std::mbstate_t{};
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= bytes.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The shortest form only: a longer one (C0 80 for U+0000, E0 80 AF for "/") would let two
        // byte strings read as the same name.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendCodePoint(cp, out);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace platform
