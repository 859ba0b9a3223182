#pragma once

#include <QString>

class QComboBox;

namespace platform {
class PortMap;
}

// The Setup page's port list: nine entries, entry n - 1 for "COMn:", made by MakePortEntry. Both
// steps scan the device directory first, so a device plugged in or out since is seen.

// Appends the nine entries and selects the one whose port name begins strPortName (exact,
// case-sensitive); nothing is selected when none does.
void FillPortList(QComboBox& list, platform::PortMap& map, const QString& strPortName);

// Brings entries up to date in place: for each port whose new entry text equals no entry of the
// list (ignoring case), replaces entry n - 1. The selected position stays where it was.
void RefreshPortList(QComboBox& list, platform::PortMap& map);
