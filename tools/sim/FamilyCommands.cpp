#include "FamilyCommands.h"

#include "Nmea.h"

namespace sim {

namespace {

// Longer than any command, so that one split across reads is still found whole.
constexpr std::size_t kKeep = 128;

// The reset configuration of a SiRF navigation initialisation ($PSRF101 in ECEF, $PSRF104 in
// latitude and longitude; the last field): 1 hot, 2 and 3 warm, 4 and 8 (factory) cold.
std::optional<StartKind> SirfReset(std::string_view line)
{
    if (!(line.starts_with("$PSRF101,") || line.starts_with("$PSRF104,")) || !HasValidChecksum(line))
        return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 3);
    const std::string_view reset = body.substr(body.rfind(',') + 1);
    if (reset == "1")
        return StartKind::Hot;
    if (reset == "2" || reset == "3")
        return StartKind::Warm;
    if (reset == "4" || reset == "8")
        return StartKind::Cold;
    return std::nullopt;
}

} // namespace

std::vector<FamilyCommands::Command> FamilyCommands::Feed(std::string_view bytes)
{
    std::vector<Command> found;
    m_recent += bytes;
    // The earliest complete command at the front of what is left, repeatedly.
    for (;;) {
        std::size_t at = std::string::npos, length = 0;
        Command command{Command::Reset};
        const auto consider = [&](std::size_t pos, std::size_t size, Command c) {
            if (pos < at) {
                at = pos;
                length = size;
                command = c;
            }
        };
        if (m_family == ReceiverFamily::Sirf) {
            for (std::size_t start = m_recent.find('$'); start != std::string::npos;
                 start = m_recent.find('$', start + 1)) {
                const std::size_t end = m_recent.find('\n', start);
                if (end == std::string::npos)
                    break;
                std::string_view line = std::string_view(m_recent).substr(start, end - start);
                if (line.ends_with('\r'))
                    line.remove_suffix(1);
                if (const auto kind = SirfReset(line)) {
                    consider(start, end + 1 - start, {Command::Reset, *kind});
                    break;
                }
            }
        } else {
            for (StartKind kind : {StartKind::Cold, StartKind::Warm, StartKind::Hot}) {
                const std::string reset = ResetCommand(m_family, kind);
                consider(m_recent.find(reset), reset.size(), {Command::Reset, kind});
            }
            const std::string query = VersionQuery(m_family);
            consider(m_recent.find(query), query.size(), {Command::VersionQuery});
        }
        if (at == std::string::npos)
            break;
        found.push_back(command);
        m_recent.erase(0, at + length);
    }
    if (m_recent.size() > kKeep)
        m_recent.erase(0, m_recent.size() - kKeep);
    return found;
}

std::string FamilyCommands::StartupOutput() const
{
    switch (m_family) {
    case ReceiverFamily::Sirf: return NmeaSentence("PSRFTXT,Version GSW3.5.0 simulated");
    case ReceiverFamily::Mtk: return NmeaSentence("PMTK011,MTKGPS") + NmeaSentence("PMTK010,001");
    case ReceiverFamily::Ubx: return NmeaSentence("GPTXT,01,01,02,u-blox ag - www.u-blox.com");
    }
    return {};
}

std::string FamilyCommands::VersionAnswer() const
{
    switch (m_family) {
    case ReceiverFamily::Mtk: return NmeaSentence("PMTK705,AXN_5.1.7_3333_19020118,0027,SIMULATED,1.0");
    case ReceiverFamily::Ubx: {
        // UBX-MON-VER: software (30 characters) and hardware (10) versions, zero-padded.
        std::string software = "ROM CORE 3.01 (simulated)", hardware = "00080000";
        software.resize(30, '\0');
        hardware.resize(10, '\0');
        return UbxFrame(0x0A, 0x04, software + hardware);
    }
    case ReceiverFamily::Sirf: break;
    }
    return {};
}

} // namespace sim
