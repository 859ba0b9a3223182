#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "gps/sky/GPSReadObserver.h"
#include "gps/stats/FieldEpochSource.h"

// Collects a reader's epochs for the field statistics on the worker thread, for a page to take on
// its own: installed as the reader's observer before it starts. Epochs nobody takes are bounded:
// past kCapacity the oldest go.
class FieldEpochQueue : public CGPSReadObserver {
public:
    static constexpr std::size_t kCapacity = 1200; // two minutes at 10 Hz

    // An epoch with its own copy of the used satellites' signals.
    struct Epoch {
        FieldEpoch epoch;
        std::vector<SignalReading> readings;
        // The epoch, its usedSignals pointing at `readings`.
        FieldEpoch View() const;
    };

    void OnBytes(std::string_view, std::uint32_t) override {}
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override;
    // After the reader stopped: the epoch still open is queued too.
    void Flush();

    // The epochs queued since the last call, oldest first.
    std::vector<Epoch> Take();

private:
    void Queue(const FieldEpoch& epoch);

    FieldEpochSource m_source; // worker thread only (Flush once the worker has ended)
    std::mutex m_mutex;
    std::deque<Epoch> m_queued;
};
