/*
 * Draws a receiver's start times, position deviations, C/N0 over time and sky coverage as SVG
 * strings from its results JSON. The common scales are computed first, over all files, and passed
 * to the first three plots, so that equal values lie at equal places for every receiver; the sky
 * map works with a fixed colour range instead. Each plot opens an SVG, appends its parts in
 * painting order, where later parts cover earlier ones, and closes it. Missing figures are
 * skipped, and a plot left with nothing to show says so in a note.
 */
#include "tools/bench/ReportSvg.h"

#include "tools/bench/ReportText.h"
#include "tools/bench/SvgParts.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Svg;

namespace {

// The receiver's interference events as bands from top to bottom at x(seconds), each with its kind
// and level to hover over and, where it is wide enough, its kind written at its top.
template <class Map>
std::string InterferenceBands(const QJsonObject& receiver, double top, double bottom, Map x, double endS, bool& any)
{
    std::string out;
    for (const QJsonValue entry : ArrayAt(receiver, {"interference", "events"})) {
        const QJsonObject event = entry.toObject();
        const auto start = NumberAt(event, {"start_s"});
        // Without a start the event has no place on the axis. It is skipped before any is set, so
        // it does not bring up the legend either.
        if (!start || !std::isfinite(*start))
            continue;
        const auto end = NumberAt(event, {"end_s"});
        const std::string kind = TextAt(event, {"kind"}), level = TextAt(event, {"level"});
        // An event without an end is taken as still running: its title says "from 12.0 s on" and
        // its band reaches to endS.
        const std::string when =
            end ? Fixed(*start, 1) + "\u2013" + Fixed(*end, 1) + " s" : "from " + Fixed(*start, 1) + " s on";
        // The minimum of 1.5 keeps a brief event visible. It also keeps the width positive where
        // both ends map to the same x, as they do for an event past the axis end.
        const double left = x(*start), width = std::max(1.5, x(end.value_or(endS)) - left);
        out += "<rect x=\"" + Px(left) + "\" y=\"" + Px(top) + "\" width=\"" + Px(width) + "\" height=\"" +
               Px(bottom - top) + "\" fill=\"" +
               (level == "critical" ? PlotColour::kInterferenceCritical : PlotColour::kInterferenceWarning) +
               "\" fill-opacity=\"0.45\"><title>" + HtmlEscaped(kind + " " + level + ", " + when) + "</title></rect>";
        // Narrower bands have no room for the text and show their kind only in the title.
        if (width >= 48)
            out += Text(left + 3, top + 10, kind, "start", " class=\"unit\"");
        // Only ever set to true here, so the caller has to start it at false.
        any = true;
    }
    return out;
}

} // namespace

PlotScales CommonScales(const std::vector<ResultsFile>& files)
{
    // These start at 0 and only grow, while the C/N0 range starts inverted so that a lack of
    // figures can be told apart below.
    double ttffS = 0, extentM = 0, timeS = 0;
    double cn0Low = INFINITY, cn0High = -INFINITY;
    // Takes the magnitude, as the deviation plot reaches equally far to both sides: -3.2 m widens
    // the extent just as 3.2 m does.
    const auto keep = [](double& to, std::optional<double> value) {
        if (value && std::isfinite(*value))
            to = std::max(to, std::abs(*value));
    };
    for (const ResultsFile& file : files) {
        // The timeout counts as a time too, so that its line and the crosses of failed starts fit
        // on the axis.
        keep(ttffS, NumberAt(file.campaign, {"timeout_s"}));
        for (const QJsonValue entry : file.receivers) {
            const QJsonObject receiver = entry.toObject();
            // The runs are in milliseconds and the scale in seconds, hence the division. An entry
            // that is no number is a failed start and adds nothing.
            const QJsonObject ttff = receiver.value("ttff_ms").toObject();
            for (const QJsonValue kind : ttff)
                for (const QJsonValue run : kind.toObject().value("runs").toArray())
                    if (run.isDouble())
                        keep(ttffS, run.toDouble() / 1000);
            // CEP95 is enough to make both circles fit, as CEP50 cannot be larger.
            keep(extentM, NumberAt(receiver, {"accuracy", "cep95_m"}));
            for (const QJsonValue point : ArrayAt(receiver, {"plots", "deviations_m"})) {
                keep(extentM, Element(point.toArray(), 0));
                keep(extentM, Element(point.toArray(), 1));
            }
            for (const QJsonValue point : ArrayAt(receiver, {"plots", "cn0"})) {
                keep(timeS, Element(point.toArray(), 0));
                if (const auto cn0 = Element(point.toArray(), 1)) {
                    cn0Low = std::min(cn0Low, *cn0);
                    cn0High = std::max(cn0High, *cn0);
                }
            }
            // A reset can come after the last C/N0 point and must still fit on the time axis.
            for (const QJsonValue reset : ArrayAt(receiver, {"plots", "resets_s"}))
                if (reset.isDouble())
                    keep(timeS, reset.toDouble());
        }
    }
    PlotScales scales;
    // The 2 % on top keeps the largest time off the upper edge: 60 s goes into the rounding as
    // 61.2. The deviations get 5 % for the same reason.
    scales.ttffMaxS = NiceCeil(ttffS * 1.02, 1);
    scales.deviationExtentM = NiceCeil(extentM * 1.05, 0.1);
    scales.timeMaxS = NiceCeil(timeS, 1);
    // Holds only if at least one figure was seen; otherwise the defaults of PlotScales remain.
    if (cn0Low <= cn0High) {
        // At least 2 dB of room, then outwards to tens: 31 to 52 becomes 20 to 60. The span of at
        // least 10 keeps Cn0Plot from dividing by zero.
        scales.cn0MinDbHz = std::max(0.0, std::floor((cn0Low - 2) / 10) * 10);
        scales.cn0MaxDbHz = std::max(scales.cn0MinDbHz + 10, std::ceil((cn0High + 2) / 10) * 10);
    }
    return scales;
}

