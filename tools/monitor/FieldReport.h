#pragma once

#include "SurveyKeeper.h"
#include "gps/nmea/GnssSystems.h"
#include "gps/receiver/FirstFixTracker.h"
#include "gps/sky/GpsData.h"
#include "gps/stats/FieldEpochSource.h"
#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceWatch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The field figures of one monitor run: the time to first fix after the port opened and after each
// cold start, and the summary of the run. Lines come from the reader thread with their arrival
// tick, the port and cold-start events from the monitor's own thread. The signal figures come from
// the satellites in view of every talker that the reader keeps in either decoding mode. Every
// closed epoch also goes to an interference watch, with those satellites.
class FieldReport {
public:
    // Accuracy is taken against `reference` when given, else against the mean of the fixes. Once lines
    // come decoded in the all-systems mode, the summary adds the signal figure of each satellite system.
    explicit FieldReport(std::optional<GeoPoint> reference = std::nullopt,
                         const InterferenceThresholds& interference = {})
        : m_statistics(std::move(reference)), m_watch(interference)
    {}

    enum class After { Start, ColdStart };
    struct Fix {
        std::uint32_t ttffMs;
        After after;
    };

    // The port opened; the first opening starts the run and its wait for a fix.
    void PortOpened(std::uint32_t tick);
    // The port closed (a silent receiver is reopened): a fix held until now ends here.
    void PortClosed(std::uint32_t tick);
    // The cold-start command was written: the wait for a fix starts again from here, once the
    // receiver has reported that it lost its fix.
    void ColdStartSent(std::uint32_t tick);
    // The cold-start command was asked for at tick and is being written: lines that arrive before
    // its outcome is heard already count as after it. ColdStartSent then moves the wait's start to
    // when the write ended; ColdStartFailed takes back the wait that ran before. The interference
    // watch takes the next fix and clock as an acquisition.
    void ColdStartRequested(std::uint32_t tick);
    void ColdStartFailed();
    // What a line gave the report's output: the interference watch's events that the epoch it closed
    // opened, changed or closed ({"interference":...} lines, in order), and the time to first fix
    // when it is the first line to carry a fix since the wait began.
    struct LineOutcome {
        std::vector<std::string> interference;
        std::optional<Fix> fix;
        // The survey stopped at the epoch this line closed: refused or not written (what and why).
        std::optional<SurveyKeeper::Outcome> surveyStopped;
        std::string surveyError;
    };
    // Every closed epoch also goes to this survey, and the summary gains its "survey" object. Before
    // the first line; the keeper outlives the report's use.
    void KeepSurvey(SurveyKeeper& keeper) { m_survey = &keeper; }
    // Saves the survey at the end of the run; false when it could not be written.
    bool FinishSurvey();
    // One received line as the reader left it.
    LineOutcome Line(const ReceivedLine& line, std::uint32_t tick);

    // The reader stopped: the epoch still open counts. Returns its {"interference":...} lines.
    std::vector<std::string> ReaderStopped();
    // {"msg":"summary",...} for the run up to `tick`; `partial` for one printed during the run.
    std::string SummaryJson(std::uint32_t tick, bool partial = false) const;
    static constexpr int kLevels = 3; // of InterferenceLevel: clear, warning, critical
    // What the served metrics read of the report, as it stands. eventsReached counts by kind the
    // events that reached each level (an event raised from warning to critical counts at both).
    struct Figures {
        std::uint64_t lines;
        std::uint64_t checksumFailures;
        const FieldStatistics& statistics;
        const InterferenceWatch& watch;
        const GnssSatelliteList& sky; // in view of every talker
        const std::array<std::array<std::uint64_t, kLevels>, kInterferenceKindCount>& eventsReached;
        const SiteSurvey* survey; // with --survey
    };
    // Calls `read` with the figures, under the report's lock.
    void ReadFigures(const std::function<void(const Figures&)>& read) const;
    // {"msg":"fix","ttff_ms":N,"after":"start"|"cold-start"}
    static std::string FixJson(const Fix& fix);

private:
    // A closed epoch to the statistics, the watch and the survey; the watch's changes as lines onto
    // `lines`.
    void Epoch(const FieldEpoch& epoch, std::vector<std::string>& lines);
    // The run's seconds at the watch's first epoch.
    double FirstEpochSeconds() const;
    void FixState(bool fix, std::uint32_t tick);
    // At an RMC: the mean of the four strongest signals in view, overall and per system.
    void SignalEpoch();

    // A mean over the epochs with at least four signals.
    struct SignalFigure {
        double sum = 0;
        std::uint64_t epochs = 0;
    };

    mutable std::mutex m_mutex;
    std::optional<std::uint32_t> m_runStart;
    // The wait for a first fix, and after what it began.
    FirstFixTracker m_firstFix;
    After m_waitAfter = After::Start;
    struct Wait {
        FirstFixTracker firstFix;
        After after;
    };
    std::optional<Wait> m_beforeColdStart; // while a requested cold start is being written
    std::optional<std::uint32_t> m_fixSince;
    std::uint64_t m_fixMs = 0;
    std::uint64_t m_lines = 0;
    std::uint64_t m_decoded = 0;
    std::uint64_t m_checksumFailures = 0;
    int m_mostUsed = 0;
    bool m_bAllSystems = false; // the mode of the lines so far
    FieldEpochSource m_epochs;
    SignalFigure m_strongest;
    SignalFigure m_strongestBySystem[kGnssSystemCount];
    FieldStatistics m_statistics;
    InterferenceWatch m_watch;
    std::optional<std::uint32_t> m_firstEpochTick;
    SurveyKeeper* m_survey = nullptr;
    std::optional<SurveyKeeper::Outcome> m_surveyStopped; // by the last epoch
    std::array<std::array<std::uint64_t, kLevels>, kInterferenceKindCount> m_eventsReached{};
};
