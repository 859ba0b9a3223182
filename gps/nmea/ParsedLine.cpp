#include "gps/nmea/ParsedLine.h"

#include "gps/nmea/Checksum.h"

ParsedLine::State ParsedLine::CheckChecksum() const
{
    return HasValidChecksum(m_text) ? State::Yes : State::No;
}
