#include "app/resources/Strings.h"

#include "gps/receiver/DemoSentences.h"
#include "ui/ResourceIds.h"

#include <QStringView>

#include <map>

namespace app {

namespace {

namespace ids = resource_ids::strings;

QString FromUtf16(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

std::map<int, QString> BuildStrings()
{
    return {
        {ids::kTitle, QStringLiteral("Satlook 3.0")},
        {ids::kStartGps, QStringLiteral("Start GPS")},
        {ids::kStopGps, QStringLiteral("Stop GPS")},
        {ids::kCompassLetters, QStringLiteral("NWSE")},
        {ids::kDegreesMinutesSeconds, QStringLiteral(u"%d\u00B0%d'%d\"")},
        {ids::kKilometresPerHour, QStringLiteral("%.1f km/h")},
        {ids::kDegrees, QStringLiteral(u"%d\u00B0")},
        {ids::kCompassPoints, QStringLiteral("N\nNE\nE\nSE\nS\nSW\nW\nNW")},
        {ids::kDemoGga, FromUtf16(kDemoGga)},
        {ids::kDemoGsa, FromUtf16(kDemoGsa)},
        {ids::kDemoGsv1, FromUtf16(kDemoGsv1)},
        {ids::kDemoGsv2, FromUtf16(kDemoGsv2)},
        {ids::kDemoGsv3, FromUtf16(kDemoGsv3)},
        {ids::kDemoRmc, FromUtf16(kDemoRmc)},
        {ids::kCannotOpenPort, QStringLiteral("Can not open port.")},
        {ids::kGpsNotFound, QStringLiteral("GPS not found.")},
        {ids::kTryAgain, QStringLiteral("Do you want to try again?")},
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
