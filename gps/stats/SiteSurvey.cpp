/*
 * Builds a map of how signals read across the sky at one place, by band and by cell of azimuth and
 * elevation, with a C/N0 history per signal beside it. Epoch is the way in: it advances the
 * survey's own clock from the ticks, sends satellites with a position to Read for the cells, and
 * sends C/N0 with a UTC time to Record for the histories. Marks turns a cell's counts into
 * obstructed or multipath, and scores and sectors are worked out from it on demand. The Restore
 * methods put stored state back, rebuilding the row curves from the cells.
 */
#include "gps/stats/SiteSurvey.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "gps/stats/BandCn0.h"

namespace {

constexpr int kCellsPerBand = kAzimuthCells * kElevationCells;
constexpr int kVisitNumbers = 256; // satellite numbers 0 to 255 of each system

// Slots run by band, then elevation row, then azimuth column; the cell must be in range, which is
// not checked here.
std::size_t CellSlot(FrequencyBand band, SkyCellIndex cell)
{
    return static_cast<std::size_t>(static_cast<int>(band) * kCellsPerBand + cell.elevation * kAzimuthCells +
                                    cell.azimuth);
}

bool InRange(SkyCellIndex cell)
{
    return cell.azimuth >= 0 && cell.azimuth < kAzimuthCells && cell.elevation >= 0 && cell.elevation < kElevationCells;
}

// p90 - p10 of a normal spread, in standard deviations.
constexpr double kDecileSpan = 2.563;

std::optional<double> Spread(const Cn0Histogram& h)
{
    const auto p10 = h.Percentile(0.1), p90 = h.Percentile(0.9);
    if (!p10 || !p90)
        return std::nullopt;
    return *p90 - *p10;
}

std::optional<double> LevelledMean(const SkyCellCounts& c)
{
    if (c.levelled == 0)
        return std::nullopt;
    return c.levelledSum / c.levelled;
}

std::optional<double> LevelledSpread(const SkyCellCounts& c)
{
    const auto mean = LevelledMean(c);
    if (!mean)
        return std::nullopt;
    // Scaled to a p90 - p10 width so that Marks can compare it with the Spread of a histogram.
    // Residuals of 2 and -2 have a mean of 0 and a deviation of 2, which gives 5.126.
    return kDecileSpan * std::sqrt(std::max(0.0, c.levelledSquares / c.levelled - *mean * *mean));
}

// The solid angle of a row of the sky above `mask`, for one degree of azimuth (in units of the
// sine of elevation: the weights are compared with each other only).
double RowWeight(int row, double mask)
{
    constexpr double kRadians = std::numbers::pi / 180.0;
    // Only the part of the row above the mask counts. With no mask, a row from 0 to 10 degrees
    // weighs 0.174 and one from 80 to 90 just 0.015, as the sky narrows towards the zenith.
    const double bottom = std::max(row * kSkyCellDegrees, mask), top = (row + 1) * kSkyCellDegrees;
    if (top <= bottom)
        return 0;
    return std::sin(top * kRadians) - std::sin(bottom * kRadians);
}

} // namespace

std::optional<SkyCellIndex> SkyCellOf(double azimuth, double elevation)
{
    if (!std::isfinite(azimuth) || !std::isfinite(elevation) || elevation < 0 || elevation > 90)
        return std::nullopt;
    // fmod keeps the sign: -10 stays -10 and becomes 350 below, while 370 becomes 10.
    double a = std::fmod(azimuth, 360.0);
    if (a < 0)
        a += 360.0;
    const int column = std::clamp(static_cast<int>(a / kSkyCellDegrees), 0, kAzimuthCells - 1);
    // An elevation of exactly 90 would fall past the last row, so it joins the top one.
    const int row = std::min(static_cast<int>(elevation / kSkyCellDegrees), kElevationCells - 1);
    // fmod of a tiny negative azimuth gives 360 after the turn: that is north.
    return SkyCellIndex{a >= 360.0 ? 0 : column, row};
}

bool SkyCellCounts::operator==(const SkyCellCounts& other) const
{
    return passes == other.passes && listed == other.listed && tracked == other.tracked &&
           unreported == other.unreported && cn0.counts == other.cn0.counts && cn0.total == other.cn0.total &&
           cn0.sum == other.cn0.sum && levelled == other.levelled && levelledSum == other.levelledSum &&
           levelledSquares == other.levelledSquares;
}