std::string TtffPlot(const QJsonObject& receiver, const std::vector<std::string>& kinds, std::optional<double> timeoutS,
                     const PlotScales& scales)
{
    constexpr int kHeight = 220;
    constexpr double left = 44, right = 350, top = 14, bottom = 180;
    const double yMax = scales.ttffMaxS;
    // Times beyond the axis are held at its edge. On a 60 s axis, 15 s gives 180 - 0.25 * 166 =
    // 138.5.
    const auto y = [&](double s) { return bottom - std::clamp(s / yMax, 0.0, 1.0) * (bottom - top); };
    const QJsonObject ttff = receiver.value("ttff_ms").toObject();

    std::string out = Open(kHeight, "time to first fix per start kind");
    out += ValueAxis(0, yMax, left, right, y, "s");
    if (timeoutS && std::isfinite(*timeoutS)) {
        out += Line(left, y(*timeoutS), right, y(*timeoutS), kAxis, " stroke-dasharray=\"4 3\"");
        out += Text(right, y(*timeoutS) - 3, "timeout", "end", " class=\"unit\"");
    }
    std::vector<std::string> shown;
    // The order comes from the caller's kinds. A kind that the receiver has no entry for takes no
    // slot, so the slots can be wider for one receiver than for another.
    for (const std::string& kind : kinds)
        if (ttff.contains(QString::fromStdString(kind)))
            shown.push_back(kind);
    // Has to return before the slot width is divided by the number of kinds, and so closes the SVG
    // itself.
    if (shown.empty())
        return out + NoData(kHeight, "no start timed") + "</svg>";

    // Two kinds give slots of 153 with centres at 120.5 and 273.5. The boxes stop at 48 wide, and
    // with many kinds they shrink to 55 % of the slot so that neighbours stay apart.
    const double slot = (right - left) / static_cast<double>(shown.size());
    const double boxWidth = std::min(48.0, slot * 0.55);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const QJsonObject figures = ttff.value(QString::fromStdString(shown[k])).toObject();
        const double cx = left + (static_cast<double>(k) + 0.5) * slot;
        const auto low = NumberAt(figures, {"min"}), high = NumberAt(figures, {"p90"});
        // The box reaches from the fastest start to the 90th percentile, not between quartiles. As
        // y grows downwards, p90 is its top edge; a height of at least 1 keeps it visible when
        // both are equal.
        if (low && high) {
            out += "<rect x=\"" + Px(cx - boxWidth / 2) + "\" y=\"" + Px(y(*high / 1000)) + "\" width=\"" +
                   Px(boxWidth) + "\" height=\"" + Px(std::max(1.0, y(*low / 1000) - y(*high / 1000))) +
                   "\" fill=\"#dbe9f6\" stroke=\"" + PlotColour::kRun + "\"/>";
        }
        if (const auto median = NumberAt(figures, {"median"}))
            out += Line(cx - boxWidth / 2, y(*median / 1000), cx + boxWidth / 2, y(*median / 1000), "#000",
                        " stroke-width=\"2\"");
        const QJsonArray runs = figures.value("runs").toArray();
        // Neighbouring runs lie 7 units apart until they fill the box: 5 runs spread over 28, 20
        // runs over 48. A single run gets no spread and sits in the centre, which also avoids
        // dividing by zero runs between.
        const double spread = runs.size() > 1 ? std::min(boxWidth, 7.0 * static_cast<double>(runs.size() - 1)) : 0;
        int failed = 0;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const double x =
                cx - spread / 2 +
                (runs.size() > 1 ? spread * static_cast<double>(i) / static_cast<double>(runs.size() - 1) : 0);
            // Numbers become dots and everything else counts as a failed start. Both use the run's
            // index for x, so the marks keep the order of the results from left to right.
            if (runs.at(i).isDouble()) {
                out += Circle(x, y(runs.at(i).toDouble() / 1000), 3.5,
                              std::string("fill=\"") + PlotColour::kRun + "\" stroke=\"#fff\" stroke-width=\"0.5\"");
                continue;
            }
            ++failed;
            // A failed start has no time of its own, so its cross sits on the timeout line, or at
            // the top of the axis where no timeout is known.
            const double fy = y(timeoutS && std::isfinite(*timeoutS) ? *timeoutS : yMax);
            const std::string cross = std::string(" stroke-width=\"2.5\"");
            out += Line(x - 4, fy - 4, x + 4, fy + 4, PlotColour::kFailure, cross);
            out += Line(x - 4, fy + 4, x + 4, fy - 4, PlotColour::kFailure, cross);
        }
        out += Text(cx, bottom + 15, shown[k]);
        if (failed > 0)
            out += Text(cx, bottom + 29, std::to_string(failed) + " failed", "middle", " class=\"fail\"");
    }
    return out + "</svg>";
}

