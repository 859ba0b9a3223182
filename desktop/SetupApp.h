#pragma once

#include <windows.h>

// The launcher's application object. It has no state; its start-up hands the package
// description beside the launcher to the desktop's application installer, or tells the
// user that the installer is missing.
class CsetupApp {
public:
    // Returns FALSE after starting the installer and TRUE after the error message; either
    // way the program ends, as it has no main window.
    BOOL InitInstance();
};
