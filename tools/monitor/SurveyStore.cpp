/*
 * Moves a site survey between memory and an SQLite file. Open recognises or creates the store and
 * reads its site, Load then rebuilds the survey from raw counts and history points, and Save
 * writes the site, cells, curve and history inside one transaction. m_site mirrors the stored site
 * row, and m_saved remembers how far each history tier has been written, so that later saves
 * rewrite only its newest part. A failure leaves its reason in m_error and comes back as false.
 */
#include "SurveyStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kFormatName = "satlook site survey";
constexpr int kFormatVersion = 1;
// Bounds of a history tier's rows to delete: before every time and after every time.
constexpr double kBeforeAll = -1.0, kAfterAll = 1e18;

// The cells table mixes two kinds of columns. The figures from cn0_mean to multipath are for
// readers of the file and are never loaded; the counts, cn0_sum, cn0_bins and the levelled columns
// are the state LoadCells restores. The key of history starts with the four columns that
// SaveHistory's delete matches exactly and ends with utc, so one tier of one signal is a single
// range of the key.
constexpr const char* kSchema = R"(
CREATE TABLE survey_format(name TEXT NOT NULL, version INTEGER NOT NULL);
CREATE TABLE site(
  receiver TEXT NOT NULL, source TEXT NOT NULL,
  latitude REAL NOT NULL, longitude REAL NOT NULL, altitude REAL,
  epochs INTEGER NOT NULL, first_utc REAL, last_utc REAL);
CREATE TABLE cells(
  band TEXT NOT NULL, azimuth_from REAL NOT NULL, elevation_from REAL NOT NULL,
  passes INTEGER NOT NULL, listed INTEGER NOT NULL, tracked INTEGER NOT NULL, unreported INTEGER NOT NULL,
  cn0_mean REAL, cn0_p10 REAL, cn0_p90 REAL, against_curve REAL, against_level REAL,
  obstructed INTEGER NOT NULL, multipath INTEGER NOT NULL,
  cn0_sum REAL NOT NULL, cn0_bins BLOB NOT NULL,
  levelled INTEGER NOT NULL, levelled_sum REAL NOT NULL, levelled_squares REAL NOT NULL,
  PRIMARY KEY (band, azimuth_from, elevation_from)) WITHOUT ROWID;
CREATE TABLE curve(
  band TEXT NOT NULL, elevation_from REAL NOT NULL, readings INTEGER NOT NULL, median REAL, p10 REAL, p90 REAL,
  PRIMARY KEY (band, elevation_from)) WITHOUT ROWID;
CREATE TABLE history(
  system TEXT NOT NULL, number INTEGER NOT NULL, signal_id INTEGER NOT NULL, step INTEGER NOT NULL,
  utc INTEGER NOT NULL, cn0 REAL NOT NULL, readings INTEGER NOT NULL,
  PRIMARY KEY (system, number, signal_id, step, utc)) WITHOUT ROWID;
)";

// A prepared statement; values only ever reach SQL through its bound parameters.
class Statement {
public:
    // SQL that cannot be prepared leaves m_statement null, which operator bool reports; callers
    // test it before they rely on the statement.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }

