#include "gps/nmea/Checksum.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool IsValidSentence(std::u16string_view line)
{
    return line.substr(0, 3) == u"$GP" && HasValidChecksum(line);
}

bool HasValidChecksum(std::u16string_view line)
{
    const std::size_t len = line.size();
    if (len < 9 || line[len - 3] != u'*')
        return false;
    // Several characters at a time: XOR the 16-bit units as lanes of a word, then fold the lanes
    // together; the low 8 bits of the result are the XOR of the characters' low 8 bits.
    const std::size_t end = len - 3;
    std::size_t i = 1;
    std::uint64_t lanes = 0;
#if defined(__SSE2__)
    // Eight at a time, the two halves of the register folded into one word after.
    __m128i wide = _mm_setzero_si128();
    for (; i + 8 <= end; i += 8)
        wide = _mm_xor_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&lanes), _mm_xor_si128(wide, _mm_unpackhi_epi64(wide, wide)));
#endif
    for (std::uint64_t word; i + 4 <= end; i += 4) {
        std::memcpy(&word, line.data() + i, sizeof word);
        lanes ^= word;
    }
    lanes ^= lanes >> 32;
    lanes ^= lanes >> 16;
    unsigned x = static_cast<unsigned>(lanes) & 0xFFu;
    for (; i < end; ++i)
        x ^= line[i] & 0xFFu;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    return line[len - 2] == kHex[x >> 4] && line[len - 1] == kHex[x & 0xF];
}
