#pragma once

// Keeps the terminal quiet in normal use: Qt's debug and info output is dropped, warnings and
// errors still go to standard error.
void InstallQuietMessageHandler();
