#include "ui/setup/PortDirectory.h"

#include "platform/ports/PortMap.h"

#include <QStringList>

namespace {

// The longest value a lookup returns; a longer one counts as missing.
constexpr qsizetype kMaxValueLength = 129;

// The device node as a user knows it: "ttyUSB0" for /dev/ttyUSB0, other paths as they stand.
QString DeviceNode(const QString& devicePath)
{
    const QString dev = QStringLiteral("/dev/");
    return devicePath.startsWith(dev) ? devicePath.mid(dev.size()) : devicePath;
}

} // namespace

QString GetActiveDriverValue(const platform::PortMap& map, QStringView portName, QStringView valueName)
{
    const auto number = platform::PortMap::PortNumber(portName);
    if (!number)
        return {};
    const platform::PortEntry entry = map.Entry(*number);
    if (entry.devicePath.isEmpty())
        return {};
    QString value;
    if (valueName.compare(u"Name", Qt::CaseInsensitive) == 0)
        value = entry.portName;
    else if (valueName.compare(u"Key", Qt::CaseInsensitive) == 0)
        value = entry.DriverKey();
    else if (valueName.compare(u"PnpId", Qt::CaseInsensitive) == 0)
        value = entry.identifier;
    return value.size() > kMaxValueLength ? QString() : value;
}

QString MakePortEntry(const platform::PortMap& map, int n)
{
    const QString portName = platform::PortMap::PortName(n);
    const QString key = GetActiveDriverValue(map, portName, u"Key");
    const QString leaf = key.mid(key.lastIndexOf(u'\\') + 1);
    const QString pnpId = GetActiveDriverValue(map, portName, u"PnpId");
    QStringList description{pnpId.isEmpty() ? leaf : pnpId};
    const QString devicePath = map.Entry(n).devicePath;
    if (!devicePath.isEmpty())
        description << QLatin1Char('(') + DeviceNode(devicePath) + QLatin1Char(')');
    description.removeAll(QString());
    return (portName + QLatin1Char(' ') + description.join(QLatin1Char(' '))).trimmed();
}

bool IsCandidatePort(const platform::PortMap& map, QStringView portName)
{
    return IsCandidateDriverKey(GetActiveDriverValue(map, portName, u"Key"));
}

bool IsCandidateDriverKey(QStringView key)
{
    return key.isEmpty() || key.contains(u"Serial") || key.contains(u"PCMCIA") || key.contains(u"GPS");
}
