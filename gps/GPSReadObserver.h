#pragma once

#include "gps/GpsData.h"

#include <cstdint>
#include <string>
#include <string_view>

// Watches one run of the reader thread from the inside, on the worker thread: the bytes each poll
// read, exactly as they came, and every line, each with the tick count of the poll that read it,
// and for a line the code its decoding returned and the record as that decoding left it. Called
// without the data lock held; it must return quickly, as the worker waits for it.
class CGPSReadObserver {
public:
    virtual ~CGPSReadObserver() = default;
    virtual void OnBytes(std::string_view bytes, std::uint32_t tick) = 0;
    virtual void OnLine(std::u16string_view line, int code, const GpsData& data, std::uint32_t tick) = 0;
};
