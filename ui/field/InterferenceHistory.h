#pragma once

#include "gps/stats/InterferenceReading.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// What the Field page shows of the interference watch: each band's state at the latest epoch, the
// median C/N0 change per band over the last minutes, and the events, each placed on the page's
// clock. Fed the watch's reading of every epoch, tagged with the run (one watch each) it came from.
// Bounded both in samples (as SignalLineHistory) and in events (the oldest closed ones go).
class InterferenceHistory {
public:
    static constexpr std::uint32_t kSpanMs = 5 * 60 * 1000;
    static constexpr std::size_t kMaxSamples = 3000;
    static constexpr std::size_t kMaxEvents = 100;

    struct Sample {
        std::uint32_t tickMs = 0;
        std::array<std::optional<float>, kFrequencyBandCount> changes; // dB-Hz against the baselines
    };
    struct Event {
        int run = 0;
        InterferenceEvent event;
        std::uint32_t startTickMs = 0;
        std::optional<std::uint32_t> endTickMs; // none while open
    };
    using BandLevels = std::array<std::array<InterferenceLevel, kInterferenceKindCount>, kFrequencyBandCount>;

    // The reading of the epoch at tickMs from run `run`. Events a run left open end with the last
    // epoch seen of it once another run reports.
    void Add(int run, std::uint32_t tickMs, const InterferenceReading& reading);
    void Clear();

    // Oldest first; none older than kSpanMs before the newest.
    const std::deque<Sample>& Samples() const { return m_samples; }
    // Oldest first.
    const std::deque<Event>& Events() const { return m_events; }
    // The latest epoch's levels, by band and kind; all clear before any.
    const BandLevels& Levels() const { return m_levels; }
    // The bands the watch judged in the samples kept, as bits by FrequencyBand.
    std::uint8_t BandsSeen() const;

private:
    // The event of that run and kind that starts there, else null.
    Event* Find(int run, const InterferenceEvent& event);
    void Keep(int run, std::uint32_t tickMs, double runSeconds, const InterferenceEvent& event);
    void EndOtherRuns(int run);

    std::deque<Sample> m_samples;
    std::deque<Event> m_events;
    BandLevels m_levels{};
    int m_lastRun = 0;
    std::uint32_t m_lastTickMs = 0;
};
