#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text pieces of the bench report: escaping for HTML and SVG, and numbers written without the
// locale (a decimal point whatever the user's language).

// The text with & < > " ' as character references, and what is not printable UTF-8 (controls,
// stray bytes) as PrintableText writes it: safe in element content and quoted attributes.
std::string HtmlEscaped(std::string_view text);

// The value with the given number of decimals ("12.35"), or "–" when there is none.
std::string Fixed(std::optional<double> value, int decimals);

// A coordinate for an SVG attribute, to a tenth of a pixel.
std::string Px(double value);

// A receiver's source made short for a heading: its last path part ("ttyACM0" for
// /dev/ttyACM0, "host:2947" for tcp://host:2947).
std::string ShortSourceName(std::string_view source);

// The dash shown for a figure the results do not give.
inline constexpr std::string_view kNoFigure = "\u2013";
