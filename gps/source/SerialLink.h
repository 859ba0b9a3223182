#pragma once

#include "gps/source/SourceLink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A serial device, opened exclusively with fixed line settings and non-blocking reads: DTR and
// RTS raised while open, both buffers purged at both ends, the exclusive mode cleared at close.
class SerialLink : public SourceLink {
public:
    // A poll reads again while each read fills its request, up to this many reads, so a fast line
    // does not overflow the port's own buffer between polls.
    static constexpr int kMaxReadsPerPoll = 8;

    SerialLink() = default;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;
    ~SerialLink() override;

    // Opens the device; false with Error() "PATH: reason" when it cannot.
    bool Open(const std::string& path, std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
              std::uint8_t stopBits);

    int Handle() const override { return m_fd; }
    std::size_t ReadBudget(std::uint32_t requestSize) const override
    {
        return std::size_t{requestSize} * kMaxReadsPerPoll;
    }
    bool ReadsUntilEmpty() const override { return false; }
    bool EndsLinesAtLineFeed() const override { return false; }
    bool ReportsWriteFailures() const override { return false; }
    bool ReconnectsQuietly() const override { return false; }
    bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead) override;
    // Writes for at most 1000 ms plus 10 ms per byte.
    bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten) override;

private:
    bool FailWith(const std::string& subject, int err);

    int m_fd = -1;
    bool m_bFoundExclusive = false; // another opener had made the device exclusive before us
    std::string m_path;             // named in a failed read's reason
};
