#pragma once

#include <QList>
#include <QString>

namespace platform {

// A serial device the kernel serves through a driver, as found in sysfs.
struct SerialDevice {
    QString ttyName;    // "ttyUSB0"
    QString devicePath; // "/dev/ttyUSB0"
    QString driverPath; // "/sys/bus/usb-serial/drivers/cp210x": the last component names the driver
    QString driverName; // "cp210x"
    QString identifier; // USB product string, else "vvvv:pppp", else empty
};

// The serial devices under sysRoot/sys/class/tty that really exist: USB serial adapters, CDC-ACM
// modems, bound RFCOMM links and on-board UARTs whose port type is known. Sorted by name with
// numbers compared as numbers (ttyS2 before ttyS10).
QList<SerialDevice> DetectSerialDevices(const QString& sysRoot = QStringLiteral("/"));

} // namespace platform
