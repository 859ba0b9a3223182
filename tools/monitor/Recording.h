#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Received bytes written to a file exactly as they came, by a thread of its own: the reader only
// appends to a buffer and never waits for the disk. After a failed write the bytes written so far
// stay in the file and nothing more is written.
class Recording {
public:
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
    // Writes what is left, stops the writer and closes the file; false when anything failed.
    bool Close();
    std::string Error() const;

private:
    void WriteLoop();
    // Writes all of `bytes`; false, with m_error set, on a failure.
    bool WriteAll(const std::string& bytes);
    void Fail(const std::string& what, int error);

    std::string m_path;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_pending;
    bool m_closing = false;
    bool m_failed = false;
    std::string m_error;
    std::thread m_writer;
};
