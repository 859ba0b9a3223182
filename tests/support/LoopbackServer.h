#pragma once

// A small TCP server of the test's own on a loopback port: it takes connections one after the
// other, hands each to a function of the test on its own thread, and keeps what clients wrote.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A listening TCP socket on the loopback address, -1 when it cannot be made. Port 0 takes a free
// port and stores it in `port`; the port can be taken again at once after the socket closes.
inline int ListenOnLoopback(int backlog, std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A listening local (Unix-domain) socket at the path, -1 when it cannot be made.
inline int ListenOnPath(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback listener that never accepts and whose accept queue is full: a connect to it waits
// until it times out.
class FullListener {
public:
    FullListener() : m_listener(ListenOnLoopback(0, m_port))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~FullListener()
    {
        for (const int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    bool Ok() const { return m_listener >= 0; }
    std::uint16_t Port() const { return m_port; }

private:
    std::uint16_t m_port = 0;
    int m_listener;
    int m_fillers[4] = {};
};

class LoopbackServer {
public:
    // Serves one accepted connection; returns when done with it (the server then closes it).
    using Session = std::function<void(LoopbackServer& server, int client)>;

    explicit LoopbackServer(Session session) : m_session(std::move(session))
    {
        std::uint16_t port = 0;
        m_listener = ListenOnLoopback(4, port);
        m_port = port;
        m_thread = std::thread([this] { Serve(); });
    }
    // Serves on a listening socket of the caller's (a local socket, say), which it takes over.
    LoopbackServer(int listener, Session session) : m_session(std::move(session)), m_listener(listener)
    {
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Ok() const { return m_listener >= 0; }
    int Port() const { return m_port; }
    bool Stopping() const { return m_stop; }
    int Connections() const { return m_connections; }

    // Sends all bytes unless the server is stopping or the client has gone; false then.
    bool Send(int client, std::string_view bytes)
    {
        while (!bytes.empty() && !m_stop) {
            pollfd pfd{client, POLLOUT, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return bytes.empty();
    }
    // Keeps what the client writes, until the server stops, the client closes or the time is up.
    void Listen(int client, std::chrono::milliseconds limit = std::chrono::hours(1))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd pfd{client, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0)
                return;
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_received.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    std::string Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd pfd{m_listener, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++m_connections;
            m_session(*this, client);
            ::close(client);
        }
    }

    Session m_session;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};
