#include "SurveyCellsJson.h"

#include "tools/JsonMembers.h"
#include "tools/RecordJson.h"

namespace {

constexpr double kTenths = 10;

void AppendCount(std::string& out, const char* key, std::uint64_t value)
{
    AppendJsonKey(out, key);
    out += std::to_string(value);
}

void AppendFlag(std::string& out, const char* key, bool value)
{
    AppendJsonKey(out, key);
    out += value ? "true" : "false";
}

void AppendCell(std::string& out, const SkyCellFigures& cell)
{
    out += '{';
    AppendJsonRange(out, "azimuth_deg", cell.azimuthFrom, cell.azimuthTo, true);
    AppendJsonRange(out, "elevation_deg", cell.elevationFrom, cell.elevationTo);
    AppendCount(out, "passes", cell.passes);
    AppendCount(out, "listed", cell.listed);
    AppendCount(out, "tracked", cell.tracked);
    AppendCount(out, "unreported", cell.unreported);
    AppendJsonMember(out, "cn0_mean", cell.cn0Mean, kTenths);
    AppendJsonMember(out, "cn0_median", cell.cn0Median, kTenths);
    AppendJsonMember(out, "cn0_p10", cell.cn0P10, kTenths);
    AppendJsonMember(out, "cn0_p90", cell.cn0P90, kTenths);
    AppendJsonMember(out, "against_curve_db", cell.againstCurve, kTenths);
    AppendJsonMember(out, "against_level_db", cell.againstLevel, kTenths);
    AppendJsonMember(out, "levelled_spread_db", cell.levelledSpread, kTenths);
    AppendFlag(out, "obstructed", cell.obstructed);
    AppendFlag(out, "multipath", cell.multipath);
    out += '}';
}

} // namespace

void AppendSurveyCellsJson(std::string& out, const SiteSurvey& survey)
{
    out += R"("survey_sky":{"cell_deg":)";
    AppendJsonNumber(out, kSkyCellDegrees);
    AppendCount(out, "judged_listings", SiteSurvey::kJudgedListings);
    AppendJsonKey(out, "cells");
    out += '{';
    bool firstBand = true;
    const std::uint8_t seen = survey.BandsSeen();
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        if (!(seen & (1u << b)))
            continue;
        const auto band = static_cast<FrequencyBand>(b);
        out += firstBand ? "\"" : ",\"";
        firstBand = false;
        out += FrequencyBandName(band);
        out += "\":[";
        bool firstCell = true;
        for (int elevation = 0; elevation < kElevationCells; ++elevation)
            for (int azimuth = 0; azimuth < kAzimuthCells; ++azimuth) {
                const SkyCellFigures cell = survey.Cell(band, {azimuth, elevation});
                if (!cell.seen)
                    continue;
                out += firstCell ? "" : ",";
                firstCell = false;
                AppendCell(out, cell);
            }
        out += ']';
    }
    out += "}}";
}
