#include "platform/ports/PortMap.h"

#include "platform/ports/RawIniGroup.h"

#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

const SerialDevice* FindByTty(const QList<SerialDevice>& devices, const QString& ttyName)
{
    const auto it =
        std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& d) { return d.ttyName == ttyName; });
    return it == devices.end() ? nullptr : &*it;
}

// A pin may name a link (/dev/serial/by-id/...) to a detected device.
const SerialDevice* FindByPath(const QList<SerialDevice>& devices, const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const auto it = std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& d) {
        return d.devicePath == path || (!canonical.isEmpty() && d.devicePath == canonical);
    });
    return it == devices.end() ? nullptr : &*it;
}

} // namespace

QString PortEntry::DriverKey() const
{
    return driverName.isEmpty() ? QString() : QStringLiteral("Drivers\\Serial\\") + driverName;
}

PortMap::PortMap(QString sysRoot) : m_sysRoot(std::move(sysRoot)) {}

std::optional<int> PortMap::PortNumber(QStringView portName)
{
    if (portName.size() != 5 || !portName.startsWith(QLatin1String("COM")) || portName.at(4) != QLatin1Char(':'))
        return std::nullopt;
    const char16_t digit = portName.at(3).unicode();
    if (digit < u'1' || digit > u'9')
        return std::nullopt;
    return digit - u'0';
}

QString PortMap::PortName(int number)
{
    return QStringLiteral("COM%1:").arg(number);
}

void PortMap::LoadPins(QSettings& settings)
{
    // A value wholly in quotes is one the settings library wrote and reads back as written;
    // any other is taken from the file as it stands.
    const QHash<QString, QString> raw =
        settings.format() == QSettings::IniFormat || settings.format() == QSettings::NativeFormat
            ? ReadRawIniGroup(settings.fileName(), QStringLiteral("Ports"))
            : QHash<QString, QString>();
    std::array<QString, kPortCount> pins;
    settings.beginGroup(QStringLiteral("Ports"));
    for (int n = 1; n <= kPortCount; ++n) {
        const QString key = QStringLiteral("COM%1").arg(n);
        const QString written = raw.value(key);
        const bool quoted =
            written.size() >= 2 && written.startsWith(QLatin1Char('"')) && written.endsWith(QLatin1Char('"'));
        if (raw.contains(key) && !quoted)
            pins[n - 1] = written;
        else
            pins[n - 1] = settings.value(key).toString().trimmed();
    }
    settings.endGroup();
    std::lock_guard lock(m_mutex);
    m_pins = pins;
}

void PortMap::Pin(int number, const QString& path)
{
    if (number < 1 || number > kPortCount)
        return;
    std::lock_guard lock(m_mutex);
    m_pins[number - 1] = path;
}

bool PortMap::IsPinnedDevice(const SerialDevice& device) const
{
    return std::any_of(m_pins.begin(), m_pins.end(),
                       [&](const QString& pin) { return !pin.isEmpty() && FindByPath({device}, pin) != nullptr; });
}

void PortMap::Refresh()
{
    QList<SerialDevice> devices = DetectSerialDevices(m_sysRoot);
    std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
    for (int i = 0; i < kPortCount; ++i) {
        if (m_assigned[i].isEmpty())
            continue;
        const SerialDevice* device = FindByTty(m_devices, m_assigned[i]);
        if (!m_pins[i].isEmpty() || !device || IsPinnedDevice(*device))
            m_assigned[i].clear();
    }
    for (const SerialDevice& device : m_devices) {
        if (std::find(m_assigned.begin(), m_assigned.end(), device.ttyName) != m_assigned.end() ||
            IsPinnedDevice(device))
            continue;
        for (int i = 0; i < kPortCount; ++i) {
            if (m_pins[i].isEmpty() && m_assigned[i].isEmpty()) {
                m_assigned[i] = device.ttyName;
                break;
            }
        }
    }
}

PortEntry PortMap::Entry(int number) const
{
    PortEntry entry;
    if (number < 1 || number > kPortCount)
        return entry;
    entry.portName = PortName(number);
    std::lock_guard lock(m_mutex);
    const QString& pin = m_pins[number - 1];
    const SerialDevice* device = nullptr;
    if (!pin.isEmpty()) {
        entry.pinned = true;
        entry.devicePath = pin;
        device = FindByPath(m_devices, pin);
    } else if (!m_assigned[number - 1].isEmpty()) {
        device = FindByTty(m_devices, m_assigned[number - 1]);
        if (device)
            entry.devicePath = device->devicePath;
    }
    if (device) {
        entry.driverPath = device->driverPath;
        entry.driverName = device->driverName;
        entry.identifier = device->identifier;
    }
    return entry;
}

QString PortMap::ResolvePath(QStringView portName) const
{
    const auto number = PortNumber(portName);
    return number ? Entry(*number).devicePath : portName.toString();
}

} // namespace platform
