#include "tools/bench/ReportCsv.h"

#include "tools/bench/ReportMerge.h"

#include <QJsonArray>
#include <QJsonValue>

#include <charconv>
#include <cmath>

namespace {

std::string Number(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return {};
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, *value).ptr);
}

std::optional<double> Percent(std::optional<double> share)
{
    if (share)
        *share *= 100;
    return share;
}

std::string Verdict(const QJsonObject& receiver)
{
    const QJsonObject verdict = receiver.value("verdict").toObject();
    if (!verdict.value("pass").isBool())
        return {};
    if (verdict.value("pass").toBool())
        return "pass";
    std::string text = "fail:";
    for (const QJsonValue miss : verdict.value("missed").toArray())
        text += " " + TextAt(miss.toObject(), {"limit"});
    return text;
}

} // namespace

std::string CsvText(std::string_view text)
{
    std::string out = "\"";
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                          text[0] == '\r'))
        out += '\'';
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string ResultsCsv(const std::vector<ResultsFile>& files)
{
    std::string out = "file,receiver,name,source,note,verdict,run,start,ttff_s,cep50_m,cep95_m,drms2_m,sigma_u_m,"
                      "vertical_95_m,top4_cn0_dbhz,fix_share_pct\r\n";
    const MergedReceivers merged = MergeReceivers(files);
    const std::vector<std::string> kinds = StartKinds(files);
    for (std::size_t i = 0; i < merged.columns.size(); ++i) {
        const ReportColumn& column = merged.columns[i];
        const QJsonObject& r = column.receiver;
        const std::string lead = CsvText(column.file->label) + "," + CsvText(ReceiverTitle(i, r)) + "," +
                                 CsvText(TextAt(r, {"name"})) + "," + CsvText(TextAt(r, {"source"})) + "," +
                                 CsvText(TextAt(r, {"note"})) + "," + CsvText(Verdict(r)) + ",";
        const QJsonObject ttff = r.value("ttff_ms").toObject();
        for (const std::string& start : kinds) {
            if (!ttff.value(QString::fromStdString(start)).isObject())
                continue;
            // The accuracy after this kind of start; a receiver timed from the connection has its holds' only.
            const QJsonObject figures = start == "connection" ? r : ObjectAt(r, {"by_start", start});
            const std::string tail =
                "," + Number(NumberAt(figures, {"accuracy", "cep50_m"})) + "," +
                Number(NumberAt(figures, {"accuracy", "cep95_m"})) + "," +
                Number(NumberAt(figures, {"accuracy", "drms2_m"})) + "," +
                Number(NumberAt(figures, {"accuracy", "sigma_u_m"})) + "," +
                Number(NumberAt(figures, {"accuracy", "vertical_95_m"})) + "," +
                Number(NumberAt(figures, {"signals", "top4_cn0"})) + "," +
                Number(Percent(NumberAt(figures, {"fix", "epoch_fix_share"})));
            const QJsonArray runs = ObjectAt(ttff, {start}).value("runs").toArray();
            for (qsizetype run = 0; run < runs.size(); ++run) {
                const QJsonValue ms = runs.at(run);
                out += lead + std::to_string(run + 1) + "," + CsvText(start) + "," +
                       (ms.isDouble() ? Number(ms.toDouble() / 1000.0) : std::string()) + tail + "\r\n";
            }
        }
    }
    return out;
}
