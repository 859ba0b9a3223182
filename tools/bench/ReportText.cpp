#include "tools/bench/ReportText.h"

#include "gps/source/PrintableText.h"

#include <charconv>
#include <cmath>

std::string HtmlEscaped(std::string_view raw)
{
    const std::string text = PrintableText(raw, std::string::npos);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Fixed(std::optional<double> value, int decimals)
{
    if (!value || !std::isfinite(*value))
        return std::string(kNoFigure);
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return std::string(kNoFigure);
    std::string text(buffer, end);
    // "-0.0" reads as a sign where there is none.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string Px(double value)
{
    return Fixed(std::isfinite(value) ? value : 0.0, 1);
}

std::string ShortSourceName(std::string_view source)
{
    while (source.size() > 1 && source.back() == '/')
        source.remove_suffix(1);
    const std::size_t slash = source.rfind('/');
    return std::string(slash == std::string_view::npos || slash + 1 == source.size() ? source
                                                                                     : source.substr(slash + 1));
}
