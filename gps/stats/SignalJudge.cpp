/*
 * Compares each epoch's signals with learnt baselines and gives each band, and the receiver as a
 * whole, a jamming and a spoofing level. Judge keeps a fixed order: Read sorts the sky's signals
 * into per-band lists, ReadVanished adds those that dropped out of it, the bands are judged, L1 is
 * held against the others, and only then does Learn feed the baselines. Tracks outlive the epoch
 * and remember when and where a signal was last heard, while m_bands and m_heard are refilled each
 * time. m_stamp tells this epoch's listings from older ones.
 */
#include "gps/stats/SignalJudge.h"

#include <algorithm>
#include <cmath>

#include "gps/stats/BandCn0.h"

namespace {

constexpr int kJamming = static_cast<int>(InterferenceKind::Jamming);
constexpr int kSpoofing = static_cast<int>(InterferenceKind::Spoofing);

// Median by partial sorting, which reorders the values; they must not be empty. With an even
// number, the lower middle is the largest of the left part: -1, -9, -3, -5 gives (-3 + -5) / 2 =
// -4.
double Median(std::vector<float>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

double Spread(const std::vector<float>& values)
{
    double sum = 0, squares = 0;
    for (const float v : values) {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(values.size());
    // Rounding can push the variance of equal values just below zero, where sqrt would give NaN.
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

InterferenceLevel LevelFor(double value, double warning, double critical)
{
    return value >= critical  ? InterferenceLevel::Critical
           : value >= warning ? InterferenceLevel::Warning
                              : InterferenceLevel::Clear;
}

} // namespace

void SignalJudge::Band::Reset()
{
    judged.clear();
    tracked.clear();
    // Inverted limits, so the first tracked signal sets both; with none the span is negative.
    lowest = 90;
    highest = 0;
}

SignalJudge::SignalJudge(const InterferenceThresholds& thresholds)
    : m_t(thresholds), m_baseline(thresholds.baselineSamples, thresholds.baselineMemory),
      m_tracks(static_cast<std::size_t>(kGnssSystemCount * 64 * kFrequencyBandCount))
{
    m_heard.reserve(GnssSatelliteList::kCapacity * kFrequencyBandCount);
    for (Band& band : m_bands) {
        band.judged.reserve(GnssSatelliteList::kCapacity);
        band.tracked.reserve(GnssSatelliteList::kCapacity);
    }
}

void SignalJudge::Clear()
{
    m_baseline.Clear();
    // Tracks and m_recent go together: a listed flag without its key in the list would keep the
    // signal from being added again.
    std::fill(m_tracks.begin(), m_tracks.end(), Track{});
    m_recent.clear();
}

void SignalJudge::Read(std::uint16_t key, FrequencyBand bandId, double elevation, double azimuth, double cn0,
                       bool unreported, double seconds)
{
    Track& track = m_tracks[key];
    // Set even without C/N0, so ReadVanished does not count the same signal a second time.
    track.seen = m_stamp;
    track.elevation = static_cast<float>(elevation);
    track.azimuth = static_cast<float>(azimuth);
    Band& band = m_bands[static_cast<int>(bandId)];
    // Taken before lastTracked changes. A signal not tracked so far has -1e300 there and is not
    // recent.
    const bool wasRecent = seconds - track.lastTracked <= m_t.lostMemory;
    if (cn0 > 0) {
        m_heard.push_back({key, bandId, elevation, cn0});
        track.lastTracked = seconds;
        if (!track.listed) {
            track.listed = true;
            m_recent.push_back(key);
        }
        band.tracked.push_back(static_cast<float>(cn0));
        band.lowest = std::min(band.lowest, track.elevation);
        band.highest = std::max(band.highest, track.elevation);
    }
    const auto expected = m_baseline.Expected(key, bandId, elevation);
    // Without a baseline there is nothing to compare with. A signal without C/N0 counts as lost
    // only when it was tracked lately and its satellite either has C/N0 on another band or is not
    // in the fix.
    if (!expected || (cn0 <= 0 && (!wasRecent || unreported)))
        return;
    // A loss weighs at least as much as a critical drop, however weak the signal normally is: with
    // a lossLevel of 10 and a dropCritical of 8, say, an expected 45 gives -35 and an expected 15
    // gives -8 rather than -5.
    const double delta = cn0 > 0 ? cn0 - *expected : std::min(m_t.lossLevel - *expected, -m_t.dropCritical);
    band.judged.push_back({static_cast<float>(delta), track.elevation, track.azimuth, cn0 <= 0});
}

// Signals tracked lately that the sky no longer lists on their band are lost too, while the sky still
// lists their satellite: a satellite gone from the list altogether has set, or its receiver stopped
// sending that part of the list (another receiver, a joined recording), which says nothing of its
// signal.
void SignalJudge::ReadVanished(double seconds)
{
    std::erase_if(m_recent, [&](std::uint16_t key) {
        Track& track = m_tracks[key];
        // A signal silent for longer than lostMemory stops counting as lost, and its flag is
        // cleared so that Read can list it again.
        if (seconds - track.lastTracked > m_t.lostMemory) {
            track.listed = false;
            return true;
        }
        if (track.seen != m_stamp && SatelliteListed(key)) {
            const auto band = static_cast<FrequencyBand>(key % kFrequencyBandCount);
            if (const auto expected = m_baseline.Expected(key, band, track.elevation))
                m_bands[static_cast<int>(band)].judged.push_back(
                    {static_cast<float>(std::min(m_t.lossLevel - *expected, -m_t.dropCritical)), track.elevation,
                     track.azimuth, true});
        }
        return false;
    });
}

bool SignalJudge::SatelliteListed(std::uint16_t key) const
{
    const std::size_t first = key - key % kFrequencyBandCount;
    for (std::size_t k = first; k < first + kFrequencyBandCount; ++k)
        if (m_tracks[k].seen == m_stamp)
            return true;
    return false;
}

// Tells an obstacle from jamming by what escaped: too few of the high satellites affected, or too
// few in one quarter of the sky. With a sectorShare of 0.5, say, 2 affected of 5 is below 2.5 and
// speaks for a blockage.
bool SignalJudge::LooksLikeBlockage(const Band& band) const
{
    int high = 0, highAffected = 0;
    std::array<int, 4> inQuarter{}, affectedInQuarter{};
    for (const Reading& r : band.judged) {
        const bool affected = r.lost || r.delta <= -m_t.dropWarning;
        if (r.elevation >= m_t.highElevation) {
            ++high;
            highAffected += affected;
        }
        const int quarter = std::clamp(static_cast<int>(r.azimuth / 90.0f), 0, 3);
        ++inQuarter[quarter];
        affectedInQuarter[quarter] += affected;
    }
    if (high > 0 && highAffected < m_t.sectorShare * high)
        return true;
    const int quarters =
        static_cast<int>(std::count_if(inQuarter.begin(), inQuarter.end(), [](int n) { return n > 0; }));
    // With all signals in one quarter there is no other to compare it with.
    if (quarters < 2)
        return false;
    for (int q = 0; q < 4; ++q)
        if (inQuarter[q] > 0 && affectedInQuarter[q] < m_t.sectorShare * inQuarter[q])
            return true;
    return false;
}

// The median goes out as soon as enough signals were judged, whatever the level, since
// JudgeSpoofing and Judge use it too; below minSignals it is left as the caller set it.
KindJudgement SignalJudge::JudgeJamming(FrequencyBand bandId, double& median) const
{
    const Band& band = m_bands[static_cast<int>(bandId)];
    KindJudgement out;
    const int n = static_cast<int>(band.judged.size());
    if (n < m_t.minSignals)
        return out;
    std::vector<float>& deltas = m_deltas;
    deltas.clear();
    int affected = 0;
    float highest = -1;
    for (const Reading& r : band.judged) {
        deltas.push_back(r.delta);
        if (r.lost || r.delta <= -m_t.dropWarning) {
            ++affected;
            highest = std::max(highest, r.elevation);
        }
    }
    median = Median(deltas);
    out.evidence.medianCn0Change = median;
    out.evidence.signalsJudged = n;
    // Two tests must hold: enough signals affected, and the median itself past a threshold. Deltas
    // of -12, -8, -7 and -1 have 3 of 4 affected at a dropWarning of 6, say, and a median of -7.5.
    if (affected < m_t.affectedShare * n)
        return out;
    out.level = LevelFor(-median, m_t.dropWarning, m_t.dropCritical);
    if (out.level == InterferenceLevel::Clear || LooksLikeBlockage(band)) {
        out.level = InterferenceLevel::Clear;
        return out;
    }
    out.bands = BandBit(bandId);
    out.evidence.cues = kCueCn0Drop;
    out.evidence.signalsAffected = affected;
    out.evidence.highestElevation = highest;
    return out;
}

void SignalJudge::JudgeSpoofing(FrequencyBand bandId, double median, KindJudgement& out) const
{
    const Band& band = m_bands[static_cast<int>(bandId)];
    const int n = static_cast<int>(band.judged.size());
    if (n >= m_t.minSignals) {
        const int risen = static_cast<int>(std::count_if(band.judged.begin(), band.judged.end(), [&](const Reading& r) {
            return !r.lost && r.delta >= m_t.riseWarning;
        }));
        if (risen >= m_t.affectedShare * n) {
            KindJudgement rise;
            // The level comes from the median, so it can be Clear although enough signals rose;
            // the merge then drops it.
            rise.level = LevelFor(median, m_t.riseWarning, m_t.riseCritical);
            rise.bands = BandBit(bandId);
            rise.evidence.cues = kCueCn0Rise;
            rise.evidence.medianCn0Change = median;
            rise.evidence.signalsAffected = risen;
            rise.evidence.signalsJudged = n;
            MergeJudgement(out, rise);
        }
    }
    // Needs no baseline, only tracked signals spread over enough elevation: real C/N0 normally
    // rises with elevation, so equal values from low and high satellites are suspect.
    if (static_cast<int>(band.tracked.size()) >= m_t.flatSignals &&
        band.highest - band.lowest >= m_t.flatElevationSpan) {
        const double spread = Spread(band.tracked);
        KindJudgement flat;
        // Negated, because here a smaller spread is worse: 1.5 against a warning of 2, say,
        // becomes -1.5 >= -2.
        flat.level = LevelFor(-spread, -m_t.flatWarning, -m_t.flatCritical);
        if (flat.level != InterferenceLevel::Clear) {
            flat.bands = BandBit(bandId);
            flat.evidence.cues = kCueFlatCn0;
            flat.evidence.flatness = spread;
            flat.evidence.signalsJudged = static_cast<int>(band.tracked.size());
            MergeJudgement(out, flat);
        }
    }
}

SignalJudge::Result SignalJudge::Judge(const GnssSatelliteList& sky, double seconds, bool learn)
{
    ++m_stamp;
    for (Band& band : m_bands)
        band.Reset();
    m_heard.clear();
    for (const GnssSatellite& s : sky) {
        if (!s.bHasPosition)
            continue;
        const auto cn0 = BandCn0Of(s);
        // In the fix but listed without any C/N0: the listing is short, not the signal.
        const bool unreported = s.bUsed != 0 && *std::max_element(cn0.begin(), cn0.end()) <= 0;
        for (int b = 0; b < kFrequencyBandCount; ++b) {
            const auto band = static_cast<FrequencyBand>(b);
            if (cn0[b] < 0)
                continue;
            // Signals without a key (numbers outside 1 to 64, unknown system) take no part at all.
            if (const auto key = SignalBaseline::Key(s.system, s.nNumber, band))
                Read(*key, band, s.dElevation, s.dAzimuth, cn0[b], unreported, seconds);
        }
    }
    // Only after the whole sky is read, or a satellite listed further on would look gone.
    ReadVanished(seconds);

    Result result;
    std::array<double, kFrequencyBandCount> medians{};
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        const auto band = static_cast<FrequencyBand>(b);
        KindJudgement jamming = JudgeJamming(band, medians[b]);
        result.medianChanges[b] = jamming.evidence.medianCn0Change;
        result.trackedSignals[b] = static_cast<int>(m_bands[b].tracked.size());
        result.bands[b][kJamming] = jamming.level;
        MergeJudgement(result.kinds[kJamming], jamming);
        KindJudgement spoofing;
        JudgeSpoofing(band, medians[b], spoofing);
        result.bands[b][kSpoofing] = spoofing.level;
        MergeJudgement(result.kinds[kSpoofing], spoofing);
    }

    // L1 strong while another band lost its signals: a spoofer sending L1 alone, not a jammer.
    const Band& l1 = m_bands[static_cast<int>(FrequencyBand::L1)];
    // medians[0] and the loop from 1 rely on L1 being the first band.
    if (static_cast<int>(l1.judged.size()) >= m_t.minSignals && medians[0] >= m_t.bandRise) {
        for (int b = 1; b < kFrequencyBandCount; ++b) {
            const Band& other = m_bands[b];
            const int n = static_cast<int>(other.judged.size());
            const int lost = static_cast<int>(
                std::count_if(other.judged.begin(), other.judged.end(), [](const Reading& r) { return r.lost; }));
            if (n < m_t.minSignals || lost < m_t.bandLostShare * n)
                continue;
            KindJudgement disagree;
            disagree.level = InterferenceLevel::Critical;
            disagree.bands = static_cast<std::uint8_t>(BandBit(FrequencyBand::L1) | (1u << b));
            disagree.evidence.cues = kCueBandLost;
            disagree.evidence.medianCn0Change = medians[0];
            disagree.evidence.signalsAffected = lost;
            disagree.evidence.signalsJudged = n;
            MergeJudgement(result.kinds[kSpoofing], disagree);
            result.bands[0][kSpoofing] = result.bands[b][kSpoofing] = InterferenceLevel::Critical;
            // The lost band now counts as spoofing, not jamming; its level must be cleared before
            // the jammed bands are gathered again below.
            result.bands[b][kJamming] = InterferenceLevel::Clear;
        }
        // The jamming judgement stands only on the bands still judged jammed.
        KindJudgement& jamming = result.kinds[kJamming];
        std::uint8_t jammed = 0;
        for (int b = 0; b < kFrequencyBandCount; ++b)
            if (result.bands[b][kJamming] != InterferenceLevel::Clear)
                jammed |= static_cast<std::uint8_t>(1u << b);
        if (jammed == 0)
            jamming = KindJudgement{};
        else
            jamming.bands = jammed;
    }
    // Last, so that an epoch is not judged against itself and the levels include the L1
    // correction.
    if (learn)
        Learn(result);
    return result;
}

void SignalJudge::Learn(const Result& result)
{
    // Lost signals are not in m_heard, so an outage cannot pull a baseline down; a band with
    // either level raised teaches nothing.
    for (const Heard& h : m_heard) {
        const auto& levels = result.bands[static_cast<int>(h.band)];
        if (levels[kJamming] == InterferenceLevel::Clear && levels[kSpoofing] == InterferenceLevel::Clear)
            m_baseline.Learn(h.key, h.band, h.elevation, h.cn0);
    }
    m_baseline.EpochLearnt();
}

// A Clear judgement adds nothing, not even its evidence. On equal levels the evidence already
// there stays and only its gaps are filled, so the first band merged wins a tie.
void MergeJudgement(KindJudgement& into, const KindJudgement& from)
{
    if (from.level == InterferenceLevel::Clear)
        return;
    // Taken before into.evidence may be replaced, or its own cues would be lost.
    const std::uint16_t cues = into.evidence.cues | from.evidence.cues;
    if (from.level > into.level || into.level == InterferenceLevel::Clear) {
        InterferenceEvidence kept = into.evidence;
        into.evidence = from.evidence;
        if (!into.evidence.flatness)
            into.evidence.flatness = kept.flatness;
    } else {
        InterferenceEvidence& e = into.evidence;
        if (!e.medianCn0Change)
            e.medianCn0Change = from.evidence.medianCn0Change;
        if (!e.flatness)
            e.flatness = from.evidence.flatness;
        if (!e.positionJump)
            e.positionJump = from.evidence.positionJump;
        if (!e.timeJump)
            e.timeJump = from.evidence.timeJump;
        if (!e.drift)
            e.drift = from.evidence.drift;
    }
    into.evidence.cues = cues;
    into.level = std::max(into.level, from.level);
    into.bands |= from.bands;
}
