// Whole receiver captures replayed through the decoder. Expected values are read from the
// captures' own lines with plain string handling, never through the decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CaptureFolder.h"
#include "gps/NmeaDecoder.h"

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
    const std::size_t star = line.size() >= 3 ? line.size() - 3 : std::string::npos;
    if (line.empty() || line[0] != '$' || star == std::string::npos || line[star] != '*')
        return {};
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    if (line.compare(star + 1, 2, hex) != 0)
        return {};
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

} // namespace
