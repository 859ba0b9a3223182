#pragma once

#include <string_view>

#include "gps/nmea/NmeaSentence.h"
#include "gps/nmea/ParsedLine.h"
#include "gps/sky/GpsData.h"
#include "gps/sky/NmeaDecoder.h"
#include "gps/sky/SatelliteViews.h"

// Decoding in the all-systems mode: GGA, GSA, GSV and RMC of every talker of the talker table
// (kTalkers), with the checksum and field rules of the GPS talker's sentences. It consumes the same
// parsed sentences as the default decoding.
// - GGA and RMC store what they store in the default decoding, whatever the talker.
// - GSA stores the fix mode and the PDOP, HDOP and VDOP; its used satellites, tied to their systems, join the
//   union of the epoch's GSA sentences (a GSA right after another decoded GSA belongs to the same
//   epoch).
// - GSV goes to its series' view, each satellite on the message's signal; a completed series
//   rebuilds data.gnssSatellites.
// The twelve-entry tables nUsedPrn and satellites are left alone. One object follows one receiver.
class AllSystemsDecoder {
public:
    // Returns 1 to 4 as DecodeSentence does, 0 when nothing was stored. With demo given, the
    // demonstration sentences are stored as in the default decoding, and their satellite table
    // is shown as the list.
    int Decode(const ParsedLine& line, GpsData& data, const DemoSentences* demo)
    {
        // Most lines are of no type decoded here: they are turned away before any call.
        m_bChanged = false;
        return line.Id().type == SentenceType::None ? kCodeNone : DecodeTyped(line, data, demo);
    }
    // Whether the last Decode brought data.gnssSatellites up to date.
    bool SatellitesChanged() const { return m_bChanged; }

private:
    int DecodeTyped(const ParsedLine& line, GpsData& data, const DemoSentences* demo);
    int StoreGsa(Talker talker, const GsaSentence& gsa, GpsData& data);
    int StoreGsv(Talker talker, const GsvSentence& gsv, GpsData& data);

    SatelliteViews m_views;
    bool m_bAfterGsa = false; // the last decoded sentence was a GSA
    bool m_bChanged = false;
};
