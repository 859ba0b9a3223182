#include "tools/StatisticsJson.h"

#include <cmath>
#include <optional>

#include "tools/RecordJson.h"

namespace {

// A member "key":value, value rounded to `perUnit` steps of its unit, or null.
void Member(std::string& out, const char* key, std::optional<double> value, double perUnit, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (value)
        AppendJsonNumber(out, std::round(*value * perUnit) / perUnit + 0.0); // + 0.0: no "-0.0"
    else
        out += "null";
}

constexpr double kMillimetres = 1000, kNanodegrees = 1e9, kHundredths = 100, kThousandths = 1000;

} // namespace

void AppendAccuracyJson(std::string& out, const FieldStatistics& statistics)
{
    const std::optional<AccuracyFigures> a = statistics.Accuracy();
    out += R"("accuracy":{"reference":)";
    out += statistics.Reference() ? R"("given")" : R"("mean")";
    out += R"(,"samples":)" + std::to_string(a ? a->samples : 0);
    // Without a fix every figure is null.
    const AccuracyFigures f = a.value_or(AccuracyFigures{});
    const auto known = [&](double value) { return a ? std::optional(value) : std::nullopt; };
    Member(out, "cep50_m", known(f.cep50), kMillimetres);
    Member(out, "cep95_m", known(f.cep95), kMillimetres);
    Member(out, "drms2_m", known(f.drms2), kMillimetres);
    Member(out, "sigma_e_m", known(f.sigmaEast), kMillimetres);
    Member(out, "sigma_n_m", known(f.sigmaNorth), kMillimetres);
    Member(out, "sigma_u_m", f.sigmaUp, kMillimetres);
    Member(out, "mean_lat", known(f.mean.latitude), kNanodegrees);
    Member(out, "mean_lon", known(f.mean.longitude), kNanodegrees);
    Member(out, "vertical_mean_m", f.verticalMean, kMillimetres);
    Member(out, "vertical_95_m", f.vertical95, kMillimetres);
    // Only when the receiver sent any: positions or altitudes no place can have, left out above.
    if (const std::uint64_t dropped = statistics.ValuesOutOfRange())
        out += R"(,"values_out_of_range":)" + std::to_string(dropped);
    out += '}';
}

void AppendFixJson(std::string& out, const FieldStatistics& statistics, std::uint32_t nowMs)
{
    const FixFigures f = statistics.Fix(nowMs);
    out += R"("fix":{"epochs":)" + std::to_string(f.epochs);
    out += R"(,"fix_epochs":)" + std::to_string(f.fixEpochs);
    Member(out, "epoch_fix_share", f.fixShare, kThousandths);
    Member(out, "seconds_none", f.seconds[static_cast<int>(FixKind::None)], kThousandths);
    Member(out, "seconds_2d", f.seconds[static_cast<int>(FixKind::TwoD)], kThousandths);
    Member(out, "seconds_3d", f.seconds[static_cast<int>(FixKind::ThreeD)], kThousandths);
    out += '}';
}

void AppendSignalsJson(std::string& out, const FieldStatistics& statistics)
{
    const SignalFigures s = statistics.Signals();
    out += R"("signals":{)";
    Member(out, "top4_cn0", s.top4Cn0, kHundredths, true);
    out += R"(,"top4_cn0_by_system":{)";
    bool first = true;
    for (int system = 0; system < kGnssSystemCount; ++system) {
        if (!s.top4Cn0BySystem[system])
            continue;
        const char letter[2] = {SystemLetter(static_cast<GnssSystem>(system)), '\0'};
        Member(out, letter, s.top4Cn0BySystem[system], kHundredths, first);
        first = false;
    }
    out += '}';
    Member(out, "median_used", s.medianUsed, kHundredths);
    Member(out, "median_in_view", s.medianInView, kHundredths);
    Member(out, "median_hdop", s.medianHdop, kHundredths);
    Member(out, "median_pdop", s.medianPdop, kHundredths);
    out += '}';
}
