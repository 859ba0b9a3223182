#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gps/AllSystemsDecoder.h"
#include "gps/FieldEpochs.h"
#include "gps/GpsData.h"

// A receiver's lines cut into the epochs the field statistics take, with the satellites in view of
// every talker from a sky model of its own, whatever the reader's decoding mode.
class FieldEpochSource {
public:
    struct Taken {
        std::optional<FieldEpoch> closed; // the epoch this line closed; valid until the next call
        int skyCode = kCodeNone;          // what the sky model stored of the line (kCodeGsv, ...)
    };
    Taken Line(std::u16string_view line, std::uint32_t tickMs);
    // Closes the open epoch, if any.
    std::optional<FieldEpoch> Flush();
    const GnssSatelliteList& Sky() const { return m_skyRecord.gnssSatellites; }

private:
    AllSystemsDecoder m_sky;
    GpsData m_skyRecord{};
    FieldEpochBuilder m_epochs;
};
