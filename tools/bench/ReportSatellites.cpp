/*
 * Compares the receivers satellite by satellite, as a table and a dot plot. Each receiver's list
 * is reduced to mean values, CompareSatellites pairs them up, and the outcome is written as HTML
 * and SVG. Receivers are known by position throughout: entry r of the means, of a row's figures
 * and of the titles is the same receiver, and r also picks its colour.
 */
#include "tools/bench/ReportSatellites.h"

#include "tools/bench/PerSatellite.h"
#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportText.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Receiver colours of the plot, in turn.
constexpr const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2"};

// Colours repeat once the list is used up: with seven of them, receiver 7 gets the colour of
// receiver 0.
std::string Colour(std::size_t receiver)
{
    return kColours[receiver % std::size(kColours)];
}

// Drops entries without an id or a finite C/N0, since they could be neither matched nor drawn. An
// entry without a band is kept with an empty one.
std::vector<SatelliteMean> Means(const QJsonObject& receiver)
{
    std::vector<SatelliteMean> means;
    for (const QJsonValue value : receiver.value("satellites").toArray()) {
        const QJsonObject satellite = value.toObject();
        const auto cn0 = NumberAt(satellite, {"cn0"});
        const std::string id = TextAt(satellite, {"id"}), band = TextAt(satellite, {"band"});
        if (cn0 && std::isfinite(*cn0) && !id.empty())
            means.push_back({id, band, *cn0});
    }
    return means;
}

std::string Table(const SatelliteComparison& comparison, const std::vector<std::string>& titles)
{
    std::string out = "<div class=\"scroll\"><table class=\"summary satellites\">\n<thead><tr><th "
                      "scope=\"col\">satellite</th><th scope=\"col\">band</th>";
    for (const std::string& title : titles)
        out += "<th scope=\"col\">" + HtmlEscaped(title) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const SatelliteComparison::Row& row : comparison.rows) {
        out += "<tr><th scope=\"row\">" + HtmlEscaped(row.id) + "</th><td class=\"text\">" + HtmlEscaped(row.band) +
               "</td>";
        for (std::size_t r = 0; r < row.cn0.size(); ++r) {
            if (!row.cn0[r]) {
                out += "<td>" + std::string(kNoFigure) + "</td>";
                continue;
            }
            // A figure without a known distance to the best counts as the best itself.
            const double behind = row.behindBest[r].value_or(0);
            // 0.05 is half of the last digit shown. A receiver 0.04 behind would read as 0.0
            // behind and gets the star as well, while one 0.06 behind reads 0.1.
            out += behind < 0.05 ? "<td class=\"best\">" + Fixed(row.cn0[r], 1) + " \u2605</td>"
                                 : "<td>" + Fixed(row.cn0[r], 1) + " (\u2212" + Fixed(behind, 1) + ")</td>";
        }
        out += "</tr>\n";
    }
    return out + "</tbody></table></div>\n";
}

