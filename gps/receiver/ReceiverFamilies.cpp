#include "gps/receiver/ReceiverFamilies.h"

#include <algorithm>
#include <cstdint>

#include "gps/nmea/NmeaSentence.h"
#include "gps/nmea/ParsedLine.h"

namespace {

constexpr std::size_t kMaxFrame = 2048;
constexpr std::size_t kMaxIdentity = 64;

// "$" + body + "*hh" + CR LF.
std::string NmeaCommand(std::string_view body)
{
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    constexpr char kHex[] = "0123456789ABCDEF";
    return "$" + std::string(body) + "*" + kHex[x >> 4] + kHex[x & 0xF] + "\r\n";
}

// The comma-separated field `index` of a checked line.
std::u16string_view Field(std::u16string_view line, int index)
{
    std::u16string_view rest = SentenceBody(line);
    for (int i = 0; i < index && rest.data(); ++i)
        NextField(rest);
    return rest.data() ? NextField(rest) : std::u16string_view{};
}

// The characters of an ASCII text, one byte each (anything else becomes '?').
std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Printable ASCII only, cut to a sensible length: what a receiver says of itself is shown as is.
std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (out.size() == kMaxIdentity)
            break;
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view word)
{
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) != text.end();
}

} // namespace

std::string_view FamilyName(ReceiverFamily family)
{
    switch (family) {
    case ReceiverFamily::Sirf: return "sirf";
    case ReceiverFamily::Mtk: return "mtk";
    case ReceiverFamily::Ubx: return "ubx";
    }
    return {};
}

std::optional<ReceiverFamily> FamilyFromName(std::string_view name)
{
    for (ReceiverFamily f : {ReceiverFamily::Sirf, ReceiverFamily::Mtk, ReceiverFamily::Ubx})
        if (name == FamilyName(f))
            return f;
    return std::nullopt;
}

std::string_view StartKindName(StartKind kind)
{
    switch (kind) {
    case StartKind::Cold: return "cold";
    case StartKind::Warm: return "warm";
    case StartKind::Hot: return "hot";
    }
    return {};
}

std::optional<StartKind> StartKindFromName(std::string_view name)
{
    for (StartKind k : {StartKind::Cold, StartKind::Warm, StartKind::Hot})
        if (name == StartKindName(k))
            return k;
    return std::nullopt;
}

std::string UbxFrame(unsigned char messageClass, unsigned char messageId, std::string_view payload)
{
    std::string frame = {'\xB5',
                         '\x62',
                         static_cast<char>(messageClass),
                         static_cast<char>(messageId),
                         static_cast<char>(payload.size() & 0xFF),
                         static_cast<char>(payload.size() >> 8)};
    frame += payload;
    std::uint8_t a = 0, b = 0;
    for (std::size_t i = 2; i < frame.size(); ++i) {
        a = static_cast<std::uint8_t>(a + static_cast<unsigned char>(frame[i]));
        b = static_cast<std::uint8_t>(b + a);
    }
    frame += static_cast<char>(a);
    frame += static_cast<char>(b);
    return frame;
}

std::string ResetCommand(ReceiverFamily family, StartKind kind)
{
    switch (family) {
    case ReceiverFamily::Sirf: {
        // Position, clock and time left to the receiver; 12 channels.
        const char reset = kind == StartKind::Cold ? '4' : kind == StartKind::Warm ? '2' : '1';
        return NmeaCommand(std::string("PSRF104,0,0,0,96000,237759,1946,12,") + reset);
    }
    case ReceiverFamily::Mtk:
        return NmeaCommand(kind == StartKind::Cold ? "PMTK103" : kind == StartKind::Warm ? "PMTK102" : "PMTK101");
    case ReceiverFamily::Ubx: {
        const std::uint16_t sections = kind == StartKind::Cold ? 0xFFFF : kind == StartKind::Warm ? 0x0001 : 0x0000;
        const char payload[] = {static_cast<char>(sections & 0xFF), static_cast<char>(sections >> 8), 0x02, 0x00};
        return UbxFrame(0x06, 0x04, std::string_view(payload, sizeof payload));
    }
    }
    return {};
}

