// Whole receiver captures replayed through the decoder. Expected values are read from the
// captures' own lines with plain string handling, never through the decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CaptureFolder.h"
#include "NmeaLines.h"
#include "gps/sky/AllSystemsDecoder.h"
#include "gps/sky/NmeaDecoder.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Captures()
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(CaptureFolder() / "receivers"))
        if (entry.path().extension() == ".nmea")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The capture's lines, cut at CR LF.
std::vector<std::string> Lines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

std::u16string Wide(const std::string& line)
{
    return std::u16string(line.begin(), line.end());
}

// The fields between "$" and "*", split at commas; empty when the checksum does not match.
std::vector<std::string> CheckedFields(const std::string& line)
{
    if (!ChecksumIsRight(line))
        return {};
    const std::size_t star = line.size() - 3;
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < star; ++i) {
        if (line[i] == ',')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

bool IsHexDigitOneToF(const std::string& field)
{
    return field.size() == 1 && ((field[0] >= '1' && field[0] <= '9') || (field[0] >= 'A' && field[0] <= 'F'));
}

TEST(ReceiverCaptures, Nmea410GsaShowsThePdopItCarries)
{
    SKIP_WITHOUT_CAPTURES();
    std::size_t checked = 0;
    for (const fs::path& capture : Captures()) {
        GpsData data;
        for (const std::string& line : Lines(capture)) {
            DecodeSentence(Wide(line), data, nullptr);
            const std::vector<std::string> f = CheckedFields(line);
            if (f.size() < 8 || f[0] != "$GPGSA" || !IsHexDigitOneToF(f.back()))
                continue;
            // PDOP, HDOP, VDOP, system id: PDOP is the fourth field from the end.
            EXPECT_EQ(data.dPdop, std::strtod(f[f.size() - 4].c_str(), nullptr)) << capture << ": " << line;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20u) << "captures with NMEA 4.10 GSA sentences";
}

// The standard talkers and the vendor talkers "PQ" (BeiDou) and "QZ" (QZSS).
bool IsDecodedTalker(const std::string& talker)
{
    for (const char* t : {"GP", "GL", "GA", "GB", "BD", "GQ", "GI", "GN", "PQ", "QZ"})
        if (talker == t)
            return true;
    return false;
}

// ddmm.mmmm to degrees.
double Degrees(const std::string& field)
{
    const double x = std::strtod(field.c_str(), nullptr);
    const double d = std::trunc(x / 100);
    return d + (x - d * 100) / 60;
}

// The label of a satellite number in a sentence of a talker (and GSA system id, 0 for none), by
// the numbering the captures use.
std::string LabelOf(const std::string& talker, int systemId, int n)
{
    auto label = [](char letter, int number) { return letter + std::to_string(number); };
    if (talker == "GL" || systemId == 2)
        return label('R', n > 64 ? n - 64 : n);
    if (talker == "GA" || systemId == 3)
        return label('E', n > 300 ? n - 300 : n);
    if (talker == "GB" || talker == "BD" || talker == "PQ" || systemId == 4)
        return label('C', n > 400 ? n - 400 : n > 200 ? n - 200 : n);
    if (talker == "QZ" || systemId == 5)
        return label('J', n > 192 ? n - 192 : n);
    if (n <= 32)
        return label('G', n);
    if (n <= 64)
        return label('S', n);
    if (n <= 96)
        return label('R', n - 64);
    if (n >= 193 && n <= 200)
        return label('J', n - 192);
    if (n > 200 && n <= 263)
        return label('C', n - 200);
    return "?" + std::to_string(n);
}

// What a capture's own sentences say last, read with plain string handling.
struct Expectations {
    std::vector<std::string> rmc, gga; // fields of the last RMC and GGA, empty when none
    bool haveGsa = false;
    int fixMode = 0;
    double pdop = 0;
    std::map<std::string, double> inView; // label: strongest SNR over the talkers' last complete series
    std::map<std::string, std::map<int, double>> bySignal; // label: signal id: its SNR in those series
    std::set<std::string> used;                            // the GSA union when the last series completed
};

// One satellite on one signal in a GSV message.
struct SignalSeen {
    std::string label;
    int signal;
    double snr;
};

Expectations ReadCapture(const std::vector<std::string>& lines, bool allSystems)
{
    Expectations e;
    struct Series {
        int count = 0, next = 0;
        std::vector<SignalSeen> pending, view;
    };
    std::map<std::string, Series> series; // by talker and the signal id of the first message
    std::set<std::string> epochUsed;
    bool afterGsa = false;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = CheckedFields(line);
        if (f.empty() || f[0].size() != 6)
            continue;
        const std::string talker = f[0].substr(1, 2), type = f[0].substr(3);
        if (allSystems ? !IsDecodedTalker(talker) : talker != "GP")
            continue;
        bool decoded = true;
        if (type == "RMC" && f.size() >= 10) {
            e.rmc = f;
        } else if (type == "GGA" && f.size() >= 10) {
            e.gga = f;
        } else if (type == "GSA" && f.size() - (f.size() >= 8 && IsHexDigitOneToF(f.back())) >= 7) {
            const int id = f.size() >= 8 && IsHexDigitOneToF(f.back()) ? std::stoi(f.back(), nullptr, 16) : 0;
            const std::size_t c = f.size() - (id ? 1 : 0);
            e.haveGsa = true;
            e.fixMode = std::atoi(f[2].c_str());
            e.pdop = std::strtod(f[c - 3].c_str(), nullptr);
            if (!afterGsa)
                epochUsed.clear();
            for (std::size_t i = 3; i + 3 < c; ++i)
                if (std::atoi(f[i].c_str()) > 0)
                    epochUsed.insert(LabelOf(talker, id, std::atoi(f[i].c_str())));
        } else if (type == "GSV" && f.size() >= 3) {
            std::size_t c = f.size();
            std::string signal = "-";
            if (c >= 5 && (c - 4) % 4 == 1)
                signal = f[--c];
            const int count = std::atoi(f[1].c_str()), number = std::atoi(f[2].c_str());
            // A message after the first continues its own series, or else its talker's series that
            // waits for it (the signal id may appear in a series' last message only).
            Series* s = &series[talker + "/" + signal];
            if (number != 1 && !(s->next == number && s->count == count)) {
                for (auto& [key, other] : series)
                    if (key.substr(0, 2) == talker && other.next == number && other.count == count)
                        s = &other;
            }
            if (number == 1) {
                s->count = count;
                s->next = 1;
                s->pending.clear();
            }
            if (number != s->next || count != s->count || count > 9) {
                s->next = 0;
            } else {
                for (std::size_t i = 4; i <= 16 && i + 3 < c; i += 4) {
                    if (std::atoi(f[i].c_str()) <= 0)
                        continue;
                    const std::string label = LabelOf(talker, 0, std::atoi(f[i].c_str()));
                    // Without an id: the primary signal, E1 (7) for Galileo, 1 for the others.
                    const int id = signal.size() == 1 && std::isxdigit(static_cast<unsigned char>(signal[0]))
                                       ? std::stoi(signal, nullptr, 16)
                                   : label[0] == 'E' ? 7
                                                     : 1;
                    s->pending.push_back({label, id, std::strtod(f[i + 3].c_str(), nullptr)});
                }
                ++s->next;
                if (number == count) {
                    s->view = s->pending;
                    s->next = 0;
                    e.used = epochUsed;
                }
            }
        } else {
            decoded = false;
        }
        if (decoded)
            afterGsa = type == "GSA";
    }
    for (const auto& [key, s] : series) {
        for (const SignalSeen& seen : s.view) {
            e.inView[seen.label] = std::max(e.inView.count(seen.label) ? e.inView[seen.label] : 0.0, seen.snr);
            std::map<int, double>& snr = e.bySignal[seen.label];
            snr[seen.signal] = std::max(snr.count(seen.signal) ? snr[seen.signal] : 0.0, seen.snr);
        }
    }
    return e;
}

// The record shows what the capture's last sentences carry.
void ExpectLastValues(const GpsData& data, const Expectations& e, const std::string& name)
{
    if (!e.rmc.empty()) {
        EXPECT_EQ(data.nDate, std::atoi(e.rmc[9].c_str())) << name;
        EXPECT_EQ(data.nTime, std::atoi(e.rmc[1].c_str())) << name;
        EXPECT_EQ(data.strLatHemisphere, Wide(e.rmc[4])) << name;
        EXPECT_EQ(data.strLonHemisphere, Wide(e.rmc[6])) << name;
        EXPECT_NEAR(data.dLatitude, Degrees(e.rmc[3]), 1e-9) << name;
        EXPECT_NEAR(data.dLongitude, Degrees(e.rmc[5]), 1e-9) << name;
    }
    if (!e.gga.empty()) {
        EXPECT_EQ(data.dAltitude, std::strtod(e.gga[9].c_str(), nullptr)) << name;
    }
    if (e.haveGsa) {
        EXPECT_EQ(data.nFixMode, e.fixMode) << name;
        EXPECT_EQ(data.dPdop, e.pdop) << name;
    }
}

// Today's multi-GNSS receivers that report their fix only with other talkers than GPS's.
bool IsMultiGnssReceiver(const fs::path& capture)
{
    for (const char* name :
         {"ublox-8", "ublox-neo-m9n-nmea", "quectel-l76k-nmea", "quectel-l76k-dual", "st-teseo-liv3f"})
        if (capture.stem() == name)
            return true;
    return false;
}

TEST(ReceiverCaptures, DefaultModeShowsOnlyTheGpsTalker)
{
    SKIP_WITHOUT_CAPTURES();
    for (const fs::path& capture : Captures()) {
        const std::vector<std::string> lines = Lines(capture);
        GpsData data;
        for (const std::string& line : lines)
            DecodeSentence(Wide(line), data, nullptr);
        const Expectations e = ReadCapture(lines, false);
        ExpectLastValues(data, e, capture.stem());
        EXPECT_EQ(data.gnssSatellites.nCount, 0) << capture;
        if (IsMultiGnssReceiver(capture)) {
            EXPECT_TRUE(data.nFixMode != 2 && data.nFixMode != 3) << capture << ": its GSA is not the GPS talker's";
        }
    }
}

TEST(ReceiverCaptures, AllSystemsModeShowsEveryFixAndEverySatellite)
{
    SKIP_WITHOUT_CAPTURES();
    std::size_t withSatellites = 0;
    for (const fs::path& capture : Captures()) {
        const std::vector<std::string> lines = Lines(capture);
        AllSystemsDecoder decoder;
        GpsData data;
        for (const std::string& line : lines)
            decoder.Decode(ParsedLine(Wide(line)), data, nullptr);
        const Expectations e = ReadCapture(lines, true);
        const std::string name = capture.stem();
        ExpectLastValues(data, e, name);
        if (IsMultiGnssReceiver(capture)) {
            ASSERT_FALSE(e.rmc.empty()) << name;
            EXPECT_EQ(e.rmc[2], "A") << name << " reports a fix";
            EXPECT_NE(data.nDate, 0) << name;
            EXPECT_TRUE(data.nFixMode == 2 || data.nFixMode == 3) << name;
            EXPECT_GT(data.dPdop, 0.0) << name;
        }

        std::map<std::string, double> inView;
        std::map<std::string, std::map<int, double>> bySignal;
        std::set<std::string> used;
        for (const GnssSatellite& s : data.gnssSatellites) {
            const std::u16string label = SatelliteLabel(s);
            inView[std::string(label.begin(), label.end())] = s.dSnr;
            for (int i = 0; i < s.nSignals; ++i)
                bySignal[std::string(label.begin(), label.end())][s.signalEntries[i].nSignalId] =
                    s.signalEntries[i].dSnr;
            if (s.bUsed)
                used.insert(std::string(label.begin(), label.end()));
        }
        EXPECT_EQ(inView, e.inView) << name;
        EXPECT_EQ(bySignal, e.bySignal) << name;
        std::set<std::string> expectedUsed;
        for (const std::string& label : e.used)
            if (e.inView.count(label))
                expectedUsed.insert(label);
        EXPECT_EQ(used, expectedUsed) << name;
        withSatellites += !inView.empty();
    }
    EXPECT_GT(withSatellites, 15u);
}

} // namespace
