/*
 * Keeps a following mean of C/N0 per signal slot and feeds each learnt reading to the band's
 * elevation curve as well, so that Expected can fall back on the curve while a signal has too few
 * readings of its own.
 */
#include "gps/stats/SignalBaseline.h"

#include <algorithm>

SignalBaseline::SignalBaseline(int samples, int memory)
    : m_samples(std::max(1, samples)), m_memory(std::max(1, memory)),
      m_signals(static_cast<std::size_t>(kGnssSystemCount * kNumbers * kFrequencyBandCount)), m_curve(m_memory)
{}

std::optional<std::uint16_t> SignalBaseline::Key(GnssSystem system, int number, FrequencyBand band)
{
    if (number < 1 || number > kNumbers || system == GnssSystem::Unknown)
        return std::nullopt;
    // Bands vary fastest, so a satellite's signals sit side by side and key % kFrequencyBandCount
    // gives the band back; SignalJudge relies on both.
    return static_cast<std::uint16_t>((static_cast<int>(system) * kNumbers + number - 1) * kFrequencyBandCount +
                                      static_cast<int>(band));
}

void SignalBaseline::Learn(std::uint16_t key, FrequencyBand band, double elevation, double cn0)
{
    // The key must come from Key: the slot is not range-checked here.
    m_signals[key].Add(cn0, m_memory);
    m_curve.Add(band, elevation, cn0);
}

std::optional<double> SignalBaseline::Expected(std::uint16_t key, FrequencyBand band, double elevation) const
{
    if (m_epochs < m_samples)
        return std::nullopt;
    const auto samples = static_cast<std::uint32_t>(m_samples);
    if (m_signals[key].count >= samples)
        return m_signals[key].value;
    const FollowingMean& curve = m_curve.Following(band, elevation);
    if (curve.count >= samples)
        return curve.value;
    return std::nullopt;
}

void SignalBaseline::Clear()
{
    std::fill(m_signals.begin(), m_signals.end(), FollowingMean{});
    m_curve.Clear();
    m_epochs = 0;
}
