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
    const std::vector<ReceiverResult>& Results() const { return m_results; }

private:
    CampaignSettings m_campaign;
    std::vector<std::unique_ptr<ReceiverTrack>> m_tracks;
    std::vector<ReceiverResult> m_results; // each with its track from m_tracks
};
