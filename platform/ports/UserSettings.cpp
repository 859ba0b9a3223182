#include "platform/ports/UserSettings.h"

namespace platform {

QSettings UserSettings()
{
    return QSettings(QStringLiteral("Zelmor"), QStringLiteral("Satlook"));
}

} // namespace platform