std::string DeviationPlot(const QJsonObject& receiver, const PlotScales& scales)
{
    constexpr int kHeight = 372;
    constexpr double half = 150, cx = 200, cy = 164;
    const double extent = scales.deviationExtentM;
    // Both axes share one scale, so the CEP circles are true circles. With an extent of 3 m, 1.5 m
    // east gives 200 + 75 = 275. Unlike in the other plots nothing is clamped here, so callers of
    // x and y must keep to the extent.
    const auto x = [&](double e) { return cx + e / extent * half; };
    // Subtracted, as north points up while y grows downwards.
    const auto y = [&](double n) { return cy - n / extent * half; };

    std::string out = Open(kHeight, "deviation east and north in metres with the CEP50 and CEP95 circles");
    const double step = NiceStep(extent, 2);
    const int decimals = TickDecimals(step);
    // The same tick values serve both axes, so one loop draws the vertical and the horizontal grid
    // lines together.
    for (const double v : Ticks(-extent, extent, step)) {
        out += Line(x(v), cy - half, x(v), cy + half, kGrid);
        out += Line(cx - half, y(v), cx + half, y(v), kGrid);
        out += Text(x(v), cy + half + 14, Fixed(v, decimals));
        out += Text(cx - half - 4, y(v) + 4, Fixed(v, decimals), "end");
    }
    out += "<rect x=\"" + Px(cx - half) + "\" y=\"" + Px(cy - half) + "\" width=\"" + Px(2 * half) + "\" height=\"" +
           Px(2 * half) + "\" fill=\"none\" stroke=\"" + kAxis + "\"/>";
    out += Text(cx, cy + half + 30, "east, m");
    // Turned around its own anchor point, which keeps it beside the plot; the numbers in the
    // transform must match the text's position.
    out += Text(16, cy, "north, m", "middle", " transform=\"rotate(-90 16 " + Px(cy) + ")\"");

    const QJsonArray points = ArrayAt(receiver, {"plots", "deviations_m"});
    for (const QJsonValue point : points) {
        const auto e = Element(point.toArray(), 0), n = Element(point.toArray(), 1);
        // A point outside the extent is dropped, as pinning it to the edge would show a deviation
        // that was not measured.
        if (e && n && std::abs(*e) <= extent && std::abs(*n) <= extent)
            out += Circle(x(*e), y(*n), 2, std::string("fill=\"") + PlotColour::kRun + "\" fill-opacity=\"0.5\"");
    }
    const auto cep50 = NumberAt(receiver, {"accuracy", "cep50_m"});
    const auto cep95 = NumberAt(receiver, {"accuracy", "cep95_m"});
    // A radius beyond the extent is drawn at the plot's edge; within it, 1.2 m of 3 m gives 60
    // units. A missing, negative or non-finite radius gives an empty string, which adds nothing.
    const auto ring = [&](std::optional<double> radius, const char* colour, std::string_view dash) {
        if (!radius || !std::isfinite(*radius) || *radius < 0)
            return std::string();
        return Circle(cx, cy, std::min(*radius, extent) / extent * half,
                      std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2.5\"" + std::string(dash));
    };
    // Drawn after the dots, so that a dense cloud does not hide the circles.
    out += ring(cep50, PlotColour::kCep50, {});
    out += ring(cep95, PlotColour::kCep95, " stroke-dasharray=\"7 3\"");
    if (points.isEmpty() && !cep50 && !cep95)
        out += NoData(kHeight - 60, "no fixes held");

    const double legendY = kHeight - 8;
    out += Line(60, legendY - 4, 84, legendY - 4, PlotColour::kCep50, " stroke-width=\"2.5\"");
    out += Text(88, legendY, "CEP50 " + Fixed(cep50, 2) + " m", "start");
    out +=
        Line(200, legendY - 4, 224, legendY - 4, PlotColour::kCep95, " stroke-width=\"2.5\" stroke-dasharray=\"7 3\"");
    out += Text(228, legendY, "CEP95 " + Fixed(cep95, 2) + " m", "start");
    return out + "</svg>";
}

