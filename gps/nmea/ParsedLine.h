#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "gps/nmea/NmeaSentence.h"

// One received line as the sentence layer sees it: identified when made, its checksum checked and
// its sentence split and parsed on first asking, and never again. Every part of the program that
// reads a received line reads it through one of these, so a line is parsed once however many read it.
class ParsedLine {
public:
    explicit ParsedLine(std::u16string_view text) : m_text(text), m_id(IdentifySentence(text)) {}
    ParsedLine(const ParsedLine&) = delete;
    ParsedLine& operator=(const ParsedLine&) = delete;

    std::u16string_view Text() const { return m_text; }
    // The type and talker of "$ttGGA,", "$ttGSA,", "$ttGSV," and "$ttRMC," lines; type None for others.
    const SentenceId& Id() const { return m_id; }
    // "$...*hh" with hh the upper-case hex XOR of the characters between "$" and "*".
    bool ChecksumValid() const
    {
        if (m_checksum == State::NotYet)
            m_checksum = CheckChecksum();
        return m_checksum == State::Yes;
    }

    // The sentence's fields when the line is of that type, its checksum valid and its field count
    // enough; nullptr otherwise.
    const GgaSentence* Gga() const { return Parsed<SentenceType::Gga>() ? &m_views.gga : nullptr; }
    const GsaSentence* Gsa() const { return Parsed<SentenceType::Gsa>() ? &m_views.gsa : nullptr; }
    const GsvSentence* Gsv() const { return Parsed<SentenceType::Gsv>() ? &m_views.gsv : nullptr; }
    const RmcSentence* Rmc() const { return Parsed<SentenceType::Rmc>() ? &m_views.rmc : nullptr; }
    // A checked GGA's or RMC's fields even when it has too few (those missing are empty).
    const GgaSentence* GgaFields() const { return Parsed<SentenceType::Gga>(true) ? &m_views.gga : nullptr; }
    const RmcSentence* RmcFields() const { return Parsed<SentenceType::Rmc>(true) ? &m_views.rmc : nullptr; }

private:
    enum class State : std::uint8_t { NotYet, Yes, No, Short };

    State CheckChecksum() const;

    template <SentenceType type> bool Parsed(bool evenShort = false) const
    {
        if (m_id.type != type)
            return false;
        if (m_parsed == State::NotYet)
            m_parsed = ParseAs<type>();
        return m_parsed == State::Yes || (evenShort && m_parsed == State::Short);
    }
    // Short: the checksum is valid but there are too few fields. A GSA or GSV then may have left
    // its view unset: only GGA and RMC show theirs.
    template <SentenceType type> State ParseAs() const
    {
        if (!ChecksumValid())
            return State::No;
        const std::u16string_view body = SentenceBody(m_text);
        bool parsed;
        if constexpr (type == SentenceType::Gga)
            parsed = ParseGga(body, *new (&m_views.gga) GgaSentence);
        else if constexpr (type == SentenceType::Gsa)
            parsed = ParseGsa(body, *new (&m_views.gsa) GsaSentence);
        else if constexpr (type == SentenceType::Gsv)
            parsed = ParseGsv(body, *new (&m_views.gsv) GsvSentence);
        else
            parsed = ParseRmc(body, *new (&m_views.rmc) RmcSentence);
        return parsed ? State::Yes : State::Short;
    }

    // Only the view of the line's type is ever made.
    union Views {
        Views() {}
        GgaSentence gga;
        GsaSentence gsa;
        GsvSentence gsv;
        RmcSentence rmc;
    };

    std::u16string_view m_text;
    SentenceId m_id;
    mutable State m_checksum = State::NotYet;
    mutable State m_parsed = State::NotYet;
    mutable Views m_views;
};
