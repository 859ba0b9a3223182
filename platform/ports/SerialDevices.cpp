#include "platform/ports/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

QString ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

// Strips the test root so that paths read like the live system's.
QString WithoutRoot(const QString& path, const QString& root)
{
    const QString clean = QDir::cleanPath(root);
    if (clean == QLatin1String("/") || !path.startsWith(clean + QLatin1Char('/')))
        return path;
    return path.mid(clean.size());
}

// The USB device above a tty's device node: the first ancestor carrying idVendor and idProduct.
QString UsbIdentifier(QString dir, const QString& devicesRoot)
{
    for (int depth = 0; depth < 4 && dir.startsWith(devicesRoot); ++depth) {
        const QString vendor = ReadAttribute(dir + QStringLiteral("/idVendor"));
        const QString product = ReadAttribute(dir + QStringLiteral("/idProduct"));
        if (!vendor.isEmpty() && !product.isEmpty()) {
            const QString name = ReadAttribute(dir + QStringLiteral("/product"));
            return name.isEmpty() ? vendor + QLatin1Char(':') + product : name;
        }
        dir = QFileInfo(dir).path();
    }
    return {};
}

// Newer kernels put serial-base controller and port devices between a UART and its tty; the
// driver that names the hardware belongs to the first ancestor outside that bus.
QString HardwareDeviceDir(QString dir)
{
    while (
        !dir.isEmpty() &&
        QFileInfo(dir + QStringLiteral("/subsystem")).canonicalFilePath().endsWith(QLatin1String("/bus/serial-base")))
        dir = QFileInfo(dir).path();
    return dir;
}

// Orders "ttyS2" before "ttyS10": the stem first, then the trailing number as a number.
bool NameLess(const QString& a, const QString& b)
{
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        return std::pair{name.left(digits), name.mid(digits).toULongLong()};
    };
    return split(a) < split(b);
}

} // namespace

QList<SerialDevice> DetectSerialDevices(const QString& sysRoot)
{
    const QString root = QDir::cleanPath(sysRoot);
    const QString classDir = root + QStringLiteral("/sys/class/tty");
    const QString devicesRoot = QFileInfo(root + QStringLiteral("/sys/devices")).canonicalFilePath();
    QList<SerialDevice> devices;
    const QStringList names = QDir(classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        const QString ttyDir = classDir + QLatin1Char('/') + name;
        SerialDevice device;
        device.ttyName = name;
        device.devicePath = QStringLiteral("/dev/") + name;
        if (name.startsWith(QLatin1String("rfcomm"))) {
            // RFCOMM links are virtual ttys without a device node in sysfs.
            device.driverName = QStringLiteral("rfcomm");
            devices.append(device);
            continue;
        }
        const QString deviceDir = HardwareDeviceDir(QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath());
        if (deviceDir.isEmpty())
            continue;
        const QString driver = QFileInfo(deviceDir + QStringLiteral("/driver")).canonicalFilePath();
        if (driver.isEmpty())
            continue;
        // UART drivers register ports that may not be fitted; those report port type 0.
        const QString type = ReadAttribute(ttyDir + QStringLiteral("/type"));
        if (type == QLatin1String("0"))
            continue;
        device.driverPath = WithoutRoot(driver, root);
        device.driverName = QFileInfo(driver).fileName();
        if (!devicesRoot.isEmpty())
            device.identifier = UsbIdentifier(deviceDir, devicesRoot);
        devices.append(device);
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return NameLess(a.ttyName, b.ttyName); });
    return devices;
}

} // namespace platform
