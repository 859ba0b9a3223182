#include "gps/stats/GeoPointText.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    std::optional<GeoPoint> expected;
};

GeoPoint At(double latitude, double longitude, std::optional<double> altitude = std::nullopt)
{
    return {latitude, longitude, altitude};
}

} // namespace

TEST(GeoPointText, ParsesDegreesAndAnOptionalAltitude)
{
    const ParseCase cases[] = {
        {"48.1173,11.5167", At(48.1173, 11.5167)},
        {"48.1173,11.5167,545.4", At(48.1173, 11.5167, 545.4)},
        {" -33.85 , 151.2 , -12 ", At(-33.85, 151.2, -12.0)},
        {"+90,-180", At(90.0, -180.0)},
        {"-90,180,0", At(-90.0, 180.0, 0.0)},
        {"1e1,2E1", At(10.0, 20.0)},
        {"90.0000001,0", std::nullopt},
        {"0,180.0000001", std::nullopt},
        {"0,-181", std::nullopt},
        {"48.1", std::nullopt},
        {"48.1,", std::nullopt},
        {",11.5", std::nullopt},
        {"48.1,11.5,", std::nullopt},
        {"48.1,11.5,1,2", std::nullopt},
        {"48,1;11,5", std::nullopt},
        {"48.1 N,11.5 E", std::nullopt},
        {"nan,0", std::nullopt},
        {"0,inf", std::nullopt},
        {"0,0,inf", std::nullopt},
        {"0,0,1e999", std::nullopt},
        {"0,0,1e300", std::nullopt},
        {"0,0,100001", std::nullopt},
        {"0,0,-15001", std::nullopt},
        {"0,0,100000", At(0.0, 0.0, 100000.0)},
        {"0,0,-15000", At(0.0, 0.0, -15000.0)},
        {"++1,0", std::nullopt},
        {"0x10,0", std::nullopt},
        {"", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const std::optional<GeoPoint> parsed = ParseGeoPoint(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (!parsed)
            continue;
        EXPECT_DOUBLE_EQ(parsed->latitude, c.expected->latitude) << c.text;
        EXPECT_DOUBLE_EQ(parsed->longitude, c.expected->longitude) << c.text;
        EXPECT_EQ(parsed->altitude, c.expected->altitude) << c.text;
    }
}

TEST(GeoPointText, FormatReadsBackToWithinAMillimetre)
{
    const GeoPoint points[] = {At(48.117300123456, 11.516700987654, 545.4321), At(-89.999999999, -179.5),
                               At(0.0, 0.0, -0.0004)};
    const char* texts[] = {"48.117300123,11.516700988,545.432", "-89.999999999,-179.500000000",
                           "0.000000000,0.000000000,-0.000"};
    for (std::size_t i = 0; i < std::size(points); ++i) {
        const std::string text = FormatGeoPoint(points[i]);
        EXPECT_EQ(text, texts[i]);
        const std::optional<GeoPoint> back = ParseGeoPoint(text);
        ASSERT_TRUE(back) << text;
        EXPECT_NEAR(back->latitude, points[i].latitude, 1e-9) << text;
        EXPECT_NEAR(back->longitude, points[i].longitude, 1e-9) << text;
        ASSERT_EQ(back->altitude.has_value(), points[i].altitude.has_value()) << text;
        if (back->altitude) {
            EXPECT_NEAR(*back->altitude, *points[i].altitude, 1e-3) << text;
        }
    }
}
