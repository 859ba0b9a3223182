#pragma once

#include <string>

// The campaign's one-line status on a terminal.

// The terminal's width in columns, asked anew each call so a resized window counts at the next
// redraw; 80 when the descriptor is no terminal or does not say.
int TerminalColumns(int fd);

// The line cut to fewer than `columns` characters (UTF-8 counted by characters), ending in "…"
// where it was cut, so the cursor never wraps onto a new line.
std::string FitToColumns(const std::string& line, int columns);
