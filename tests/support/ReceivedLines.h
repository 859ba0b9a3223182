#pragma once
// Lines handed on as the reader hands them to its observers: each parsed once, decoded into a
// record of its own and into the satellites in view of every talker. Header only: the tests that
// use it link the receiver core.

#include <string_view>

#include "gps/sky/LinePipeline.h"

class ReceivedLines {
public:
    explicit ReceivedLines(bool allSystems = false) : m_bAllSystems(allSystems) {}

    // Calls take(const ReceivedLine&) with the line as the reader would have left it.
    template <class Take> void Line(std::u16string_view text, Take&& take)
    {
        const ParsedLine line(text);
        const int code = m_pipeline.Decode(line, m_record, nullptr, {m_bAllSystems, true});
        take(m_pipeline.Received(line, code, m_record));
    }

private:
    const bool m_bAllSystems;
    LinePipeline m_pipeline;
    GpsData m_record{};
};
