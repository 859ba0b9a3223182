#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Received bytes written to a file exactly as they came, by a thread of its own: the reader only
// appends to a buffer and never waits for the disk. The buffer is bounded: a writer that falls that
// far behind (a FIFO nobody reads, a stuck disk) fails the recording. After a failure the bytes
// written so far stay in the file and nothing more is written.
//
// The file is opened without blocking: a FIFO that has no reader yet is opened by the writer once
// one comes. A path whose last component is a symbolic link is refused, so that a link planted
// where the recording goes cannot redirect it onto another file.
class Recording {
public:
    // Bytes waiting for the writer beyond which the recording has fallen behind.
    static constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;
    // How long Close waits for the writer to write what is left.
    static constexpr auto kCloseWait = std::chrono::milliseconds(300);

    Recording() = default;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording();

    // Creates or empties the file and starts the writer; false, with Error() set, when it cannot.
    bool Open(const std::string& path);
    // Hands bytes to the writer; any thread.
    void Append(std::string_view bytes);
    // True once a write failed; Error() tells why.
    bool Failed() const;
    // Writes what is left within kCloseWait, stops the writer and closes the file; false when
    // anything failed or bytes were left unwritten.
    bool Close();
    std::string Error() const;

private:
    void WriteLoop();
    // Opens a FIFO once it has a reader; false when the recording closes first.
    bool WaitForReader();
    // Writes all of `bytes`; false, with m_error set, on a failure or when abandoned.
    bool WriteAll(const std::string& bytes);
    // Waits up to 100 ms until the file takes bytes; false when the writer is abandoned.
    bool WaitWritable();
    void Fail(const std::string& what, const std::string& why);

    std::string m_path;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_pending;
    bool m_closing = false;
    bool m_abandoned = false; // Close stopped waiting; the writer gives up at its next wait
    bool m_done = false;      // the writer has returned
    bool m_failed = false;
    std::string m_error;
    std::thread m_writer;
};
