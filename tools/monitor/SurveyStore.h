#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "gps/stats/FieldStatistics.h"
#include "gps/stats/SiteSurvey.h"

struct sqlite3;

// A site survey kept in an SQLite file: the receiver and the place it was made at, the run, the
// cells, the curve (for reading only: a survey that goes on rebuilds it from the cells) and the
// signals' histories. Each Save is one transaction in SQLite's rollback journal with its default
// full synchronisation: a power cut or a killed process leaves the last saved survey.
class SurveyStore {
public:
    SurveyStore() = default;
    SurveyStore(const SurveyStore&) = delete;
    SurveyStore& operator=(const SurveyStore&) = delete;
    ~SurveyStore();

    // Where a survey was made: what the receiver said of itself (empty when nothing), the source it
    // was read from, and its first fix.
    struct Site {
        std::string receiver;
        std::string source;
        GeoPoint place;
    };

    // Opens the file, making it a survey store when it is new or empty. False, with the reason in
    // Error(), when it cannot be opened or holds anything else; such a file is left as it was.
    bool Open(const std::string& path);
    // The site the store was begun at; nothing for a store no run has saved into yet.
    const std::optional<Site>& StoredSite() const { return m_site; }
    // Puts the stored run, cells and histories into a survey that has taken no epoch yet.
    bool Load(SiteSurvey& survey);
    // Writes the site (when the store has none yet) and what the survey holds now, in one
    // transaction; the receiver's identity replaces an empty stored one.
    bool Save(const Site& site, SiteSurvey& survey);
    const std::string& Error() const { return m_error; }

private:
    bool Execute(const char* sql);
    bool Fail(const std::string& what);
    bool CreateSchema();
    bool ReadSite();
    bool LoadCells(SiteSurvey& survey);
    bool LoadHistory(SiteSurvey& survey);
    bool SaveSite(const Site& site, const SiteSurvey& survey);
    bool SaveCells(const SiteSurvey& survey);
    bool SaveHistory(SiteSurvey& survey);

    sqlite3* m_db = nullptr;
    std::string m_path, m_error;
    std::optional<Site> m_site;
    // Per signal and history tier, the newest point saved: it and the newer ones are written again.
    std::map<SurveySignal, std::array<double, 3>> m_saved;
};
