#include "gps/stats/FieldEpochSource.h"

std::optional<FieldEpoch> FieldEpochSource::Line(const ReceivedLine& line, std::uint32_t tickMs)
{
    // The epoch a line closes is read off the sky as the lines before it left it.
    std::optional<FieldEpoch> closed = Stamped(m_epochs.Take(line.sentence, tickMs, m_sky));
    if (line.skyChanged)
        m_sky = line.sky;
    m_bAllSystems = line.allSystems;
    return closed;
}

std::optional<FieldEpoch> FieldEpochSource::Flush()
{
    return Stamped(m_epochs.Flush(m_sky));
}

std::optional<FieldEpoch> FieldEpochSource::Stamped(std::optional<FieldEpoch> epoch) const
{
    if (epoch)
        epoch->allSystems = m_bAllSystems;
    return epoch;
}
