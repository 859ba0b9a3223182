#include "SimProcess.h"

#include "LineSpeed.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

std::string drain(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, int& outFd, int& errFd)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<char*> argv;
        std::vector<std::string> copy{program};
        copy.insert(copy.end(), args.begin(), args.end());
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outFd = out[0];
    errFd = err[0];
    fcntl(outFd, F_SETFL, O_NONBLOCK);
    fcntl(errFd, F_SETFL, O_NONBLOCK);
    return pid;
}

int exitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

SimProcess::SimProcess(const std::vector<std::string>& args)
{
    m_pid = spawn(SATLOOK_SIM_PATH, args, m_stdout, m_stderr);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::string out;
    while (m_pid > 0 && out.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{m_stdout, POLLIN, 0};
        poll(&p, 1, 50);
        out += drain(m_stdout);
    }
    if (const auto nl = out.find('\n'); nl != std::string::npos)
        m_device = out.substr(0, nl);
}

SimProcess::~SimProcess()
{
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0)
        close(m_stdout);
    if (m_stderr >= 0)
        close(m_stderr);
}

std::string SimProcess::stderrText()
{
    m_err += drain(m_stderr);
    return m_err;
}

bool SimProcess::waitForStderr(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (stderrText().find(text) == std::string::npos) {
        if (Clock::now() >= deadline)
            return false;
        pollfd p{m_stderr, POLLIN, 0};
        poll(&p, 1, 50);
    }
    return true;
}

int SimProcess::terminate()
{
    if (m_status)
        return *m_status;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_status = exitStatus(status);
    return *m_status;
}

std::optional<int> SimProcess::waitExit(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = exitStatus(status);
        else if (Clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

ProgramResult runToEnd(const std::string& program, const std::vector<std::string>& args)
{
    int outFd = -1, errFd = -1;
    const pid_t pid = spawn(program, args, outFd, errFd);
    // Keep draining while it runs, so a chatty program never stalls on a full pipe.
    ProgramResult r{-1, "", ""};
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        poll(p, 2, 20);
        r.out += drain(outFd);
        r.err += drain(errFd);
    }
    r.out += drain(outFd);
    r.err += drain(errFd);
    r.status = exitStatus(status);
    close(outFd);
    close(errFd);
    return r;
}

ProgramResult runSimToEnd(const std::vector<std::string>& args)
{
    return runToEnd(SATLOOK_SIM_PATH, args);
}

PortReader::PortReader(const std::string& path, unsigned baud)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(m_fd, TCSANOW, &t);
    if (!sim::SetLineSpeed(m_fd, baud)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    tcflush(m_fd, TCIOFLUSH);
}

PortReader::~PortReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string PortReader::readFor(std::chrono::milliseconds duration)
{
    const auto deadline = Clock::now() + duration;
    std::string out = drain(m_fd);
    while (Clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        poll(&p, 1, 20);
        out += drain(m_fd);
    }
    return out;
}

std::vector<std::string> PortReader::readLinesUntil(bool (*accept)(const std::string&), std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::vector<std::string> lines;
    while (Clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        poll(&p, 1, 20);
        m_pending += drain(m_fd);
        std::size_t crlf;
        while ((crlf = m_pending.find("\r\n")) != std::string::npos) {
            std::string line = m_pending.substr(0, crlf);
            m_pending.erase(0, crlf + 2);
            if (!m_skippedFragment) {
                m_skippedFragment = true;
                continue;
            }
            lines.push_back(line);
            if (accept(line))
                return lines;
        }
    }
    return lines;
}

void PortReader::write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    const std::string body = line.substr(0, line.find('*'));
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}
