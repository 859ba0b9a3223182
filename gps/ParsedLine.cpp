#include "gps/ParsedLine.h"

#include <new>

#include "gps/NmeaDecoder.h"

bool ParsedLine::ChecksumValid() const
{
    if (m_checksum == State::NotYet)
        m_checksum = HasValidChecksum(m_text) ? State::Yes : State::No;
    return m_checksum == State::Yes;
}

void ParsedLine::Parse() const
{
    if (!ChecksumValid()) {
        m_parsed = State::No;
        return;
    }
    const std::u16string_view body = SentenceBody(m_text);
    bool parsed = false;
    switch (m_id.type) {
    case SentenceType::Gga: parsed = ParseGga(body, *new (&m_views.gga) GgaSentence); break;
    case SentenceType::Gsa: parsed = ParseGsa(body, *new (&m_views.gsa) GsaSentence); break;
    case SentenceType::Gsv: parsed = ParseGsv(body, *new (&m_views.gsv) GsvSentence); break;
    case SentenceType::Rmc: parsed = ParseRmc(body, *new (&m_views.rmc) RmcSentence); break;
    case SentenceType::None: break;
    }
    // A GSA or GSV with too few fields may have left its views unset: only GGA and RMC show theirs.
    m_parsed = parsed ? State::Yes : State::Short;
}
