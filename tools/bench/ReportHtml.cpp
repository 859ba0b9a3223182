/*
 * Builds the comparison page as one string from top to bottom: style sheet, campaign lines and
 * notes, summary table, satellite section, then a panel for each receiver. The files are first
 * merged into columns, and the table, the satellite section and the panels all take those columns
 * in the same order, so a receiver keeps its #N title throughout. Start kinds and plot scales are
 * worked out once over all the files and handed down, which lets the reader compare panels by eye.
 * The summary figures are read as optional values, so an absent one stays a gap instead of turning
 * into zero.
 */
#include "tools/bench/ReportHtml.h"

#include "tools/bench/Limits.h"
#include "tools/bench/ReportMerge.h"
#include "tools/bench/ReportSatellites.h"
#include "tools/bench/ReportSurvey.h"
#include "tools/bench/ReportSvg.h"
#include "tools/bench/ReportText.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Styles pasted whole into the page's style element. The min-height of h2 leaves room for a
// wrapped title, so the plots of neighbouring panels still line up. svg.plot.satellites keeps its
// own width although svg.plot comes later, because the selector with two classes is the more
// specific. Row labels stick to the left edge while .scroll moves sideways; the print rules undo
// both, since paper cannot scroll, and start the panels on a new page.
constexpr const char* kStyle = R"(
body{font-family:"DejaVu Sans",Verdana,sans-serif;font-size:14px;color:#111;background:#fff;margin:16px}
h1{font-size:22px;margin:0 0 8px}
h2{font-size:16px;margin:0 0 4px;min-height:2.5em;overflow-wrap:anywhere}
h2.section{min-height:0;margin-top:16px}
svg.plot.satellites{width:auto;max-width:100%}
h3{font-size:14px;margin:12px 0 2px}
p{margin:4px 0}
.campaign{color:#333}
.note{border-left:4px solid #d62728;padding:6px 10px;margin:8px 0;background:#fbeeee}
.scroll{overflow-x:auto;margin:12px 0}
table.summary{border-collapse:collapse}
.summary th,.summary td{border:1px solid #bbb;padding:3px 8px;text-align:right;vertical-align:top}
.summary th{background:#f3f3f3}
.summary th[scope=row]{text-align:left;font-weight:normal;white-space:nowrap;position:sticky;left:0}
.summary thead th{text-align:left;min-width:9em;max-width:20em;overflow-wrap:anywhere}
.summary td.text{text-align:left;min-width:9em;max-width:20em;overflow-wrap:anywhere}
.summary td.best{font-weight:bold;background:#e2f1e2}
.summary td.pass{font-weight:bold;color:#17641a}
.summary td.fail{font-weight:bold;color:#b01c1d}
.mark{color:#17641a}
.legend{font-size:12px;color:#333}
.receivers{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
.receiver{flex:0 0 370px;box-sizing:border-box;border:1px solid #ccc;padding:8px}
.file{color:#555;font-size:12px;overflow-wrap:anywhere}
figure{margin:0}
figcaption{font-size:11px;color:#444}
svg.plot{display:block;width:100%;height:auto;font-family:inherit;font-size:11px}
svg text{fill:#222}
svg .unit{fill:#555;font-size:10px}
svg .nodata{fill:#888;font-size:13px}
svg .fail{fill:#d62728}
.problems{margin:2px 0;padding-left:18px;overflow-wrap:anywhere}
@media print{
@page{size:A4 landscape;margin:10mm}
body{margin:0;font-size:10pt}
.scroll{overflow:visible}
.summary{font-size:8pt}
.summary th[scope=row]{position:static}
.summary thead th,.summary td.text{min-width:0}
.summary tr,figure,h3{break-inside:avoid;page-break-inside:avoid}
h2,h3{break-after:avoid;page-break-after:avoid}
.receivers{break-before:page;page-break-before:always}
.receiver{flex-basis:32%;border-color:#999}
}
)";

// Which direction wins a row. A Neither row shows its figures but gets no mark.
enum class Better { Lower, Higher, Neither };

// One numeric line of the summary table. value reads the figure from a receiver's JSON in the unit
// shown and gives nullopt when it is absent. decimals sets both the digits printed and the
// precision at which two figures tie.
struct Row {
    std::string label;
    Better better;
    int decimals;
    std::string unit;
    std::function<std::optional<double>(const QJsonObject&)> value;
};

using Column = ReportColumn;

// An absent value passes through untouched, so converting a unit cannot invent a figure: 32500
// with factor 0.001 gives 32.5, and nullopt stays nullopt.
std::optional<double> Scaled(std::optional<double> value, double factor)
{
    if (value)
        *value *= factor;
    return value;
}

// Lists the rows in display order, with two timing rows for each start kind first and the accuracy
// rows by start kind further down. The lambdas copy kind, so a row does not depend on the loop
// variable or on the list once it is built.
std::vector<Row> SummaryRows(const std::vector<std::string>& kinds)
{
    std::vector<Row> rows;
    for (const std::string& kind : kinds) {
        rows.push_back({"TTFF " + kind + ", median", Better::Lower, 1, "s", [kind](const QJsonObject& r) {
                            return Scaled(NumberAt(r, {"ttff_ms", kind, "median"}), 0.001);
                        }});
        rows.push_back({"failed " + kind + " starts", Better::Lower, 0, "", [kind](const QJsonObject& r) {
                            return NumberAt(r, {"ttff_ms", kind, "failures"});
                        }});
    }
    // Makes a reader for a figure one group deep. It keeps string_views, which works because the
    // arguments are string literals that live as long as the program; a temporary std::string
    // passed here would leave the lambda with a dangling view.
    const auto at = [](std::string_view group, std::string_view key, double factor = 1) {
        return [group, key, factor](const QJsonObject& r) { return Scaled(NumberAt(r, {group, key}), factor); };
    };
    rows.push_back({"CEP50", Better::Lower, 2, "m", at("accuracy", "cep50_m")});
    rows.push_back({"CEP95", Better::Lower, 2, "m", at("accuracy", "cep95_m")});
    rows.push_back({"2DRMS", Better::Lower, 2, "m", at("accuracy", "drms2_m")});
    rows.push_back({"vertical \u03c3", Better::Lower, 2, "m", at("accuracy", "sigma_u_m")});
    rows.push_back({"vertical 95 %", Better::Lower, 2, "m", at("accuracy", "vertical_95_m")});
    for (const std::string& kind : kinds) {
        // This kind has its two timing rows above but gets no accuracy rows of its own.
        if (kind == "connection")
            continue;
        rows.push_back({"CEP50 after " + kind + " starts", Better::Lower, 2, "m", [kind](const QJsonObject& r) {
                            return NumberAt(r, {"by_start", kind, "accuracy", "cep50_m"});
                        }});
        rows.push_back({"vertical 95 % after " + kind + " starts", Better::Lower, 2, "m", [kind](const QJsonObject& r) {
                            return NumberAt(r, {"by_start", kind, "accuracy", "vertical_95_m"});
                        }});
    }
    rows.push_back({"top-4 C/N0", Better::Higher, 1, "dB-Hz", at("signals", "top4_cn0")});
    // The factor turns a fraction into a percentage: 0.985 is shown as 98.5.
    rows.push_back({"fix share", Better::Higher, 1, "%", at("fix", "epoch_fix_share", 100)});
    rows.push_back({"used satellites, median", Better::Higher, 1, "", at("signals", "median_used")});
    rows.push_back({"HDOP, median", Better::Lower, 2, "", at("signals", "median_hdop")});
    rows.push_back({"open-sky score", Better::Higher, 1, "%", at("survey", "score")});
    // A sample count, so no receiver wins the row by it.
    rows.push_back({"fixes held", Better::Neither, 0, "", at("accuracy", "samples")});
    return rows;
}

// The value as the table shows it, so that figures that read the same tie.
std::optional<double> Shown(std::optional<double> value, int decimals)
{
    // Infinity and NaN count as absent, so neither can become the best figure or upset the
    // comparisons in SummaryRow.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // With two decimals, 1.234 and 1.231 both become 1.23 and share the mark. Compared unrounded,
    // only the second would win although the table prints the same figure for both.
    const double factor = std::pow(10.0, decimals);
    return std::round(*value * factor) / factor;
}

// Goes over the row twice. The first pass rounds the figures and finds the best, the second writes
// the cells, because no cell can be marked before the whole row is known.
std::string SummaryRow(const Row& row, const std::vector<Column>& columns)
{
    std::vector<std::optional<double>> values;
    std::optional<double> best;
    int known = 0;
    for (const Column& column : columns) {
        values.push_back(Shown(row.value(column.receiver), row.decimals));
        if (!values.back())
            continue;
        ++known;
        // The strict comparison keeps the first of several equal figures; the others are found by
        // equality when the cells are written. A Neither row also ends up with a best value here,
        // but mark stays false for it.
        if (!best || (row.better == Better::Lower ? *values.back() < *best : *values.back() > *best))
            best = values.back();
    }
    // A lone figure has nothing to beat. In a Lower row with 2.31, an absent figure and 2.40,
    // known is 2 and the cell with 2.31 gets the star.
    const bool mark = row.better != Better::Neither && known >= 2;
    std::string out = "<tr><th scope=\"row\">" + HtmlEscaped(row.label) +
                      (row.unit.empty() ? "" : ", " + HtmlEscaped(row.unit)) + "</th>";
    for (const std::optional<double>& value : values) {
        // Exact comparison of doubles is enough, because best is a copy of one of these values and
        // figures rounded alike with the same decimals are the same double.
        if (mark && value && *value == *best)
            out += "<td class=\"best\">" + Fixed(value, row.decimals) +
                   " <span class=\"mark\" title=\"best\">\u2605</span></td>";
        else
            out += "<td>" + Fixed(value, row.decimals) + "</td>";
    }
    return out + "</tr>\n";
}

// Writes a row of words instead of figures. Label and cells are escaped here, so the callback has
// to return plain text; an empty result becomes the no-figure sign.
std::string TextRow(std::string_view label, const std::vector<Column>& columns,
                    const std::function<std::string(const Column&)>& text)
{
    std::string out = "<tr><th scope=\"row\">" + HtmlEscaped(label) + "</th>";
    for (const Column& column : columns) {
        const std::string value = text(column);
        out += "<td class=\"text\">" + (value.empty() ? std::string(kNoFigure) : HtmlEscaped(value)) + "</td>";
    }
    return out + "</tr>\n";
}

// A receiver's events of one kind of interference: how many, the worst level and the seconds they
// lasted; empty when the results hold no interference watch.
std::string InterferenceText(const QJsonObject& receiver, const std::string& kind)
{
    const QJsonObject interference = receiver.value("interference").toObject();
    // The empty text ends as the no-figure sign in TextRow. That keeps a receiver without a watch
    // apart from one that was watched and had no events of this kind, which reads "none".
    if (interference.isEmpty())
        return {};
    int events = 0;
    bool critical = false;
    for (const QJsonValue entry : interference.value("events").toArray()) {
        const QJsonObject event = entry.toObject();
        if (TextAt(event, {"kind"}) != kind)
            continue;
        ++events;
        critical = critical || TextAt(event, {"level"}) == "critical";
    }
    if (events == 0)
        return "none";
    // The seconds come from the totals kept per level, not from adding up the events, and a
    // missing total counts as zero. Two jamming events, one of them critical, with jamming_warning
    // 3 and jamming_critical 1.5 read "2 events, critical at worst, 4.5 s".
    const double seconds = NumberAt(interference, {"seconds", kind + "_warning"}).value_or(0) +
                           NumberAt(interference, {"seconds", kind + "_critical"}).value_or(0);
    return std::to_string(events) + (events == 1 ? " event, " : " events, ") + (critical ? "critical" : "warning") +
           " at worst, " + Fixed(seconds, 1) + " s";
}

// Describes a campaign in one line, leaving out the program and the start time when they are
// absent. The text is gathered plain and escaped once at the end; escaping a part earlier would
// escape it twice.
std::string CampaignLine(const ResultsFile& file)
{
    const QJsonObject& campaign = file.campaign;
    std::string text = file.label + ": ";
    const std::string program = TextAt(campaign, {"program"});
    if (!program.empty())
        text += program + ", ";
    const std::string started = TextAt(campaign, {"started"});
    if (!started.empty())
        text += "started " + started + ", ";
    bool first = true;
    for (const auto& [name, value] : CampaignSettingsText(campaign)) {
        // CampaignSettingsText gives a limits entry even for a campaign without limits, and the
        // line drops it.
        if (name == "limits" && value == "none")
            continue;
        // The separator depends on first and not on the position in the list, so a skipped setting
        // cannot leave a stray comma.
        text += (first ? "" : ", ") + name + " " + value;
        first = false;
    }
    std::string html = "<p class=\"campaign\">" + HtmlEscaped(text) + "</p>\n";
    // A missing or non-boolean member reads as false and adds no note.
    if (campaign.value("interrupted").toBool())
        html += "<p class=\"note\">" + HtmlEscaped(file.label) +
                ": the campaign was interrupted, so its results are partial.</p>\n";
    return html;
}

// The inner call reaches the overload of ReportMerge.h through its QJsonObject argument, by
// argument-dependent lookup. Ordinary lookup would stop at this function, whose name hides the
// outer one inside the unnamed namespace.
std::string ReceiverTitle(std::size_t index, const Column& column)
{
    return ReceiverTitle(index, column.receiver);
}

// The full stop is added here, so the lines have to come without one.
std::string NoteLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "<p class=\"note\">" + HtmlEscaped(line) + ".</p>\n";
    return out;
}

// Campaigns that differ in a setting do not compare plainly: a problem.
std::string DifferenceNote(const MergedReceivers& merged)
{
    // Settings are parted by semicolons because the values within one already use commas, as in
    // "runs 5 in a.json, 3 in b.json; hold 10 s in a.json, 20 s in b.json".
    std::string note;
    for (const auto& [name, values] : merged.differences)
        note += (note.empty() ? "" : "; ") + name + " " + values;
    return note.empty() ? std::string() : "<p class=\"note\">The campaigns differ: " + HtmlEscaped(note) + ".</p>\n";
}

// Pass or fail against the campaign's limits, with the limits missed.
std::string VerdictRow(const std::vector<Column>& columns)
{
    std::string out = "<tr><th scope=\"row\">verdict</th>";
    for (const Column& column : columns) {
        const QJsonObject verdict = column.receiver.value("verdict").toObject();
        // Only a real boolean counts as a verdict. A receiver without the object gives an empty
        // one and lands here too, so a missing verdict is not shown as a fail.
        if (!verdict.value("pass").isBool()) {
            out += "<td class=\"text\">" + std::string(kNoFigure) + "</td>";
            continue;
        }
        const bool pass = verdict.value("pass").toBool();
        std::string missed;
        for (const QJsonValue miss : verdict.value("missed").toArray()) {
            // The figure may be absent even though the limit was missed. With 4.2 the entry ends
            // in "(is 4.20)", without a number it carries the no-figure sign.
            const auto figure = NumberAt(miss.toObject(), {"figure"});
            missed += (missed.empty() ? "" : ", ") + TextAt(miss.toObject(), {"limit"}) + " (is " +
                      (figure ? Fixed(figure, 2) : std::string(kNoFigure)) + ")";
        }
        // One literal closes the class attribute and gives the word as well, so the colour and the
        // wording cannot disagree.
        out += std::string("<td class=\"text ") + (pass ? "pass\">pass" : "fail\">fail") +
               (missed.empty() ? "" : ": " + HtmlEscaped(missed)) + "</td>";
    }
    return out + "</tr>\n";
}

// Puts the rows in a fixed order: titles, text rows, figures, interference. Each row writes one
// cell per column in the order of columns, which is what keeps the cells under their headings. The
// note, verdict and interference rows appear only when at least one receiver has the member they
// read.
std::string SummaryTable(const std::vector<Column>& columns, const std::vector<std::string>& kinds, bool labelFiles)
{
    std::string out = "<div class=\"scroll\"><table class=\"summary\">\n<thead><tr><th scope=\"col\">receiver</th>";
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += "<th scope=\"col\">" + HtmlEscaped(ReceiverTitle(i, columns[i])) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    if (labelFiles)
        out += TextRow("results file", columns, [](const Column& c) { return c.file->label; });
    out += TextRow("source", columns, [](const Column& c) { return TextAt(c.receiver, {"source"}); });
    if (std::any_of(columns.begin(), columns.end(),
                    [](const Column& c) { return !TextAt(c.receiver, {"note"}).empty(); }))
        out += TextRow("note", columns, [](const Column& c) { return TextAt(c.receiver, {"note"}); });
    if (std::any_of(columns.begin(), columns.end(),
                    [](const Column& c) { return c.receiver.value("verdict").isObject(); }))
        out += VerdictRow(columns);
    out += TextRow("family", columns, [](const Column& c) { return TextAt(c.receiver, {"family"}); });
    out += TextRow("identity", columns, [](const Column& c) { return TextAt(c.receiver, {"identity"}); });
    out += TextRow("reset", columns, [](const Column& c) { return TextAt(c.receiver, {"reset"}); });
    out += TextRow("accuracy against", columns, [](const Column& c) {
        // Two words are spelled out for the reader, another one is shown as it stands, and an
        // empty one becomes the no-figure sign in TextRow.
        const std::string reference = TextAt(c.receiver, {"accuracy", "reference"});
        return reference == "mean" ? "the mean position" : reference == "given" ? "the given reference" : reference;
    });
    for (const Row& row : SummaryRows(kinds))
        out += SummaryRow(row, columns);
    // One receiver with the member is enough to bring in both rows. The lambda may hold kind by
    // reference because TextRow calls it before returning.
    if (std::any_of(columns.begin(), columns.end(),
                    [](const Column& c) { return c.receiver.contains("interference"); }))
        for (const std::string kind : {"jamming", "spoofing"})
            out += TextRow(kind, columns, [&kind](const Column& c) { return InterferenceText(c.receiver, kind); });
    out += "</tbody></table></div>\n";
    out += "<p class=\"legend\">\u2605 and bold mark the best figure of a row: the lowest times, failures, CEP, "
           "2DRMS and HDOP, the highest C/N0, fix share, used satellites and open-sky score; equal figures are all "
           "marked, and a row with fewer than two figures marks none. " +
           std::string(kNoFigure) + " means the results give no figure.</p>\n";
    return out;
}

std::string Problems(const QJsonObject& receiver)
{
    const QJsonArray problems = receiver.value("problems").toArray();
    if (problems.isEmpty())
        return "<p>None.</p>\n";
    std::string out = "<ul class=\"problems\">\n";
    for (const QJsonValue entry : problems) {
        // An entry is either a plain string or an object with text and an optional time. For a
        // string this gives an empty object, so at stays absent and the line has no time in front.
        // An object with at_s 12.5 and the text "no fix" reads "at 12.5 s: no fix".
        const QJsonObject problem = entry.toObject();
        const auto at = NumberAt(problem, {"at_s"});
        const std::string text = entry.isString() ? entry.toString().toStdString() : TextAt(problem, {"text"});
        out += "<li>" + (at ? "at " + Fixed(at, 1) + " s: " : std::string()) +
               HtmlEscaped(text.empty() ? std::string(kNoFigure) : text) + "</li>\n";
    }
    return out + "</ul>\n";
}

// Title and caption are plain text and are escaped here. svg is markup and goes in unchanged, so
// whoever builds it has to escape the names inside it.
std::string Figure(const std::string& title, const std::string& svg, const std::string& caption)
{
    return "<figure><h3>" + HtmlEscaped(title) + "</h3>\n" + svg + "\n<figcaption>" + HtmlEscaped(caption) +
           "</figcaption></figure>\n";
}

// Lays out one receiver's title, plots and problems. index has to be the column's place in the
// merged list, or the heading would not agree with the summary table. The scales are passed in and
// not derived from this receiver, as plots scaled one by one could not be compared across panels.
std::string ReceiverPanel(std::size_t index, const Column& column, const std::vector<std::string>& kinds,
                          const PlotScales& scales, const SurveyScale& surveyScale, bool labelFiles)
{
    const QJsonObject& receiver = column.receiver;
    std::string out = "<section class=\"receiver\">\n<h2>" + HtmlEscaped(ReceiverTitle(index, column)) + "</h2>\n";
    if (labelFiles)
        out += "<p class=\"file\">from " + HtmlEscaped(column.file->label) + "</p>\n";
    const std::string reference =
        TextAt(receiver, {"accuracy", "reference"}) == "given" ? "the given reference" : "the receiver's mean position";
    // The timeout is taken from the campaign of the receiver's own file, because merged files may
    // have used different ones.
    out +=
        Figure("Time to first fix", TtffPlot(receiver, kinds, NumberAt(column.file->campaign, {"timeout_s"}), scales),
               "Dots: the runs. Box: fastest run to the 90th percentile, line at the median. "
               "\u00d7: a run without a fix, drawn at the timeout.");
    out += Figure("Deviation", DeviationPlot(receiver, scales),
                  "Fixes of the holds, metres east and north of " + reference + "; equal scales.");
    out += Figure("C/N0 over time", Cn0Plot(receiver, scales),
                  "Mean C/N0 of the four strongest used satellites at each epoch; dashed lines are the resets; "
                  "bands are interference events, amber a warning, red critical (hover for the kind).");
    // A survey replaces the plain sky map. With it the panel gets the survey's map, the plot
    // against elevation and the sectors; without it, the map of means alone. The captions differ
    // because one map shows medians and the other means.
    if (HasSurvey(receiver)) {
        out += Figure("Sky", SurveySkyMap(receiver),
                      "Median C/N0 of each 10\u00b0 cell against the curve at its elevation, from the first fixes "
                      "on; north up, the zenith at the centre. Dark: listed without C/N0; grey: no satellite. Red "
                      "outline: obstructed; blue dashes: multipath; dotted ring: the score's elevation mask.");
        out += Figure("C/N0 against elevation", ElevationPlot(receiver, surveyScale),
                      "Per band: the median C/N0 of each elevation row (line) with its 10th to 90th percentile "
                      "(band), and each cell's median (dots, spread across the row by azimuth; ringed red where "
                      "obstructed).");
        out += "<h3>Sky survey</h3>\n" + SurveySectors(receiver);
    } else {
        out += Figure("Sky", SkyMap(receiver),
                      "Mean C/N0 by azimuth and elevation over the campaign; north up, the zenith at the centre. "
                      "Empty cells saw no satellite.");
    }
    out += "<h3>Problems</h3>\n" + Problems(receiver);
    return out + "</section>\n";
}

} // namespace

std::string RenderReportHtml(const std::vector<ResultsFile>& files, std::vector<std::string>* problems)
{
    // Each column points to its file inside files, and columns refers into merged. Both last until
    // this function returns, and only text leaves it.
    const MergedReceivers merged = MergeReceivers(files);
    const std::vector<Column>& columns = merged.columns;
    // Replaces what the caller's vector held, and does so before the early return below, so a page
    // without receivers still hands over its problems. Receivers left out as repeats are not among
    // them; they are noted on the page only.
    if (problems)
        *problems = merged.Problems();
    // Shared by the table and all panels, so the start kinds appear in the same order everywhere.
    const std::vector<std::string> kinds = StartKinds(files);
    const PlotScales scales = CommonScales(files);
    const SurveyScale surveyScale = CommonSurveyScale(files);
    const bool labelFiles = files.size() > 1;

    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width\">\n"
                      "<title>Receiver comparison</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>Receiver comparison</h1>\n";
    for (const ResultsFile& file : files)
        out += CampaignLine(file);
    out += DifferenceNote(merged);
    out += NoteLines(merged.leftOut);
    // Without columns there is nothing to tabulate or plot, so the page is closed here with its
    // own end tags. The campaign lines and notes above are already in it.
    if (columns.empty())
        return out + "<p>The results hold no receiver.</p>\n</body>\n</html>\n";
    out += SummaryTable(columns, kinds, labelFiles);
    // titles and receivers run in step: entry i of each belongs to column i, and SatelliteSection
    // names its columns and dots by that position.
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < columns.size(); ++i)
        titles.push_back(ReceiverTitle(i, columns[i]));
    std::vector<QJsonObject> receivers;
    for (const Column& column : columns)
        receivers.push_back(column.receiver);
    out += SatelliteSection(receivers, titles);
    out += "<div class=\"receivers\">\n";
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += ReceiverPanel(i, columns[i], kinds, scales, surveyScale, labelFiles);
    return out + "</div>\n</body>\n</html>\n";
}
