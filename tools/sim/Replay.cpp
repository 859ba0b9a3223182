#include "Replay.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace sim {

namespace {

// "RMC" or "GGA" for "$xxRMC,..." and "$xxGGA,...", else empty.
std::string_view FixSentenceType(std::string_view line)
{
    if (line.size() < 7 || line[0] != '$' || line[6] != ',')
        return {};
    const std::string_view type = line.substr(3, 3);
    return type == "RMC" || type == "GGA" ? type : std::string_view{};
}

// Field 1 up to its fraction: "123519" of "$GPRMC,123519.00,...".
std::string_view TimeOfDay(std::string_view line)
{
    std::string_view field = line.substr(7);
    field = field.substr(0, field.find_first_of(",*"));
    return field.substr(0, field.find('.'));
}

} // namespace

std::vector<Epoch> SplitEpochs(const std::string& capture)
{
    std::vector<Epoch> epochs;
    Epoch current;
    std::string currentTime;
    bool seenRmc = false, seenGga = false;
    std::istringstream in(capture);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string_view type = FixSentenceType(line);
        if (!type.empty()) {
            const std::string_view time = TimeOfDay(line);
            bool& seen = type == "RMC" ? seenRmc : seenGga;
            const bool timeChanged = (seenRmc || seenGga) && time != currentTime;
            if ((seen || timeChanged) && !current.empty()) {
                epochs.push_back(std::move(current));
                current.clear();
                seenRmc = seenGga = false;
            }
            (type == "RMC" ? seenRmc : seenGga) = true;
            currentTime = time;
        }
        current.push_back(line + "\r\n");
    }
    if (!current.empty())
        epochs.push_back(std::move(current));
    return epochs;
}

std::optional<std::vector<Epoch>> LoadCapture(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::vector<Epoch> epochs = SplitEpochs(text.str());
    if (epochs.empty()) {
        error = path + " holds no lines to play";
        return std::nullopt;
    }
    return epochs;
}

} // namespace sim
