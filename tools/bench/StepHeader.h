#pragma once

#include "ReceiverTrack.h"

#include "gps/receiver/ReceiverFamilies.h"
#include "gps/stats/FieldStatistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a receiver is restarted for the campaign's starts.
enum class ResetMode { Named, Recognised, None };
std::string_view ResetModeName(ResetMode mode); // "named", "recognised", "none"

// What the times file of one step's recording says first, in one line of JSON, so that the
// recordings alone give the campaign's figures again:
// {"satlook_bench_times":1,"source":"...","family":"ubx"|null,"reset":"named"|"recognised"|"none",
//  "network":false,"all_systems":false,"run":1,"start":"cold"|null,"at_ms":N,"reset_sent":true,
//  "hold_ms":N,"timeout_ms":N,"reference":{"lat":..,"lon":..,"alt":..}|null}
struct StepHeader {
    std::string source;
    std::optional<ReceiverFamily> family;
    ResetMode reset = ResetMode::None;
    bool network = false;
    bool allSystems = false;
    BenchStep step;
    std::int64_t holdMs = 0;
    std::int64_t timeoutMs = 0;
    std::optional<GeoPoint> reference;
};

// The largest run and campaign time (about 115 days) a header may give; --runs goes to 1000.
constexpr std::int64_t kMaxStepHeaderRun = 1000;
constexpr std::int64_t kMaxStepHeaderMs = 10'000'000'000;

std::string StepHeaderJson(const StepHeader& header);
// Nothing, with the error set, for a line that is no header or a value out of range (the error
// names it).
std::optional<StepHeader> ParseStepHeader(std::string_view line, std::string& error);

// {"lat":..,"lon":..,"alt":..} of a place, the altitude null when unknown; null without a place.
void AppendGeoPointJson(std::string& out, const std::optional<GeoPoint>& point);
