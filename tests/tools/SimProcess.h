#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The simulator as a child process: its announced device path, its standard error, its end.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first stdout line (the device or link path); empty if none came within 5 s.
    const std::string& device() const { return m_device; }

    // Standard error so far.
    std::string stderrText();
    // Waits up to the limit until standard error holds the text.
    bool waitForStderr(const std::string& text, std::chrono::milliseconds limit);

    // Sends SIGTERM and returns the exit status (or -1 when it did not exit normally).
    int terminate();
    // Waits up to the limit for the process to end by itself; its exit status, or nullopt.
    std::optional<int> waitExit(std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    std::string m_device;
    std::string m_err;
    std::optional<int> m_status;
};

// A finished program: exit status (-1 when it did not exit normally), standard error and output.
struct ProgramResult {
    int status;
    std::string err;
    std::string out;
};
ProgramResult runToEnd(const std::string& program, const std::vector<std::string>& args);
// The simulator run to its end (for option errors).
ProgramResult runSimToEnd(const std::vector<std::string>& args);

// A consumer's end of the device: raw 8N1 at a chosen speed, non-blocking.
class PortReader {
public:
    PortReader(const std::string& path, unsigned baud);
    ~PortReader();
    bool isOpen() const { return m_fd >= 0; }

    // What is waiting now and everything that arrives within the duration.
    std::string readFor(std::chrono::milliseconds duration);
    // Complete lines (without CR LF) until the predicate accepts one or the limit passes; the first
    // fragment after opening is skipped. The accepted line is the last one returned.
    std::vector<std::string> readLinesUntil(bool (*accept)(const std::string&), std::chrono::milliseconds limit);
    void write(const std::string& bytes);

private:
    int m_fd = -1;
    std::string m_pending;
    bool m_skippedFragment = false;
};

std::vector<std::string> splitFields(const std::string& line);
