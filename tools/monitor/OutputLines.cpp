/*
 * Writes lines to a file descriptor from a thread of its own, so that a stalled reader does not
 * hold up the caller of Print. Print queues lines up to a byte limit and drops those beyond it;
 * Loop takes them in order and writes with the mutex released. The thread shares ownership of the
 * State and may outlive the OutputLines object. The destructor does not wait, so call Finish first
 * to learn whether everything was written.
 */
#include "OutputLines.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

struct OutputLines::State {
    int fd;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> lines;
    // Includes the line being written, until its write ends.
    std::size_t waitingBytes = 0;
    bool writing = false; // a line taken from the queue is being written
    bool stalled = false; // lines are being dropped; the notice was given
    bool broken = false;
    bool stop = false;
    std::uint64_t dropped = 0;

    void Write(const std::string& line)
    {
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            // A signal interrupted the write before any byte went out, so it is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::lock_guard lock(mutex);
                // Never reset: from here on Print discards its lines and Loop ends.
                broken = true;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void Loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return !lines.empty() || stop; });
            // Stop alone does not end the loop; lines still queued are written first.
            if (lines.empty() || broken)
                return;
            const std::string line = std::move(lines.front());
            lines.pop_front();
            writing = true;
            lock.unlock();
            Write(line);
            lock.lock();
            waitingBytes -= line.size();
            writing = false;
            cv.notify_all();
        }
    }
};

OutputLines::OutputLines(int fd) : m_state(std::make_shared<State>())
{
    m_state->fd = fd;
    std::thread([state = m_state] { state->Loop(); }).detach();
}

OutputLines::~OutputLines()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stop = true;
    m_state->cv.notify_all();
}

void OutputLines::Print(std::string line)
{
    line += '\n';
    State& s = *m_state;
    bool notice = false;
    {
        std::lock_guard lock(s.mutex);
        if (s.broken)
            return;
        if (s.waitingBytes + line.size() > kMaxWaitingBytes) {
            ++s.dropped;
            notice = !s.stalled;
            s.stalled = true;
        } else {
            // The notice is armed again only once the backlog is below half the limit, so a
            // backlog that hovers near the limit does not repeat it.
            if (s.waitingBytes < kMaxWaitingBytes / 2)
                s.stalled = false;
            s.waitingBytes += line.size();
            s.lines.push_back(std::move(line));
            s.cv.notify_all();
        }
    }
    // Printed after the mutex is released, so a slow stderr cannot block the writer.
    if (notice)
        std::fputs("satlook-monitor: standard output is not being read; lines are dropped until it is, "
                   "and the summary counts them\n",
                   stderr);
}

std::uint64_t OutputLines::Dropped() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->dropped;
}

bool OutputLines::Broken() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->broken;
}

bool OutputLines::Finish(std::chrono::milliseconds limit)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    // The last line leaves the queue before it is written, so an empty queue alone does not mean
    // done.
    return s.cv.wait_for(lock, limit, [&] { return s.broken || (s.lines.empty() && !s.writing); }) && !s.broken;
}
