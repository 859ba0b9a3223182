#pragma once

#include "ResultsJson.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The figures of a campaign again from its recordings, with no receiver attached. A recording
// with its times file (FILE.times, as satlook-bench writes them) replays exactly: its lines reach
// the same track at the same campaign times. A recording without one (satlook-monitor --record)
// is one receiver's single run, timed by the UTC times in its own sentences, every fix from the
// first on held.
class CampaignReplay {
public:
    // Reads the recordings (files, or folders searched for *.nmea files); false, with the error
    // set, when one cannot be read.
    bool Load(const std::vector<std::string>& paths, std::optional<GeoPoint> reference, std::string& error);

    const CampaignSettings& Campaign() const { return m_campaign; }
    std::vector<ReceiverResult> Results() const;

private:
    struct Receiver {
        std::string source;
        std::optional<ReceiverFamily> family;
        std::string identity;
        ResetMode reset = ResetMode::None;
        std::vector<BenchProblem> problems;
        std::unique_ptr<ReceiverTrack> track;
    };

    CampaignSettings m_campaign;
    std::vector<Receiver> m_receivers;
};