bool SurveySignal::operator<(const SurveySignal& other) const
{
    // Order of the m_signals map: two signals differing only in signalId keep separate histories.
    return std::tie(system, number, signalId) < std::tie(other.system, other.number, other.signalId);
}

SiteSurvey::SiteSurvey()
    : m_curve(1), m_cells(static_cast<std::size_t>(kFrequencyBandCount * kCellsPerBand)),
      m_visits(static_cast<std::size_t>(kGnssSystemCount * kVisitNumbers * kFrequencyBandCount))
{}

SkyCellCounts& SiteSurvey::CountsOf(FrequencyBand band, SkyCellIndex cell)
{
    return m_cells[CellSlot(band, cell)];
}

const SkyCellCounts& SiteSurvey::Counts(FrequencyBand band, SkyCellIndex cell) const
{
    static const SkyCellCounts kNone;
    return InRange(cell) ? m_cells[CellSlot(band, cell)] : kNone;
}

SiteSurvey::Visit* SiteSurvey::VisitOf(GnssSystem system, int number, FrequencyBand band)
{
    // No visit for a number outside the table, so callers must test for null. Read then still
    // counts the listing, but no pass and no levelled value.
    if (number < 0 || number >= kVisitNumbers)
        return nullptr;
    return &m_visits[static_cast<std::size_t>(
        (static_cast<int>(system) * kVisitNumbers + number) * kFrequencyBandCount + static_cast<int>(band))];
}

void SiteSurvey::Epoch(const FieldEpoch& epoch, const GnssSatelliteList& sky)
{
    ++m_epochs;
    if (m_lastTick) {
        // The signed 32-bit difference survives a tick counter running over: from 4294967000 to
        // 704 is 1000 ms, so 1 s.
        const double elapsed = static_cast<std::int32_t>(epoch.tickMs - *m_lastTick) / 1000.0;
        // Ticks stepping back join another recording: every satellite starts a new pass.
        m_seconds += elapsed < 0 ? kPassGap + 1 : elapsed;
    }
    m_lastTick = epoch.tickMs;
    if (epoch.utc) {
        if (!m_firstUtc)
            m_firstUtc = epoch.utc;
        m_lastUtc = epoch.utc;
    }
    for (const GnssSatellite& s : sky) {
        if (s.bHasPosition)
            if (const auto cell = SkyCellOf(s.dAzimuth, s.dElevation))
                Read(s, *cell, m_seconds);
        if (!epoch.utc)
            continue;
        // A satellite without signal entries is recorded under signal id 0 with its own C/N0.
        // Histories need a UTC time but no position; cells the reverse.
        if (s.nSignals == 0 && s.dSnr > 0)
            Record({s.system, s.nNumber, 0}, *epoch.utc, s.dSnr);
        for (int i = 0; i < s.nSignals && i < GnssSatellite::kMaxSignals; ++i)
            if (s.signalEntries[i].dSnr > 0)
                Record({s.system, s.nNumber, s.signalEntries[i].nSignalId}, *epoch.utc, s.signalEntries[i].dSnr);
    }
}

// Counts one satellite in its cell on each band it is listed on. Zero C/N0 counts as listed but
// unreported, a negative entry as not listed at all.
void SiteSurvey::Read(const GnssSatellite& s, SkyCellIndex cell, double seconds)
{
    const auto cn0 = BandCn0Of(s);
    const auto cellId = static_cast<std::int16_t>(cell.elevation * kAzimuthCells + cell.azimuth);
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        if (cn0[b] < 0)
            continue;
        const auto band = static_cast<FrequencyBand>(b);
        SkyCellCounts& counts = CountsOf(band, cell);
        Visit* visit = VisitOf(s.system, s.nNumber, band);
        ++counts.listed;
        if (cn0[b] > 0) {
            ++counts.tracked;
            counts.cn0.Add(cn0[b]);
            m_curve.Add(band, s.dElevation, cn0[b]);
            const auto expected = m_curve.Histogram(band, cell.elevation).Median();
            if (visit && expected) {
                const double against = cn0[b] - *expected;
                // Two steps take out what is normal: the row's median removes the effect of
                // elevation, and the satellite's own following level removes that of a strong or
                // weak satellite. With a reading of 43, a median of 40 and a level of 2, 1 is left
                // for the cell.
                visit->level.Add(against, kLevelMemory);
                const double levelled = against - visit->level.value;
                ++counts.levelled;
                counts.levelledSum += levelled;
                counts.levelledSquares += levelled * levelled;
            }
        } else {
            ++counts.unreported;
        }
        if (visit) {
            // A pass is a stay in one cell: a new one starts when the satellite changes cell or
            // comes back after more than kPassGap seconds. An unbroken hour in one cell counts
            // once.
            if (visit->cell != cellId || seconds - visit->seconds > kPassGap)
                ++counts.passes;
            visit->cell = cellId;
            visit->seconds = static_cast<float>(seconds);
        }
    }
}

