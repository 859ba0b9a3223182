#include "ui/field/FieldReference.h"

#include "gps/stats/GeoPointText.h"
#include "platform/ports/UserSettings.h"

#include <QSettings>
#include <QStringList>

namespace {
const QString kReferenceKey = QStringLiteral("Field/Reference");
} // namespace

std::optional<GeoPoint> LoadFieldReference()
{
    const QSettings store = platform::UserSettings();
    if (store.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = store.value(kReferenceKey);
    QString text;
    switch (value.typeId()) {
    case QMetaType::QString: text = value.toString(); break;
    // Without quotes the store splits the text at its commas.
    case QMetaType::QStringList: text = value.toStringList().join(u','); break;
    default: return std::nullopt;
    }
    return ParseGeoPoint(text.toStdString());
}

bool SaveFieldReference(const GeoPoint& point)
{
    QSettings store = platform::UserSettings();
    // A QString with commas is written quoted, so it reads back as one text.
    store.setValue(kReferenceKey, QString::fromStdString(FormatGeoPoint(point)));
    store.sync();
    return store.status() == QSettings::NoError;
}
