#pragma once

#include <string>

#include "gps/stats/InterferenceWatch.h"

// The interference watch as satlook-monitor and the test bench write it: seconds to the
// thousandth, dB-Hz, metres and degrees to the hundredth; a figure the watch did not look at is
// null. The watch counts its seconds from its first epoch; `firstEpochS`, the tool's own seconds
// at that epoch, is added to start_s and end_s so that they read as the tool's other times.

// "interference":{"state":"clear"|"jamming"|"spoofing","seconds":{"clear":S,"jamming_warning":S,
// "jamming_critical":S,"spoofing_warning":S,"spoofing_critical":S},"events":[event,...],
// "receiver_reports":[]}. The state names the open event of the higher level (spoofing when both
// are at one level). Receiver reports stay empty: no receiver's own jamming or spoofing sentence
// is read yet.
void AppendInterferenceJson(std::string& out, const InterferenceWatch& watch, double firstEpochS = 0);

// One event: {"kind":"jamming"|"spoofing","level":"warning"|"critical","start_s":S,"end_s":S|null,
// "start_utc":"2026-03-07T10:15:02Z"|null,"end_utc":..|null,"bands":["L1",...],"evidence":{"cues":
// ["cn0_drop",...],"median_cn0_change_db":..,"signals_affected":N,"signals_judged":N,
// "highest_elevation_deg":..,"flatness_db":..,"position_jump_m":..,"time_jump_s":..,"drift_m_s":..},
// "fix_lost_after_s":S|null,"fix_regained_after_s":S|null}
void AppendInterferenceEventJson(std::string& out, const InterferenceEvent& event, double firstEpochS = 0);

// The line written when an event opens, changes level or closes:
// {"interference":{"change":"opened"|"level"|"closed","event":event}}
void AppendInterferenceChangeJson(std::string& out, const InterferenceWatch::EventChange& change,
                                  double firstEpochS = 0);