void SiteSurvey::Record(const SurveySignal& signal, double utc, double cn0)
{
    auto it = m_signals.find(signal);
    if (it == m_signals.end()) {
        // At the limit new signals are ignored while known ones go on being recorded.
        if (m_signals.size() >= kMaxSignals)
            return;
        it = m_signals.emplace(signal, Signal{}).first;
    }
    it->second.history.Add(utc, cn0);
    it->second.changed = true;
}

std::uint8_t SiteSurvey::BandsSeen() const
{
    std::uint8_t bands = 0;
    for (int b = 0; b < kFrequencyBandCount; ++b)
        for (int i = 0; i < kCellsPerBand; ++i)
            if (m_cells[static_cast<std::size_t>(b * kCellsPerBand + i)].listed > 0) {
                bands |= static_cast<std::uint8_t>(1u << b);
                break;
            }
    return bands;
}

bool SiteSurvey::Marks(FrequencyBand band, SkyCellIndex cell, SkyCellMark mark) const
{
    const SkyCellCounts& c = Counts(band, cell);
    if (c.listed < kJudgedListings)
        return false;
    // Judging by strength also needs kReadPasses passes: many readings from one slow crossing are
    // still a single pass.
    const bool readable = c.levelled >= kJudgedListings && c.passes >= kReadPasses;
    if (mark == SkyCellMark::Obstructed) {
        // A low tracked share marks the cell without the strength test, since a blocked cell may
        // give hardly any readings to level.
        if (c.tracked < kTrackedShare * c.listed)
            return true;
        const auto against = LevelledMean(c);
        return readable && against && *against <= -kObstructedDrop;
    }
    const auto spread = LevelledSpread(c), expected = Spread(m_curve.Histogram(band, cell.elevation));
    // The factor alone is soon passed where the row itself spreads little, so the excess must hold
    // too. With a factor of 1.5 and an excess of 3, say, 4 against 2 passes the first and fails
    // the second.
    return readable && spread && expected && *spread > kMultipathFactor * *expected &&
           *spread - *expected >= kMultipathExcess;
}

bool SiteSurvey::Marked(SkyCellIndex cell, SkyCellMark mark) const
{
    for (int b = 0; b < kFrequencyBandCount; ++b)
        if (Marks(static_cast<FrequencyBand>(b), cell, mark))
            return true;
    return false;
}

SkyCellFigures SiteSurvey::Cell(FrequencyBand band, SkyCellIndex cell) const
{
    SkyCellFigures f;
    if (!InRange(cell))
        return f;
    const SkyCellCounts& c = Counts(band, cell);
    f.index = cell;
    f.azimuthFrom = cell.azimuth * kSkyCellDegrees;
    f.azimuthTo = f.azimuthFrom + kSkyCellDegrees;
    f.elevationFrom = cell.elevation * kSkyCellDegrees;
    f.elevationTo = f.elevationFrom + kSkyCellDegrees;
    f.passes = c.passes;
    f.listed = c.listed;
    f.tracked = c.tracked;
    f.unreported = c.unreported;
    f.cn0Mean = c.cn0.Mean();
    f.cn0P10 = c.cn0.Percentile(0.1);
    f.cn0P90 = c.cn0.Percentile(0.9);
    f.cn0Median = c.cn0.Median();
    if (const auto expected = m_curve.Histogram(band, cell.elevation).Median(); expected && f.cn0Median)
        f.againstCurve = *f.cn0Median - *expected;
    f.againstLevel = LevelledMean(c);
    f.levelledSpread = LevelledSpread(c);
    f.seen = c.listed > 0;
    f.obstructed = Marks(band, cell, SkyCellMark::Obstructed);
    f.multipath = Marks(band, cell, SkyCellMark::Multipath);
    return f;
}

