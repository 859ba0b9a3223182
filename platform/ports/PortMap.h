#pragma once

#include "platform/ports/SerialDevices.h"

#include <QSettings>
#include <QString>
#include <QStringView>

#include <array>
#include <mutex>
#include <optional>

namespace platform {

// What one port name stands for right now.
struct PortEntry {
    QString portName;   // "COM1:"
    QString devicePath; // the path Open uses; empty when nothing stands behind the name
    QString driverPath; // sysfs driver path, last component the kernel driver; empty when unknown
    QString driverName; // "cp210x", "cdc_acm", "serial8250", "rfcomm"; empty when unknown
    QString identifier; // USB product string or "vvvv:pppp"; empty when unknown
    bool pinned = false;

    // The driver in registry form, backslash-separated under Drivers\Serial, so that its last
    // component names the driver and every serial driver counts as a serial port; empty when unknown.
    QString DriverKey() const;
};

// The names "COM1:" to "COM9:". A name the user pinned stands for that path; the other names go to
// the detected serial devices. A device keeps its name while it stays present; a new device takes
// the lowest free name. Safe to use from several threads.
class PortMap {
public:
    static constexpr int kPortCount = 9;

    explicit PortMap(QString sysRoot = QStringLiteral("/"));

    // 1 to 9 for "COM1:" to "COM9:" (exact, case-sensitive), else nothing.
    static std::optional<int> PortNumber(QStringView portName);
    static QString PortName(int number);

    // Reads the pins from group "Ports", keys "COM1" to "COM9", values device paths or network
    // sources exactly as written in the file (commas, semicolons and quotes kept).
    void LoadPins(QSettings& settings);
    // Pins one name to a path for this map only; an empty path removes the pin.
    void Pin(int number, const QString& path);

    // Scans the devices again and updates the assignment.
    void Refresh();

    PortEntry Entry(int number) const;
    // The device path of a port name, empty when nothing stands behind it; other texts are taken
    // as device paths as they stand.
    QString ResolvePath(QStringView portName) const;

private:
    bool IsPinnedDevice(const SerialDevice& device) const;

    const QString m_sysRoot;
    mutable std::mutex m_mutex;
    std::array<QString, kPortCount> m_pins;
    std::array<QString, kPortCount> m_assigned; // tty names
    QList<SerialDevice> m_devices;
};

} // namespace platform
