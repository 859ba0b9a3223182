#include "ui/setup/InterferenceSetup.h"

#include "gps/stats/InterferenceSettings.h"
#include "platform/ports/UserSettings.h"

#include <QSettings>

InterferenceThresholds LoadInterferenceThresholds()
{
    InterferenceThresholds thresholds;
    QSettings store = platform::UserSettings();
    if (store.status() != QSettings::NoError)
        return thresholds;
    store.beginGroup(QStringLiteral("Interference"));
    for (const std::string_view name : InterferenceSettingNames()) {
        const QVariant value = store.value(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        // Sets nothing unless the whole value is good.
        if (value.isValid())
            SetInterferenceSetting(thresholds, name, value.toString().toStdString());
    }
    return thresholds;
}
