#pragma once

#include <cstdint>

namespace platform {

// A window that accepts posted messages. Post may be called from any thread; the message is
// delivered later on the receiver's own thread, in posting order, and dropped if the receiver is gone.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

} // namespace platform
