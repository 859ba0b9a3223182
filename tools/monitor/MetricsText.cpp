/*
 * Turns the run's figures into one Prometheus text. MetricsText creates an Exposition and hands it
 * to the Append functions, which write a family's header and then its samples, so the order of the
 * calls is the order of the output. Figures that can be missing, such as HDOP, accuracy or the
 * time to first fix, keep their header but get no sample, so that a missing value is not read as
 * zero. Signals are first gathered by system and band and then reduced to a mean and a median.
 * Nothing is kept between calls.
 */
#include "MetricsText.h"

#include "gps/nmea/FrequencyBands.h"
#include "gps/stats/InterferenceText.h"
#include "tools/RecordJson.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Builds the text by appending only. A sample takes its name from the latest Family call, so
// Family must come first, and all samples of a family must be written before the next one starts.
class Exposition {
public:
    // Starts a family; its samples follow.
    void Family(const char* name, const char* type, const char* help)
    {
        m_name = name;
        m_text += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }

    // A sample of the current family; labels as `key="value",...` from fixed names only.
    void Sample(double value, const std::string& labels = {})
    {
        m_text += m_name;
        if (!labels.empty())
            m_text += '{' + labels + '}';
        m_text += ' ';
        AppendNumber(value);
        m_text += '\n';
    }

    // Moves the text out, so this is the last call on the object.
    std::string Take() { return std::move(m_text); }

private:
    void AppendNumber(double value)
    {
        // JSON has no way to write NaN, while the Prometheus format does, so NaN must not reach
        // the JSON number writer.
        if (std::isnan(value))
            m_text += "NaN";
        else
            AppendJsonNumber(m_text, value);
    }

    std::string m_name;
    std::string m_text;
};

std::string SystemLabel(GnssSystem system)
{
    return std::string("system=\"") + SystemLetter(system) + '"';
}

// The C/N0 of every signal in view, by system and band: a satellite without signal ids counts
// with its system's primary band.
using SignalsByBand = std::vector<double>[kGnssSystemCount][kFrequencyBandCount];

// Adds to out without clearing it, so the caller passes empty vectors. The system and band values
// serve directly as array indexes and must stay below the two counts. Readings of zero or less are
// skipped and so cannot pull the mean or median down.
void GatherSignals(const GnssSatelliteList& sky, SignalsByBand& out)
{
    for (const GnssSatellite& s : sky) {
        const int system = static_cast<int>(s.system);
        // The satellite's own dSnr counts only when it lists no signals; otherwise it would be
        // counted beside its signal entries.
        if (s.nSignals == 0 && s.dSnr > 0)
            out[system][static_cast<int>(FrequencyBandOf(s.system, 0))].push_back(s.dSnr);
        for (int i = 0; i < s.nSignals; ++i)
            if (s.signalEntries[i].dSnr > 0)
                out[system][static_cast<int>(FrequencyBandOf(s.system, s.signalEntries[i].nSignalId))].push_back(
                    s.signalEntries[i].dSnr);
    }
}

// Needs at least one value: with none, the even case would index before the start. It sorts its
// own copy, so the caller's order stays. For 44, 30, 42, 40 the sorted middle pair is 40 and 42,
// which gives 41.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void AppendSatellites(Exposition& out, const GnssSatelliteList& sky)
{
    int inView[kGnssSystemCount] = {}, used[kGnssSystemCount] = {};
    for (const GnssSatellite& s : sky) {
        ++inView[static_cast<int>(s.system)];
        used[static_cast<int>(s.system)] += s.bUsed ? 1 : 0;
    }
    out.Family("satlook_satellites_in_view", "gauge", "Satellites in view, by system letter.");
    for (int system = 0; system < kGnssSystemCount; ++system)
        if (inView[system])
            out.Sample(inView[system], SystemLabel(static_cast<GnssSystem>(system)));
    out.Family("satlook_satellites_used", "gauge", "Satellites used in the fix, by system letter.");
    // Tested on inView rather than used, so a system with five satellites in view and none in the
    // fix reports 0 instead of disappearing.
    for (int system = 0; system < kGnssSystemCount; ++system)
        if (inView[system])
            out.Sample(used[system], SystemLabel(static_cast<GnssSystem>(system)));
}

void AppendSignals(Exposition& out, const GnssSatelliteList& sky)
{
    SignalsByBand signals;
    GatherSignals(sky, signals);
    // Calls sample for each system and band that has signals, which spares Median the empty case.
    // Both families below go through it and so share the same label text.
    auto each = [&](const std::function<void(std::vector<double>&, const std::string&)>& sample) {
        for (int system = 0; system < kGnssSystemCount; ++system)
            for (int band = 0; band < kFrequencyBandCount; ++band)
                if (!signals[system][band].empty())
                    sample(signals[system][band], SystemLabel(static_cast<GnssSystem>(system)) + ",band=\"" +
                                                      std::string(FrequencyBandName(static_cast<FrequencyBand>(band))) +
                                                      '"');
    };
    out.Family("satlook_cn0_top4_mean_dbhz", "gauge",
               "Mean C/N0 of the four strongest signals in view, by system and band (with four or more).");
    each([&](std::vector<double>& snr, const std::string& labels) {
        if (snr.size() < 4)
            return;
        // Only the first four places need sorting, strongest first: 38, 45, 41, 30, 44 gives 45,
        // 44, 41, 38 and a mean of 42. This reorders the shared vector, which does not matter to
        // the median below because it sorts a copy.
        std::partial_sort(snr.begin(), snr.begin() + 4, snr.end(), std::greater<>());
        out.Sample((snr[0] + snr[1] + snr[2] + snr[3]) / 4, labels);
    });
    out.Family("satlook_cn0_median_dbhz", "gauge", "Median C/N0 of the signals in view, by system and band.");
    each([&](std::vector<double>& snr, const std::string& labels) { out.Sample(Median(snr), labels); });
}

