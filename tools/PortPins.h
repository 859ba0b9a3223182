#pragma once

#include <string>
#include <utility>
#include <vector>

// Port names on a tool's command line resolve as in the program: the user's pins from the
// settings, then the pins given for this run with --map COMn:=PATH.

// (n, PATH) for each --map COMn:=PATH; PATH may be a network source.
using PortPins = std::vector<std::pair<int, std::string>>;

// Takes the value of one --map option; returns what is wrong with it, or nothing.
std::string ReadPortPinOption(const std::string& value, PortPins& pins);

// Loads the user's pins, adds these and makes port names resolve through them.
void InstallPortPins(const PortPins& pins);
