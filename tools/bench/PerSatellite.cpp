#include "tools/bench/PerSatellite.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

namespace {

// "G12" sorts by its letter, then by its number: G2 before G12.
std::tuple<std::string, int, std::string> SortKey(const std::string& id, const std::string& band)
{
    const std::size_t digits = id.find_first_of("0123456789");
    int number = 0;
    if (digits != std::string::npos)
        std::from_chars(id.data() + digits, id.data() + id.size(), number);
    return {id.substr(0, digits), number, band};
}

} // namespace

SatelliteComparison CompareSatellites(const std::vector<std::vector<SatelliteMean>>& receivers)
{
    std::map<std::tuple<std::string, int, std::string>, SatelliteComparison::Row> table;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        for (const SatelliteMean& mean : receivers[r]) {
            SatelliteComparison::Row& row = table[SortKey(mean.id, mean.band)];
            row.id = mean.id;
            row.band = mean.band;
            row.cn0.resize(receivers.size());
            row.cn0[r] = mean.cn0;
        }
    }
    SatelliteComparison comparison;
    for (auto& [key, row] : table) {
        std::optional<double> best;
        std::size_t seen = 0, only = 0;
        for (std::size_t r = 0; r < row.cn0.size(); ++r) {
            if (!row.cn0[r])
                continue;
            ++seen;
            only = r;
            best = std::max(best.value_or(*row.cn0[r]), *row.cn0[r]);
        }
        if (seen < 2) {
            comparison.seenByOne.push_back({row.id, row.band, only});
            continue;
        }
        for (const std::optional<double>& cn0 : row.cn0)
            row.behindBest.push_back(cn0 ? std::optional(*best - *cn0) : std::nullopt);
        comparison.rows.push_back(std::move(row));
    }
    return comparison;
}
