#include "Player.h"

#include "EpochSentences.h"
#include "LineBreaker.h"

#include <cmath>

namespace sim {

Player::Player(const Options& options, const std::vector<Epoch>& capture, std::uint64_t seed)
    : m_options(options), m_capture(capture),
      m_sky(seed, static_cast<int>(std::lround(options.ttff * options.rate)), 1.0 / options.rate, options.systems),
      m_damage(seed ^ 0x5A5A5A5A5A5A5A5Aull)
{
    if (options.stationary)
        m_sky.SetStatic();
    if (options.walkSpeed)
        m_sky.SetSpeed(*options.walkSpeed);
    if (options.position)
        m_sky.SetPosition(options.position->latitude, options.position->longitude, options.position->altitude);
    if (options.noiseMetres > 0)
        m_sky.SetPositionNoise(options.noiseMetres, seed);
    m_sky.SetCn0Offset(options.cn0Offset);
    m_sky.SetInterference(options.jams, options.blocks, options.spoofs);
}

std::string Player::NextEpoch(std::chrono::system_clock::time_point utc)
{
    std::vector<std::string> lines;
    if (!m_capture.empty()) {
        lines = m_capture[m_nextCaptureEpoch];
        m_nextCaptureEpoch = (m_nextCaptureEpoch + 1) % m_capture.size();
    } else {
        const auto spoofed = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(m_sky.TimeOffset()));
        lines = EpochSentences(m_sky, utc + spoofed, m_epoch, m_options.proprietaryOnly, m_options.signals);
        m_sky.Step();
    }
    ++m_epoch;
    std::string out;
    for (const std::string& line : lines) {
        const bool breakIt = m_options.garbage > 0 && m_damage.Unit() < m_options.garbage && line.size() > 6 &&
                             line[line.size() - 5] == '*';
        out += breakIt ? BreakSentence(line, m_damage) : line;
    }
    return out;
}

void Player::ColdStart()
{
    if (m_capture.empty())
        m_sky.ColdStart();
}

void Player::Restart(StartKind kind)
{
    const double seconds = kind == StartKind::Cold   ? m_options.ttff
                           : kind == StartKind::Warm ? m_options.WarmTtff()
                                                     : m_options.HotTtff();
    if (m_capture.empty())
        m_sky.Restart(static_cast<int>(std::lround(seconds * m_options.rate)));
}

} // namespace sim
