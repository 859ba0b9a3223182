#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A regular file read in pieces with every read checked. Anything else by that name (a device,
// a FIFO, a folder, a link to one) is refused before a byte is read, so a read never blocks and
// always ends.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False, with the path and the reason in error, when it is no regular file or cannot be opened.
    bool Open(const std::string& path, std::string& error);
    std::uint64_t Size() const { return m_size; }
    // Appends up to maxBytes to `to`; 0 at the end. False, with the error set, when a read fails.
    bool Read(std::size_t maxBytes, std::string& to, std::size_t& got, std::string& error);

private:
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// The whole of a regular file no larger than maxBytes; false, with the path and the reason in
// error, when it is larger, empty, no regular file or cannot be read.
bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);
