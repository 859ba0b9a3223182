/*
 * Turns a receiver's survey results, read from JSON, into two SVG plots and a piece of HTML. The
 * results hold a list of cells per band; the sky map first merges these into one cell per sky
 * position, while the elevation plot reads each band's list and curve directly. The common scale
 * has to be worked out over all result files before any elevation plot is drawn, as it is passed
 * in to give every receiver the same axis. Nothing is kept between calls: each function returns a
 * finished string and leaves out figures that are missing.
 */
#include "tools/bench/ReportSurvey.h"

#include "tools/bench/ReportText.h"
#include "tools/bench/SvgParts.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Svg;

namespace {

// Against-the-curve colours: well below it red, about on it green.
std::string AgainstColour(double db)
{
    // The stops rise from -15 to 5 dB, the same range SurveySkyMap gives its colour bar, so a
    // change to either end belongs in both places.
    static constexpr std::array<RampStop, 5> kStops{{{-15, {0xa5, 0x00, 0x26}},
                                                     {-8, {0xf4, 0x6d, 0x43}},
                                                     {-3, {0xfe, 0xe0, 0x8b}},
                                                     {0, {0xa6, 0xd9, 0x6a}},
                                                     {5, {0x1a, 0x98, 0x50}}}};
    return RampColour(db, kStops);
}

// A name's place in kNames is its index into PlotColour::kBands, so both lists must keep the same
// order and length: "L5" is at index 2 and gets the third colour. Any other band name falls back
// to the axis colour.
const char* BandColour(const std::string& band)
{
    static constexpr const char* kNames[] = {"L1", "L2", "L5", "L6", "S"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (band == kNames[i])
            return PlotColour::kBands[i];
    return Svg::kAxis;
}

std::string Degrees(std::optional<double> from, std::optional<double> to)
{
    return Fixed(from, 0) + "\u2013" + Fixed(to, 0) + "\u00b0";
}

// One cell over every band that listed it.
struct SkyCell {
    double azimuthFrom = 0, elevationFrom = 0;
    // The sum of decibels times tracked readings, and the sum of those readings. Their quotient is
    // the weighted mean; a weight of 0 means that no band gave a usable figure.
    double againstSum = 0, againstWeight = 0;
    // Listed and tracked add up over the bands, while passes holds the largest count of any one
    // band.
    double listed = 0, tracked = 0, passes = 0;
    // Set as soon as one band's cell is marked, and not cleared by a later band.
    bool obstructed = false, multipath = false;
    std::string bands; // "L1 -12.0 dB, L5 -11.0 dB"
};

// The first of a [FROM,TO] member.
std::optional<double> From(const QJsonObject& object, const char* key)
{
    // A member that is missing or is no array reads as an empty array here.
    return Element(object.value(key).toArray(), 0);
}

// The size of the survey's cells, 10 degrees unless the results say otherwise.
double CellDegrees(const QJsonObject& receiver)
{
    const auto degrees = NumberAt(receiver, {"plots", "survey_sky", "cell_deg"});
    // A size outside 1 to 90 falls back to 10, and so does NaN, which fails both comparisons.
    // Callers can therefore use the result as a step without checking it.
    return degrees && *degrees >= 1 && *degrees <= 90 ? *degrees : 10;
}

// Merges the bands' cells that share a lower corner. The map orders them by azimuth and then
// elevation, so the output order does not depend on the order in the results.
std::vector<SkyCell> Cells(const QJsonObject& receiver)
{
    std::map<std::pair<int, int>, SkyCell> cells;
    const QJsonObject bands = ObjectAt(receiver, {"plots", "survey_sky", "cells"});
    for (auto band = bands.begin(); band != bands.end(); ++band) {
        const std::string name = band.key().toStdString();
        for (const QJsonValue entry : band.value().toArray()) {
            const QJsonObject cell = entry.toObject();
            const auto azimuth = From(cell, "azimuth_deg"), elevation = From(cell, "elevation_deg");
            // An azimuth of 360 is dropped, not wrapped to 0. The finite check must come before
            // the rounding below, as lround gives no defined result for NaN, and the range checks
            // keep the keys within 3600 and 900.
            if (!azimuth || !elevation || !std::isfinite(*azimuth) || !std::isfinite(*elevation) || *azimuth < 0 ||
                *azimuth >= 360 || *elevation < 0 || *elevation >= 90)
                continue;
            // The key is the corner in tenths of a degree, so corners that differ only by rounding
            // meet: 30.0 and 30.04 both give 300. The first band to reach a corner creates a
            // zeroed cell, later ones add to it.
            SkyCell& sky =
                cells[{static_cast<int>(std::lround(*azimuth * 10)), static_cast<int>(std::lround(*elevation * 10))}];
            sky.azimuthFrom = *azimuth;
            sky.elevationFrom = *elevation;
            const double tracked = NumberAt(cell, {"tracked"}).value_or(0);
            sky.listed += NumberAt(cell, {"listed"}).value_or(0);
            sky.tracked += tracked;
            // The maximum and not the sum, so that a pass seen in two bands does not count twice:
            // 3 and 4 passes give 4.
            sky.passes = std::max(sky.passes, NumberAt(cell, {"passes"}).value_or(0));
            sky.obstructed = sky.obstructed || cell.value("obstructed").toBool();
            sky.multipath = sky.multipath || cell.value("multipath").toBool();
            const auto against = NumberAt(cell, {"against_curve_db"});
            // Weighting by readings lets a well tracked band count for more: -12 dB over 30
            // readings and -6 dB over 10 give -420 / 40 = -10.5 dB.
            if (against && std::isfinite(*against) && tracked > 0) {
                sky.againstSum += *against * tracked;
                sky.againstWeight += tracked;
            }
            sky.bands += (sky.bands.empty() ? "" : ", ") + name + " " +
                         (against ? Fixed(against, 1) + " dB" : std::string("no C/N0"));
        }
    }
    std::vector<SkyCell> out;
    for (const auto& [key, cell] : cells)
        out.push_back(cell);
    return out;
}

// A marked cell's outline: solid for obstructed, dashed for multipath.
std::string Outline(const std::string& path, const char* colour, bool dashed)
{
    // Without a fill, the cell's colour stays visible inside the outline and the pointer still
    // reaches the cell's title there.
    return "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" +
           (dashed ? " stroke-dasharray=\"4 2\"" : "") + " class=\"" + (dashed ? "multipath" : "obstructed") + "\"/>";
}

// The y is the label's baseline: the box reaches from 9 above it to 1 below, and the label starts
// 4 units to the right of the box.
std::string Swatch(double x, double y, const std::string& attributes, std::string_view label)
{
    return "<rect x=\"" + Px(x) + "\" y=\"" + Px(y - 9) + "\" width=\"12\" height=\"10\" " + attributes + "/>" +
           Text(x + 16, y, label, "start");
}

} // namespace

bool HasSurvey(const QJsonObject& receiver)
{
    // An empty object counts as a survey too; null or any other type does not.
    return receiver.value("survey").isObject();
}

SurveyScale CommonSurveyScale(const std::vector<ResultsFile>& files)
{
    // The inverted start marks that nothing was found. If no finite value arrives, low stays above
    // high and the defaults of SurveyScale remain.
    double low = INFINITY, high = -INFINITY;
    const auto keep = [&](std::optional<double> value) {
        if (value && std::isfinite(*value)) {
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
    };
    for (const ResultsFile& file : files)
        for (const QJsonValue entry : file.receivers) {
            // The percentiles are enough for the curve, as the median lies between them.
            for (const QJsonValue curve : ObjectAt(entry.toObject(), {"survey", "curve"}))
                for (const QJsonValue point : curve.toArray()) {
                    keep(NumberAt(point.toObject(), {"p10"}));
                    keep(NumberAt(point.toObject(), {"p90"}));
                }
            // A single cell's median can lie outside the curve's percentiles, so the cells have to
            // widen the range as well.
            for (const QJsonValue cells : ObjectAt(entry.toObject(), {"plots", "survey_sky", "cells"}))
                for (const QJsonValue cell : cells.toArray())
                    keep(NumberAt(cell.toObject(), {"cn0_median"}));
        }
    SurveyScale scale;
    if (low <= high) {
        // Leaves at least 2 dB of room and rounds outwards to tens: 27.5 to 49 becomes 20 to 60.
        // The span is at least 10, which ElevationPlot relies on when it divides by it.
        scale.cn0MinDbHz = std::max(0.0, std::floor((low - 2) / 10) * 10);
        scale.cn0MaxDbHz = std::max(scale.cn0MinDbHz + 10, std::ceil((high + 2) / 10) * 10);
    }
    return scale;
}

std::string SurveySkyMap(const QJsonObject& receiver)
{
    constexpr int kHeight = 410;
    const Polar sky;
    const QJsonObject survey = receiver.value("survey").toObject();

    std::string out = Open(kHeight, "sky map of C/N0 against the curve by azimuth and elevation, north up");
    // The grey disc goes first, so whatever the cells leave uncovered reads as not seen.
    out += Circle(sky.cx, sky.cy, sky.radius, std::string("fill=\"") + PlotColour::kSkyEmpty + "\" stroke=\"none\"");
    const double step = CellDegrees(receiver);
    const std::vector<SkyCell> cells = Cells(receiver);
    // Collected apart and added after all the cells, since a neighbour's fill would otherwise
    // cover part of an outline.
    std::string outlines;
    for (const SkyCell& cell : cells) {
        const double azimuthTo = cell.azimuthFrom + std::min(step, 359.9);
        // A cell of the top row must not reach past the zenith: 85 plus 10 ends at 90.
        const double elevationTo = std::min(cell.elevationFrom + step, 90.0);
        const std::string path = sky.CellPath(cell.azimuthFrom, azimuthTo, cell.elevationFrom, elevationTo);
        // Empty when no band had both a figure and tracked readings; the cell is then drawn in the
        // dark colour.
        const std::optional<double> against =
            cell.againstWeight > 0 ? std::optional(cell.againstSum / cell.againstWeight) : std::nullopt;
        const std::string share =
            cell.listed > 0 ? Fixed(100 * cell.tracked / cell.listed, 0) + " % of the listings tracked" : "";
        out += "<path d=\"" + path + "\" fill=\"" + (against ? AgainstColour(*against) : PlotColour::kSkyLost) +
               "\" class=\"cell\"><title>azimuth " + Degrees(cell.azimuthFrom, cell.azimuthFrom + step) +
               ", elevation " + Degrees(cell.elevationFrom, elevationTo) + ": " + HtmlEscaped(cell.bands) + "; " +
               share + ", " + Fixed(cell.passes, 0) + " passes" + (cell.obstructed ? ", obstructed" : "") +
               (cell.multipath ? ", multipath" : "") + "</title></path>";
        // A cell can carry both marks. The dashed outline comes second, so the solid one still
        // shows through its gaps.
        if (cell.obstructed)
            outlines += Outline(path, PlotColour::kObstructed, false);
        if (cell.multipath)
            outlines += Outline(path, PlotColour::kMultipath, true);
    }
    // The frame has to follow the filled cells, which would hide its lines, and the outlines go
    // over both.
    out += sky.Frame() + outlines;
    // The radius shrinks linearly with elevation: a mask of 15 degrees gives 75/90 of the disc.
    // Masks of 0 and 90 are left out, as they would fall on the rim and the centre.
    if (const auto mask = NumberAt(survey, {"mask_deg"}); mask && *mask > 0 && *mask < 90)
        out += Circle(sky.cx, sky.cy, sky.radius * (90 - *mask) / 90,
                      std::string("fill=\"none\" stroke=\"") + Svg::kAxis + "\" stroke-dasharray=\"1 3\"");
    if (cells.empty())
        out += NoData(2 * sky.cy, "no satellites surveyed");

    out += ColourBar(60, 300, 346, -15, 5, AgainstColour, {-15, -10, -5, 0, 5}, "dB");
    const double legendY = kHeight - 6;
    out += Swatch(10, legendY, std::string("fill=\"") + PlotColour::kSkyLost + "\"", "no C/N0");
    out += Swatch(86, legendY, std::string("fill=\"") + PlotColour::kSkyEmpty + "\"", "not seen");
    out +=
        Swatch(164, legendY, std::string("fill=\"none\" stroke=\"") + PlotColour::kObstructed + "\" stroke-width=\"2\"",
               "obstructed");
    out += Swatch(256, legendY,
                  std::string("fill=\"none\" stroke=\"") + PlotColour::kMultipath +
                      "\" stroke-width=\"2\" stroke-dasharray=\"4 2\"",
                  "multipath");
    return out + "</svg>";
}

std::string ElevationPlot(const QJsonObject& receiver, const SurveyScale& scale)
{
    constexpr int kHeight = 230;
    constexpr double left = 40, right = 350, top = 14, bottom = 170;
    const double low = scale.cn0MinDbHz, high = scale.cn0MaxDbHz;
    // Both mappings clamp, so a value beyond the scale sits on the plot's edge instead of outside
    // it. Elevation 45 gives 40 + 0.5 * 310 = 195.
    const auto x = [&](double elevation) { return left + std::clamp(elevation / 90, 0.0, 1.0) * (right - left); };
    // SVG's y grows downwards, hence the subtraction from bottom. The scale's maximum must be
    // above its minimum.
    const auto y = [&](double c) { return bottom - std::clamp((c - low) / (high - low), 0.0, 1.0) * (bottom - top); };

    std::string out = Open(kHeight, "C/N0 against elevation per band, the cells' medians and the curve");
    out += ValueAxis(low, high, left, right, y, "dB-Hz");
    for (const double elevation : Ticks(0, 90, 30))
        out += Text(x(elevation), bottom + 14, Fixed(elevation, 0));
    out += Text((left + right) / 2, bottom + 28, "elevation, \u00b0");

    const QJsonObject curves = ObjectAt(receiver, {"survey", "curve"});
    const QJsonObject cells = ObjectAt(receiver, {"plots", "survey_sky", "cells"});
    const double cellDegrees = CellDegrees(receiver);
    // Kept apart to fix the layers over all bands: the spreads lowest, then the dots, then the
    // median lines.
    std::string spreads, medians, dots;
    double legendX = left;
    // The curves decide which bands appear, so a band's cells are drawn only if it has a curve
    // entry, even an empty one.
    for (auto band = curves.begin(); band != curves.end(); ++band) {
        const std::string name = band.key().toStdString();
        const char* colour = BandColour(name);
        std::string upper, lower, line;
        for (const QJsonValue entry : band.value().toArray()) {
            const QJsonObject point = entry.toObject();
            const QJsonArray range = point.value("elevation_deg").toArray();
            const auto from = Element(range, 0), to = Element(range, 1);
            if (!from || !to)
                continue;
            // A point stands at the middle of its elevation range: 30 to 40 is drawn at 35.
            const double middle = x((*from + *to) / 2);
            const auto p10 = NumberAt(point, {"p10"}), p90 = NumberAt(point, {"p90"});
            if (p10 && p90) {
                // The upper edge is appended left to right and the lower edge prepended, so it
                // reads right to left. Joined and closed they form one outline: for points a and
                // b, p90 of a, p90 of b, p10 of b, p10 of a.
                upper += (upper.empty() ? "M" : " L") + Px(middle) + " " + Px(y(*p90));
                lower = " L" + Px(middle) + " " + Px(y(*p10)) + lower;
            }
            if (const auto median = NumberAt(point, {"median"}))
                line += (line.empty() ? "M" : " L") + Px(middle) + " " + Px(y(*median));
        }
        if (!upper.empty())
            spreads += "<path d=\"" + upper + lower + " Z\" fill=\"" + colour +
                       "\" fill-opacity=\"0.18\" stroke=\"none\" class=\"spread\"/>";
        if (!line.empty())
            medians += "<path d=\"" + line + "\" fill=\"none\" stroke=\"" + colour +
                       "\" stroke-width=\"2\" stroke-linejoin=\"round\" class=\"curve\"/>";
        for (const QJsonValue entry : cells.value(band.key()).toArray()) {
            const QJsonObject cell = entry.toObject();
            const auto azimuth = From(cell, "azimuth_deg"), elevation = From(cell, "elevation_deg");
            const auto median = NumberAt(cell, {"cn0_median"});
            if (!azimuth || !elevation || !median)
                continue;
            // The cells of one elevation row would otherwise share one x. With 10 degree cells,
            // elevation 30 and azimuth 90 give 30 + 10 * 0.25 = 32.5.
            const double at = *elevation + cellDegrees * std::clamp(*azimuth / 360, 0.0, 1.0);
            const bool obstructed = cell.value("obstructed").toBool();
            dots += Circle(x(at), y(*median), 2,
                           std::string("fill=\"") + colour + "\" fill-opacity=\"0.6\"" +
                               (obstructed ? std::string(" stroke=\"") + PlotColour::kObstructed + "\"" : "") +
                               " class=\"cell\"");
        }
        out += Line(legendX, kHeight - 8, legendX + 16, kHeight - 8, colour, " stroke-width=\"2\"");
        out += Text(legendX + 20, kHeight - 4, name, "start");
        legendX += 52;
    }
    out += spreads + dots + medians;
    if (curves.isEmpty())
        out += NoData(bottom + top, "no C/N0 surveyed");
    else
        out += Text(right, kHeight - 4, "band: p10\u2013p90, line: median", "end", " class=\"unit\"");
    return out + "</svg>";
}

std::string SurveySectors(const QJsonObject& receiver)
{
    const QJsonObject survey = receiver.value("survey").toObject();
    std::string out = "<p>Open-sky score: " + Fixed(NumberAt(survey, {"score"}), 1) + " % of the seen sky above " +
                      Fixed(NumberAt(survey, {"mask_deg"}), 0) + "\u00b0 elevation.</p>\n";
    // The key is used twice, as the member of the survey and as a class of the list.
    for (const auto& [key, label] : {std::pair{"obstructed", "Obstructed"}, std::pair{"multipath", "Multipath"}}) {
        const QJsonArray sectors = survey.value(key).toArray();
        // The heading is written in either case; a missing member reads as an empty array and also
        // gives "none."
        out += "<p>" + std::string(label) + ": " + (sectors.isEmpty() ? "none." : "") + "</p>\n";
        if (sectors.isEmpty())
            continue;
        out += "<ul class=\"problems " + std::string(key) + "\">\n";
        for (const QJsonValue entry : sectors) {
            const QJsonObject sector = entry.toObject();
            std::string bands;
            for (const QJsonValue band : sector.value("bands").toArray())
                bands += (bands.empty() ? "" : ", ") + band.toString().toStdString();
            const QJsonArray azimuth = sector.value("azimuth_deg").toArray();
            const QJsonArray elevation = sector.value("elevation_deg").toArray();
            // The band names come from the results file, so they are escaped before they go into
            // the HTML.
            out += "<li>azimuth " + Degrees(Element(azimuth, 0), Element(azimuth, 1)) + ", elevation " +
                   Degrees(Element(elevation, 0), Element(elevation, 1)) +
                   (bands.empty() ? "" : " (" + HtmlEscaped(bands) + ")") + "</li>\n";
        }
        out += "</ul>\n";
    }
    return out;
}
