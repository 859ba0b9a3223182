#pragma once

#include "gps/receiver/ReceiverFamilies.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What a simulated receiver of one family understands of the bytes written to it: that family's
// reset commands and version query, nothing of another family's. What it sends of itself: its
// start-up output and the answer to its version query.
class FamilyCommands {
public:
    struct Command {
        enum Kind { Reset, VersionQuery } kind;
        StartKind start = StartKind::Cold; // for Reset
    };

    explicit FamilyCommands(ReceiverFamily family) : m_family(family) {}

    // The commands completed by these bytes, in the order they arrived.
    std::vector<Command> Feed(std::string_view bytes);

    // What the receiver sends when it starts and after each reset.
    std::string StartupOutput() const;
    // Its answer to the version query; empty for a family without one.
    std::string VersionAnswer() const;

private:
    ReceiverFamily m_family;
    std::string m_recent; // the latest bytes, where a command is looked for
};

} // namespace sim
