#pragma once

#include "SkyModel.h"

#include "gps/receiver/ReceiverFamilies.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Options {
    unsigned baud = 4800;
    double rate = 1.0;                       // epochs per second
    double ttff = 8.0;                       // seconds without a fix after start and after a cold start
    std::optional<double> warmTtff, hotTtff; // after a warm and a hot start; see WarmTtff, HotTtff
    std::optional<ReceiverFamily> family;    // the reset commands it understands, its start-up output
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string link; // symlink to the device, empty for none
    std::optional<double> silentAfter;
    std::optional<double> unplugAfter;
    double garbage = 0.0; // share of sentences sent broken, 0 to 1
    bool proprietaryOnly = false;
    std::string replay;                                     // capture to play instead of the generated receiver
    std::vector<Constellation> systems{Constellation::Gps}; // what the generated receiver tracks
    bool stationary = false;                                // --static
    std::optional<double> walkSpeed;                        // --walk, metres per second
    struct Place {
        double latitude = 0, longitude = 0, altitude = 0;
    };
    std::optional<Place> position; // --position: where the receiver starts
    double noiseMetres = 0.0;
    double cn0Offset = 0.0;
    std::vector<Band> signals; // its bands; empty: one signal, no signal ids
    std::vector<Jam> jams;
    std::vector<Block> blocks;
    std::vector<Spoof> spoofs;
    std::string write;              // --write: the run goes to this file as fast as it can
    std::optional<double> duration; // --duration: seconds of run --write writes
    bool help = false;
    bool version = false;

    double WarmTtff() const { return warmTtff.value_or(ttff / 2); }
    double HotTtff() const { return hotTtff.value_or(std::min(1.0, ttff)); }
};

// Parses the command line (without the program name). On failure returns nullopt and sets error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace sim
