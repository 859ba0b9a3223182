#include "gps/FieldEpochSource.h"

FieldEpochSource::Taken FieldEpochSource::Line(std::u16string_view line, std::uint32_t tickMs)
{
    Taken taken;
    // The epoch a line closes is read off the sky as the lines before it left it.
    taken.closed = m_epochs.Take(line, tickMs, m_skyRecord.gnssSatellites);
    taken.skyCode = m_sky.Decode(line, m_skyRecord, nullptr);
    return taken;
}

std::optional<FieldEpoch> FieldEpochSource::Flush()
{
    return m_epochs.Flush(m_skyRecord.gnssSatellites);
}
