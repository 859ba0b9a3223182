#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One kind of source behind CSerialCom's operations (a serial device, a TCP stream, a GPS daemon):
// it moves the bytes and owns the texts of its failures. Reads return at once with what has
// arrived, possibly nothing.
class SourceLink {
public:
    // Asked while an opening waits on the network; true gives the opening up.
    using Cancelled = std::function<bool()>;

    virtual ~SourceLink() = default;

    virtual int Handle() const = 0;
    // How many bytes the reader takes from the source in one poll, given the size of its requests.
    virtual std::size_t ReadBudget(std::uint32_t requestSize) const = 0;
    // Whether one poll reads until nothing more waits (a stream that may hold a burst), with
    // requests as large as the rest of the budget; else requests of the reader's size, again only
    // while they come back full (a device).
    virtual bool ReadsUntilEmpty() const = 0;
    // Whether a line feed alone ends a line, beside CR LF.
    virtual bool EndsLinesAtLineFeed() const = 0;
    // Whether a failed write has a reason the user should be told (a command refused on the way);
    // a device's failed write goes unreported.
    virtual bool ReportsWriteFailures() const = 0;
    // Whether a source that failed to open or went away is tried again without asking the user:
    // a server comes back on its own, a device needs the user (plugging it in, a permission).
    virtual bool ReconnectsQuietly() const = 0;
    // False, with ReadError() set, when the source failed (a device pulled out, a connection reset).
    virtual bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead) = 0;
    // False, with Error() set, when the bytes cannot go; a short count tells that time ran out.
    virtual bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten) = 0;
    // True once the far end has closed the connection.
    virtual bool HungUp() const { return false; }
    // What the far end reported during the run since the last call (gpsd's ERROR), else empty.
    // Any thread.
    virtual std::string TakeNotice() { return {}; }

    const std::string& Error() const { return m_error; }
    int ErrorCode() const { return m_errorCode; }
    // Why the last Read failed ("/dev/ttyUSB0: Input/output error"); set and read only by the
    // thread that reads, so it never races a write's failure text.
    const std::string& ReadError() const { return m_readError; }

protected:
    bool Fail(std::string text, int code)
    {
        m_error = std::move(text);
        m_errorCode = code;
        return false;
    }

    bool FailRead(std::string text)
    {
        m_readError = std::move(text);
        return false;
    }

private:
    std::string m_readError;
    std::string m_error;
    int m_errorCode = 0;
};