// Each shared satellite along the bottom, each receiver's mean C/N0 as a dot in its colour.
std::string Plot(const SatelliteComparison& comparison, const std::vector<std::string>& titles)
{
    const int left = 40, right = 10, top = 10, plotHeight = 160, bottom = 40;
    const int step = 24;
    // The drawing grows by one step per satellite, so ten rows make it 40 + 10 + 240 = 290 wide.
    const int width = left + right + step * static_cast<int>(comparison.rows.size());
    const int height = top + plotHeight + bottom + 16 * static_cast<int>(titles.size());
    // The starting values lie outside the expected range the wrong way round, so the first figure
    // replaces both.
    double low = 99, high = 0;
    for (const auto& row : comparison.rows)
        for (const auto& cn0 : row.cn0)
            if (cn0) {
                low = std::min(low, *cn0);
                high = std::max(high, *cn0);
            }
    // Widens the range to full tens: figures from 31.4 to 47.2 give an axis from 30 to 50. If all
    // of them are exactly 40, the upper end is pushed to 50, which keeps y from dividing by zero.
    low = std::floor(low / 10) * 10;
    high = std::max(low + 10, std::ceil(high / 10) * 10);
    // SVG counts y downwards, so the highest value lies at the top. On an axis from 30 to 50, the
    // value 50 is drawn at 10, 40 at 90 and 30 at 170.
    const auto y = [&](double v) { return top + plotHeight * (high - v) / (high - low); };
    std::string out = "<svg class=\"plot satellites\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" style=\"max-width:" + std::to_string(width) +
                      "px\" role=\"img\" aria-label=\"mean C/N0 per satellite and receiver\">";
    for (double v = low; v <= high + 1e-9; v += 10) {
        out += "<line x1=\"" + Px(left) + "\" y1=\"" + Px(y(v)) + "\" x2=\"" + Px(width - right) + "\" y2=\"" +
               Px(y(v)) + "\" stroke=\"#ddd\"/>";
        out += "<text x=\"" + Px(left - 4) + "\" y=\"" + Px(y(v) + 4) + "\" text-anchor=\"end\">" + Fixed(v, 0) +
               "</text>";
    }
    out += "<text x=\"" + Px(left - 4) + "\" y=\"" + Px(top - 1 < 9 ? 9 : top - 1) +
           "\" text-anchor=\"end\" class=\"unit\">dB-Hz</text>";
    for (std::size_t i = 0; i < comparison.rows.size(); ++i) {
        const auto& row = comparison.rows[i];
        // The middle of the satellite's step: the first lies at 52, the second at 76. The dots of
        // all receivers share it, and their partial opacity lets overlapping ones show.
        const double x = left + step * (static_cast<double>(i) + 0.5);
        for (std::size_t r = 0; r < row.cn0.size(); ++r)
            if (row.cn0[r])
                out += "<circle cx=\"" + Px(x) + "\" cy=\"" + Px(y(*row.cn0[r])) + "\" r=\"3.5\" fill=\"" + Colour(r) +
                       "\" fill-opacity=\"0.8\"><title>" +
                       HtmlEscaped(titles[r] + " " + row.id + " " + row.band + ": " + Fixed(row.cn0[r], 1)) +
                       " dB-Hz</title></circle>";
        out += "<text x=\"" + Px(x) + "\" y=\"" + Px(top + plotHeight + 14) + "\" text-anchor=\"middle\">" +
               HtmlEscaped(row.id) + "</text>";
    }
    for (std::size_t r = 0; r < titles.size(); ++r) {
        // One legend line per receiver below the satellite names, 16 apart, starting at 210.
        // height reserves the same 16 for each title.
        const double ly = top + plotHeight + bottom + 16 * static_cast<double>(r);
        out += "<circle cx=\"" + Px(left) + "\" cy=\"" + Px(ly - 4) + "\" r=\"4\" fill=\"" + Colour(r) + "\"/>";
        out += "<text x=\"" + Px(left + 10) + "\" y=\"" + Px(ly) + "\">" + HtmlEscaped(titles[r]) + "</text>";
    }
    return out + "</svg>";
}

} // namespace

// Gives an empty string when fewer than two receivers carry a satellite list, so the page then has
// no such section. titles needs one entry per receiver, in the same order.
std::string SatelliteSection(const std::vector<QJsonObject>& receivers, const std::vector<std::string>& titles)
{
    std::vector<std::vector<SatelliteMean>> means;
    std::size_t listing = 0;
    for (const QJsonObject& receiver : receivers) {
        // Added even for a receiver without a list, as an empty entry. Skipping it would shift the
        // later receivers against their titles.
        means.push_back(Means(receiver));
        // Counts lists, not satellites: an empty list counts as well, a missing one does not.
        listing += receiver.value("satellites").isArray();
    }
    if (listing < 2)
        return {};
    const SatelliteComparison comparison = CompareSatellites(means);
    std::string out = "<h2 class=\"section\">Every satellite compared</h2>\n";
    if (comparison.rows.empty()) {
        out += "<p>No satellite was seen by two receivers.</p>\n";
    } else {
        out += "<p class=\"legend\">Mean C/N0 in dB-Hz of each satellite and band over the holds, and in brackets "
               "how far it stays behind the strongest receiver (\u2605).</p>\n";
        out += Table(comparison, titles);
        out += "<figure>" + Plot(comparison, titles) + "<figcaption>Mean C/N0 of each satellite seen by two or "
               "more receivers, a dot per receiver.</figcaption></figure>\n";
    }
    if (!comparison.seenByOne.empty()) {
        std::string text = "The receivers saw different satellites. Seen by one receiver only:";
        bool first = true;
        for (const auto& lone : comparison.seenByOne) {
            // The position is checked before it is used on titles; one out of range leaves the
            // brackets empty.
            text += (first ? " " : ", ") + lone.id + " " + lone.band + " (" +
                    (lone.receiver < titles.size() ? titles[lone.receiver] : std::string()) + ")";
            first = false;
        }
        // The text holds ids, bands and titles as read from the file, so it is escaped as a whole
        // here.
        out += "<p class=\"note\">" + HtmlEscaped(text) + ".</p>\n";
    }
    return out;
}
