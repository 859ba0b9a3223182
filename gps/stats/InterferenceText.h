#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gps/stats/InterferenceEvent.h"

// The interference watch's judgements as the window writes them, in UTF-8 (a minus sign is U+2212).

// "jamming", "spoofing".
std::string_view InterferenceKindName(InterferenceKind kind);
// "clear", "warning", "critical".
std::string_view InterferenceLevelName(InterferenceLevel level);
// The bands in band order joined by "+": "L1+L5"; empty for none.
std::string InterferenceBandsText(std::uint8_t bands);
// The figure the event rests on most: "−14 dB-Hz on 18 of 20 signals" for jamming; for spoofing the
// first of a band lost while L1 held, a rise, flat C/N0, a position jump, a drift and a time step
// that it shows. Empty when it has no figure.
std::string InterferenceEvidenceText(const InterferenceEvent& event);
// "Jamming suspected on L1: −14 dB-Hz on 18 of 20 signals"; without bands "Spoofing suspected:
// UTC stepped 3.0 s".
std::string InterferenceHeadline(const InterferenceEvent& event);
