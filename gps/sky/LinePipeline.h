#pragma once

#include <cstdint>

#include "gps/nmea/ParsedLine.h"
#include "gps/sky/AllSystemsDecoder.h"
#include "gps/sky/GpsData.h"
#include "gps/sky/NmeaDecoder.h"
#include "gps/sky/SatelliteList.h"

// One line as the reader left it, for whoever watches it: the line parsed once, what the record's
// decoding stored of it, the record, and the satellites in view of every talker. Valid only during
// the call that hands it on.
struct ReceivedLine {
    const ParsedLine& sentence;
    int code;                     // kCodeGga to kCodeRmc, kCodeNone when the record took nothing
    const GpsData& record;        // as this line left it
    const GnssSatelliteList& sky; // the satellites in view of every talker, as this line left them
    bool skyChanged;              // this line changed them
    bool allSystems;              // the mode the record was decoded in
};

// What becomes of each line that was cut: it is decoded into the record in the reader's mode
// (default or all systems, demonstration sentences in place of the received ones when given) and,
// when wanted, into the satellites in view of every talker whatever the mode. Both read the same
// ParsedLine, so the line is parsed once. One object follows one receiver.
class LinePipeline {
public:
    struct Mode {
        bool allSystems = false;
        // The satellites in view of every talker are kept even where the record has none of its
        // own (the default mode, demonstration).
        bool keepSky = false;
    };

    // The record's code for the line: 1 to 4 as DecodeSentence returns them, 0 for nothing. A
    // receiver's lines all come in the same mode.
    int Decode(const ParsedLine& line, GpsData& record, const DemoSentences* demo, Mode mode)
    {
        // The record's satellites in view of every talker are the received ones only in the
        // all-systems mode without demonstration sentences.
        m_bOwnSky = mode.keepSky && (!mode.allSystems || demo);
        m_bAllSystems = mode.allSystems;
        if (m_bOwnSky)
            m_sky.Decode(line, m_skyRecord, nullptr);
        return mode.allSystems ? m_record.Decode(line, record, demo) : DecodeSentence(line, record, demo);
    }
    // The line as the last Decode left it, for its watchers.
    ReceivedLine Received(const ParsedLine& line, int code, const GpsData& record) const;

private:
    bool m_bOwnSky = false; // the sky below, not the record's, is the one kept
    bool m_bAllSystems = false;
    AllSystemsDecoder m_record;
    AllSystemsDecoder m_sky;
    GpsData m_skyRecord{};
};
