#pragma once

#include "gps/receiver/GPSReadThread.h"
#include "platform/core/AutoResetEvent.h"

// A reader that is never started, set to decode in one mode: what a page that takes the mode from
// the reader it is handed is given in tests and benchmarks.
class ModeReader {
public:
    explicit ModeReader(bool allSystems) { reader.m_bAllSystems = allSystems; }

    platform::AutoResetEvent started{false};
    platform::AutoResetEvent finished{false};
    CGPSReadThread reader{nullptr, nullptr, 1024, &started, &finished};
};

// Puts the page in a mode as a run does: hands it a reader of that mode, then lets go of the
// reader, as after a run; the page keeps the mode.
template <typename Page> void SwitchModeByReader(Page& page, bool allSystems)
{
    ModeReader mode(allSystems);
    page.SetReader(&mode.reader);
    page.SetReader(nullptr);
}
