#pragma once
// A receiver's bytes to a FamilyRecogniser as the reader hands them on: the bytes as they came, and
// the lines its cutter made of them. Header only: the tests that use it link the receiver core.

#include <string_view>

#include "gps/nmea/LineCutter.h"
#include "gps/nmea/ParsedLine.h"
#include "gps/receiver/ReceiverFamilies.h"

class FamilyFeed {
public:
    explicit FamilyFeed(FamilyRecogniser& recogniser) : m_recogniser(recogniser) {}

    void Feed(std::string_view bytes)
    {
        m_recogniser.Bytes(bytes);
        m_cutter.Feed(bytes, [&](std::u16string_view line) { m_recogniser.Line(ParsedLine(line)); });
    }

private:
    FamilyRecogniser& m_recogniser;
    LineCutter m_cutter;
};
