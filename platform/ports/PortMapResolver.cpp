#include "platform/ports/PortMapResolver.h"

#include "platform/core/PortResolver.h"

#include <QFile>

namespace platform {

void InstallPortMapResolver(std::shared_ptr<PortMap> map)
{
    InstallPortResolver([map = std::move(map)](std::u16string_view portName) {
        const QString name = QString::fromUtf16(portName.data(), static_cast<qsizetype>(portName.size()));
        if (PortMap::PortNumber(name))
            map->Refresh();
        return QFile::encodeName(map->ResolvePath(name)).toStdString();
    });
}

} // namespace platform
