#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The same satellites' signal strength across receivers: for every satellite and band that two
// or more receivers saw, each one's mean C/N0 and how far it stays behind the strongest.

struct SatelliteMean {
    std::string id;   // "G12"
    std::string band; // "L1 C/A"
    double cn0 = 0;   // dB-Hz, mean over the holds
};

struct SatelliteComparison {
    struct Row {
        std::string id, band;
        std::vector<std::optional<double>> cn0;        // per receiver; nothing where it was not seen
        std::vector<std::optional<double>> behindBest; // dB below the strongest receiver's mean
    };
    struct Lone {
        std::string id, band;
        std::size_t receiver;
    };
    std::vector<Row> rows;       // seen by two or more, by system, number and band
    std::vector<Lone> seenByOne; // seen by a single receiver
};

// Receivers given in order; each receiver's satellites in any order.
SatelliteComparison CompareSatellites(const std::vector<std::vector<SatelliteMean>>& receivers);
