// The figures the GPS Info page shows under its values in the desktop layout.
#include "FourSystemSky.h"

#include "ui/info/InfoDesktopLayout.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct FiguresCase {
    const char* name;
    double latitude, longitude;
    std::u16string latHemisphere, lonHemisphere;
    int biasMinutes;
    bool allSystems;
    QStringList expected; // lines the figures hold
};

GpsData RecordOf(const FiguresCase& c)
{
    GpsData record{};
    record.dLatitude = c.latitude;
    record.dLongitude = c.longitude;
    record.strLatHemisphere = c.latHemisphere;
    record.strLonHemisphere = c.lonHemisphere;
    record.dAltitude = 81.84;
    record.dHdop = 0.57;
    record.dVdop = 0.86;
    record.satellites[0] = {5, 10, 20, 30, 1};
    record.satellites[1] = {13, 10, 20, 30, 0};
    record.satellites[2] = {120, 10, 20, 30, 1};
    record.gnssSatellites = FourSystemSky();
    return record;
}

TEST(InfoFigures, SignedDegreesDopsCountsAndTheUtcOffset)
{
    const std::vector<FiguresCase> cases = {
        {"north east, an hour and a half east",
         38.11050123,
         122.62692349,
         u"N",
         u"E",
         -90,
         false,
         {"Latitude: 38.1105012°", "Longitude: 122.6269235°", "Altitude: 81.8 m", "HDOP: 0.57   VDOP: 0.86",
          "Used/in view: G 1/2  S 1/1", "Time shown: UTC+01:30"}},
        {"south west, five hours west",
         38.11050123,
         122.62692349,
         u"S",
         u"W",
         300,
         false,
         {"Latitude: -38.1105012°", "Longitude: -122.6269235°", "Time shown: UTC−05:00"}},
        {"all systems",
         0,
         0,
         u"",
         u"",
         0,
         true,
         {"Latitude: 0.0000000°", "Used/in view: G 6/13  R 7/10  E 5/10  C 5/7  S 2/3", "Time shown: UTC+00:00"}},
    };
    for (const FiguresCase& c : cases) {
        const QStringList lines = InfoFigures(RecordOf(c), c.allSystems, c.biasMinutes).split(u'\n');
        for (const QString& line : c.expected)
            EXPECT_TRUE(lines.contains(line)) << c.name << ": " << line.toStdString() << " in\n"
                                              << lines.join(u'\n').toStdString();
    }
}

TEST(InfoFigures, TheLegendSaysWhatTheSkysColoursMean)
{
    const QString figures = InfoFigures(GpsData{}, false, 0);
    EXPECT_TRUE(figures.contains(QStringLiteral("black = used in the fix")));
    EXPECT_TRUE(figures.contains(QStringLiteral("red = in view, not used")));
}

} // namespace
