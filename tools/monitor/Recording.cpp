/*
 * Keeps received bytes in a double buffer: Append adds to m_pending under m_mutex, and the thread
 * started by Open swaps that buffer out and writes it with the lock released, so a slow write does
 * not hold up an append. Close raises m_closing and joins the writer, which leaves once nothing is
 * pending. A failure is kept in m_failed and m_error, and later appends are then ignored.
 */
#include "Recording.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Recording::~Recording()
{
    Close();
}

bool Recording::Open(const std::string& path)
{
    m_path = path;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        Fail("cannot record to ", errno);
        return false;
    }
    m_writer = std::thread([this] { WriteLoop(); });
    return true;
}

void Recording::Append(std::string_view bytes)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed || m_closing)
            return;
        m_pending.append(bytes);
    }
    m_cv.notify_one();
}

bool Recording::Failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

std::string Recording::Error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool Recording::Close()
{
    if (m_writer.joinable()) {
        {
            // The flag changes under the mutex so that the writer cannot test its condition, miss
            // the flag and then sleep through the notify.
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_cv.notify_one();
        m_writer.join();
    }
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !Failed())
            Fail("cannot write ", errno);
        m_fd = -1;
    }
    return !Failed();
}

void Recording::WriteLoop()
{
    std::string bytes;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return !m_pending.empty() || m_closing; });
            if (m_pending.empty())
                return;
            // The swap takes the whole backlog at once and gives m_pending the previous batch's
            // storage, whose old bytes are then cleared.
            bytes.swap(m_pending);
            m_pending.clear();
        }
        if (!WriteAll(bytes))
            return;
    }
}

bool Recording::WriteAll(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns zero sets no errno, so it is reported as a full disk instead of
            // being retried for ever.
            Fail("cannot write ", n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Recording::Fail(const std::string& what, int error)
{
    std::lock_guard lock(m_mutex);
    m_failed = true;
    m_error = what + m_path + ": " + std::strerror(error);
    m_pending.clear();
}
