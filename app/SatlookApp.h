#pragma once

// The application: names where the settings live, installs the port names, and runs the sheet of
// Setup, GPS Info and About pages (and Field, when turned on) until it closes.
class CSatlookApp {
public:
    // Runs the whole program on the calling (user-interface) thread; a QApplication must exist.
    // Returns false: the program ends as soon as the sheet closes.
    bool InitInstance();

    // Every satellite system's sentences for this run (--all-systems), whatever the setting says.
    bool m_bAllSystems = false;
    // The Field page for this run (--field), whatever the FieldPage setting says.
    bool m_bFieldPage = false;
};
