#include "StatusLine.h"

#include <sys/ioctl.h>

int TerminalColumns(int fd)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

std::string FitToColumns(const std::string& line, int columns)
{
    const auto isLead = [](unsigned char c) { return (c & 0xC0) != 0x80; };
    const int room = columns - 1; // the last column left free: some terminals wrap on it
    int characters = 0;
    for (unsigned char c : line)
        characters += isLead(c);
    if (characters <= room)
        return line;
    if (room < 1)
        return {};
    std::string cut;
    int kept = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (isLead(static_cast<unsigned char>(line[i])) && ++kept > room - 1)
            break;
        cut += line[i];
    }
    return cut + "\u2026";
}
