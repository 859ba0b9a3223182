#include "gps/stats/InterferenceReading.h"

#include <algorithm>

InterferenceReading ReadInterference(const InterferenceWatch& watch,
                                     std::span<const InterferenceWatch::EventChange> changes)
{
    InterferenceReading reading;
    reading.runSeconds = watch.RunSeconds();
    reading.changes.assign(changes.begin(), changes.end());
    reading.bandLevels = watch.BandLevels();
    reading.bandChanges = watch.BandChanges();
    const std::vector<InterferenceEvent>& events = watch.Events();
    for (int k = 0; k < kInterferenceKindCount; ++k) {
        const auto kind = static_cast<InterferenceKind>(k);
        if (watch.Level(kind) == InterferenceLevel::Clear)
            continue;
        // An open event is never dropped; the newest of its kind is the one open.
        const auto open = std::find_if(events.rbegin(), events.rend(),
                                       [kind](const InterferenceEvent& e) { return e.kind == kind && !e.endSeconds; });
        if (open != events.rend())
            reading.open.push_back(*open);
    }
    return reading;
}
