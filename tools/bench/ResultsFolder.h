#pragma once

#include <string>

// The folder a campaign or `analyze --out` writes its results into, held by one of them at a time:
// a lock (flock) on .satlook-bench.lock in it, kept until the holder ends. Claiming it also proves
// the folder writable before any work is done.
class ResultsFolder {
public:
    static constexpr const char* kLockName = ".satlook-bench.lock";

    ResultsFolder() = default;
    ResultsFolder(const ResultsFolder&) = delete;
    ResultsFolder& operator=(const ResultsFolder&) = delete;
    ~ResultsFolder();

    // Creates the folder if need be and takes its lock. False, with the error set, when it cannot
    // be created or written, when another campaign holds it, or when it holds results already.
    bool Claim(const std::string& path, std::string& error);

private:
    int m_lock = -1;
};
