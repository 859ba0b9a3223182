#pragma once

#include "ResultsJson.h"

#include <cstddef>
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
    // Every receiver's interference watch is set to these thresholds.
    explicit CampaignReplay(const InterferenceThresholds& interference = {}) : m_interference(interference) {}

    // How much of a recording is read at a time: memory stays bounded whatever its size.
    static constexpr std::size_t kReadChunkBytes = 256 * 1024;

    // Reads the recordings (files, or folders searched for *.nmea files) as streams; false, with
    // the error set, when one cannot be read, is no regular file, or its times file has a value
    // out of range.
    bool Load(const std::vector<std::string>& paths, std::optional<GeoPoint> reference, std::string& error,
              std::size_t chunkBytes = kReadChunkBytes);

    const CampaignSettings& Campaign() const { return m_campaign; }
    const std::vector<ReceiverResult>& Results() const { return m_results; }

private:
    const InterferenceThresholds m_interference;
    CampaignSettings m_campaign;
    std::vector<std::unique_ptr<ReceiverTrack>> m_tracks;
    std::vector<ReceiverResult> m_results; // each with its track from m_tracks
};
