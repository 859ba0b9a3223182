#pragma once

#include <cstdint>
#include <optional>

#include "gps/nmea/FrequencyBands.h"

// What the interference watch judges and the events it keeps.

enum class InterferenceKind : std::uint8_t { Jamming, Spoofing };
inline constexpr int kInterferenceKindCount = 2;
enum class InterferenceLevel : std::uint8_t { Clear, Warning, Critical };

// The cues behind a judgement, as bits.
enum InterferenceCue : std::uint16_t {
    kCueCn0Drop = 1 << 0,       // C/N0 fell against the baselines on most signals of a band
    kCueCn0Rise = 1 << 1,       // C/N0 rose against the baselines
    kCueFlatCn0 = 1 << 2,       // C/N0 nearly the same on every signal of a band
    kCueBandLost = 1 << 3,      // a band lost its signals while L1 held or rose
    kCuePositionJump = 1 << 4,  // the position moved further than the speed allows
    kCueTimeJump = 1 << 5,      // UTC stepped against the arrival clock
    kCuePositionDrift = 1 << 6, // the position moved unlike the reported velocity
};

// The figures a judgement rests on; each is absent when its cue was not looked at.
struct InterferenceEvidence {
    std::uint16_t cues = 0;
    std::optional<double> medianCn0Change;  // dB-Hz against the baselines, in the band judged worst
    int signalsAffected = 0;                // fallen (or lost) for jamming, risen for spoofing
    int signalsJudged = 0;                  // with a baseline, in that band
    std::optional<double> highestElevation; // degrees, of an affected signal
    std::optional<double> flatness;         // dB-Hz, the spread of C/N0 across signals
    std::optional<double> positionJump;     // metres beyond what the speed allows
    std::optional<double> timeJump;         // seconds UTC stepped against the arrival clock
    std::optional<double> drift;            // m/s between the position's motion and the reported one
};

// One kind's judgement of one epoch.
struct KindJudgement {
    InterferenceLevel level = InterferenceLevel::Clear;
    std::uint8_t bands = 0; // bits by FrequencyBand
    InterferenceEvidence evidence;
};

struct InterferenceEvent {
    InterferenceKind kind = InterferenceKind::Jamming;
    InterferenceLevel level = InterferenceLevel::Warning; // the highest reached
    double startSeconds = 0;                              // of the run, at the first suspect epoch
    std::optional<double> endSeconds;                     // at the first epoch of the clear stretch
    std::optional<double> startUtc, endUtc;               // the receiver's UTC there, seconds since 1970
    std::uint8_t bands = 0;                               // bits by FrequencyBand
    InterferenceEvidence evidence;                        // of its worst epoch
    std::optional<double> fixLostAfter, fixRegainedAfter; // seconds from its start
};

inline std::uint8_t BandBit(FrequencyBand band)
{
    return static_cast<std::uint8_t>(1u << static_cast<int>(band));
}
