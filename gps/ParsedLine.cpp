#include "gps/ParsedLine.h"

#include "gps/Checksum.h"

ParsedLine::State ParsedLine::CheckChecksum() const
{
    return HasValidChecksum(m_text) ? State::Yes : State::No;
}
