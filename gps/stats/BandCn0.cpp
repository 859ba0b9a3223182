#include "gps/stats/BandCn0.h"

#include <algorithm>

#include "gps/nmea/GnssSignals.h"

std::array<double, kFrequencyBandCount> BandCn0Of(const GnssSatellite& s)
{
    std::array<double, kFrequencyBandCount> cn0;
    cn0.fill(-1);
    if (s.nSignals == 0) {
        cn0[static_cast<int>(FrequencyBandOf(s.system, PrimarySignal(s.system)))] = s.dSnr;
        return cn0;
    }
    for (int i = 0; i < s.nSignals && i < GnssSatellite::kMaxSignals; ++i) {
        if (s.signalEntries[i].nSignalId == kUnknownSignal)
            continue; // its band is not known
        double& band = cn0[static_cast<int>(FrequencyBandOf(s.system, s.signalEntries[i].nSignalId))];
        band = std::max(band, s.signalEntries[i].dSnr);
    }
    return cn0;
}
