#pragma once

#include "FieldReport.h"
#include "LiveSnapshot.h"

#include "gps/receiver/ReceiverFamilies.h"
#include "gps/sky/GpsData.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// What the monitor tells --serve: the latest record, the receiver's identity, the link's state and
// the field report, put together into the live snapshot at most once a second. Bytes, Line and
// FirstFix come from the reader thread, the rest from the monitor's own thread; none waits on a
// client.
class LiveFeed {
public:
    static constexpr auto kPublishEvery = std::chrono::seconds(1);

    explicit LiveFeed(LiveSnapshot& snapshot) : m_snapshot(snapshot) {}

    // On the reader thread.
    void Bytes(std::string_view bytes);
    void Line(const ParsedLine& line);
    void FirstFix(std::uint32_t ttffMs);

    // On the monitor's thread.
    void Record(const GpsData& record, bool allSystems);
    void SourceOpened();
    void SourceDown();
    // Publishes the state with the summary that `summary` gives, when a second has passed since the
    // last time.
    void PublishWhenDue(const FieldReport& report, const std::function<std::string()>& summary);

private:
    using Clock = std::chrono::steady_clock;

    LiveSnapshot& m_snapshot;
    std::mutex m_readerMutex; // guards the two below, written by the reader thread
    FamilyRecogniser m_recogniser;
    std::optional<double> m_ttffSeconds;
    std::optional<GpsData> m_record;
    bool m_allSystems = false;
    bool m_sourceUp = false;
    bool m_opened = false;
    std::uint64_t m_reconnects = 0;
    Clock::time_point m_nextPublish{};
};