std::string VersionQuery(ReceiverFamily family)
{
    switch (family) {
    case ReceiverFamily::Mtk: return NmeaCommand("PMTK605");
    case ReceiverFamily::Ubx: return UbxFrame(0x0A, 0x04, {});
    case ReceiverFamily::Sirf: break;
    }
    return {};
}

void FamilyRecogniser::Bytes(std::string_view bytes)
{
    for (char c : bytes) {
        if (!m_frame.empty()) {
            // A UBX frame: B5 62, class, id, length (2), payload, checksum (2).
            if (m_frame.size() == 1 && c != '\x62') {
                m_frame.clear();
            } else {
                m_frame += c;
                const std::size_t length = m_frame.size() >= 6 ? static_cast<unsigned char>(m_frame[4]) |
                                                                     static_cast<unsigned char>(m_frame[5]) << 8
                                                               : 0;
                if (m_frame.size() >= 6 && 8 + length > kMaxFrame) {
                    m_frame.clear();
                } else if (m_frame.size() >= 6 && m_frame.size() == 8 + length) {
                    Frame(m_frame);
                    m_frame.clear();
                }
                continue;
            }
        }
        if (c == '\xB5')
            m_frame = c;
    }
}

void FamilyRecogniser::Line(const ParsedLine& parsed)
{
    const std::u16string_view line = parsed.Text();
    if (line.size() < 6 || line[0] != u'$' || !parsed.ChecksumValid())
        return;
    if (line.starts_with(u"$PMTK705,")) // the answer to PMTK605: the firmware release first
        Recognise(ReceiverFamily::Mtk, Narrow(Field(line, 1)));
    else if (line.starts_with(u"$PMTK011,")) // the start-up text
        Recognise(ReceiverFamily::Mtk, m_identity.empty() ? Narrow(Field(line, 1)) : std::string{});
    else if (line.starts_with(u"$PMTK"))
        Recognise(ReceiverFamily::Mtk, {});
    else if (line.starts_with(u"$PSRFTXT,"))
        Recognise(ReceiverFamily::Sirf, Narrow(Field(line, 1)));
    else if (line.starts_with(u"$PSRF"))
        Recognise(ReceiverFamily::Sirf, {});
    else if (line.substr(3, 4) == u"TXT,") {
        // $GPTXT,01,01,02,text: the fourth field names the maker.
        const std::string text = Narrow(Field(line, 4));
        if (ContainsNoCase(text, "u-blox"))
            Recognise(ReceiverFamily::Ubx, text);
    }
}

void FamilyRecogniser::Frame(std::string_view frame)
{
    if (UbxFrame(static_cast<unsigned char>(frame[2]), static_cast<unsigned char>(frame[3]),
                 frame.substr(6, frame.size() - 8)) != frame)
        return; // a checksum that does not fit: noise
    std::string identity;
    if (frame[2] == '\x0A' && frame[3] == '\x04' && frame.size() >= 8 + 40) {
        // UBX-MON-VER: software version (30 characters) and hardware version (10), zero-padded.
        const std::string_view payload = frame.substr(6);
        const std::string_view software = payload.substr(0, std::min<std::size_t>(30, payload.find('\0')));
        const std::string_view hardware = payload.substr(30, std::min<std::size_t>(10, payload.substr(30).find('\0')));
        identity = std::string(software) + " / " + std::string(hardware);
    }
    Recognise(ReceiverFamily::Ubx, identity);
}

void FamilyRecogniser::Recognise(ReceiverFamily family, std::string_view identity)
{
    m_family = family;
    if (!identity.empty())
        m_identity = Printable(identity);
}
