#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from a pin or a peer made fit for a terminal or a message box: control characters (C0, DEL
// and the C1 range in UTF-8), the bidirectional marks, embeddings, overrides and isolates, and
// every byte that is not part of well-formed UTF-8 written as \xHH escapes, and anything past
// maxBytes cut off with "...". Never splits a UTF-8 sequence.
std::string PrintableText(std::string_view text, std::size_t maxBytes = 160);
