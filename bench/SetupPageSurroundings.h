#pragma once

// What a benchmark of the Setup page sets up around it: one port name pinned to an address on an
// empty device directory and selected in the settings, a handheld screen, and message boxes
// answered at once.
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScreenMetrics.h"

#include <QSettings>
#include <QString>

#include <memory>

// Pins COMn: to the address and selects it; the port map, for the page.
inline std::shared_ptr<platform::PortMap> SetUpSurroundings(const QString& emptySysfs, int port, const QString& address,
                                                            platform::ui::MessageAnswer answer)
{
    auto portMap = std::make_shared<platform::PortMap>(emptySysfs);
    portMap->Pin(port, address);
    platform::InstallPortMapResolver(portMap);
    {
        QSettings settings = platform::UserSettings();
        settings.setValue(QStringLiteral("PortName"), QStringLiteral("COM%1:").arg(port));
    }
    platform::ui::SetScreenSizeOverride(QSize(240, 320));
    platform::ui::SetMessageBoxHook([answer](const platform::ui::MessageRequest&) { return answer; });
    return portMap;
}
