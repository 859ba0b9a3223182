#include "tools/Recording.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitStepMs = 100;

int OpenForRecording(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

Recording::~Recording()
{
    Close();
}

bool Recording::Open(const std::string& path)
{
    m_path = path;
    m_fd = OpenForRecording(path);
    if (m_fd < 0) {
        const int err = errno;
        if (err == ELOOP && IsSymbolicLink(path)) {
            Fail("cannot record to ", "it is a symbolic link; name the file it points to");
            return false;
        }
        // A FIFO without a reader: the writer opens it once a reader comes.
        if (err != ENXIO || !IsFifo(path)) {
            Fail("cannot record to ", std::strerror(err));
            return false;
        }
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
        if (m_pending.size() + bytes.size() > kMaxPendingBytes) {
            m_failed = true;
            m_error = "the recording to " + m_path + " fell behind: " + std::to_string(m_pending.size()) +
                      " bytes were waiting to be written; it holds what was written until then";
            m_pending.clear();
            m_abandoned = true;
        } else {
            m_pending.append(bytes);
        }
    }
    m_cv.notify_all();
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
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_cv.notify_all();
        if (!m_cv.wait_for(lock, kCloseWait, [this] { return m_done; })) {
            m_abandoned = true;
            if (!m_failed) {
                m_failed = true;
                m_error = "cannot write " + m_path + ": " +
                          (m_fd < 0 ? std::string("no program opened the FIFO for reading")
                                    : "the last bytes were not taken in time");
            }
        }
        lock.unlock();
        m_writer.join(); // the writer notices the abandon within one wait step
    }
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !Failed())
            Fail("cannot write ", std::strerror(errno));
        m_fd = -1;
    }
    return !Failed();
}

void Recording::WriteLoop()
{
    std::string bytes;
    const auto finish = [this] {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_cv.notify_all();
    };
    if (m_fd < 0 && !WaitForReader())
        return finish();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return !m_pending.empty() || m_closing || m_abandoned; });
            if (m_pending.empty() || m_abandoned)
                break;
            bytes.swap(m_pending);
            m_pending.clear();
        }
        if (!WriteAll(bytes))
            break;
    }
    finish();
}

bool Recording::WaitForReader()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::milliseconds(kWaitStepMs), [this] { return m_abandoned; }))
                return false;
        }
        const int fd = OpenForRecording(m_path);
        if (fd >= 0) {
            std::lock_guard lock(m_mutex);
            m_fd = fd;
            return true;
        }
        if (errno != ENXIO) {
            Fail("cannot record to ", std::strerror(errno));
            return false;
        }
    }
}

bool Recording::WaitWritable()
{
    pollfd pfd{m_fd, POLLOUT, 0};
    (void)::poll(&pfd, 1, kWaitStepMs);
    std::lock_guard lock(m_mutex);
    return !m_abandoned;
}

bool Recording::WriteAll(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitWritable())
                return false;
            continue;
        }
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            Fail("cannot write ", err == EPIPE ? "the program reading it closed it" : std::strerror(err));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Recording::Fail(const std::string& what, const std::string& why)
{
    std::lock_guard lock(m_mutex);
    if (!m_failed)
        m_error = what + m_path + ": " + why;
    m_failed = true;
    m_pending.clear();
}
