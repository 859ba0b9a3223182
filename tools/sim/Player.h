#pragma once

#include "Options.h"
#include "RandomSource.h"
#include "Replay.h"
#include "SkyModel.h"
#include "gps/receiver/ReceiverFamilies.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What the simulated receiver says, epoch by epoch: the generated sky (with the interference asked
// for) or a capture, with broken sentences mixed in as asked.
class Player {
public:
    Player(const Options& options, const std::vector<Epoch>& capture, std::uint64_t seed);

    // The next epoch's lines; `utc` is the receiver's clock for it (a time spoof moves it on).
    std::string NextEpoch(std::chrono::system_clock::time_point utc);
    void ColdStart();
    // A family's reset: the fix comes back after that kind of start's time.
    void Restart(StartKind kind);

private:
    const Options& m_options;
    const std::vector<Epoch>& m_capture;
    SkyModel m_sky;
    RandomSource m_damage;
    std::size_t m_nextCaptureEpoch = 0;
    int m_epoch = 0;
};

} // namespace sim