// Writes every combination, including clear levels and zero counts, so that a series exists before
// its first event. Note the index order: levels go by band and then kind, event counts by kind and
// then level. The state sample is the enum's numeric value, so the enum must keep the numbers that
// the help text promises.
void AppendInterference(Exposition& out, const FieldReport::Figures& report)
{
    const auto& levels = report.watch.BandLevels();
    out.Family("satlook_interference_state", "gauge",
               "Interference watch level of the latest epoch, by kind and band: 0 clear, 1 warning, 2 critical.");
    for (int kind = 0; kind < kInterferenceKindCount; ++kind)
        for (int band = 0; band < kFrequencyBandCount; ++band)
            out.Sample(static_cast<int>(levels[band][kind]),
                       "kind=\"" + std::string(InterferenceKindName(static_cast<InterferenceKind>(kind))) +
                           "\",band=\"" + std::string(FrequencyBandName(static_cast<FrequencyBand>(band))) + '"');
    out.Family("satlook_interference_events_total", "counter",
               "Interference events that reached each level, by kind (one raised to critical counts at both).");
    for (int kind = 0; kind < kInterferenceKindCount; ++kind)
        for (const InterferenceLevel level : {InterferenceLevel::Warning, InterferenceLevel::Critical})
            out.Sample(static_cast<double>(report.eventsReached[kind][static_cast<int>(level)]),
                       "kind=\"" + std::string(InterferenceKindName(static_cast<InterferenceKind>(kind))) +
                           "\",level=\"" + std::string(InterferenceLevelName(level)) + '"');
}

void AppendAccuracy(Exposition& out, const FieldStatistics& statistics)
{
    const auto accuracy = statistics.Accuracy();
    // The zeros only fill the table when there is no accuracy; the loop below tests the same
    // optional and never writes them.
    const struct {
        const char* name;
        const char* help;
        double value;
    } figures[] = {
        {"satlook_cep50_meters", "Median horizontal distance of the run's fixes to the reference.",
         accuracy ? accuracy->cep50 : 0},
        {"satlook_cep95_meters", "95th percentile of the horizontal distance to the reference.",
         accuracy ? accuracy->cep95 : 0},
        {"satlook_drms2_meters", "Twice the root mean square horizontal distance to the reference (2DRMS).",
         accuracy ? accuracy->drms2 : 0},
    };
    for (const auto& figure : figures) {
        out.Family(figure.name, "gauge", figure.help);
        if (accuracy)
            out.Sample(figure.value);
    }
}

void AppendSurvey(Exposition& out, const SiteSurvey* survey)
{
    // Without a survey even the header is left out; with a survey that has no score yet, the
    // header stands alone.
    if (!survey)
        return;
    out.Family("satlook_survey_open_sky_ratio", "gauge",
               "Share of the judged sky above the site survey's elevation mask where signals are nominal.");
    // The score is divided by 100 because the family is a ratio: 85 becomes 0.85.
    if (const auto score = survey->OpenSkyScore())
        out.Sample(*score / 100);
}

} // namespace

std::string MetricsText(const FieldReport::Figures& report, const LinkFigures& link)
{
    Exposition out;
    out.Family("satlook_source_up", "gauge", "1 while the receiver's records come, 0 when it is silent or closed.");
    out.Sample(link.sourceUp ? 1 : 0);
    out.Family("satlook_fix_mode", "gauge", "Fix mode of the latest record: 1 none, 2 2D, 3 3D; 0 before one.");
    out.Sample(link.record ? link.record->nFixMode : 0);
    out.Family("satlook_hdop", "gauge", "Horizontal dilution of precision of the latest record.");
    if (link.record)
        out.Sample(link.record->dHdop);
    out.Family("satlook_pdop", "gauge", "Position dilution of precision of the latest record.");
    if (link.record)
        out.Sample(link.record->dPdop);
    AppendSatellites(out, report.sky);
    AppendSignals(out, report.sky);
    AppendAccuracy(out, report.statistics);
    AppendInterference(out, report);
    AppendSurvey(out, report.survey);
    out.Family("satlook_time_to_first_fix_seconds", "gauge",
               "The latest time to first fix, after the start or a cold start.");
    if (link.ttffSeconds)
        out.Sample(*link.ttffSeconds);
    out.Family("satlook_lines_total", "counter", "Lines received.");
    out.Sample(static_cast<double>(report.lines));
    out.Family("satlook_checksum_errors_total", "counter", "Sentences whose checksum did not match.");
    out.Sample(static_cast<double>(report.checksumFailures));
    out.Family("satlook_reconnects_total", "counter", "Times the port was opened again after silence or a failure.");
    // Samples are doubles, which hold whole counts exactly up to 2 to the power of 53.
    out.Sample(static_cast<double>(link.reconnects));
    return out.Take();
}
