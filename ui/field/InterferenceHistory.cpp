#include "ui/field/InterferenceHistory.h"

#include <algorithm>
#include <cmath>

namespace {

// The tick `seconds` of the watch's clock stood at, from an epoch at tickMs and runSeconds.
std::uint32_t TickAt(std::uint32_t tickMs, double runSeconds, double seconds)
{
    return tickMs - static_cast<std::uint32_t>(std::lround(std::max(0.0, runSeconds - seconds) * 1000.0));
}

} // namespace

void InterferenceHistory::Add(int run, std::uint32_t tickMs, const InterferenceReading& reading)
{
    EndOtherRuns(run);
    Sample sample{tickMs, {}};
    for (int b = 0; b < kFrequencyBandCount; ++b)
        if (reading.bandChanges[b])
            sample.changes[b] = static_cast<float>(*reading.bandChanges[b]);
    m_samples.push_back(sample);
    // Ticks wrap: a sample's age is the unsigned difference.
    while (m_samples.size() > kMaxSamples || tickMs - m_samples.front().tickMs > kSpanMs)
        m_samples.pop_front();

    for (const InterferenceWatch::EventChange& change : reading.changes)
        Keep(run, tickMs, reading.runSeconds, change.event);
    // The open events as they stand: their evidence and bands grow between changes.
    for (const InterferenceEvent& open : reading.open)
        Keep(run, tickMs, reading.runSeconds, open);
    m_levels = reading.bandLevels;
    m_lastRun = run;
    m_lastTickMs = tickMs;
}

void InterferenceHistory::Clear()
{
    m_samples.clear();
    m_events.clear();
    m_levels = {};
}

std::uint8_t InterferenceHistory::BandsSeen() const
{
    std::uint8_t bands = 0;
    for (const Sample& sample : m_samples)
        for (int b = 0; b < kFrequencyBandCount; ++b)
            if (sample.changes[b])
                bands |= static_cast<std::uint8_t>(1u << b);
    return bands;
}

InterferenceHistory::Event* InterferenceHistory::Find(int run, const InterferenceEvent& event)
{
    const auto found = std::find_if(m_events.rbegin(), m_events.rend(), [&](const Event& kept) {
        return kept.run == run && kept.event.kind == event.kind && kept.event.startSeconds == event.startSeconds;
    });
    return found == m_events.rend() ? nullptr : &*found;
}

void InterferenceHistory::Keep(int run, std::uint32_t tickMs, double runSeconds, const InterferenceEvent& event)
{
    Event* kept = Find(run, event);
    if (!kept) {
        if (m_events.size() >= kMaxEvents) {
            const auto closed =
                std::find_if(m_events.begin(), m_events.end(), [](const Event& e) { return e.endTickMs; });
            m_events.erase(closed == m_events.end() ? m_events.begin() : closed);
        }
        m_events.push_back({run, event, TickAt(tickMs, runSeconds, event.startSeconds), std::nullopt});
        kept = &m_events.back();
    }
    kept->event = event;
    if (event.endSeconds)
        kept->endTickMs = TickAt(tickMs, runSeconds, *event.endSeconds);
}

void InterferenceHistory::EndOtherRuns(int run)
{
    if (run == m_lastRun)
        return;
    for (Event& e : m_events)
        if (e.run != run && !e.endTickMs)
            e.endTickMs = m_lastTickMs;
}
