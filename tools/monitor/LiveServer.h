#pragma once

#include "LiveSnapshot.h"
#include "ServeAddress.h"

#include <memory>
#include <string>

// The HTTP side of satlook-monitor --serve: the live page (/), its server-sent events (/events),
// the snapshot as JSON (/api/snapshot) and the Prometheus metrics (/metrics), all read-only, from a
// LiveSnapshot. Connections are bounded and served by threads of their own, with read and write
// timeouts, so a slow or stalled client only holds its own connection.
class LiveServer {
public:
    static constexpr int kMaxConnections = 32;

    explicit LiveServer(const LiveSnapshot& snapshot);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Listens and starts serving; port 0 takes a free one. False, with the reason, when it cannot.
    bool Start(const ServeAddress& address, std::string& error);
    // The port it listens on.
    int Port() const;
    // Ends every connection and stops listening; the snapshot must be stopped first.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
