#include "gps/stats/InterferenceSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

namespace {

using Member = std::variant<double InterferenceThresholds::*, int InterferenceThresholds::*>;

struct Setting {
    std::string_view name;
    Member member;
};

constexpr Setting kSettings[] = {
    {"baseline_samples", &InterferenceThresholds::baselineSamples},
    {"baseline_memory", &InterferenceThresholds::baselineMemory},
    {"drop_warning", &InterferenceThresholds::dropWarning},
    {"drop_critical", &InterferenceThresholds::dropCritical},
    {"affected_share", &InterferenceThresholds::affectedShare},
    {"min_signals", &InterferenceThresholds::minSignals},
    {"high_elevation", &InterferenceThresholds::highElevation},
    {"sector_share", &InterferenceThresholds::sectorShare},
    {"lost_memory", &InterferenceThresholds::lostMemory},
    {"loss_level", &InterferenceThresholds::lossLevel},
    {"rise_warning", &InterferenceThresholds::riseWarning},
    {"rise_critical", &InterferenceThresholds::riseCritical},
    {"flat_warning", &InterferenceThresholds::flatWarning},
    {"flat_critical", &InterferenceThresholds::flatCritical},
    {"flat_signals", &InterferenceThresholds::flatSignals},
    {"flat_elevation_span", &InterferenceThresholds::flatElevationSpan},
    {"band_lost_share", &InterferenceThresholds::bandLostShare},
    {"band_rise", &InterferenceThresholds::bandRise},
    {"position_noise", &InterferenceThresholds::positionNoise},
    {"speed_margin", &InterferenceThresholds::speedMargin},
    {"drift_window", &InterferenceThresholds::driftWindow},
    {"drift_warning", &InterferenceThresholds::driftWarning},
    {"drift_critical", &InterferenceThresholds::driftCritical},
    {"time_warning", &InterferenceThresholds::timeWarning},
    {"time_critical", &InterferenceThresholds::timeCritical},
    {"jump_hold", &InterferenceThresholds::jumpHold},
    {"open_seconds", &InterferenceThresholds::openSeconds},
    {"open_epochs", &InterferenceThresholds::openEpochs},
    {"clear_seconds", &InterferenceThresholds::clearSeconds},
    {"clear_epochs", &InterferenceThresholds::clearEpochs},
    {"fix_context", &InterferenceThresholds::fixContext},
};

const Setting* Find(std::string_view name)
{
    for (const Setting& setting : kSettings)
        if (setting.name == name)
            return &setting;
    return nullptr;
}

} // namespace

std::vector<std::string_view> InterferenceSettingNames()
{
    std::vector<std::string_view> names;
    for (const Setting& setting : kSettings)
        names.push_back(setting.name);
    return names;
}

std::string InterferenceSettingText(const InterferenceThresholds& thresholds, std::string_view name)
{
    const Setting* setting = Find(name);
    if (!setting)
        return {};
    if (const auto* count = std::get_if<int InterferenceThresholds::*>(&setting->member))
        return std::to_string(thresholds.**count);
    char text[32];
    std::snprintf(text, sizeof text, "%g", thresholds.*std::get<double InterferenceThresholds::*>(setting->member));
    return text;
}

std::string SetInterferenceSetting(InterferenceThresholds& thresholds, std::string_view name, std::string_view value)
{
    const Setting* setting = Find(name);
    if (!setting)
        return "unknown interference setting \"" + std::string(name) + "\"";
    const char* first = value.data();
    const char* last = value.data() + value.size();
    const std::string bad = "interference setting " + std::string(name) + ": \"" + std::string(value) + "\" is not ";
    if (const auto* count = std::get_if<int InterferenceThresholds::*>(&setting->member)) {
        int whole = 0;
        const auto [end, error] = std::from_chars(first, last, whole);
        if (error != std::errc() || end != last || value.empty() || whole < 0)
            return bad + "a whole number of 0 or more";
        thresholds.** count = whole;
        return {};
    }
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || value.empty() || !std::isfinite(number) || number < 0)
        return bad + "a number of 0 or more";
    thresholds.*std::get<double InterferenceThresholds::*>(setting->member) = number;
    return {};
}

std::string SetInterferenceSetting(InterferenceThresholds& thresholds, std::string_view assignment)
{
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos)
        return "interference setting \"" + std::string(assignment) + "\" is not NAME=VALUE";
    return SetInterferenceSetting(thresholds, assignment.substr(0, equals), assignment.substr(equals + 1));
}
