#include "tools/SurveyJson.h"

#include "tools/JsonMembers.h"
#include "tools/RecordJson.h"

namespace {

constexpr double kTenths = 10;

void AppendBands(std::string& out, std::uint8_t bands)
{
    AppendJsonKey(out, "bands");
    out += '[';
    bool first = true;
    for (int b = 0; b < kFrequencyBandCount; ++b)
        if (bands & (1u << b)) {
            out += first ? "\"" : ",\"";
            out += FrequencyBandName(static_cast<FrequencyBand>(b));
            out += '"';
            first = false;
        }
    out += ']';
}

void AppendSectors(std::string& out, const SiteSurvey& survey, const char* key, SkyCellMark mark)
{
    AppendJsonKey(out, key);
    out += '[';
    bool first = true;
    for (const SkySector& sector : survey.Sectors(mark)) {
        out += first ? "{" : ",{";
        AppendJsonRange(out, "azimuth_deg", sector.azimuthFrom, sector.azimuthTo, true);
        AppendJsonRange(out, "elevation_deg", sector.elevationFrom, sector.elevationTo);
        AppendBands(out, sector.bands);
        out += '}';
        first = false;
    }
    out += ']';
}

} // namespace

void AppendSurveyJson(std::string& out, const SiteSurvey& survey)
{
    out += R"("survey":{"epochs":)" + std::to_string(survey.Epochs());
    AppendJsonMember(out, "mask_deg", SiteSurvey::kDefaultElevationMask, kTenths);
    AppendJsonMember(out, "score", survey.OpenSkyScore(), kTenths);
    AppendJsonKey(out, "curve");
    out += '{';
    bool firstBand = true;
    const std::uint8_t seen = survey.BandsSeen();
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        if (!(seen & (1u << b)))
            continue;
        const auto band = static_cast<FrequencyBand>(b);
        out += firstBand ? "\"" : ",\"";
        out += FrequencyBandName(band);
        out += "\":[";
        bool firstPoint = true;
        for (const CurvePoint& point : survey.Curve(band)) {
            out += firstPoint ? "{" : ",{";
            AppendJsonRange(out, "elevation_deg", point.elevationFrom, point.elevationTo, true);
            out += R"(,"readings":)" + std::to_string(point.readings);
            AppendJsonMember(out, "median", point.median, kTenths);
            AppendJsonMember(out, "p10", point.p10, kTenths);
            AppendJsonMember(out, "p90", point.p90, kTenths);
            out += '}';
            firstPoint = false;
        }
        out += ']';
        firstBand = false;
    }
    out += '}';
    AppendSectors(out, survey, "obstructed", SkyCellMark::Obstructed);
    AppendSectors(out, survey, "multipath", SkyCellMark::Multipath);
    out += '}';
}
