#pragma once

#include <QString>
#include <QStringView>

// The Setup page's settings and their place in the per-user store: PortName, BaudRate and
// DemoMode directly in the application key of platform::UserSettings(), AllSystems and FieldPage
// beside them, and the mode chosen for this run on the command line. The page holds them between
// loading at construction and saving on OK.
struct SetupSettings {
    QString m_strPortName; // "COM1:", or a whole port entry written by another tool
    int m_nBaudRate = 4800;
    QString m_strBaudRate;            // text of the selected baud entry
    int m_nDemoMode = 0;              // nonzero: the reader thread replays built-in sentences
    int m_nAllSystems = 0;            // nonzero: every satellite system's sentences are decoded (AllSystems)
    int m_nFieldPage = 0;             // nonzero: the sheet shows the Field page (FieldPage)
    bool m_bAllSystemsForRun = false; // the all-systems mode for this run only (--all-systems)

    // Whether every satellite system's sentences are decoded: the setting or this run's choice.
    bool AllSystems() const { return m_nAllSystems != 0 || m_bAllSystemsForRun; }

    // Fills m_strPortName, m_nBaudRate, m_nDemoMode and m_nAllSystems. A missing value, an integer
    // value that is not a decimal 32-bit number, or a store that cannot be read cleanly gives the
    // defaults "COM1:", 4800, 0 and 0.
    void LoadSettings();
    // Writes the port name of m_strPortName, m_nBaudRate (taken from m_strBaudRate first) and
    // m_nDemoMode, and flushes the store to disk. Write failures are ignored. AllSystems and
    // FieldPage are only ever read: the user sets them in the file.
    void SaveSettings();
};

// The port name at the start of a text: up to and including its first ':', empty when it has none.
QString PortNameOf(QStringView text);

// The leading decimal number of a text (optional sign), 0 when it does not begin with one; numbers
// beyond the 32-bit range are held at its ends.
int LeadingInteger(QStringView text);
