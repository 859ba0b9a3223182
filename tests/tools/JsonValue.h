#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A strict JSON reader for checking tool output: parses one document, or fails.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string numberText; // the number as written
    std::u16string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](std::size_t index) const;
};

// The document, or nullopt when the text is not exactly one JSON value.
std::optional<JsonValue> ParseJson(std::string_view text);

// One document per line, every line ended by a newline; nullopt when any line is not one.
std::optional<std::vector<JsonValue>> ParseJsonLines(std::string_view text);