std::array<CurvePoint, kElevationCells> SiteSurvey::Curve(FrequencyBand band) const
{
    std::array<CurvePoint, kElevationCells> curve;
    for (int i = 0; i < kElevationCells; ++i) {
        const Cn0Histogram& h = m_curve.Histogram(band, i);
        // Filled by position: from, to, number of readings, median, 10th and 90th percentile.
        curve[i] = {i * kSkyCellDegrees, (i + 1) * kSkyCellDegrees, h.total,
                    h.Median(),          h.Percentile(0.1),         h.Percentile(0.9)};
    }
    return curve;
}

std::optional<double> SiteSurvey::OpenSkyScore(double mask) const
{
    double judged = 0, nominal = 0;
    for (int row = 0; row < kElevationCells; ++row) {
        const double weight = RowWeight(row, mask);
        if (weight <= 0)
            continue;
        for (int column = 0; column < kAzimuthCells; ++column) {
            const SkyCellIndex cell{column, row};
            bool seen = false;
            for (int b = 0; b < kFrequencyBandCount; ++b)
                seen = seen || Counts(static_cast<FrequencyBand>(b), cell).listed >= kJudgedListings;
            if (!seen)
                continue;
            judged += weight;
            if (!Marked(cell, SkyCellMark::Obstructed) && !Marked(cell, SkyCellMark::Multipath))
                nominal += weight;
        }
    }
    if (judged <= 0)
        return std::nullopt;
    return 100.0 * nominal / judged;
}

// The same score for one band alone, so a cell marked only on another band still counts as open
// here.
std::optional<double> SiteSurvey::OpenSkyScore(FrequencyBand band, double mask) const
{
    double judged = 0, nominal = 0;
    for (int row = 0; row < kElevationCells; ++row) {
        const double weight = RowWeight(row, mask);
        for (int column = 0; weight > 0 && column < kAzimuthCells; ++column) {
            const SkyCellIndex cell{column, row};
            if (Counts(band, cell).listed < kJudgedListings)
                continue;
            judged += weight;
            if (!Marks(band, cell, SkyCellMark::Obstructed) && !Marks(band, cell, SkyCellMark::Multipath))
                nominal += weight;
        }
    }
    if (judged <= 0)
        return std::nullopt;
    return 100.0 * nominal / judged;
}

