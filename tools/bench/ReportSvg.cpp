#include "tools/bench/ReportSvg.h"

#include "tools/bench/ReportText.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kWidth = 360;
constexpr const char* kAxis = "#555";
constexpr const char* kGrid = "#ddd";

// A round step that cuts the range into about the given number of parts.
double NiceStep(double range, int parts)
{
    const double raw = range / parts;
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
}

// The value rounded up to a round number; at least the smallest given.
double NiceCeil(double value, double smallest)
{
    if (!std::isfinite(value) || value < smallest)
        return smallest;
    const double step = NiceStep(value, 5);
    const double rounded = std::ceil(value / step) * step;
    return std::isfinite(rounded) ? rounded : value;
}

// The multiples of the step from low to high; a few dozen at most, however the two compare.
std::vector<double> Ticks(double low, double high, double step)
{
    std::vector<double> ticks;
    const double first = std::ceil(low / step) * step;
    for (int i = 0; i <= 40; ++i) {
        const double tick = first + i * step;
        if (!std::isfinite(tick) || tick > high + step * 1e-6)
            break;
        ticks.push_back(tick);
    }
    return ticks;
}

// The decimals that tell the ticks of the step apart.
int TickDecimals(double step)
{
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

std::string Open(int height, const std::string& label)
{
    return "<svg class=\"plot\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
           "\" role=\"img\" aria-label=\"" + HtmlEscaped(label) + "\">";
}

std::string Text(double x, double y, std::string_view text, std::string_view anchor = "middle",
                 std::string_view extra = {})
{
    return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
           std::string(extra) + ">" + HtmlEscaped(text) + "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke, std::string_view extra = {})
{
    return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" stroke=\"" +
           std::string(stroke) + "\"" + std::string(extra) + "/>";
}

std::string Circle(double x, double y, double r, std::string_view attributes)
{
    return "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\" r=\"" + Px(r) + "\" " + std::string(attributes) + "/>";
}

std::string NoData(int height, std::string_view text)
{
    return Text(kWidth / 2.0, height / 2.0, text, "middle", " class=\"nodata\"");
}

// Left axis with ticks and grid lines from low to high, at y(value).
template <class Map>
std::string ValueAxis(double low, double high, double left, double right, Map y, std::string_view unit)
{
    const double step = NiceStep(high - low, 4);
    std::string out;
    for (const double v : Ticks(low, high, step)) {
        out += Line(left, y(v), right, y(v), kGrid);
        out += Text(left - 4, y(v) + 4, Fixed(v, TickDecimals(step)), "end");
    }
    out += Text(left - 4, y(high) - 6 < 8 ? 9 : y(high) - 6, unit, "end", " class=\"unit\"");
    return out;
}

std::optional<double> Element(const QJsonArray& pair, qsizetype index)
{
    const QJsonValue value = pair.at(index);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// RGB colour of a C/N0 on a dark-to-bright ramp.
std::string Cn0Colour(double cn0)
{
    struct Stop {
        double dbHz;
        std::array<int, 3> rgb;
    };
    static constexpr std::array<Stop, 5> kStops{{{15, {0x44, 0x01, 0x54}},
                                                 {25, {0x3b, 0x52, 0x8b}},
                                                 {32, {0x21, 0x91, 0x8c}},
                                                 {40, {0x5e, 0xc9, 0x62}},
                                                 {48, {0xfd, 0xe7, 0x25}}}};
    std::array<int, 3> rgb = kStops.back().rgb;
    if (cn0 <= kStops.front().dbHz)
        rgb = kStops.front().rgb;
    for (std::size_t i = 1; i < kStops.size(); ++i)
        if (cn0 > kStops[i - 1].dbHz && cn0 <= kStops[i].dbHz) {
            const double f = (cn0 - kStops[i - 1].dbHz) / (kStops[i].dbHz - kStops[i - 1].dbHz);
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                    static_cast<int>(std::lround(kStops[i - 1].rgb[c] + f * (kStops[i].rgb[c] - kStops[i - 1].rgb[c])));
        }
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

// The receiver's interference events as bands from top to bottom at x(seconds), each with its kind
// and level to hover over and, where it is wide enough, its kind written at its top.
template <class Map>
std::string InterferenceBands(const QJsonObject& receiver, double top, double bottom, Map x, double endS, bool& any)
{
    std::string out;
    for (const QJsonValue entry : ArrayAt(receiver, {"interference", "events"})) {
        const QJsonObject event = entry.toObject();
        const auto start = NumberAt(event, {"start_s"});
        if (!start || !std::isfinite(*start))
            continue;
        const auto end = NumberAt(event, {"end_s"});
        const std::string kind = TextAt(event, {"kind"}), level = TextAt(event, {"level"});
        const std::string when =
            end ? Fixed(*start, 1) + "\u2013" + Fixed(*end, 1) + " s" : "from " + Fixed(*start, 1) + " s on";
        const double left = x(*start), width = std::max(1.5, x(end.value_or(endS)) - left);
        out += "<rect x=\"" + Px(left) + "\" y=\"" + Px(top) + "\" width=\"" + Px(width) + "\" height=\"" +
               Px(bottom - top) + "\" fill=\"" +
               (level == "critical" ? PlotColour::kInterferenceCritical : PlotColour::kInterferenceWarning) +
               "\" fill-opacity=\"0.45\"><title>" + HtmlEscaped(kind + " " + level + ", " + when) + "</title></rect>";
        if (width >= 48)
            out += Text(left + 3, top + 10, kind, "start", " class=\"unit\"");
        any = true;
    }
    return out;
}

} // namespace

PlotScales CommonScales(const std::vector<ResultsFile>& files)
{
    double ttffS = 0, extentM = 0, timeS = 0;
    double cn0Low = INFINITY, cn0High = -INFINITY;
    const auto keep = [](double& to, std::optional<double> value) {
        if (value && std::isfinite(*value))
            to = std::max(to, std::abs(*value));
    };
    for (const ResultsFile& file : files) {
        keep(ttffS, NumberAt(file.campaign, {"timeout_s"}));
        for (const QJsonValue entry : file.receivers) {
            const QJsonObject receiver = entry.toObject();
            const QJsonObject ttff = receiver.value("ttff_ms").toObject();
            for (const QJsonValue kind : ttff)
                for (const QJsonValue run : kind.toObject().value("runs").toArray())
                    if (run.isDouble())
                        keep(ttffS, run.toDouble() / 1000);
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
            for (const QJsonValue reset : ArrayAt(receiver, {"plots", "resets_s"}))
                if (reset.isDouble())
                    keep(timeS, reset.toDouble());
        }
    }
    PlotScales scales;
    scales.ttffMaxS = NiceCeil(ttffS * 1.02, 1);
    scales.deviationExtentM = NiceCeil(extentM * 1.05, 0.1);
    scales.timeMaxS = NiceCeil(timeS, 1);
    if (cn0Low <= cn0High) {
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
    const auto y = [&](double s) { return bottom - std::clamp(s / yMax, 0.0, 1.0) * (bottom - top); };
    const QJsonObject ttff = receiver.value("ttff_ms").toObject();

    std::string out = Open(kHeight, "time to first fix per start kind");
    out += ValueAxis(0, yMax, left, right, y, "s");
    if (timeoutS && std::isfinite(*timeoutS)) {
        out += Line(left, y(*timeoutS), right, y(*timeoutS), kAxis, " stroke-dasharray=\"4 3\"");
        out += Text(right, y(*timeoutS) - 3, "timeout", "end", " class=\"unit\"");
    }
    std::vector<std::string> shown;
    for (const std::string& kind : kinds)
        if (ttff.contains(QString::fromStdString(kind)))
            shown.push_back(kind);
    if (shown.empty())
        return out + NoData(kHeight, "no start timed") + "</svg>";

    const double slot = (right - left) / static_cast<double>(shown.size());
    const double boxWidth = std::min(48.0, slot * 0.55);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const QJsonObject figures = ttff.value(QString::fromStdString(shown[k])).toObject();
        const double cx = left + (static_cast<double>(k) + 0.5) * slot;
        const auto low = NumberAt(figures, {"min"}), high = NumberAt(figures, {"p90"});
        if (low && high) {
            out += "<rect x=\"" + Px(cx - boxWidth / 2) + "\" y=\"" + Px(y(*high / 1000)) + "\" width=\"" +
                   Px(boxWidth) + "\" height=\"" + Px(std::max(1.0, y(*low / 1000) - y(*high / 1000))) +
                   "\" fill=\"#dbe9f6\" stroke=\"" + PlotColour::kRun + "\"/>";
        }
        if (const auto median = NumberAt(figures, {"median"}))
            out += Line(cx - boxWidth / 2, y(*median / 1000), cx + boxWidth / 2, y(*median / 1000), "#000",
                        " stroke-width=\"2\"");
        const QJsonArray runs = figures.value("runs").toArray();
        const double spread = runs.size() > 1 ? std::min(boxWidth, 7.0 * static_cast<double>(runs.size() - 1)) : 0;
        int failed = 0;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const double x =
                cx - spread / 2 +
                (runs.size() > 1 ? spread * static_cast<double>(i) / static_cast<double>(runs.size() - 1) : 0);
            if (runs.at(i).isDouble()) {
                out += Circle(x, y(runs.at(i).toDouble() / 1000), 3.5,
                              std::string("fill=\"") + PlotColour::kRun + "\" stroke=\"#fff\" stroke-width=\"0.5\"");
                continue;
            }
            ++failed;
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
    const auto x = [&](double e) { return cx + e / extent * half; };
    const auto y = [&](double n) { return cy - n / extent * half; };

    std::string out = Open(kHeight, "deviation east and north in metres with the CEP50 and CEP95 circles");
    const double step = NiceStep(extent, 2);
    const int decimals = TickDecimals(step);
    for (const double v : Ticks(-extent, extent, step)) {
        out += Line(x(v), cy - half, x(v), cy + half, kGrid);
        out += Line(cx - half, y(v), cx + half, y(v), kGrid);
        out += Text(x(v), cy + half + 14, Fixed(v, decimals));
        out += Text(cx - half - 4, y(v) + 4, Fixed(v, decimals), "end");
    }
    out += "<rect x=\"" + Px(cx - half) + "\" y=\"" + Px(cy - half) + "\" width=\"" + Px(2 * half) + "\" height=\"" +
           Px(2 * half) + "\" fill=\"none\" stroke=\"" + kAxis + "\"/>";
    out += Text(cx, cy + half + 30, "east, m");
    out += Text(16, cy, "north, m", "middle", " transform=\"rotate(-90 16 " + Px(cy) + ")\"");

    const QJsonArray points = ArrayAt(receiver, {"plots", "deviations_m"});
    for (const QJsonValue point : points) {
        const auto e = Element(point.toArray(), 0), n = Element(point.toArray(), 1);
        if (e && n && std::abs(*e) <= extent && std::abs(*n) <= extent)
            out += Circle(x(*e), y(*n), 2, std::string("fill=\"") + PlotColour::kRun + "\" fill-opacity=\"0.5\"");
    }
    const auto cep50 = NumberAt(receiver, {"accuracy", "cep50_m"});
    const auto cep95 = NumberAt(receiver, {"accuracy", "cep95_m"});
    const auto ring = [&](std::optional<double> radius, const char* colour, std::string_view dash) {
        if (!radius || !std::isfinite(*radius) || *radius < 0)
            return std::string();
        return Circle(cx, cy, std::min(*radius, extent) / extent * half,
                      std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2.5\"" + std::string(dash));
    };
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
    const auto x = [&](double t) { return left + std::clamp(t / scales.timeMaxS, 0.0, 1.0) * (right - left); };
    const auto y = [&](double c) { return bottom - std::clamp((c - low) / (high - low), 0.0, 1.0) * (bottom - top); };

    std::string out = Open(kHeight, "top-4 C/N0 over the campaign's seconds with the resets and interference events");
    bool anyEvent = false;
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

    // One line, broken where the receiver gave no figure for more than a few seconds.
    std::string path;
    std::optional<double> previous;
    const QJsonArray points = ArrayAt(receiver, {"plots", "cn0"});
    for (const QJsonValue point : points) {
        const auto t = Element(point.toArray(), 0), c = Element(point.toArray(), 1);
        if (!t || !c)
            continue;
        path += (!previous || *t < *previous || *t - *previous > 5) ? " M" : " L";
        path += Px(x(*t)) + " " + Px(y(*c));
        previous = t;
    }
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
    constexpr double cx = 180, cy = 172, radius = 150;
    const auto at = [&](double azimuth, double r) {
        const double a = azimuth * std::numbers::pi / 180;
        return Px(cx + r * std::sin(a)) + " " + Px(cy - r * std::cos(a));
    };
    const auto r = [&](double elevation) { return radius * (90 - std::clamp(elevation, 0.0, 90.0)) / 90; };

    std::string out = Open(kHeight, "sky map of C/N0 by azimuth and elevation, north up");
    out += Circle(cx, cy, radius, std::string("fill=\"") + PlotColour::kSkyEmpty + "\" stroke=\"none\"");
    const QJsonObject sky = ObjectAt(receiver, {"plots", "sky"});
    const double azStep = sky.value("az_step").toDouble(), elStep = sky.value("el_step").toDouble();
    const QJsonArray cells = sky.value("cells").toArray();
    int drawn = 0;
    if (azStep > 0 && azStep <= 360 && elStep > 0 && elStep <= 90) {
        for (const QJsonValue entry : cells) {
            const QJsonArray cell = entry.toArray();
            const auto az = Element(cell, 0), el = Element(cell, 1), cn0 = Element(cell, 2);
            if (!az || !el || !cn0 || *el >= 90 || *el + elStep <= 0)
                continue;
            const double az0 = *az, az1 = *az + std::min(azStep, 359.9);
            const double outer = r(*el), inner = r(*el + elStep);
            const std::string large = az1 - az0 > 180 ? " 1 " : " 0 ";
            std::string d = "M" + at(az0, outer) + " A" + Px(outer) + " " + Px(outer) + " 0" + large + "1 " +
                            at(az1, outer) + " L" + at(az1, inner);
            if (inner > 0)
                d += " A" + Px(inner) + " " + Px(inner) + " 0" + large + "0 " + at(az0, inner);
            const auto count = Element(cell, 3);
            out += "<path d=\"" + d + " Z\" fill=\"" + Cn0Colour(*cn0) + "\"><title>azimuth " + Fixed(az0, 0) +
                   "\u2013" + Fixed(*az + azStep, 0) + "\u00b0, elevation " + Fixed(*el, 0) + "\u2013" +
                   Fixed(*el + elStep, 0) + "\u00b0: " + Fixed(*cn0, 1) + " dB-Hz" +
                   (count ? ", " + Fixed(*count, 0) + " figures" : "") + "</title></path>";
            ++drawn;
        }
    }
    // Elevation rings every 30 degrees and spokes every 30 degrees of azimuth, over the cells.
    for (const double elevation : {0.0, 30.0, 60.0}) {
        out += Circle(cx, cy, r(elevation),
                      std::string("fill=\"none\" stroke=\"") + kAxis + "\" stroke-width=\"" +
                          (elevation == 0 ? "1.2" : "0.6") + "\"");
        if (elevation > 0)
            out += Text(cx + 3, cy - r(elevation) + 11, Fixed(elevation, 0) + "\u00b0", "start", " class=\"unit\"");
    }
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
        out += "<path d=\"M" + at(azimuth, 0) + " L" + at(azimuth, radius) + "\" stroke=\"" + kAxis +
               "\" stroke-width=\"0.6\"/>";
    out += Text(cx, cy - radius - 5, "N");
    out += Text(cx + radius + 6, cy + 4, "E", "start");
    out += Text(cx, cy + radius + 14, "S");
    out += Text(cx - radius - 6, cy + 4, "W", "end");
    if (drawn == 0)
        out += NoData(2 * cy, "no satellites seen");

    // The colour scale.
    constexpr double barLeft = 60, barRight = 300, barY = 348;
    constexpr int segments = 40;
    for (int i = 0; i < segments; ++i) {
        const double cn0 = 15 + (48.0 - 15) * (i + 0.5) / segments;
        out += "<rect x=\"" + Px(barLeft + (barRight - barLeft) * i / segments) + "\" y=\"" + Px(barY) + "\" width=\"" +
               Px((barRight - barLeft) / segments + 0.3) + "\" height=\"10\" fill=\"" + Cn0Colour(cn0) + "\"/>";
    }
    for (const double cn0 : {15.0, 25.0, 35.0, 45.0})
        out += Text(barLeft + (barRight - barLeft) * (cn0 - 15) / (48 - 15), barY + 24, Fixed(cn0, 0));
    out += Text(barRight + 6, barY + 9, "dB-Hz", "start", " class=\"unit\"");
    return out + "</svg>";
}
