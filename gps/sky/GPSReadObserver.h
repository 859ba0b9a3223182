#pragma once

#include "gps/sky/LinePipeline.h"

#include <cstdint>
#include <string>
#include <string_view>

// Watches one run of the reader thread from the inside, on the worker thread: the bytes each poll
// read, exactly as they came, and every line, each with the tick count of the poll that read it:
// the line parsed once, the code its decoding returned, the record and the satellites in view as
// that decoding left them. Nothing that watches a line parses it again. Called
// without the data lock held; it must return quickly, as the worker waits for it.
class CGPSReadObserver {
public:
    virtual ~CGPSReadObserver() = default;
    virtual void OnBytes(std::string_view bytes, std::uint32_t tick) = 0;
    virtual void OnLine(const ReceivedLine& line, std::uint32_t tick) = 0;
};