// Joins marked cells into sectors, row by row from the horizon up. In each row neighbouring marked
// columns form runs, and a run continues a sector from the row below only when both have exactly
// the same azimuth limits; otherwise it starts a new one.
std::vector<SkySector> SiteSurvey::Sectors(SkyCellMark mark) const
{
    struct Run {
        int from, to; // cells, `to` inclusive, across north when to < from
        std::uint8_t bands;
    };
    std::vector<SkySector> sectors;
    std::vector<std::size_t> open; // sectors the row below ended, by index
    for (int row = 0; row < kElevationCells; ++row) {
        std::array<std::uint8_t, kAzimuthCells> bands{};
        for (int column = 0; column < kAzimuthCells; ++column)
            for (int b = 0; b < kFrequencyBandCount; ++b)
                if (Marks(static_cast<FrequencyBand>(b), {column, row}, mark))
                    bands[column] |= static_cast<std::uint8_t>(1u << b);
        std::vector<Run> runs;
        const auto gap = std::find(bands.begin(), bands.end(), 0);
        if (gap == bands.end()) {
            std::uint8_t all = 0;
            for (const auto b : bands)
                all |= b;
            runs.push_back({0, kAzimuthCells - 1, all});
        } else {
            // Start after an unmarked cell, so a run across north stays whole.
            const int first = static_cast<int>(gap - bands.begin());
            // The last step is the unmarked start cell itself, so each column is visited once.
            // With 10-degree cells, say, marks on columns 35, 0 and 1 give one run from 35 to 1,
            // which reads 350 to 20 degrees.
            for (int k = 1; k <= kAzimuthCells; ++k) {
                const int column = (first + k) % kAzimuthCells;
                if (bands[column] == 0)
                    continue;
                const int previous = (column + kAzimuthCells - 1) % kAzimuthCells;
                if (bands[previous] != 0 && !runs.empty()) {
                    runs.back().to = column;
                    runs.back().bands |= bands[column];
                } else {
                    runs.push_back({column, column, bands[column]});
                }
            }
        }
        std::vector<std::size_t> next;
        for (const Run& run : runs) {
            const double from = run.from * kSkyCellDegrees, to = (run.to + 1) * kSkyCellDegrees;
            const auto below = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                // Exact comparison works: both sides come from whole cell numbers through the same
                // product.
                return sectors[i].azimuthFrom == from && sectors[i].azimuthTo == to;
            });
            if (below != open.end()) {
                sectors[*below].elevationTo += kSkyCellDegrees;
                // The bands are joined over the rows, so a sector's band need not be marked in
                // each of its cells.
                sectors[*below].bands |= run.bands;
                next.push_back(*below);
            } else {
                next.push_back(sectors.size());
                sectors.push_back({mark, from, to, row * kSkyCellDegrees, (row + 1) * kSkyCellDegrees, run.bands});
            }
        }
        open = std::move(next);
    }
    // Runs are gathered from after the first unmarked column, so one beginning at column 0 comes
    // last in its row: marks on 0 and 10 are found as 10, then 0.
    std::sort(sectors.begin(), sectors.end(), [](const SkySector& a, const SkySector& b) {
        return std::pair(a.elevationFrom, a.azimuthFrom) < std::pair(b.elevationFrom, b.azimuthFrom);
    });
    return sectors;
}

std::vector<SurveySignal> SiteSurvey::Signals() const
{
    std::vector<SurveySignal> out;
    out.reserve(m_signals.size());
    for (const auto& [signal, entry] : m_signals)
        out.push_back(signal);
    return out;
}

std::vector<SurveyHistoryPoint> SiteSurvey::History(const SurveySignal& signal) const
{
    const auto it = m_signals.find(signal);
    return it == m_signals.end() ? std::vector<SurveyHistoryPoint>{} : it->second.history.Points();
}

// Hands out each changed signal once: the flag is cleared here and set again by Record.
std::vector<SurveySignal> SiteSurvey::TakeChangedSignals()
{
    std::vector<SurveySignal> out;
    for (auto& [signal, entry] : m_signals)
        if (entry.changed) {
            out.push_back(signal);
            entry.changed = false;
        }
    return out;
}

std::size_t SiteSurvey::MemoryBytes() const
{
    constexpr std::size_t kMapNode = 4 * sizeof(void*); // a tree node's links and colour
    std::size_t bytes =
        sizeof(*this) + m_cells.capacity() * sizeof(SkyCellCounts) + m_visits.capacity() * sizeof(Visit);
    for (const auto& [signal, entry] : m_signals)
        bytes += kMapNode + sizeof(signal) + sizeof(entry) + entry.history.MemoryBytes();
    return bytes;
}

void SiteSurvey::RestoreRun(std::uint64_t epochs, std::optional<double> firstUtc, std::optional<double> lastUtc)
{
    m_epochs = epochs;
    m_firstUtc = firstUtc;
    m_lastUtc = lastUtc;
}

void SiteSurvey::RestoreCell(FrequencyBand band, SkyCellIndex cell, const SkyCellCounts& counts)
{
    if (!InRange(cell))
        return;
    // The cell is replaced but its C/N0 histogram is added to the row's curve, so restore each
    // cell once, into an empty survey, or the curve counts its readings twice.
    CountsOf(band, cell) = counts;
    m_curve.MergeHistogram(band, cell.elevation, counts.cn0);
}

void SiteSurvey::RestoreHistory(const SurveySignal& signal, std::span<const SurveyHistoryPoint> points)
{
    auto it = m_signals.find(signal);
    if (it == m_signals.end()) {
        if (m_signals.size() >= kMaxSignals)
            return;
        it = m_signals.emplace(signal, Signal{}).first;
    }
    // Points must come oldest first: SignalHistory ignores one older than the newest its tier
    // holds.
    for (const SurveyHistoryPoint& p : points)
        it->second.history.Restore(p);
}
