/*
 * Copies the figures the Sky view draws out of a survey, so that drawing needs no further access
 * to it. The band tables are filled first, because the combined map is chosen from them.
 */
#include "ui/field/SkySnapshot.h"

#include <QString>

#include <algorithm>

SkySnapshot TakeSkySnapshot(const SiteSurvey& survey, const std::optional<SurveySignal>& picked)
{
    SkySnapshot snapshot;
    // Bit b stands for the FrequencyBand of value b.
    const std::uint8_t seen = survey.BandsSeen();
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        if (!(seen & (1u << b)))
            continue;
        SkySnapshot::Band& band = snapshot.bands.emplace_back();
        band.band = static_cast<FrequencyBand>(b);
        band.curve = survey.Curve(band.band);
        for (int e = 0; e < kElevationCells; ++e)
            for (int a = 0; a < kAzimuthCells; ++a)
                band.cells[SkyCellSlot({a, e})] = survey.Cell(band.band, {a, e});
    }
    for (int e = 0; e < kElevationCells; ++e) {
        for (int a = 0; a < kAzimuthCells; ++a) {
            const SkyCellIndex index{a, e};
            const int slot = SkyCellSlot(index);
            SkyCellFigures& cell = snapshot.map[slot];
            cell.index = index;
            // The band with the highest `listed` wins, the earlier one on a tie; with none listed
            // the cell keeps its defaults.
            for (const SkySnapshot::Band& band : snapshot.bands)
                if (band.cells[slot].listed > cell.listed)
                    cell = band.cells[slot];
            // Set after the loop, which replaces the whole cell.
            cell.obstructed = survey.Marked(index, SkyCellMark::Obstructed);
            cell.multipath = survey.Marked(index, SkyCellMark::Multipath);
        }
    }
    snapshot.score = survey.OpenSkyScore();
    snapshot.pickable = survey.Signals();
    // The search relies on sorted signals. An unknown pick leaves `picked` and `history` empty.
    if (picked && std::binary_search(snapshot.pickable.begin(), snapshot.pickable.end(), *picked)) {
        snapshot.picked = picked;
        snapshot.history = survey.History(*picked);
    }
    return snapshot;
}

QString SurveySignalName(const SurveySignal& signal)
{
    const std::string_view band = FrequencyBandName(FrequencyBandOf(signal.system, signal.signalId));
    return QStringLiteral("%1%2 %3")
        .arg(QLatin1Char(SystemLetter(signal.system)))
        .arg(signal.number)
        .arg(QLatin1String(band.data(), static_cast<int>(band.size())));
}
