#pragma once

#include <string>
#include <string_view>

#include "gps/sky/GpsData.h"

// JSON output shared by the command-line tools (UTF-8).

// A JSON string literal: quotes, backslashes and control characters escaped; an unpaired
// UTF-16 surrogate becomes U+FFFD.
void AppendJsonString(std::string& out, std::u16string_view text);

// The shortest text that reads back as the same double; an infinity (which JSON cannot
// express) is written as null.
void AppendJsonNumber(std::string& out, double value);

// Every field of the record by its own name, satellites as an array of twelve objects. With
// allSystems, also gnssSatellites: the list of every system's satellites, each as an object of
// "system" (its letter), "nNumber", "dElevation", "dAzimuth", "dSnr", "bUsed", "bHasPosition" and
// "signals": one {"nSignalId":N,"strBand":"L5","dSnr":S} per signal, by signal id.
void AppendRecordJson(std::string& out, const GpsData& data, bool allSystems = false);

// The nine texts the GPS Info page shows for the record, in the local zone given by the bias.
void AppendInfoTextsJson(std::string& out, const GpsData& data, int biasMinutes);