std::string Cn0Plot(const QJsonObject& receiver, const PlotScales& scales)
{
    constexpr int kHeight = 214;
    constexpr double left = 40, right = 350, top = 14, bottom = 160;
    const double low = scales.cn0MinDbHz, high = scales.cn0MaxDbHz;
    // The clamp matters for interference events: the time axis is set by C/N0 points and resets
    // alone, so an event may run past its end and is then cut off at the right edge.
    const auto x = [&](double t) { return left + std::clamp(t / scales.timeMaxS, 0.0, 1.0) * (right - left); };
    const auto y = [&](double c) { return bottom - std::clamp((c - low) / (high - low), 0.0, 1.0) * (bottom - top); };

    std::string out = Open(kHeight, "top-4 C/N0 over the campaign's seconds with the resets and interference events");
    bool anyEvent = false;
    // Goes in first, so that the axis, the resets and the line stay readable on top of the bands.
    out += InterferenceBands(receiver, top, bottom, x, scales.timeMaxS, anyEvent);
    out += ValueAxis(low, high, left, right, y, "dB-Hz");
    const double step = NiceStep(scales.timeMaxS, 4);
    for (const double t : Ticks(0, scales.timeMaxS, step))
        out += Text(x(t), bottom + 14, Fixed(t, TickDecimals(step)));
    out += Text((left + right) / 2, bottom + 28, "campaign time, s");
    for (const QJsonValue reset : ArrayAt(receiver, {"plots", "resets_s"}))
        if (reset.isDouble() && std::isfinite(reset.toDouble()))
            out += Line(x(reset.toDouble()), top, x(reset.toDouble()), bottom, PlotColour::kReset,
                        " stroke-width=\"1.5\" stroke-dasharray=\"3 2\"");

    // One line, broken where the receiver gave no figure for more than a few seconds, or for more
    // than a few of the points' steps once a long campaign's points were thinned.
    const QJsonArray points = ArrayAt(receiver, {"plots", "cn0"});
    std::vector<std::pair<double, double>> figures;
    for (const QJsonValue point : points) {
        // A point without a figure is dropped, and the hole it leaves in time can then break the
        // line.
        const auto t = Element(point.toArray(), 0), c = Element(point.toArray(), 1);
        if (t && c)
            figures.emplace_back(*t, *c);
    }
    // The mean distance between figures: 61 of them over 600 s are 10 s apart, so the line breaks
    // after 30 s. At one per second the minimum of 5 s applies.
    const double spacing =
        figures.size() > 1 ? (figures.back().first - figures.front().first) / static_cast<double>(figures.size() - 1)
                           : 0;
    const double gap = std::max(5.0, 3 * spacing);
    std::string path;
    std::optional<double> previous;
    for (const auto& [t, c] : figures) {
        // Starts a new piece at the first figure, after too long a gap, and where time steps back,
        // which would otherwise draw a line leftwards across the plot.
        path += (!previous || t < *previous || t - *previous > gap) ? " M" : " L";
        path += Px(x(t)) + " " + Px(y(c));
        previous = t;
    }
    // Every piece begins with a space, so the first character is cut off.
    if (!path.empty())
        out += "<path d=\"" + path.substr(1) + "\" fill=\"none\" stroke=\"" + PlotColour::kCn0 +
               "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>";
    else
        out += NoData(kHeight - 20, "no C/N0 figures");

    const double legendY = kHeight - 4;
    out += Line(40, legendY - 4, 58, legendY - 4, PlotColour::kCn0, " stroke-width=\"2\"");
    out += Text(62, legendY, "top-4 C/N0", "start");
    out +=
        Line(132, legendY - 4, 150, legendY - 4, PlotColour::kReset, " stroke-width=\"1.5\" stroke-dasharray=\"3 2\"");
    out += Text(154, legendY, "reset", "start");
    // The level colours are explained only if at least one event was drawn.
    if (anyEvent) {
        const auto swatch = [&](double at, const char* colour, std::string_view label) {
            return "<rect x=\"" + Px(at) + "\" y=\"" + Px(legendY - 9) + "\" width=\"12\" height=\"10\" fill=\"" +
                   colour + "\" fill-opacity=\"0.45\"/>" + Text(at + 16, legendY, label, "start");
        };
        out += swatch(196, PlotColour::kInterferenceWarning, "warning");
        out += swatch(266, PlotColour::kInterferenceCritical, "critical");
    }
    return out + "</svg>";
}

