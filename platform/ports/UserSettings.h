#pragma once

#include <QSettings>

namespace platform {

// The user's settings store: ~/.config/Zelmor/Satlook.conf on Linux (XDG_CONFIG_HOME moves it),
// HKCU\Software\Zelmor\Satlook on Windows. It holds the Setup page's settings and the port pins.
QSettings UserSettings();

} // namespace platform
