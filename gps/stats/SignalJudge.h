#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gps/sky/SatelliteList.h"
#include "gps/stats/InterferenceEvent.h"
#include "gps/stats/InterferenceThresholds.h"
#include "gps/stats/SignalBaseline.h"

// Judges an epoch's signals per band against their baselines: jamming (C/N0 falling or lost on
// most signals, in every quarter of the sky and on the high satellites too, unlike a blockage) and
// spoofing (C/N0 rising, flat across satellites, or L1 strong while another band is lost). Learns
// the baselines from epochs judged clear with a fix.
class SignalJudge {
public:
    explicit SignalJudge(const InterferenceThresholds& thresholds);

    struct Result {
        std::array<KindJudgement, kInterferenceKindCount> kinds;
        // Each band's levels, by kind.
        std::array<std::array<InterferenceLevel, kInterferenceKindCount>, kFrequencyBandCount> bands{};
        // Each band's median C/N0 change against the baselines, where enough signals were judged.
        std::array<std::optional<double>, kFrequencyBandCount> medianChanges{};
        // Each band's signals tracked (with C/N0) this epoch.
        std::array<int, kFrequencyBandCount> trackedSignals{};
    };
    // `seconds` is the run's clock; `learn` lets clear signals teach the baselines.
    Result Judge(const GnssSatelliteList& sky, double seconds, bool learn);
    void Clear();

private:
    struct Reading {
        float delta;     // against the baseline
        float elevation; // degrees
        float azimuth;
        bool lost;
    };
    struct Band {
        std::vector<Reading> judged;    // with a baseline
        std::vector<float> tracked;     // C/N0 of the tracked signals, for the spread
        float lowest = 90, highest = 0; // their elevations
        void Reset();
    };
    struct Track {
        double lastTracked = -1e300; // run seconds
        float elevation = 0, azimuth = 0;
        std::uint32_t seen = 0; // the epoch stamp that last listed it
        bool listed = false;    // in the recent list
    };
    // A signal tracked this epoch, for the baselines to learn after the judgement.
    struct Heard {
        std::uint16_t key;
        FrequencyBand band;
        double elevation, cn0;
    };

    // `unreported`: the satellite is in the fix but listed without any C/N0.
    void Read(std::uint16_t key, FrequencyBand band, double elevation, double azimuth, double cn0, bool unreported,
              double seconds);
    void ReadVanished(double seconds);
    // Whether this epoch listed the satellite of that signal on any band.
    bool SatelliteListed(std::uint16_t key) const;
    KindJudgement JudgeJamming(FrequencyBand band, double& median) const;
    bool LooksLikeBlockage(const Band& band) const;
    void JudgeSpoofing(FrequencyBand band, double median, KindJudgement& out) const;
    void Learn(const Result& result);

    const InterferenceThresholds& m_t;
    SignalBaseline m_baseline;
    std::array<Band, kFrequencyBandCount> m_bands;
    std::vector<Track> m_tracks;         // by baseline key
    std::vector<std::uint16_t> m_recent; // keys tracked within lostMemory
    std::vector<Heard> m_heard;          // this epoch's
    std::uint32_t m_stamp = 0;
    mutable std::vector<float> m_deltas; // a band's, while it is judged
};

// Merges a judgement into another: the higher level, the union of bands and cues, the evidence of
// the worse.
void MergeJudgement(KindJudgement& into, const KindJudgement& from);
