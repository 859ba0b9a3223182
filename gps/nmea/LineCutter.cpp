#include "gps/nmea/LineCutter.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/CodePage.h"

namespace {

// Where the first LF or zero byte of a chunk is, or its size when it has neither: both are looked
// for in one pass, sixteen bytes at a time on SSE2.
std::size_t FindLineFeedOrZero(std::string_view chunk)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zeros = _mm_setzero_si128();
    for (; i + 16 <= chunk.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk.data() + i));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, zeros));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; i < chunk.size(); ++i)
        if (chunk[i] == '\n' || chunk[i] == '\0')
            return i;
    return chunk.size();
}

// Where the bytes of a line stop in a non-empty chunk: the first LF or zero byte after its first
// byte, or the chunk's end.
std::size_t NextStop(std::string_view chunk)
{
    return 1 + FindLineFeedOrZero(chunk.substr(1));
}

} // namespace

LineCutter::LineCutter(std::size_t maxPendingBytes) : m_maxPending(std::max<std::size_t>(maxPendingBytes, 2))
{
    m_pending.reserve(m_maxPending + 1);
    m_line.resize(m_maxPending);
}

bool LineCutter::TakeLine(std::string_view& chunk)
{
    while (!chunk.empty()) {
        const char c = chunk.front();
        if (c == '\0') {
            chunk.remove_prefix(1); // noise
            continue;
        }
        const bool afterCr = !m_pending.empty() && m_pending.back() == '\r';
        if (c == '\n' && (afterCr || m_lineFeedEndsLine)) {
            chunk.remove_prefix(1);
            CompleteLine(m_pending.size() - (afterCr ? 1 : 0));
            m_pending.clear();
            return true;
        }
        // Bounded: at most m_maxPending bytes of a line, plus the CR that may end it.
        const std::size_t size = m_pending.size();
        if (size >= m_maxPending && !(size == m_maxPending && c == '\r')) {
            // No line end within the bound: hand the bytes on as a line, keeping a
            // trailing CR pending in case an LF follows.
            CompleteLine(size - (m_pending.back() == '\r' ? 1 : 0));
            return true;
        }
        // c is an ordinary byte (a lone LF included): take it and what follows up to the
        // next LF or zero byte, as far as the bound allows.
        const std::size_t room = size < m_maxPending ? m_maxPending - size : 1;
        const std::size_t take = std::min(NextStop(chunk), room);
        m_pending.append(chunk.data(), take);
        chunk.remove_prefix(take);
    }
    return false;
}

bool LineCutter::TakeWholeLine(std::string_view& chunk)
{
    // The line must end (LF) before any zero byte.
    const std::size_t end = FindLineFeedOrZero(chunk);
    if (end == chunk.size() || chunk[end] != '\n' || end == 0 || chunk[end - 1] != '\r' || end - 1 > m_maxPending)
        return false;
    m_lineLength = platform::WriteLocalToWide(chunk.substr(0, end - 1), m_line, 0);
    chunk.remove_prefix(end + 1);
    return true;
}

void LineCutter::CompleteLine(std::size_t lineBytes)
{
    m_lineLength = platform::WriteLocalToWide(std::string_view(m_pending.data(), lineBytes), m_line, 0);
    m_pending.erase(0, lineBytes);
}
