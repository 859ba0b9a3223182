#include "gps/LineCutter.h"

#include <algorithm>
#include <cstring>

#include "platform/core/CodePage.h"

namespace {

// Where the bytes of a line stop in a non-empty chunk: the first LF or zero byte after its first
// byte, or the chunk's end.
std::size_t NextStop(std::string_view chunk)
{
    const char* begin = chunk.data();
    const void* lf = std::memchr(begin + 1, '\n', chunk.size() - 1);
    const std::size_t limit = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : chunk.size();
    const void* zero = std::memchr(begin + 1, '\0', limit - 1);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : limit;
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
    const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
    if (!lf)
        return false;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data());
    if (end == 0 || chunk[end - 1] != '\r' || end - 1 > m_maxPending || std::memchr(chunk.data(), '\0', end))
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
