#include "ResultsFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

ResultsFolder::~ResultsFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

bool ResultsFolder::Claim(const std::string& path, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        error = "cannot create " + path + ": " + ec.message();
        return false;
    }
    const std::string lockPath = (fs::path(path) / kLockName).string();
    m_lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (m_lock < 0) {
        error = "cannot write in " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? path + " is in use by another campaign; choose another --out"
                                     : "cannot lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    if (fs::exists(fs::path(path) / "results.json", ec) || fs::is_symlink(fs::path(path) / "results.json", ec)) {
        error = path + " holds a campaign's results already; choose another --out";
        return false;
    }
    // The holder's process id: a write that also shows the folder takes bytes.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_lock, 0) != 0 || ::write(m_lock, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        error = "cannot write in " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
