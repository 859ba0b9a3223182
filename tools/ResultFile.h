#pragma once

#include <string>
#include <string_view>

// The one way a tool writes a result file: the text goes to a temporary file in the same folder,
// which is synced and renamed over the target, so a reader sees the old file or the new one and
// never part of either. A target that exists and is not a regular file (a device, a FIFO, a
// folder, a symbolic link) is refused. False, with the path and the reason in error, on any
// failure; what was at the path is then left as it was.
bool WriteResultFile(const std::string& path, std::string_view text, std::string& error);
