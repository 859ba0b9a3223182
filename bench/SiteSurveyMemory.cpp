// The site survey's memory after a long run: a four-system receiver on two bands under an open sky
// fed to the survey at 1 Hz for a week (or `--days N`), every satellite crossing the sky on an
// orbit of its system's period. Prints the survey's own count of bytes, the heap in use and the
// peak resident size, at each simulated day.

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "gps/stats/SiteSurvey.h"

namespace {

struct System {
    GnssSystem system;
    int satellites;
    double periodHours;
    int secondSignal; // a GSV signal id on L5 (L2 for GLONASS)
};
constexpr System kSystems[] = {{GnssSystem::Gps, 31, 11.97, 7},
                               {GnssSystem::Glonass, 24, 11.26, 3},
                               {GnssSystem::Galileo, 28, 14.08, 7},
                               {GnssSystem::BeiDou, 30, 12.87, 5}};
constexpr double kStartUtc = 1772878502;
constexpr double kRadians = std::numbers::pi / 180;

// The satellites above the horizon at second `t`: each rises and sets once per period, at a
// highest elevation and azimuth of its own; C/N0 rising with elevation.
GnssSatelliteList SkyAt(double t)
{
    GnssSatelliteList sky;
    for (const System& system : kSystems)
        for (int k = 0; k < system.satellites && sky.nCount < GnssSatelliteList::kCapacity; ++k) {
            const double phase = 2 * std::numbers::pi * (t / (system.periodHours * 3600) + k / 7.3);
            const double top = 25 + (k * 13) % 65;
            const double elevation = top * std::sin(phase);
            if (elevation <= 0)
                continue;
            GnssSatellite& s = sky.entries[sky.nCount++];
            s.system = system.system;
            s.nNumber = k + 1;
            s.dElevation = elevation;
            s.dAzimuth = std::fmod((k * 47) + 180 * std::cos(phase) + 360, 360);
            s.bHasPosition = true;
            s.bUsed = 1;
            const double cn0 = 32 + 16 * std::sin(elevation * kRadians) + static_cast<int>(t) % 3;
            s.nSignals = 2;
            s.signalEntries[0] = {1, std::round(cn0)};
            s.signalEntries[1] = {system.secondSignal, std::round(cn0 - 3)};
            s.dSnr = s.signalEntries[0].dSnr;
        }
    return sky;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    int days = 7;
    if (argc == 3 && std::strcmp(argv[1], "--days") == 0)
        days = std::max(1, std::atoi(argv[2]));
    SiteSurvey survey;
    const auto start = std::chrono::steady_clock::now();
    std::printf("day  survey_bytes  heap_in_use_bytes  peak_rss_kib  signals  history_points  seconds\n");
    for (int day = 1; day <= days; ++day) {
        for (int s = 0; s < 86400; ++s) {
            const int t = (day - 1) * 86400 + s;
            FieldEpoch epoch;
            epoch.tickMs = static_cast<std::uint32_t>(t) * 1000u;
            epoch.fix = FixKind::ThreeD;
            epoch.utc = kStartUtc + t;
            survey.Epoch(epoch, SkyAt(t));
        }
        std::size_t points = 0;
        for (const SurveySignal& signal : survey.Signals())
            points += survey.History(signal).size();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%3d  %12zu  %17zu  %12ld  %7zu  %14zu  %7.1f\n", day, survey.MemoryBytes(),
                    static_cast<std::size_t>(mallinfo2().uordblks), PeakKiB(), survey.Signals().size(), points,
                    seconds);
    }
    const auto score = survey.OpenSkyScore();
    std::printf("open-sky score %.1f over %llu epochs\n", score.value_or(-1),
                static_cast<unsigned long long>(survey.Epochs()));
    return 0;
}
