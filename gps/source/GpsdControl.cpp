#include "gps/source/GpsdControl.h"

#include "gps/source/SocketWait.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gpsd_control {

namespace {

std::string HexDigits(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

} // namespace

std::string SocketPath()
{
    const char* path = std::getenv("GPSD_SOCKET");
    return path && *path ? path : kDefaultSocket;
}

bool SendToDevice(const std::string& device, std::string_view bytes, const socket_wait::Cancelled& cancelled,
                  std::string& error, int& errorCode)
{
    using namespace socket_wait;
    const std::string path = SocketPath();
    const auto fail = [&](const std::string& why, int code) {
        error = "gpsd's control socket " + path + ": " + why;
        errorCode = code;
        return false;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return fail(std::strerror(ENAMETOOLONG), ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(std::strerror(errno), errno);
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int err = errno;
        return fail(std::strerror(err) + std::string(" (set GPSD_SOCKET when the daemon's socket is elsewhere)"), err);
    }

    // The device path was checked when the address was read: no '=', quote or control character.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    const std::string command = "&" + device + "=" + HexDigits(bytes) + "\n";
    int err = 0;
    if (SendAll(fd, command.data(), command.size(), deadline, err, cancelled) != command.size())
        return fail(std::strerror(err), err);

    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < 64) {
        if (PollUntil(fd, POLLIN, deadline, cancelled) == 0)
            return IsCancelled(cancelled) ? fail(std::strerror(ECANCELED), ECANCELED) : fail("no answer", ETIMEDOUT);
        char chunk[64];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0)
            break;
        if (n > 0)
            answer.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR && errno != EAGAIN)
            return fail(std::strerror(errno), errno);
    }
    if (answer.starts_with("OK"))
        return true;
    if (answer.starts_with("ERROR"))
        return fail("the daemon refused to send to " + device + " (it does not serve that device)", EIO);
    return fail("no answer", EPROTO);
}

} // namespace gpsd_control
