#pragma once

#include <chrono>
#include <cstddef>

// What one connection of the server may receive: a number of bytes and a time to receive them in.
// The HTTP library reads a header line whole before it measures it and gives each read its own
// timeout, so a client could otherwise grow the server's memory with an endless line, or hold a
// connection for ever by sending a byte every few seconds. While a limit is set on a thread, the
// socket reads made on it (recv without MSG_PEEK) fail with ECONNRESET once the bytes are used up or
// the time has passed; reads on other threads are left as they are.
class RequestLimit {
public:
    RequestLimit(std::size_t bytes, std::chrono::steady_clock::duration time);
    ~RequestLimit();
    RequestLimit(const RequestLimit&) = delete;
    RequestLimit& operator=(const RequestLimit&) = delete;
};
