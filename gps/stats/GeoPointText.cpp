#include "gps/stats/GeoPointText.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text as one finite number, else nothing.
std::optional<double> FiniteNumber(std::string_view text)
{
    text = Trimmed(text);
    // from_chars takes no leading plus sign; a number may still carry one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void AppendFixed(std::string& out, double value, int decimals)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error == std::errc())
        out.append(buffer, end);
}

} // namespace

std::optional<GeoPoint> ParseGeoPoint(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    const std::optional<double> latitude = FiniteNumber(parts[0]);
    const std::optional<double> longitude = FiniteNumber(parts[1]);
    if (!latitude || !longitude)
        return std::nullopt;
    GeoPoint point{*latitude, *longitude, std::nullopt};
    if (parts.size() == 3) {
        point.altitude = FiniteNumber(parts[2]);
        if (!point.altitude)
            return std::nullopt;
    }
    return IsPlaceInRange(point) ? std::optional(point) : std::nullopt;
}

std::string FormatGeoPoint(const GeoPoint& point)
{
    std::string text;
    AppendFixed(text, point.latitude, 9);
    text += ',';
    AppendFixed(text, point.longitude, 9);
    if (point.altitude) {
        text += ',';
        AppendFixed(text, *point.altitude, 3);
    }
    return text;
}
