#include "FieldReport.h"

#include "gps/NmeaDecoder.h"
#include "gps/TextToNumber.h"
#include "tools/RecordJson.h"
#include "tools/StatisticsJson.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// "GGA" of "$GNGGA,...", any talker.
bool IsType(std::u16string_view line, std::u16string_view type)
{
    return line.size() >= 7 && line[6] == u',' && line.substr(3, 3) == type;
}

// What a sentence with a valid checksum says about the fix, and for a GGA with a fix the number of
// satellites used:
// $GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17  field 6 quality (0 no fix), 7 used
// $GPRMC,013348,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,*1C   field 2 status ("A" valid)
struct FixReading {
    bool fix;
    int used;
};
std::optional<FixReading> ReadFix(std::u16string_view line)
{
    const bool gga = IsType(line, u"GGA");
    if (!gga && !IsType(line, u"RMC"))
        return std::nullopt;
    NmeaFields f;
    SplitFields(line.substr(0, line.size() - 3), u',', f);
    if (gga) {
        const bool fix = TextToInt(f[6]) > 0;
        return FixReading{fix, fix ? TextToInt(f[7]) : 0};
    }
    return FixReading{f[2] == u"A", 0};
}

// The mean of the four strongest signals in the record's satellite view; none with fewer than four.
std::optional<double> StrongestFourMean(const GpsData& data)
{
    std::vector<double> snr;
    for (const SatelliteInfo& s : data.satellites)
        if (s.nPrn != 0 && s.dSnr > 0)
            snr.push_back(s.dSnr);
    if (snr.size() < 4)
        return std::nullopt;
    std::partial_sort(snr.begin(), snr.begin() + 4, snr.end(), std::greater<>());
    return (snr[0] + snr[1] + snr[2] + snr[3]) / 4;
}

// To `perUnit` steps of a unit: the quotient of two whole numbers prints as its shortest decimal.
double Rounded(double value, double perUnit)
{
    return std::round(value * perUnit) / perUnit;
}

std::uint32_t Since(std::uint32_t start, std::uint32_t tick)
{
    // The tick count wraps; a tick from before the start (none is expected) counts as no time.
    const auto d = static_cast<std::int32_t>(tick - start);
    return d > 0 ? static_cast<std::uint32_t>(d) : 0;
}

} // namespace

void FieldReport::PortOpened(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    if (m_runStart)
        return;
    m_runStart = tick;
    m_waitSince = tick;
    m_waitAfter = After::Start;
    m_waitForLoss = false;
}

void FieldReport::PortClosed(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    FixState(false, tick);
    m_statistics.Interrupt(tick);
}

void FieldReport::ReaderStopped(const GpsData& last)
{
    std::lock_guard lock(m_mutex);
    if (const auto epoch = m_epochs.Flush(last.gnssSatellites))
        m_statistics.AddEpoch(*epoch);
}

void FieldReport::ColdStartSent(std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    m_waitSince = tick;
    m_waitAfter = After::ColdStart;
    m_waitForLoss = true;
}

std::optional<FieldReport::Fix> FieldReport::Line(std::u16string_view line, int code, const GpsData& data,
                                                  std::uint32_t tick)
{
    std::lock_guard lock(m_mutex);
    if (const auto epoch = m_epochs.Take(line, tick, data.gnssSatellites))
        m_statistics.AddEpoch(*epoch);
    ++m_lines;
    if (code != kCodeNone)
        ++m_decoded;
    if (code == kCodeRmc) {
        if (const auto mean = StrongestFourMean(data)) {
            m_strongestSum += *mean;
            ++m_signalEpochs;
        }
    }
    if (line.empty() || line[0] != u'$')
        return std::nullopt;
    if (!HasValidChecksum(line)) {
        ++m_checksumFailures;
        return std::nullopt;
    }
    const auto reading = ReadFix(line);
    if (!reading)
        return std::nullopt;
    FixState(reading->fix, tick);
    m_mostUsed = std::max(m_mostUsed, reading->used);
    if (!m_waitSince)
        return std::nullopt;
    if (!reading->fix) {
        m_waitForLoss = false;
        return std::nullopt;
    }
    if (m_waitForLoss)
        return std::nullopt;
    const Fix fix{Since(*m_waitSince, tick), m_waitAfter};
    m_waitSince.reset();
    return fix;
}

void FieldReport::FixState(bool fix, std::uint32_t tick)
{
    if (fix && !m_fixSince) {
        m_fixSince = tick;
    } else if (!fix && m_fixSince) {
        m_fixMs += Since(*m_fixSince, tick);
        m_fixSince.reset();
    }
}

std::string FieldReport::SummaryJson(std::uint32_t tick, bool partial) const
{
    std::lock_guard lock(m_mutex);
    const std::uint32_t runMs = m_runStart ? Since(*m_runStart, tick) : 0;
    const std::uint64_t fixMs = m_fixMs + (m_fixSince ? Since(*m_fixSince, tick) : 0);
    std::string json = partial ? R"({"msg":"summary","partial":true,"seconds":)" : R"({"msg":"summary","seconds":)";
    AppendJsonNumber(json, runMs / 1000.0);
    json += R"(,"lines":)" + std::to_string(m_lines);
    json += R"(,"decoded":)" + std::to_string(m_decoded);
    json += R"(,"checksum_failures":)" + std::to_string(m_checksumFailures);
    json += R"(,"fix_share":)";
    AppendJsonNumber(json, runMs == 0 ? 0.0 : Rounded(std::min(1.0, static_cast<double>(fixMs) / runMs), 1000));
    json += R"(,"top4_snr":)";
    if (m_signalEpochs == 0)
        json += "null";
    else
        AppendJsonNumber(json, Rounded(m_strongestSum / static_cast<double>(m_signalEpochs), 10));
    json += R"(,"max_used":)" + std::to_string(m_mostUsed);
    json += ',';
    AppendAccuracyJson(json, m_statistics);
    json += ',';
    AppendFixJson(json, m_statistics, tick);
    json += ',';
    AppendSignalsJson(json, m_statistics);
    return json + "}";
}

std::string FieldReport::FixJson(const Fix& fix)
{
    return R"({"msg":"fix","ttff_ms":)" + std::to_string(fix.ttffMs) + R"(,"after":")" +
           (fix.after == After::Start ? "start" : "cold-start") + "\"}";
}
