#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between the locale's multibyte encoding (the system code page) and UTF-16.
// ASCII takes a direct path; other bytes go through the C library with the current locale.
// Bytes the locale cannot decode become U+FFFD each.
std::u16string LocalToWide(std::string_view bytes);
void AppendLocalToWide(std::string_view bytes, std::u16string& out);
// The conversion written into out from position `at` on, for a caller that reuses one buffer: out
// grows when it is too short but never shrinks, and what follows the text is left as it was.
// Returns the position where the text ends.
std::size_t WriteLocalToWide(std::string_view bytes, std::u16string& out, std::size_t at);
std::string WideToLocal(std::u16string_view text);

// UTF-8 for output that is UTF-8 whatever the locale (JSON, file contents). Utf8ToWide takes
// shortest forms only: a byte that does not start one (overlong forms, surrogates, code points
// above U+10FFFF, stray or missing continuation bytes) becomes U+FFFD and decoding goes on at the
// next byte.
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view bytes);

} // namespace platform
