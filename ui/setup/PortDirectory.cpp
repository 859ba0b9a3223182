#include "ui/setup/PortDirectory.h"

#include "gps/source/NetAddress.h"
#include "platform/ports/PortMap.h"

#include <QStringList>

#include <optional>

namespace {

// The longest value a lookup returns; a longer one counts as missing.
constexpr qsizetype kMaxValueLength = 129;

// The device node as a user knows it: "ttyUSB0" for /dev/ttyUSB0, other paths as they stand.
QString DeviceNode(const QString& devicePath)
{
    const QString dev = QStringLiteral("/dev/");
    return devicePath.startsWith(dev) ? devicePath.mid(dev.size()) : devicePath;
}

// The network source a pin names, if it names one that can be used.
std::optional<NetAddress> PinnedNetSource(const QString& devicePath)
{
    const std::string path = devicePath.toStdString();
    std::string error;
    return IsNetAddress(path) ? ParseNetAddress(path, error) : std::nullopt;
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
    // A network source is a GPS driver of its own: "Drivers\GPS\gpsd", "gpsd localhost:2947".
    const auto net = PinnedNetSource(entry.devicePath);
    QString value;
    if (valueName.compare(u"Name", Qt::CaseInsensitive) == 0)
        value = entry.portName;
    else if (valueName.compare(u"Key", Qt::CaseInsensitive) == 0)
        value =
            net ? QStringLiteral("Drivers\\GPS\\") + QLatin1String(net->kind == NetAddress::Kind::Gpsd ? "gpsd" : "tcp")
                : entry.DriverKey();
    else if (valueName.compare(u"PnpId", Qt::CaseInsensitive) == 0)
        value = net ? QString::fromStdString(net->Description()) : entry.identifier;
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
    // A network source shows the daemon's device it watches, if any, rather than its address again.
    const auto net = PinnedNetSource(devicePath);
    const QString node = net ? QString::fromStdString(net->device) : devicePath;
    if (!node.isEmpty())
        description << QLatin1Char('(') + DeviceNode(node) + QLatin1Char(')');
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
