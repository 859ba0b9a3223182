#include "app/resources/Strings.h"

#include "gps/DemoSentences.h"

#include <QStringView>

#include <map>

namespace app {

namespace {

QString FromUtf16(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

std::map<int, QString> BuildStrings()
{
    return {
        {128, QStringLiteral("Satlook 3.0")},
        {129, QStringLiteral("Start GPS")},
        {130, QStringLiteral("Stop GPS")},
        {131, QStringLiteral("NWSE")},
        {132, QStringLiteral(u"%d\u00B0%d'%d\"")},
        {133, QStringLiteral("%.1f km/h")},
        {134, QStringLiteral(u"%d\u00B0")},
        {135, QStringLiteral("N\nNE\nE\nSE\nS\nSW\nW\nNW")},
        {151, FromUtf16(kDemoGga)},
        {152, FromUtf16(kDemoGsa)},
        {153, FromUtf16(kDemoGsv1)},
        {154, FromUtf16(kDemoGsv2)},
        {155, FromUtf16(kDemoGsv3)},
        {156, FromUtf16(kDemoRmc)},
        {5010, QStringLiteral("Can not open port.")},
        {5011, QStringLiteral("GPS not found.")},
        {5012, QStringLiteral("Do you want to try again?")},
    };
}

} // namespace

QString FindString(int id)
{
    static const std::map<int, QString> strings = BuildStrings();
    const auto found = strings.find(id);
    return found == strings.end() ? QString() : found->second;
}

} // namespace app
