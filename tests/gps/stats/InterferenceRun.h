#pragma once
// A recording's bytes through the line path the tools use (line cutting, one parse, the satellites
// in view of every talker, the field statistics' epochs), into an interference watch or elsewhere. Ticks are
// either the arrival clock of a receiver sending one epoch a second (each GGA or RMC with a new time
// of day moves it on by a second, as a live reading of the simulator sees it), or, for recordings
// without arrival times, the sentences' own time of day as satlook-bench analyze takes it.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ReceivedLines.h"
#include "TextFile.h"
#include "gps/nmea/LineCutter.h"
#include "gps/nmea/TextToNumber.h"
#include "gps/stats/FieldEpochSource.h"
#include "gps/stats/InterferenceWatch.h"

#include <cmath>

struct InterferenceRun {
    std::vector<InterferenceEvent> events; // as the watch keeps them at the end
    std::vector<InterferenceWatch::EventChange> changes;
    // The line number of the first line of the epoch each change came with.
    std::vector<int> changeLines;
};

enum class ArrivalClock { EpochPerSecond, SentenceTime };

// Each epoch of the bytes with the satellites in view at its close and the number of the line that
// closed it.
inline void ForEachEpoch(const std::string& bytes, ArrivalClock clock,
                         const std::function<void(const FieldEpoch&, const GnssSatelliteList&, int)>& take)
{
    ReceivedLines lines(true);
    FieldEpochSource epochs;
    LineCutter cutter;
    cutter.EndLinesAtLineFeed();
    std::uint32_t tick = 0;
    std::u16string lastTime;
    int number = 0;
    cutter.Feed(bytes, [&](std::u16string_view text) {
        ++number;
        const ParsedLine parsed(text);
        std::u16string_view time;
        if (const GgaSentence* gga = parsed.Gga())
            time = gga->time;
        else if (const RmcSentence* rmc = parsed.Rmc())
            time = rmc->time;
        if (time.size() >= 6 && time != lastTime) {
            lastTime = time;
            if (clock == ArrivalClock::EpochPerSecond)
                tick += 1000;
            else
                tick = static_cast<std::uint32_t>(
                    1000 * (3600 * TextToInt(time.substr(0, 2)) + 60 * TextToInt(time.substr(2, 2))) +
                    std::lround(1000 * TextToDouble(time.substr(4))));
        }
        lines.Line(text, [&](const ReceivedLine& line) {
            if (const auto closed = epochs.Line(line, tick))
                take(*closed, epochs.Sky(), number);
        });
    });
    if (const auto closed = epochs.Flush())
        take(*closed, epochs.Sky(), number);
}

inline InterferenceRun WatchBytes(const std::string& bytes, ArrivalClock clock,
                                  const InterferenceThresholds& thresholds = {})
{
    InterferenceWatch watch(thresholds);
    InterferenceRun run;
    ForEachEpoch(bytes, clock, [&](const FieldEpoch& epoch, const GnssSatelliteList& sky, int number) {
        for (const auto& change : watch.Epoch(epoch, sky)) {
            run.changes.push_back(change);
            run.changeLines.push_back(number);
        }
    });
    run.events = watch.Events();
    return run;
}
