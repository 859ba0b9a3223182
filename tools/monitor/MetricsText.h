#pragma once

#include "FieldReport.h"

#include "gps/sky/GpsData.h"

#include <cstdint>
#include <optional>
#include <string>

// What the metrics tell beyond the field report: the latest record and the link's state.
struct LinkFigures {
    const GpsData* record = nullptr; // none before the first
    bool sourceUp = false;
    std::uint64_t reconnects = 0;
    std::optional<double> ttffSeconds; // the latest time to first fix
};

// The Prometheus text exposition format 0.0.4: every family with HELP and TYPE, base units,
// counters ending in _total. Labels stay bounded: satellite systems, bands, interference kinds
// and levels, never one series per satellite.
std::string MetricsText(const FieldReport::Figures& report, const LinkFigures& link);
