#include "gps/stats/InterferenceText.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::string_view kMinus = "\u2212";

// A number with its sign (U+2212 for minus) to `decimals` places.
std::string Signed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::abs(value));
    // Nothing that rounds to zero carries a sign.
    const bool zero = std::string_view(text).find_first_not_of("0.") == std::string_view::npos;
    return std::string(zero ? "" : value < 0 ? kMinus : "+") + text;
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string OnSignals(const InterferenceEvidence& e)
{
    return " on " + std::to_string(e.signalsAffected) + " of " + std::to_string(e.signalsJudged) + " signals";
}

std::string SpoofingEvidenceText(const InterferenceEvent& event)
{
    const InterferenceEvidence& e = event.evidence;
    if ((e.cues & kCueBandLost) && e.signalsJudged > 0) {
        const std::string others = InterferenceBandsText(event.bands & ~BandBit(FrequencyBand::L1));
        return std::to_string(e.signalsAffected) + " of " + std::to_string(e.signalsJudged) + " signals lost on " +
               (others.empty() ? std::string("another band") : others) + " while L1 held";
    }
    if ((e.cues & kCueCn0Rise) && e.medianCn0Change)
        return Signed(*e.medianCn0Change, 0) + " dB-Hz" + OnSignals(e);
    if ((e.cues & kCueFlatCn0) && e.flatness)
        return "C/N0 flat within " + Fixed(*e.flatness, 1) + " dB-Hz";
    if ((e.cues & kCuePositionJump) && e.positionJump)
        return "position jumped " + Fixed(*e.positionJump, 0) + " m";
    if ((e.cues & kCuePositionDrift) && e.drift)
        return "position drifting " + Fixed(*e.drift, 1) + " m/s";
    if ((e.cues & kCueTimeJump) && e.timeJump)
        return "UTC stepped " + Fixed(*e.timeJump, 1) + " s";
    return {};
}

} // namespace

std::string_view InterferenceKindName(InterferenceKind kind)
{
    return kind == InterferenceKind::Jamming ? "jamming" : "spoofing";
}

std::string_view InterferenceLevelName(InterferenceLevel level)
{
    switch (level) {
    case InterferenceLevel::Clear: return "clear";
    case InterferenceLevel::Warning: return "warning";
    case InterferenceLevel::Critical: break;
    }
    return "critical";
}

std::string InterferenceBandsText(std::uint8_t bands)
{
    std::string text;
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        if (!(bands & (1u << b)))
            continue;
        if (!text.empty())
            text += '+';
        text += FrequencyBandName(static_cast<FrequencyBand>(b));
    }
    return text;
}

std::string InterferenceEvidenceText(const InterferenceEvent& event)
{
    if (event.kind == InterferenceKind::Spoofing)
        return SpoofingEvidenceText(event);
    const InterferenceEvidence& e = event.evidence;
    if (!e.medianCn0Change || e.signalsJudged == 0)
        return {};
    return Signed(*e.medianCn0Change, 0) + " dB-Hz" + OnSignals(e);
}

std::string InterferenceHeadline(const InterferenceEvent& event)
{
    std::string text = event.kind == InterferenceKind::Jamming ? "Jamming suspected" : "Spoofing suspected";
    if (event.bands)
        text += " on " + InterferenceBandsText(event.bands);
    const std::string evidence = InterferenceEvidenceText(event);
    if (!evidence.empty())
        text += ": " + evidence;
    return text;
}
