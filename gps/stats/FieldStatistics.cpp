#include "gps/stats/FieldStatistics.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

std::uint32_t Since(std::uint32_t start, std::uint32_t tick)
{
    // The tick count wraps; a tick from before the start counts as no time.
    const auto d = static_cast<std::int32_t>(tick - start);
    return d > 0 ? static_cast<std::uint32_t>(d) : 0;
}

// splitmix64: a fixed sequence, so that the same run always keeps the same sample.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The mean of up to the four strongest used signals (their C/N0 values); `values` is reordered.
double StrongestFourUsedMean(std::span<double> values)
{
    const std::size_t n = std::min<std::size_t>(4, values.size());
    std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end(), std::greater<>());
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += values[i];
    return sum / static_cast<double>(n);
}

double StandardDeviation(double sum, double sumOfSquares, std::size_t n)
{
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, sumOfSquares / static_cast<double>(n) - mean * mean));
}

} // namespace

std::optional<double> Quantile(std::span<const double> sorted, double p)
{
    if (sorted.empty())
        return std::nullopt;
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(rank);
    if (below + 1 >= sorted.size())
        return sorted.back();
    return sorted[below] + (rank - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

void FieldStatistics::Histogram::Add(double value)
{
    const double cell = std::round(std::max(0.0, value) / m_step);
    ++m_counts[static_cast<std::size_t>(std::min(cell, static_cast<double>(m_counts.size() - 1)))];
    ++m_total;
}

double FieldStatistics::Histogram::ValueAtRank(std::uint64_t rank) const
{
    std::uint64_t seen = 0;
    for (std::size_t cell = 0; cell < m_counts.size(); ++cell) {
        seen += m_counts[cell];
        if (seen > rank)
            return static_cast<double>(cell) * m_step;
    }
    return static_cast<double>(m_counts.size() - 1) * m_step;
}

std::optional<double> FieldStatistics::Histogram::Median() const
{
    if (m_total == 0)
        return std::nullopt;
    // As Quantile does: the middle value, or the mean of the two middle values.
    const double low = ValueAtRank((m_total - 1) / 2), high = ValueAtRank(m_total / 2);
    return std::round((low + high) / 2 / m_step * 2) * m_step / 2;
}

void FieldStatistics::Histogram::Clear()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_total = 0;
}

void FieldStatistics::Mean::Add(double value)
{
    sum += value;
    ++count;
}

std::optional<double> FieldStatistics::Mean::Value() const
{
    if (count == 0)
        return std::nullopt;
    return sum / static_cast<double>(count);
}

bool IsAltitudeInRange(double altitude)
{
    return altitude >= kLowestAltitude && altitude <= kHighestAltitude;
}

bool IsPlaceInRange(const GeoPoint& point)
{
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90.0 &&
           std::abs(point.longitude) <= 180.0 && (!point.altitude || IsAltitudeInRange(*point.altitude));
}

bool IsMovingTrack(std::uint64_t samplesWithSpeed, std::uint64_t samplesAboveWalkingPace)
{
    return samplesAboveWalkingPace * 2 > samplesWithSpeed;
}

FieldStatistics::FieldStatistics(std::optional<GeoPoint> reference) : m_reference(std::move(reference)) {}

void FieldStatistics::Reset()
{
    *this = FieldStatistics(m_reference);
}

void FieldStatistics::AddEpoch(const FieldEpoch& epoch)
{
    if (m_openSince)
        m_fixMs[static_cast<std::size_t>(m_openKind)] += Since(*m_openSince, epoch.tickMs);
    m_openSince = epoch.tickMs;
    m_openKind = epoch.fix;
    ++m_epochs;
    if (epoch.fix == FixKind::None)
        return;
    ++m_fixEpochs;
    if (epoch.position) {
        GeoPoint position = *epoch.position;
        if (position.altitude && !IsAltitudeInRange(*position.altitude)) {
            position.altitude.reset();
            ++m_valuesOutOfRange;
        }
        if (IsPlaceInRange(position)) {
            AddPosition(position);
            if (epoch.speed && std::isfinite(*epoch.speed)) {
                ++m_samplesWithSpeed;
                if (*epoch.speed > kWalkingPaceLimit)
                    ++m_samplesAboveWalkingPace;
            }
        } else
            ++m_valuesOutOfRange;
    }
    if (epoch.hdop)
        m_hdop.Add(*epoch.hdop);
    if (epoch.pdop)
        m_pdop.Add(*epoch.pdop);
    if (epoch.used)
        m_used.Add(*epoch.used);
    if (epoch.inView)
        m_inView.Add(*epoch.inView);

    const EpochSignals signals = StrongestSignals(epoch.usedSignals);
    if (signals.top4)
        m_top4.Add(*signals.top4);
    for (std::size_t system = 0; system < kGnssSystemCount; ++system)
        if (signals.top4BySystem[system])
            m_top4BySystem[system].Add(*signals.top4BySystem[system]);
}

EpochSignals StrongestSignals(std::span<const SignalReading> usedSignals)
{
    std::array<double, 128> all;
    std::array<std::array<double, 32>, kGnssSystemCount> bySystem;
    std::size_t allCount = 0;
    std::array<std::size_t, kGnssSystemCount> systemCount{};
    for (const SignalReading& s : usedSignals) {
        if (allCount < all.size())
            all[allCount++] = s.cn0;
        const auto system = static_cast<std::size_t>(s.system);
        if (systemCount[system] < bySystem[system].size())
            bySystem[system][systemCount[system]++] = s.cn0;
    }
    EpochSignals signals;
    if (allCount >= 4)
        signals.top4 = StrongestFourUsedMean(std::span(all.data(), allCount));
    for (std::size_t system = 0; system < kGnssSystemCount; ++system)
        if (systemCount[system] > 0)
            signals.top4BySystem[system] =
                StrongestFourUsedMean(std::span(bySystem[system].data(), systemCount[system]));
    return signals;
}

void FieldStatistics::AddPosition(const GeoPoint& fix)
{
    // Points on the ellipsoid: altitudes are averaged apart, so that fixes without one weigh the same.
    const Ecef p = ToEcef({fix.latitude, fix.longitude, 0.0});
    if (!m_origin)
        m_origin = p;
    m_offsetSum.x += p.x - m_origin->x;
    m_offsetSum.y += p.y - m_origin->y;
    m_offsetSum.z += p.z - m_origin->z;
    if (fix.altitude)
        m_altitude.Add(*fix.altitude);

    // A uniform sample of every fix so far (reservoir sampling).
    if (m_reservoir.size() < kReservoirSize) {
        m_reservoir.push_back(fix);
    } else {
        const std::uint64_t slot = NextRandom(m_randomState) % (m_fixes + 1);
        if (slot < kReservoirSize)
            m_reservoir[slot] = fix;
    }
    ++m_fixes;

    if (m_recent.size() < kRecentSize)
        m_recent.push_back(fix);
    else
        m_recent[m_recentNext] = fix;
    m_recentNext = (m_recentNext + 1) % kRecentSize;
}

void FieldStatistics::Interrupt(std::uint32_t tickMs)
{
    if (!m_openSince)
        return;
    m_fixMs[static_cast<std::size_t>(m_openKind)] += Since(*m_openSince, tickMs);
    m_openSince = tickMs;
    m_openKind = FixKind::None;
}

void FieldStatistics::Pause(std::uint32_t tickMs)
{
    Interrupt(tickMs);
    m_openSince.reset();
}

GeoPoint FieldStatistics::MeanPosition() const
{
    const double n = static_cast<double>(m_fixes);
    const Geodetic mean =
        ToGeodetic({m_origin->x + m_offsetSum.x / n, m_origin->y + m_offsetSum.y / n, m_origin->z + m_offsetSum.z / n});
    return {mean.latitude, mean.longitude, m_altitude.Value()};
}

GeoPoint FieldStatistics::ReferenceOrMean() const
{
    GeoPoint reference = m_reference ? *m_reference : MeanPosition();
    // A reference given without altitude is compared in height with the mean altitude.
    if (!reference.altitude)
        reference.altitude = m_altitude.Value();
    return reference;
}

std::optional<AccuracyFigures> FieldStatistics::Accuracy() const
{
    if (m_fixes == 0)
        return std::nullopt;
    const GeoPoint reference = ReferenceOrMean();
    const double referenceHeight = reference.altitude.value_or(0.0);
    const LocalTangentPlane plane({reference.latitude, reference.longitude, referenceHeight});

    std::vector<double> horizontal, vertical;
    horizontal.reserve(m_reservoir.size());
    double sumE = 0, sumN = 0, sumE2 = 0, sumN2 = 0, sumU = 0, sumU2 = 0, sumH2 = 0;
    for (const GeoPoint& fix : m_reservoir) {
        const Enu d = plane.ToEnu({fix.latitude, fix.longitude, fix.altitude.value_or(referenceHeight)});
        const double h2 = d.east * d.east + d.north * d.north;
        horizontal.push_back(std::sqrt(h2));
        sumE += d.east;
        sumN += d.north;
        sumE2 += d.east * d.east;
        sumN2 += d.north * d.north;
        sumH2 += h2;
        if (fix.altitude) {
            vertical.push_back(std::fabs(d.up));
            sumU += d.up;
            sumU2 += d.up * d.up;
        }
    }
    std::sort(horizontal.begin(), horizontal.end());
    const std::size_t n = horizontal.size();

    AccuracyFigures figures;
    figures.referenceGiven = m_reference.has_value();
    figures.samples = static_cast<std::size_t>(m_fixes);
    figures.mean = MeanPosition();
    figures.cep50 = *Quantile(horizontal, 0.50);
    figures.cep95 = *Quantile(horizontal, 0.95);
    figures.drms2 = 2.0 * std::sqrt(sumH2 / static_cast<double>(n));
    figures.sigmaEast = StandardDeviation(sumE, sumE2, n);
    figures.sigmaNorth = StandardDeviation(sumN, sumN2, n);
    if (!vertical.empty()) {
        std::sort(vertical.begin(), vertical.end());
        figures.sigmaUp = StandardDeviation(sumU, sumU2, vertical.size());
        figures.verticalMean = sumU / static_cast<double>(vertical.size());
        figures.vertical95 = Quantile(vertical, 0.95);
    }
    return figures;
}

FixFigures FieldStatistics::Fix(std::uint32_t nowMs) const
{
    FixFigures figures;
    figures.epochs = static_cast<std::size_t>(m_epochs);
    figures.fixEpochs = static_cast<std::size_t>(m_fixEpochs);
    figures.fixShare = m_epochs == 0 ? 0.0 : static_cast<double>(m_fixEpochs) / static_cast<double>(m_epochs);
    for (std::size_t kind = 0; kind < m_fixMs.size(); ++kind) {
        std::uint64_t ms = m_fixMs[kind];
        if (m_openSince && static_cast<std::size_t>(m_openKind) == kind)
            ms += Since(*m_openSince, nowMs);
        figures.seconds[kind] = static_cast<double>(ms) / 1000.0;
    }
    return figures;
}

SignalFigures FieldStatistics::Signals() const
{
    SignalFigures figures;
    figures.top4Cn0 = m_top4.Value();
    for (std::size_t system = 0; system < kGnssSystemCount; ++system)
        figures.top4Cn0BySystem[system] = m_top4BySystem[system].Value();
    figures.medianUsed = m_used.Median();
    figures.medianInView = m_inView.Median();
    figures.medianHdop = m_hdop.Median();
    figures.medianPdop = m_pdop.Median();
    return figures;
}

std::vector<Enu> FieldStatistics::RecentOffsets(std::size_t count) const
{
    std::vector<Enu> offsets;
    if (m_fixes == 0)
        return offsets;
    const GeoPoint reference = ReferenceOrMean();
    const double referenceHeight = reference.altitude.value_or(0.0);
    const LocalTangentPlane plane({reference.latitude, reference.longitude, referenceHeight});
    const std::size_t n = std::min(count, m_recent.size());
    offsets.reserve(n);
    // The ring's oldest entry is at m_recentNext once it is full.
    const std::size_t first =
        m_recent.size() < kRecentSize ? m_recent.size() - n : (m_recentNext + kRecentSize - n) % kRecentSize;
    for (std::size_t i = 0; i < n; ++i) {
        const GeoPoint& fix = m_recent[(first + i) % m_recent.size()];
        offsets.push_back(plane.ToEnu({fix.latitude, fix.longitude, fix.altitude.value_or(referenceHeight)}));
    }
    return offsets;
}
