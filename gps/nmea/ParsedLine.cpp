#include "gps/nmea/ParsedLine.h"

#include "gps/sky/NmeaDecoder.h"

bool ParsedLine::ChecksumValid() const
{
    if (m_checksum == State::NotYet)
        m_checksum = HasValidChecksum(m_text) ? State::Yes : State::No;
    return m_checksum == State::Yes;
}
