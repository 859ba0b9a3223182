#pragma once
// The folder of real receiver captures that tests and benchmarks read. A fresh clone has none, so
// a test that needs them starts with SKIP_WITHOUT_CAPTURES() and reads its files from
// CaptureFolder().

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// SATLOOK_NMEA_DIR from the environment, else the folder the build was configured with (the CMake
// cache variable of the same name).
inline std::filesystem::path CaptureFolder()
{
    const char* folder = std::getenv("SATLOOK_NMEA_DIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path(SATLOOK_NMEA_DIR);
}

// Empty when the folder is there; otherwise the message to skip with.
inline std::string MissingCapturesReason()
{
    const std::filesystem::path folder = CaptureFolder();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return {};
    return "no receiver captures in " + folder.string() +
           " (set SATLOOK_NMEA_DIR, in the environment or the CMake cache, to their folder)";
}

// Skips the calling GoogleTest test (its body or SetUp) when the captures are missing.
#define SKIP_WITHOUT_CAPTURES()                                                                                        \
    do {                                                                                                               \
        if (const std::string reason = MissingCapturesReason(); !reason.empty())                                       \
            GTEST_SKIP() << reason;                                                                                    \
    } while (false)
