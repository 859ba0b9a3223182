#include "tools/JsonMembers.h"

#include <cmath>

#include "tools/RecordJson.h"

void AppendJsonKey(std::string& out, const char* key, bool first)
{
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void AppendJsonMember(std::string& out, const char* key, std::optional<double> value, double perUnit, bool first)
{
    AppendJsonKey(out, key, first);
    if (value)
        AppendJsonNumber(out, std::round(*value * perUnit) / perUnit + 0.0); // + 0.0: no "-0.0"
    else
        out += "null";
}

void AppendJsonRange(std::string& out, const char* key, double from, double to, bool first)
{
    AppendJsonKey(out, key, first);
    out += '[';
    AppendJsonNumber(out, from);
    out += ',';
    AppendJsonNumber(out, to);
    out += ']';
}