std::string SkyMap(const QJsonObject& receiver)
{
    constexpr int kHeight = 392;
    const Polar sky;

    std::string out = Open(kHeight, "sky map of C/N0 by azimuth and elevation, north up");
    // Lies under the cells, so that the parts of the sky without one keep the empty colour.
    out += Circle(sky.cx, sky.cy, sky.radius, std::string("fill=\"") + PlotColour::kSkyEmpty + "\" stroke=\"none\"");
    const QJsonObject cells = ObjectAt(receiver, {"plots", "sky"});
    const double azStep = cells.value("az_step").toDouble(), elStep = cells.value("el_step").toDouble();
    int drawn = 0;
    // A missing step reads as 0 and fails this check, so no cell is drawn and the note below
    // appears.
    if (azStep > 0 && azStep <= 360 && elStep > 0 && elStep <= 90) {
        for (const QJsonValue entry : cells.value("cells").toArray()) {
            const QJsonArray cell = entry.toArray();
            const auto az = Element(cell, 0), el = Element(cell, 1), cn0 = Element(cell, 2);
            // Skips cells that lie wholly outside the elevations from 0 to 90; one that only
            // overlaps the horizon is kept.
            if (!az || !el || !cn0 || *el >= 90 || *el + elStep <= 0)
                continue;
            const auto count = Element(cell, 3);
            // The cap is for a step of 360: an SVG arc whose ends coincide draws nothing, so the
            // ring is left open by a tenth of a degree. The title still gives the full step.
            out += "<path d=\"" + sky.CellPath(*az, *az + std::min(azStep, 359.9), *el, *el + elStep) + "\" fill=\"" +
                   Cn0Colour(*cn0) + "\"><title>azimuth " + Fixed(*az, 0) + "\u2013" + Fixed(*az + azStep, 0) +
                   "\u00b0, elevation " + Fixed(*el, 0) + "\u2013" + Fixed(*el + elStep, 0) +
                   "\u00b0: " + Fixed(*cn0, 1) + " dB-Hz" + (count ? ", " + Fixed(*count, 0) + " figures" : "") +
                   "</title></path>";
            ++drawn;
        }
    }
    // Elevation rings and spokes over the cells.
    out += sky.Frame();
    if (drawn == 0)
        out += NoData(2 * sky.cy, "no satellites seen");

    out += ColourBar(60, 300, 348, 15, 48, Cn0Colour, {15, 25, 35, 45}, "dB-Hz");
    return out + "</svg>";
}
