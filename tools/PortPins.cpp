#include "tools/PortPins.h"

#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"

#include <QSettings>

#include <memory>

std::string ReadPortPinOption(const std::string& value, PortPins& pins)
{
    const auto eq = value.find(":=");
    const auto number = eq == std::string::npos
                            ? std::nullopt
                            : platform::PortMap::PortNumber(QString::fromStdString(value.substr(0, eq + 1)));
    if (!number || eq + 2 >= value.size())
        return "--map takes COMn:=PATH with n from 1 to 9";
    // Trimmed as the settings file's pins are.
    const QString path = QString::fromStdString(value.substr(eq + 2)).trimmed();
    if (path.isEmpty())
        return "--map takes COMn:=PATH with n from 1 to 9";
    pins.emplace_back(*number, path.toStdString());
    return {};
}

void InstallPortPins(const PortPins& pins)
{
    auto map = std::make_shared<platform::PortMap>();
    QSettings settings = platform::UserSettings();
    map->LoadPins(settings);
    for (const auto& [number, path] : pins)
        map->Pin(number, QString::fromStdString(path));
    platform::InstallPortMapResolver(map);
}