    explicit operator bool() const { return m_statement != nullptr; }
    // A plain int converts equally well to double and to std::int64_t, so a call with one is
    // ambiguous. Callers therefore write std::int64_t{...}, which also refuses to compile for a
    // type that might not fit, such as an unsigned 64-bit count.
    void Bind(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    void Bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be passed.
        sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, const std::optional<double>& value)
    {
        if (value)
            Bind(index, *value);
        else
            sqlite3_bind_null(m_statement, index);
    }
    void BindBlob(int index, const std::vector<unsigned char>& bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    // A row is ready.
    bool Row() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    // Runs a statement that returns no rows and makes it ready to run again.
    bool Run()
    {
        // The reset keeps the bound values, so a loop that reuses the statement has to bind each
        // parameter that changes. It also ends the statement, so that it is no longer running when
        // COMMIT comes.
        const bool done = sqlite3_step(m_statement) == SQLITE_DONE;
        sqlite3_reset(m_statement);
        return done;
    }
    double Double(int column) const { return sqlite3_column_double(m_statement, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::optional<double> Optional(int column) const
    {
        if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
            return std::nullopt;
        return Double(column);
    }
    std::string Text(int column) const
    {
        // The text is fetched before its length, because sqlite3_column_bytes then counts the
        // bytes of that same UTF-8 form. A NULL column gives an empty string.
        const auto* text = sqlite3_column_text(m_statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                    : std::string();
    }
    std::vector<unsigned char> Blob(int column) const
    {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(m_statement, column));
        return bytes ? std::vector<unsigned char>(bytes, bytes + sqlite3_column_bytes(m_statement, column))
                     : std::vector<unsigned char>();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// The histogram's counts as 32-bit little-endian numbers.
std::vector<unsigned char> PackBins(const Cn0Histogram& h)
{
    // The lowest byte goes first whatever the machine's byte order: a count of 258 becomes 2, 1,
    // 0, 0, and UnpackBins reads it back as 2 + 1 * 256.
    std::vector<unsigned char> bytes;
    bytes.reserve(h.counts.size() * 4);
    for (const std::uint32_t count : h.counts)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(count >> shift));
    return bytes;
}

bool UnpackBins(const std::vector<unsigned char>& bytes, Cn0Histogram& h)
{
    // A blob of another length was written with a different number of bins or is damaged, and is
    // refused before h is touched.
    if (bytes.size() != h.counts.size() * 4)
        return false;
    // The total is not stored but added up again from the bins; the sum of the readings has a
    // column of its own, which LoadCells sets.
    h.total = 0;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        std::uint32_t count = 0;
        for (int b = 0; b < 4; ++b)
            count |= static_cast<std::uint32_t>(bytes[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
        h.counts[i] = count;
        h.total += count;
    }
    return true;
}

std::optional<FrequencyBand> BandNamed(const std::string& name)
{
    for (int b = 0; b < kFrequencyBandCount; ++b)
        if (FrequencyBandName(static_cast<FrequencyBand>(b)) == name)
            return static_cast<FrequencyBand>(b);
    return std::nullopt;
}

std::optional<GnssSystem> SystemLettered(const std::string& letter)
{
    for (int s = 0; s < kGnssSystemCount; ++s)
        if (letter.size() == 1 && SystemLetter(static_cast<GnssSystem>(s)) == letter[0])
            return static_cast<GnssSystem>(s);
    return std::nullopt;
}

std::optional<int> CellNumber(double degrees, int cells)
{
    // Turns a cell's lower edge back into its index and accepts exact edges only. If cells were 10
    // degrees wide, 30 would give 3, while 35 would give 3.5 and be rejected. The range test is
    // written as a negation so that a NaN, which fails both comparisons, is rejected too.
    const double n = degrees / kSkyCellDegrees;
    if (!(n >= 0 && n < cells) || n != std::floor(n))
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

SurveyStore::~SurveyStore()
{
    sqlite3_close(m_db);
}

bool SurveyStore::Fail(const std::string& what)
{
    // Returns false so that callers can return its result directly. SQLite's message is the
    // connection's latest one, so Fail has to be called before another statement replaces it.
    m_error = m_path + ": " + what;
    if (m_db)
        m_error += std::string(" (") + sqlite3_errmsg(m_db) + ")";
    return false;
}

bool SurveyStore::Execute(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SurveyStore::Open(const std::string& path)
{
    m_path = path;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Fail("cannot be opened");
    // When another connection holds a lock, SQLite retries for up to 5 seconds before it reports
    // the file as busy.
    sqlite3_busy_timeout(m_db, 5000);
    std::int64_t tables = 0;
    {
        // Opening does not yet read the file, so this query is the first to find out whether it is
        // a database at all. The block finalises the statement, which ends its read before
        // CreateSchema starts to write.
        Statement count(m_db, "SELECT count(*) FROM sqlite_master");
        if (!count || !count.Row()) {
            m_error = path + " is not a survey store (not an SQLite database); name another file";
            return false;
        }
        tables = count.Int(0);
    }
    if (tables == 0)
        return CreateSchema();
    Statement format(m_db, "SELECT name, version FROM survey_format");
    if (!format || !format.Row() || format.Text(0) != kFormatName || format.Int(1) != kFormatVersion) {
        m_error = path + " is an SQLite database but not a survey store; name another file";
        return false;
    }
    // The && binds tighter than the ?:, so a failure of either call leads to Fail.
    return Execute("PRAGMA synchronous=FULL") && ReadSite() ? true : Fail("cannot be read");
}

bool SurveyStore::CreateSchema()
{
    // The synchronous setting cannot be changed inside a transaction, so it comes before BEGIN.
    // Tables and format row are committed together, so an interrupted creation does not leave a
    // half-made store that the next Open would reject. If another process created the tables since
    // Open counted them, CREATE TABLE fails and everything is rolled back.
    if (!Execute("PRAGMA synchronous=FULL") || !Execute("BEGIN IMMEDIATE"))
        return Fail("cannot be written");
    if (Execute(kSchema)) {
        Statement format(m_db, "INSERT INTO survey_format VALUES (?1, ?2)");
        format.Bind(1, std::string(kFormatName));
        format.Bind(2, std::int64_t{kFormatVersion});
        if (format && format.Run() && Execute("COMMIT"))
            return true;
    }
    Execute("ROLLBACK");
    return Fail("cannot be made a survey store");
}

bool SurveyStore::ReadSite()
{
    // A store without a site row is valid and leaves m_site empty; SurveyKeeper then accepts any
    // place for it.
    Statement site(m_db, "SELECT receiver, source, latitude, longitude, altitude FROM site");
    if (!site)
        return false;
    if (site.Row())
        m_site = Site{site.Text(0), site.Text(1), GeoPoint{site.Double(2), site.Double(3), site.Optional(4)}};
    return true;
}

bool SurveyStore::Load(SiteSurvey& survey)
{
    Statement run(m_db, "SELECT epochs, first_utc, last_utc FROM site");
    if (!run)
        return Fail("cannot be read");
    // A negative epoch count is raised to 0, since the cast would turn it into a huge unsigned
    // number. Without a site row the survey's run is left as it was.
    if (run.Row())
        survey.RestoreRun(static_cast<std::uint64_t>(std::max<std::int64_t>(0, run.Int(0))), run.Optional(1),
                          run.Optional(2));
    return LoadCells(survey) && LoadHistory(survey);
}

bool SurveyStore::LoadCells(SiteSurvey& survey)
{
    Statement cells(m_db, "SELECT band, azimuth_from, elevation_from, passes, listed, tracked, unreported, cn0_sum, "
                          "cn0_bins, levelled, levelled_sum, levelled_squares FROM cells");
    if (!cells)
        return Fail("cannot be read");
    while (cells.Row()) {
        // Each row is checked in full before it is restored, so a damaged one never reaches the
        // survey. The rows before it have been restored by then, so a survey whose Load failed is
        // only partly filled.
        const auto band = BandNamed(cells.Text(0));
        const auto azimuth = CellNumber(cells.Double(1), kAzimuthCells);
        const auto elevation = CellNumber(cells.Double(2), kElevationCells);
        SkyCellCounts counts;
        counts.passes = static_cast<std::uint32_t>(cells.Int(3));
        counts.listed = static_cast<std::uint32_t>(cells.Int(4));
        counts.tracked = static_cast<std::uint32_t>(cells.Int(5));
        counts.unreported = static_cast<std::uint32_t>(cells.Int(6));
        counts.cn0.sum = cells.Double(7);
        counts.levelled = static_cast<std::uint32_t>(cells.Int(9));
        counts.levelledSum = cells.Double(10);
        counts.levelledSquares = cells.Double(11);
        if (!band || !azimuth || !elevation || !UnpackBins(cells.Blob(8), counts.cn0))
            return Fail("holds a damaged cell");
        survey.RestoreCell(*band, {*azimuth, *elevation}, counts);
    }
    return true;
}

bool SurveyStore::LoadHistory(SiteSurvey& survey)
{
    Statement rows(m_db, "SELECT system, number, signal_id, step, utc, cn0, readings FROM history "
                         "ORDER BY system, number, signal_id, utc");
    if (!rows)
        return Fail("cannot be read");
    // The query sorts by signal first, so the rows of one signal stand together. They are
    // collected in points, across all its tiers and in order of time, and handed over when the
    // next signal begins.
    std::optional<SurveySignal> signal;
    std::vector<SurveyHistoryPoint> points;
    auto flush = [&] {
        if (signal)
            survey.RestoreHistory(*signal, points);
        points.clear();
    };
    while (rows.Row()) {
        const auto system = SystemLettered(rows.Text(0));
        if (!system)
            return Fail("holds a damaged history");
        const SurveySignal next{*system, static_cast<int>(rows.Int(1)), static_cast<int>(rows.Int(2))};
        if (!signal || !(*signal == next)) {
            flush();
            signal = next;
        }
        points.push_back({static_cast<double>(rows.Int(4)), rows.Double(5), static_cast<std::uint32_t>(rows.Int(3)),
                          static_cast<std::uint32_t>(rows.Int(6))});
    }
    // No further row follows the last signal, so it is handed over here. With an empty table
    // signal is still unset and nothing is restored.
    flush();
    return true;
}

bool SurveyStore::Save(const Site& site, SiteSurvey& survey)
{
    if (!Execute("BEGIN IMMEDIATE"))
        return Fail("cannot be written");
    if (SaveSite(site, survey) && SaveCells(survey) && SaveHistory(survey) && Execute("COMMIT"))
        return true;
    // Fail comes before the rollback, whose own result would replace the SQLite message that tells
    // what went wrong.
    Fail("cannot be written");
    Execute("ROLLBACK");
    // The rollback took back the history rows of this save, so the marks in m_saved may be ahead
    // of the file. Without them the next save of a signal starts from kBeforeAll and writes its
    // tiers in full.
    m_saved.clear();
    return false;
}

bool SurveyStore::SaveSite(const Site& site, const SiteSurvey& survey)
{
    // Only the first save into a new store inserts the row, with zero epochs that the update below
    // replaces. Source and place are not written again, so the place stays the one the store was
    // begun at and does not creep along with later fixes.
    if (!m_site) {
        Statement insert(m_db, "INSERT INTO site (receiver, source, latitude, longitude, altitude, epochs) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, 0)");
        if (!insert)
            return false;
        insert.Bind(1, site.receiver);
        insert.Bind(2, site.source);
        insert.Bind(3, site.place.latitude);
        insert.Bind(4, site.place.longitude);
        insert.Bind(5, site.place.altitude);
        if (!insert.Run())
            return false;
        m_site = site;
    }
    if (m_site->receiver.empty() && !site.receiver.empty())
        m_site->receiver = site.receiver;
    // No WHERE is needed, because the table holds a single site row.
    Statement update(m_db, "UPDATE site SET receiver = ?1, epochs = ?2, first_utc = ?3, last_utc = ?4");
    if (!update)
        return false;
    update.Bind(1, m_site->receiver);
    update.Bind(2, static_cast<std::int64_t>(survey.Epochs()));
    update.Bind(3, survey.FirstUtc());
    update.Bind(4, survey.LastUtc());
    return update.Run();
}

bool SurveyStore::SaveCells(const SiteSurvey& survey)
{
    Statement cell(m_db, "INSERT OR REPLACE INTO cells VALUES "
                         "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
    Statement curve(m_db, "INSERT OR REPLACE INTO curve VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!cell || !curve)
        return false;
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        const auto band = static_cast<FrequencyBand>(b);
        const std::string name(FrequencyBandName(band));
        bool seen = false;
        for (int row = 0; row < kElevationCells; ++row)
            for (int column = 0; column < kAzimuthCells; ++column) {
                const SkyCellCounts& counts = survey.Counts(band, {column, row});
                // Cells in which nothing was listed get no row. A cell saved before is replaced
                // through its key of band and lower edges, so saving again adds no duplicates.
                if (counts.listed == 0)
                    continue;
                seen = true;
                const SkyCellFigures f = survey.Cell(band, {column, row});
                // The parameters follow the column order of the cells table, since the INSERT
                // names no columns: a column added or moved in kSchema has to be added or moved
                // here too.
                cell.Bind(1, name);
                cell.Bind(2, f.azimuthFrom);
                cell.Bind(3, f.elevationFrom);
                cell.Bind(4, std::int64_t{f.passes});
                cell.Bind(5, std::int64_t{f.listed});
                cell.Bind(6, std::int64_t{f.tracked});
                cell.Bind(7, std::int64_t{f.unreported});
                cell.Bind(8, f.cn0Mean);
                cell.Bind(9, f.cn0P10);
                cell.Bind(10, f.cn0P90);
                cell.Bind(11, f.againstCurve);
                cell.Bind(12, f.againstLevel);
                cell.Bind(13, std::int64_t{f.obstructed});
                cell.Bind(14, std::int64_t{f.multipath});
                cell.Bind(15, counts.cn0.sum);
                cell.BindBlob(16, PackBins(counts.cn0));
                cell.Bind(17, std::int64_t{counts.levelled});
                cell.Bind(18, counts.levelledSum);
                cell.Bind(19, counts.levelledSquares);
                if (!cell.Run())
                    return false;
            }
        // A band without a listed cell gets no curve rows either.
        if (!seen)
            continue;
        for (const CurvePoint& point : survey.Curve(band)) {
            curve.Bind(1, name);
            curve.Bind(2, point.elevationFrom);
            curve.Bind(3, static_cast<std::int64_t>(point.readings));
            curve.Bind(4, point.median);
            curve.Bind(5, point.p10);
            curve.Bind(6, point.p90);
            if (!curve.Run())
                return false;
        }
    }
    return true;
}

bool SurveyStore::SaveHistory(SiteSurvey& survey)
{
    // Per tier: rows older than its oldest point went (thinned into the next tier, or too old), and
    // its newest saved point may have taken readings since.
    Statement remove(m_db, "DELETE FROM history WHERE system = ?1 AND number = ?2 AND signal_id = ?3 "
                           "AND step = ?4 AND (utc < ?5 OR utc >= ?6)");
    Statement insert(m_db, "INSERT OR REPLACE INTO history VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!remove || !insert)
        return false;
    for (const SurveySignal& signal : survey.TakeChangedSignals()) {
        const std::string system(1, SystemLetter(signal.system));
        const auto points = survey.History(signal);
        // A signal not yet saved by this object, which includes those just loaded, starts with
        // kBeforeAll in each tier, so its first save replaces all its stored rows.
        auto& saved = m_saved.try_emplace(signal, std::array{kBeforeAll, kBeforeAll, kBeforeAll}).first->second;
        for (std::size_t tier = 0; tier < SignalHistory::kSteps.size(); ++tier) {
            const std::uint32_t step = SignalHistory::kSteps[tier];
            // These starting values also serve a tier that has no points left: oldest stays at
            // kAfterAll, so the delete clears the whole tier, and newest stays at kBeforeAll, so
            // the next save writes the tier in full.
            double oldest = kAfterAll, newest = kBeforeAll;
            for (const SurveyHistoryPoint& p : points)
                if (p.step == step) {
                    oldest = std::min(oldest, p.utc);
                    newest = std::max(newest, p.utc);
                }
            remove.Bind(1, system);
            remove.Bind(2, std::int64_t{signal.number});
            remove.Bind(3, std::int64_t{signal.signalId});
            remove.Bind(4, std::int64_t{step});
            // Say the last save ended at 100 and the tier now runs from 40 to 120. Rows before 40
            // are deleted because their points are gone, and rows from 100 on because they are
            // written again below; the rows from 40 to just before 100 stay untouched.
            remove.Bind(5, oldest);
            remove.Bind(6, saved[tier]);
            if (!remove.Run())
                return false;
            for (const SurveyHistoryPoint& p : points) {
                // The comparison lets the point at saved[tier] itself through, since the delete
                // has just removed its row.
                if (p.step != step || p.utc < saved[tier])
                    continue;
                insert.Bind(1, system);
                insert.Bind(2, std::int64_t{signal.number});
                insert.Bind(3, std::int64_t{signal.signalId});
                insert.Bind(4, std::int64_t{step});
                insert.Bind(5, static_cast<std::int64_t>(p.utc));
                insert.Bind(6, p.cn0);
                insert.Bind(7, std::int64_t{p.readings});
                if (!insert.Run())
                    return false;
            }
            // The mark moves only after the tier's rows were written, though before the commit,
            // which is why a failed Save empties m_saved.
            saved[tier] = newest;
        }
    }
    return true;
}
