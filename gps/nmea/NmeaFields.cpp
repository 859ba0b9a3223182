#include "gps/nmea/NmeaFields.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::u16string_view NmeaFields::Unstored(std::size_t i) const
{
    if (i >= m_count)
        return {};
    // Beyond the stored positions: walk on from the first field not stored.
    std::size_t start = m_starts[kStoredFields];
    for (std::size_t k = kStoredFields; k < i; ++k)
        start = m_text.find(m_separator, start) + 1;
    const std::size_t end = m_text.find(m_separator, start);
    return m_text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

void SplitFields(std::u16string_view text, char16_t separator, NmeaFields& fields)
{
    fields.m_text = text;
    fields.m_separator = separator;
    fields.m_starts[0] = 0;
    // One pass over the text; each separator found starts the next field. The count stays local so
    // that storing a start does not make the compiler reload it.
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    std::size_t count = 0; // separators so far
    auto separatorAt = [&](std::size_t offset) {
        if (count < NmeaFields::kStoredFields)
            fields.m_starts[count + 1] = offset + 1;
        ++count;
    };
    const char16_t* p = begin;
#if defined(__SSE2__)
    // Eight characters at a time: the compare marks both bytes of each separator in the mask; the
    // low bit of each pair is visited, from character `skip` of the eight on. Eight characters
    // hold at most eight separators, so while the count is within the stored positions, a block's
    // starts are stored without a check each (m_starts has room for eight past them).
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(separator));
    auto block = [&](const char16_t* at, unsigned skip) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, wanted))) & (0x5555u << 2 * skip);
        if (count > NmeaFields::kStoredFields) {
            count += static_cast<std::size_t>(std::popcount(hits));
            return;
        }
        for (const auto next = static_cast<std::size_t>(at - begin) + 1; hits != 0; hits &= hits - 1)
            fields.m_starts[++count] = next + std::countr_zero(hits) / 2;
    };
    for (; end - p >= 8; p += 8)
        block(p, 0);
    // The characters left: the text's last eight, less those already looked at.
    if (p != end && end - begin >= 8) {
        block(end - 8, static_cast<unsigned>(8 - (end - p)));
        p = end;
    }
#endif
    // Four characters at a time: the lanes equal to the separator get their top bit set (exactly,
    // no carry crosses a lane), and only those are visited.
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
    const std::uint64_t pattern = 0x0001000100010001ull * separator;
    for (std::uint64_t word; end - p >= 4; p += 4) {
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t t = word ^ pattern;
        const auto at = static_cast<std::size_t>(p - begin);
        for (std::uint64_t hits = ~(((t & kLow15) + kLow15) | t | kLow15); hits != 0; hits &= hits - 1) {
            const int lane = std::countr_zero(hits) / 16;
            separatorAt(at + (std::endian::native == std::endian::little ? lane : 3 - lane));
        }
    }
    for (; p != end; ++p)
        if (*p == separator)
            separatorAt(static_cast<std::size_t>(p - begin));
    // The text's end ends the last field as a separator would.
    const std::size_t lastStart =
        count <= NmeaFields::kStoredFields ? fields.m_starts[count] : text.rfind(separator) + 1;
    fields.m_last = {begin + lastStart, text.size() - lastStart};
    separatorAt(text.size());
    fields.m_count = count;
}
