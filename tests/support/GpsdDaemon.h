#pragma once

// Debian's gpsd run by a test: in the foreground on a free loopback port, with a control socket
// of its own, reading one device; stopped by its process id. Plain POSIX, for tests with and
// without Qt.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class GpsdDaemon {
public:
    static constexpr const char* kProgram = "/usr/sbin/gpsd";
    static bool Installed() { return ::access(kProgram, X_OK) == 0; }

    // A daemon for the device, its control socket and log in folder. Started at once.
    GpsdDaemon(std::string device, const std::string& folder)
        : m_device(std::move(device)), m_socket(folder + "/gpsd.sock"), m_log(folder + "/gpsd.log"),
          m_port(FreeLoopbackPort())
    {
        LetDaemonOpen(m_device);
        Start();
    }
    ~GpsdDaemon() { Stop(); }
    GpsdDaemon(const GpsdDaemon&) = delete;
    GpsdDaemon& operator=(const GpsdDaemon&) = delete;

    int Port() const { return m_port; }
    const std::string& ControlSocket() const { return m_socket; }
    const std::string& Device() const { return m_device; }

    // Starts the daemon (again, on the same port) and waits up to 10 s until it takes connections.
    bool Start()
    {
        if (m_pid > 0)
            return true;
        const std::string port = std::to_string(m_port);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int log = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            ::execl(kProgram, "gpsd", "-N", "-n", "-s", "4800", "-S", port.c_str(), "-F", m_socket.c_str(),
                    m_device.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (TakesConnections())
                return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // SIGTERM to the daemon's process id, then waits for its end (SIGKILL after 5 s).
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }

    std::string Log() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A loopback port nobody listens on at the moment.
    static int FreeLoopbackPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

private:
    // Started as root, the daemon gives up root for its own user and the group of its device
    // before it reads, so a device it opens again later (after SIGHUP or a lost device) must
    // be open to that group, as udev makes serial devices root:dialout 0660. A pseudo-terminal
    // is its owner's alone (0600, or 0620 group tty), so it is handed to dialout here.
    static void LetDaemonOpen(const std::string& device)
    {
        if (::geteuid() != 0)
            return;
        char real[PATH_MAX];
        if (!::realpath(device.c_str(), real))
            return;
        if (const group* dialout = ::getgrnam("dialout")) {
            (void)::chown(real, static_cast<uid_t>(-1), dialout->gr_gid);
            (void)::chmod(real, 0660);
        }
    }

    bool TakesConnections() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::string m_device;
    std::string m_socket;
    std::string m_log;
    int m_port;
    pid_t m_pid = -1;
};
