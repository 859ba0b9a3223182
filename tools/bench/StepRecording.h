#pragma once

#include "StepHeader.h"

#include "tools/Recording.h"

#include <cstdint>
#include <string>
#include <string_view>

// One receiver's bytes during one step of a campaign: PATH holds them exactly as they came, and
// PATH.times the step's header line, then a line per read: "B END MS", the offset in PATH where
// the read ended and its campaign time, and "O MS" where the port was opened again (a new reader
// starts cutting lines afresh). Both files are written by Recording's writers, so the reader that
// hands bytes over never waits for the disk.
class StepRecording {
public:
    static std::string TimesPath(const std::string& path) { return path + ".times"; }

    bool Open(const std::string& path, const StepHeader& header, std::string& error);
    // On the reader thread.
    void Opened(std::int64_t ms);
    void Bytes(std::string_view bytes, std::int64_t ms);
    // False, with the error set, when anything was lost.
    bool Close(std::string& error);
    bool Failed() const { return m_bytes.Failed() || m_times.Failed(); }

private:
    Recording m_bytes;
    Recording m_times;
    std::uint64_t m_offset = 0;
};
