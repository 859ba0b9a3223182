#include "gps/ParsedLine.h"

#include "gps/Checksum.h"

bool ParsedLine::ChecksumValid() const
{
    if (m_checksum == State::NotYet)
        m_checksum = HasValidChecksum(m_text) ? State::Yes : State::No;
    return m_checksum == State::Yes;
}
