#include "tools/InputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::Open(const std::string& path, std::string& error)
{
    m_path = path;
    // Without blocking, so that a FIFO is seen for what it is instead of waiting for a writer.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        error = path + (errno == ENOENT ? std::string(": no such file")
                                        : ": cannot read it (" + std::string(std::strerror(errno)) + ")");
        return false;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool InputFile::Read(std::size_t maxBytes, std::string& to, std::size_t& got, std::string& error)
{
    const std::size_t before = to.size();
    to.resize(before + maxBytes);
    ssize_t n;
    do
        n = ::read(m_fd, to.data() + before, maxBytes);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = m_path + ": cannot read it (" + std::strerror(errno) + ")";
        to.resize(before);
        return false;
    }
    got = static_cast<std::size_t>(n);
    to.resize(before + got);
    return true;
}

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error)
{
    InputFile file;
    if (!file.Open(path, error))
        return false;
    if (file.Size() > maxBytes) {
        error = path + ": larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
        return false;
    }
    text.clear();
    for (std::size_t got = 1; got > 0 && text.size() <= maxBytes;)
        if (!file.Read(64 * 1024, text, got, error))
            return false;
    if (text.size() > maxBytes) {
        error = path + ": larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
        return false;
    }
    if (text.empty()) {
        error = path + ": it is empty";
        return false;
    }
    return true;
}
