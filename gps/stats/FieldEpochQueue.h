#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "gps/sky/GPSReadObserver.h"
#include "gps/stats/FieldEpochSource.h"
#include "gps/stats/InterferenceReading.h"

class SiteSurvey;

// Collects a reader's epochs for the field statistics on the worker thread, for a page to take on
// its own: installed as the reader's observer before it starts. Epochs nobody takes are bounded:
// past kCapacity the oldest go.
//
// With thresholds, an interference watch judges each epoch on the worker thread as it closes, with
// the satellites in view at its close, and the epoch carries what the watch made of it. With a
// survey too, the run's site survey takes each epoch there the same way; others read it under the
// queue's lock.
class FieldEpochQueue : public CGPSReadObserver {
public:
    static constexpr std::size_t kCapacity = 1200; // two minutes at 10 Hz

    FieldEpochQueue();
    explicit FieldEpochQueue(const InterferenceThresholds& thresholds, bool survey = false);
    ~FieldEpochQueue() override;

    // An epoch with its own copy of the used satellites' signals.
    struct Epoch {
        FieldEpoch epoch;
        std::vector<SignalReading> readings;
        std::optional<InterferenceReading> interference; // with a watch
        // The epoch, its usedSignals pointing at `readings`.
        FieldEpoch View() const;
    };

    void OnBytes(std::string_view, std::uint32_t) override {}
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override;
    // After the reader stopped: the epoch still open is queued too.
    void Flush();
    // Any thread: the receiver was cold-started; the watch restarts before its next epoch.
    void ColdStarted() { m_coldStarted = true; }

    // The epochs queued since the last call, oldest first.
    std::vector<Epoch> Take();
    // Any thread: runs `read` on the run's survey under the queue's lock; nothing without a survey.
    void ReadSurvey(const std::function<void(const SiteSurvey&)>& read) const;

private:
    void Queue(const FieldEpoch& epoch);

    FieldEpochSource m_source;                  // worker thread only (Flush once the worker has ended)
    std::unique_ptr<InterferenceWatch> m_watch; // the same, when wanted
    std::unique_ptr<SiteSurvey> m_survey;       // fed on the worker thread under m_surveyMutex
    mutable std::mutex m_surveyMutex;
    std::atomic<bool> m_coldStarted = false;
    std::mutex m_mutex;
    std::deque<Epoch> m_queued;
};
