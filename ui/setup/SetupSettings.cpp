#include "ui/setup/SetupSettings.h"

#include "platform/ports/UserSettings.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kPortName = QStringLiteral("PortName");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kDemoMode = QStringLiteral("DemoMode");
const QString kAllSystems = QStringLiteral("AllSystems");
const QString kFieldPage = QStringLiteral("FieldPage");

const QString kDefaultPortName = QStringLiteral("COM1:");
constexpr int kDefaultBaudRate = 4800;
constexpr int kDefaultDemoMode = 0;

constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// An optional sign and decimal digits at the start of a text. The magnitude stops growing past the
// 32-bit range, so an overlong number stays out of range without overflowing.
struct DecimalPrefix {
    qint64 value = 0;
    qsizetype digits = 0;
    qsizetype length = 0;
};

DecimalPrefix ScanDecimal(QStringView text)
{
    DecimalPrefix prefix;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (negative || text.front() == u'+'))
        prefix.length = 1;
    qint64 magnitude = 0;
    for (; prefix.length < text.size(); ++prefix.length, ++prefix.digits) {
        const char16_t c = text.at(prefix.length).unicode();
        if (c < u'0' || c > u'9')
            break;
        if (magnitude <= kIntMax + 1)
            magnitude = magnitude * 10 + (c - u'0');
    }
    prefix.value = negative ? -magnitude : magnitude;
    return prefix;
}

// A whole text of an optional sign and decimal digits that fits in 32 bits; nothing else.
std::optional<int> Int32FromText(QStringView text)
{
    const DecimalPrefix prefix = ScanDecimal(text);
    if (prefix.digits == 0 || prefix.length != text.size() || prefix.value < kIntMin || prefix.value > kIntMax)
        return std::nullopt;
    return static_cast<int>(prefix.value);
}

// The store holds text; a value set by this process and not yet read back from the file keeps its
// integer type.
int ReadInteger(const QSettings& store, const QString& key, int defaultValue)
{
    const QVariant value = store.value(key);
    switch (value.typeId()) {
    case QMetaType::QString: return Int32FromText(value.toString()).value_or(defaultValue);
    case QMetaType::Int: return value.toInt();
    default: return defaultValue;
    }
}

QString ReadString(const QSettings& store, const QString& key, const QString& defaultValue)
{
    const QVariant value = store.value(key);
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::QStringList:
        // Another tool wrote a text with commas without quoting it; the store split it up.
        return value.toStringList().join(QStringLiteral(", "));
    default: return defaultValue;
    }
}

} // namespace

void SetupSettings::LoadSettings()
{
    const QSettings store = platform::UserSettings();
    // None of a file that does not parse cleanly is trusted.
    const bool readable = store.status() == QSettings::NoError;
    m_strPortName = readable ? ReadString(store, kPortName, kDefaultPortName) : kDefaultPortName;
    m_nBaudRate = readable ? ReadInteger(store, kBaudRate, kDefaultBaudRate) : kDefaultBaudRate;
    m_nDemoMode = readable ? ReadInteger(store, kDemoMode, kDefaultDemoMode) : kDefaultDemoMode;
    m_nAllSystems = readable ? ReadInteger(store, kAllSystems, 0) : 0;
    m_nFieldPage = readable ? ReadInteger(store, kFieldPage, 0) : 0;
}

void SetupSettings::SaveSettings()
{
    const QString portName = PortNameOf(m_strPortName);
    m_nBaudRate = LeadingInteger(m_strBaudRate);
    QSettings store = platform::UserSettings();
    store.setValue(kPortName, portName);
    store.setValue(kBaudRate, m_nBaudRate);
    store.setValue(kDemoMode, m_nDemoMode);
    // On disk now, so that a crash later in the run loses nothing.
    store.sync();
}

QString PortNameOf(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? QString() : text.left(colon + 1).toString();
}

int LeadingInteger(QStringView text)
{
    return static_cast<int>(std::clamp(ScanDecimal(text).value, kIntMin, kIntMax));
}
