#include "WriteRun.h"

#include "Player.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sim {

int WriteRun(const Options& options, const std::vector<Epoch>& capture)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(options.write.c_str(), "wb"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "satlook-sim: %s: %s\n", options.write.c_str(), std::strerror(errno));
        return 2;
    }
    const std::uint64_t seed =
        options.seedGiven ? options.seed
                          : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Player player(options, capture, seed);
    const auto start = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto epochs = static_cast<long long>(std::ceil(*options.duration * options.rate));
    for (long long i = 0; i < epochs; ++i) {
        const auto utc = start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(i) / options.rate));
        const std::string lines = player.NextEpoch(utc);
        if (std::fwrite(lines.data(), 1, lines.size(), file.get()) != lines.size()) {
            std::fprintf(stderr, "satlook-sim: %s: %s\n", options.write.c_str(), std::strerror(errno));
            return 2;
        }
    }
    if (std::fflush(file.get()) != 0) {
        std::fprintf(stderr, "satlook-sim: %s: %s\n", options.write.c_str(), std::strerror(errno));
        return 2;
    }
    return 0;
}

} // namespace sim
