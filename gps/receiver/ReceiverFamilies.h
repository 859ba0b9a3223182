#pragma once

#include <optional>
#include <string>
#include <string_view>

// Receiver families and the commands that restart them, for timed start campaigns.
//
// Each family has its own way to restart acquisition, from its own documentation:
//   sirf  $PSRF104,lat,lon,alt,clock,time of week,week,channels,reset*hh with reset 1 (hot),
//         2 (warm: no ephemeris) or 4 (cold)
//   mtk   $PMTK101*32 (hot), $PMTK102*31 (warm), $PMTK103*30 (cold)
//   ubx   UBX-CFG-RST (class 6, id 4): battery-backed sections 0x0000 (hot), 0x0001 (warm: the
//         ephemeris) or 0xFFFF (cold), reset mode 2 (a controlled restart of the GNSS only)
// and, where the documentation gives one, a read-only query of its version: $PMTK605*31, and the
// UBX-MON-VER poll. A query changes nothing in a receiver.

enum class ReceiverFamily { Sirf, Mtk, Ubx };
enum class StartKind { Cold, Warm, Hot };

// "sirf", "mtk" or "ubx".
std::string_view FamilyName(ReceiverFamily family);
std::optional<ReceiverFamily> FamilyFromName(std::string_view name);
// "cold", "warm" or "hot".
std::string_view StartKindName(StartKind kind);
std::optional<StartKind> StartKindFromName(std::string_view name);

// The bytes that make a receiver of the family start again in the given way.
std::string ResetCommand(ReceiverFamily family, StartKind kind);
// The family's version query; empty when its documentation gives none.
std::string VersionQuery(ReceiverFamily family);

// A UBX frame: sync characters, class, id, little-endian length, payload and the 8-bit Fletcher
// checksum over class to payload.
std::string UbxFrame(unsigned char messageClass, unsigned char messageId, std::string_view payload);

class ParsedLine;

// Tells a receiver's family and identity from what it sends: its proprietary sentences ("$PSRF",
// "$PMTK"), its text messages ("$GxTXT" naming the maker) and the answers to version queries
// (PMTK705, UBX-MON-VER). It takes the lines the reader cut and the bytes as they arrived, for the
// binary answers among them; frames may span reads.
class FamilyRecogniser {
public:
    void Bytes(std::string_view bytes);
    void Line(const ParsedLine& line);

    std::optional<ReceiverFamily> Family() const { return m_family; }
    // What the receiver said of itself (a version or maker text), empty when nothing yet.
    const std::string& Identity() const { return m_identity; }

private:
    void Frame(std::string_view frame);
    void Recognise(ReceiverFamily family, std::string_view identity);

    std::optional<ReceiverFamily> m_family;
    std::string m_identity;
    std::string m_frame; // a UBX frame being gathered
};
