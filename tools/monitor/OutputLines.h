#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The monitor's output lines, written to a file descriptor by a thread of its own so that a
// reader of standard output that stops reading never holds up the run. The lines waiting are
// bounded: while more than kMaxWaitingBytes wait, new lines are dropped and counted, and standard
// error says so once per stall.
class OutputLines {
public:
    static constexpr std::size_t kMaxWaitingBytes = 256 * 1024;

    explicit OutputLines(int fd);
    // Leaves a writer that is stuck in a write behind; it ends with the process.
    ~OutputLines();
    OutputLines(const OutputLines&) = delete;
    OutputLines& operator=(const OutputLines&) = delete;

    // Queues the line and its LF.
    void Print(std::string line);
    // Lines dropped so far because too many were waiting.
    std::uint64_t Dropped() const;
    // True once a write failed (the reading end was closed).
    bool Broken() const;
    // Waits up to the limit until every queued line is written; false when some were not.
    bool Finish(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
