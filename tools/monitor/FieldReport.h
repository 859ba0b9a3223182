#pragma once

#include "gps/FieldEpochs.h"
#include "gps/FieldStatistics.h"
#include "gps/GpsData.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The field figures of one monitor run: the time to first fix after the port opened and after each
// cold start, and the summary of the run. Lines come from the reader thread with their arrival
// tick, the port and cold-start events from the monitor's own thread.
class FieldReport {
public:
    // Accuracy is taken against `reference` when given, else against the mean of the fixes.
    explicit FieldReport(std::optional<GeoPoint> reference = std::nullopt) : m_statistics(std::move(reference)) {}

    enum class After { Start, ColdStart };
    struct Fix {
        std::uint32_t ttffMs;
        After after;
    };

    // The port opened; the first opening starts the run and its wait for a fix.
    void PortOpened(std::uint32_t tick);
    // The port closed (a silent receiver is reopened): a fix held until now ends here.
    void PortClosed(std::uint32_t tick);
    // The cold-start command was written: the wait for a fix starts again from here, once the
    // receiver has reported that it lost its fix.
    void ColdStartSent(std::uint32_t tick);
    // One received line, the code its decoding returned and the record after it. Returns the time
    // to first fix when this line is the first to carry a fix since the wait began.
    std::optional<Fix> Line(std::u16string_view line, int code, const GpsData& data, std::uint32_t tick);

    // The reader stopped with `last` as its record: the epoch still open counts.
    void ReaderStopped(const GpsData& last);
    // {"msg":"summary",...} for the run up to `tick`; `partial` for one printed during the run.
    std::string SummaryJson(std::uint32_t tick, bool partial = false) const;
    // {"msg":"fix","ttff_ms":N,"after":"start"|"cold-start"}
    static std::string FixJson(const Fix& fix);

private:
    void FixState(bool fix, std::uint32_t tick);

    mutable std::mutex m_mutex;
    std::optional<std::uint32_t> m_runStart;
    // The wait for a first fix: since when, after what, and whether a sentence without a fix must
    // come first (after a cold start, sentences sent before the receiver reset may still arrive).
    std::optional<std::uint32_t> m_waitSince;
    After m_waitAfter = After::Start;
    bool m_waitForLoss = false;
    std::optional<std::uint32_t> m_fixSince;
    std::uint64_t m_fixMs = 0;
    std::uint64_t m_lines = 0;
    std::uint64_t m_decoded = 0;
    std::uint64_t m_checksumFailures = 0;
    double m_strongestSum = 0; // sum over epochs of the mean of the four strongest signals
    std::uint64_t m_signalEpochs = 0;
    int m_mostUsed = 0;
    FieldEpochBuilder m_epochs;
    FieldStatistics m_statistics;
};
