#pragma once

#include <cstdint>
#include <optional>

#include "gps/sky/LinePipeline.h"
#include "gps/stats/FieldEpochs.h"

// A receiver's lines, as the reader left them, cut into the epochs the field statistics take, read
// with the satellites in view of every talker that the reader keeps. Each epoch carries the mode
// its lines were decoded in.
class FieldEpochSource {
public:
    // The epoch this line closed, if any; valid until the next call.
    std::optional<FieldEpoch> Line(const ReceivedLine& line, std::uint32_t tickMs);
    // Closes the open epoch, if any.
    std::optional<FieldEpoch> Flush();
    // The satellites in view as the lines so far left them.
    const GnssSatelliteList& Sky() const { return m_sky; }

private:
    std::optional<FieldEpoch> Stamped(std::optional<FieldEpoch> epoch) const;

    GnssSatelliteList m_sky;    // a copy, taken when a line changes them
    bool m_bAllSystems = false; // the mode of the lines so far
    FieldEpochBuilder m_epochs;
};
