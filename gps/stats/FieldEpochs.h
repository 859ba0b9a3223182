#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gps/nmea/ParsedLine.h"
#include "gps/sky/SatelliteList.h"
#include "gps/stats/FieldStatistics.h"

// Cuts a receiver's sentences into the epochs the field statistics take.
//
// A GGA or RMC opens the next epoch when its time of day differs from the open epoch's, or when the
// open epoch already holds a sentence of its type; GSA and GSV join the open epoch. An epoch closes
// when the next one opens, or by Flush, and is read off what its sentences said and the satellites
// in view at that moment:
// - fix: the highest fix mode of its GSA sentences; without a GSA, a GGA with a quality above 0 (3D
//   with an altitude, else 2D) or an RMC with status "A" (2D);
// - position: its GGA's with a quality above 0 (with the altitude), else its RMC's with status "A";
// - HDOP and satellites used from its GGA, PDOP from its last GSA; satellites used without a GGA
//   and the used satellites' C/N0 from the satellites in view;
// - UTC date and time, speed and course from its RMC, whatever its status.
// Lines without a valid checksum and those of other types are left out.
class FieldEpochBuilder {
public:
    // The epoch this line closed, if any. Its usedSignals stay valid until the next call.
    std::optional<FieldEpoch> Take(const ParsedLine& line, std::uint32_t tickMs, const GnssSatelliteList& sky);
    // Closes the open epoch, if any.
    std::optional<FieldEpoch> Flush(const GnssSatelliteList& sky);

private:
    struct Open {
        std::uint32_t tickMs = 0;
        char16_t time[16] = {};
        std::size_t timeSize = 0;
        bool hasGga = false, hasRmc = false;
        int gsaMode = 0; // the highest; 0 without a GSA
        std::optional<GeoPoint> ggaPosition, rmcPosition;
        std::optional<double> hdop, pdop;
        std::optional<int> used;
        std::optional<double> utc, speed, course;
    };

    bool OpensEpoch(std::u16string_view time, bool gga) const;
    FieldEpoch Close(const GnssSatelliteList& sky);

    std::optional<Open> m_open;
    SignalReading m_signals[GnssSatelliteList::kCapacity];
};
