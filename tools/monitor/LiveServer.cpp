#include "LiveServer.h"

#include "ConnectionThreads.h"
#include "LivePage.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A stream that hears nothing new sends a comment this often, so that a client that went away is
// noticed by a failed write.
constexpr auto kEventsKeepAlive = std::chrono::seconds(15);
constexpr std::time_t kReadTimeoutSeconds = 5;
constexpr std::time_t kWriteTimeoutSeconds = 5;
// Accepted connections take the listening socket's buffer sizes: a client that stops reading fills
// them soon and is dropped when the write timeout passes.
constexpr int kSendBufferBytes = 64 * 1024;
constexpr int kReceiveBufferBytes = 16 * 1024;
// No request here has a body.
constexpr std::size_t kMaxBodyBytes = 1024;
// What a connection may send, and in how long: one request whose header lines stay within the
// library's 8 KiB each.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr auto kRequestTime = std::chrono::seconds(kReadTimeoutSeconds);

const char* const kJsonType = "application/json";
const char* const kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

void ListenSocketOptions(socket_t sock)
{
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
}

// Refuses what the server never does: anything but reading, and paths that climb.
httplib::Server::HandlerResponse Screen(const httplib::Request& request, httplib::Response& response)
{
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        response.set_content("Only GET and HEAD.\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (request.path.find("..") != std::string::npos) {
        response.status = 400;
        response.set_content("Bad path.\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

} // namespace

struct LiveServer::Impl {
    explicit Impl(const LiveSnapshot& s) : snapshot(s) {}

    void Routes()
    {
        server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
            const std::string nonce = PageNonce();
            response.set_header("Content-Security-Policy", PageSecurityPolicy(nonce));
            response.set_content(LivePage(nonce), "text/html; charset=utf-8");
        });
        server.Get("/api/snapshot", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(snapshot.Current().json, kJsonType);
        });
        server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(snapshot.Current().metrics, kMetricsType);
        });
        server.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/event-stream", Events());
        });
    }

    // Sends the current state at once, then each new one (the snapshot changes at most once a
    // second), until the client goes or the server stops.
    httplib::ContentProviderWithoutLength Events()
    {
        return [this, sent = std::uint64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            const LiveSnapshot::Texts texts =
                sent == 0 ? snapshot.Current() : snapshot.WaitNewer(sent, Clock::now() + kEventsKeepAlive);
            if (snapshot.Stopped())
                return false;
            std::string message;
            if (texts.version == sent) {
                message = ": keep-alive\n\n";
            } else {
                message = "data: " + texts.json + "\n\n";
                sent = texts.version;
            }
            return sink.write(message.data(), message.size());
        };
    }

    const LiveSnapshot& snapshot;
    httplib::Server server;
    std::shared_ptr<ConnectionThreads::Count> connections = std::make_shared<ConnectionThreads::Count>();
    std::thread listener;
    int port = 0;
};

LiveServer::LiveServer(const LiveSnapshot& snapshot) : m_impl(std::make_unique<Impl>(snapshot)) {}

LiveServer::~LiveServer()
{
    Stop();
}

bool LiveServer::Start(const ServeAddress& address, std::string& error)
{
    httplib::Server& server = m_impl->server;
    server.new_task_queue = [connections = m_impl->connections] {
        return new ConnectionThreads(connections, {kMaxConnections, kMaxRequestBytes, kRequestTime,
                                                   std::chrono::seconds(kReadTimeoutSeconds + 1)});
    };
    server.set_socket_options(ListenSocketOptions);
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_write_timeout(kWriteTimeoutSeconds, 0);
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Cache-Control", "no-store"},
                                {"Referrer-Policy", "no-referrer"},
                                {"X-Frame-Options", "DENY"}});
    server.set_pre_routing_handler(Screen);
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", "text/plain");
    });
    m_impl->Routes();
    m_impl->port = address.port == 0 ? server.bind_to_any_port(address.host)
                                     : (server.bind_to_port(address.host, address.port) ? address.port : -1);
    if (m_impl->port < 0) {
        error = "cannot listen on " + address.host + " port " + std::to_string(address.port);
        return false;
    }
    m_impl->listener = std::thread([&server] { server.listen_after_bind(); });
    return true;
}

int LiveServer::Port() const
{
    return m_impl ? m_impl->port : 0;
}

void LiveServer::Stop()
{
    if (!m_impl || !m_impl->listener.joinable())
        return;
    ConnectionThreads::Stopping(*m_impl->connections);
    m_impl->server.stop();
    m_impl->listener.join();
    const std::shared_ptr<ConnectionThreads::Count> connections = m_impl->connections;
    std::lock_guard lock(connections->mutex);
    if (connections->running > 0)
        (void)m_impl.release(); // a connection thread still uses the server; both end with the process
}
