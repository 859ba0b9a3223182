#pragma once

#include <string>

// The live page of satlook-monitor --serve: one self-contained HTML document whose script and style
// carry `nonce`, with no outside resources. It follows /events and puts every text from the
// receiver into the page as text, never as markup.
std::string LivePage(const std::string& nonce);

// The page's Content-Security-Policy: its own nonced script and style, connections back to the
// server only, nothing else.
std::string PageSecurityPolicy(const std::string& nonce);

// A fresh nonce: 16 random bytes in base64.
std::string PageNonce();
