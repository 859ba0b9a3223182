#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "gps/stats/InterferenceWatch.h"

// What the interference watch made of one epoch, copied for whoever shows it on another thread.
struct InterferenceReading {
    double runSeconds = 0; // the watch's clock at this epoch
    std::vector<InterferenceWatch::EventChange> changes;
    std::vector<InterferenceEvent> open; // the open events as they stand, at most one a kind
    std::array<std::array<InterferenceLevel, kInterferenceKindCount>, kFrequencyBandCount> bandLevels{};
    std::array<std::optional<double>, kFrequencyBandCount> bandChanges{};
};

// The watch as its latest Epoch call left it, with the changes that call returned.
InterferenceReading ReadInterference(const InterferenceWatch& watch,
                                     std::span<const InterferenceWatch::EventChange> changes);
