#pragma once

#include <optional>
#include <string>

// Members of the tools' JSON objects, written in place.

// "key": after a comma unless it is the object's first member.
void AppendJsonKey(std::string& out, const char* key, bool first = false);
// "key":value, value rounded to `perUnit` steps of its unit (100: hundredths), or null.
void AppendJsonMember(std::string& out, const char* key, std::optional<double> value, double perUnit,
                      bool first = false);
// "key":[from,to].
void AppendJsonRange(std::string& out, const char* key, double from, double to, bool first = false);
