#pragma once

#include "gps/stats/SiteSurvey.h"
#include "ui/field/SurveyAccess.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the Sky view draws, copied out of a survey: bounded whatever the run (fixed tables, the
// signal list, one signal's history).
struct SkySnapshot {
    // The cells of a band, elevation row by row, azimuth from north.
    using Cells = std::array<SkyCellFigures, kAzimuthCells * kElevationCells>;
    struct Band {
        FrequencyBand band = FrequencyBand::L1;
        Cells cells;
        std::array<CurvePoint, kElevationCells> curve;
    };
    // The map's cell: the figures of the band listed most there, marked as any band marks it.
    Cells map;
    std::vector<Band> bands; // the bands seen, in FrequencyBand order
    std::optional<double> score;
    std::vector<SurveySignal> pickable;      // the signals with a history, sorted
    std::optional<SurveySignal> picked;      // one of `pickable`
    std::vector<SurveyHistoryPoint> history; // the picked signal's, oldest first
};

// The index of a cell in SkySnapshot::Cells.
inline int SkyCellSlot(SkyCellIndex cell)
{
    return cell.elevation * kAzimuthCells + cell.azimuth;
}

// Copies what the view draws; the history of `picked` when the survey has that signal.
SkySnapshot TakeSkySnapshot(const SiteSurvey& survey, const std::optional<SurveySignal>& picked);

// "G12 L1", "E5 L5": the system's letter, the satellite's number and its signal's band.
QString SurveySignalName(const SurveySignal& signal);
