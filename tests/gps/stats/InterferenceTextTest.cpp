// The interference watch's events as the window writes them.

#include <gtest/gtest.h>

#include "gps/stats/InterferenceText.h"

namespace {

InterferenceEvent Event(InterferenceKind kind, std::uint8_t bands, std::uint16_t cues)
{
    InterferenceEvent e;
    e.kind = kind;
    e.bands = bands;
    e.evidence.cues = cues;
    return e;
}

TEST(InterferenceText, NamesTheEventWithItsMainEvidence)
{
    const auto l1 = BandBit(FrequencyBand::L1);
    const auto l1AndL5 = static_cast<std::uint8_t>(l1 | BandBit(FrequencyBand::L5));
    InterferenceEvent jammed = Event(InterferenceKind::Jamming, l1, kCueCn0Drop);
    jammed.evidence.medianCn0Change = -13.6;
    jammed.evidence.signalsAffected = 18;
    jammed.evidence.signalsJudged = 20;
    InterferenceEvent risen = Event(InterferenceKind::Spoofing, l1, kCueCn0Rise | kCueFlatCn0);
    risen.evidence.medianCn0Change = 9.2;
    risen.evidence.signalsAffected = 15;
    risen.evidence.signalsJudged = 18;
    risen.evidence.flatness = 0.4;
    InterferenceEvent flat = Event(InterferenceKind::Spoofing, l1, kCueFlatCn0);
    flat.evidence.flatness = 0.44;
    InterferenceEvent l5Lost = Event(InterferenceKind::Spoofing, l1AndL5, kCueBandLost);
    l5Lost.evidence.signalsAffected = 12;
    l5Lost.evidence.signalsJudged = 14;
    InterferenceEvent jumped = Event(InterferenceKind::Spoofing, 0, kCuePositionJump);
    jumped.evidence.positionJump = 482.4;
    InterferenceEvent drifting = Event(InterferenceKind::Spoofing, 0, kCuePositionDrift);
    drifting.evidence.drift = 5.06;
    InterferenceEvent stepped = Event(InterferenceKind::Spoofing, 0, kCueTimeJump);
    stepped.evidence.timeJump = 3.0;
    const InterferenceEvent bare = Event(InterferenceKind::Jamming, l1AndL5, kCueCn0Drop);

    const struct {
        const InterferenceEvent& event;
        const char* headline;
    } cases[] = {
        {jammed, "Jamming suspected on L1: \u221214 dB-Hz on 18 of 20 signals"},
        {risen, "Spoofing suspected on L1: +9 dB-Hz on 15 of 18 signals"},
        {flat, "Spoofing suspected on L1: C/N0 flat within 0.4 dB-Hz"},
        {l5Lost, "Spoofing suspected on L1+L5: 12 of 14 signals lost on L5 while L1 held"},
        {jumped, "Spoofing suspected: position jumped 482 m"},
        {drifting, "Spoofing suspected: position drifting 5.1 m/s"},
        {stepped, "Spoofing suspected: UTC stepped 3.0 s"},
        {bare, "Jamming suspected on L1+L5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterferenceHeadline(c.event), c.headline);
    EXPECT_EQ(InterferenceBandsText(0), "");
    EXPECT_EQ(InterferenceKindName(InterferenceKind::Spoofing), "spoofing");
    EXPECT_EQ(InterferenceLevelName(InterferenceLevel::Critical), "critical");
}

} // namespace
