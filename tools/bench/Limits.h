#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QJsonObject;

// Pass and fail limits on a receiver's figures, as given with --limit NAME<=VALUE or
// NAME>=VALUE. The names (kLimitNames) are the figures of results.json in the units of their
// names: ttff_KIND_median_s, ttff_KIND_p90_s and ttff_KIND_max_s for each start kind (cold,
// warm, hot, connection), failed_starts, cep50_m, cep95_m, drms2_m, sigma_u_m, vertical_95_m,
// top4_cn0_dbhz, fix_share_pct, used_median and hdop_median.
struct Limit {
    std::string name;
    bool atMost = true; // <= when true, >= otherwise
    double value = 0;

    std::string Text() const; // "cep50_m<=2.5"
};

// The names a limit can take, as listed above.
std::vector<std::string> LimitNames();

// Reads NAME<=VALUE or NAME>=VALUE; nothing, with the error set, for an unknown name or a value
// that is no finite number.
std::optional<Limit> ParseLimit(std::string_view text, std::string& error);

// A receiver against the limits: the limits it missed, each with its figure (nothing when the
// results have none, which misses the limit too).
struct Verdict {
    struct Miss {
        Limit limit;
        std::optional<double> figure;
    };
    std::vector<Miss> missed;
    bool Pass() const { return missed.empty(); }
};

Verdict Judge(const QJsonObject& receiver, const std::vector<Limit>& limits);

// The figure a limit speaks of, from a receiver of results.json.
std::optional<double> LimitFigure(const QJsonObject& receiver, std::string_view name);

// {"pass":false,"missed":[{"limit":"cep50_m<=2.5","figure":3.1}]}
void AppendVerdictJson(std::string& out, const Verdict& verdict);
// The verdict in words: "pass", or "fail: cep50_m 3.1 (limit <=2.5), ...".
std::string VerdictText(const Verdict& verdict);
