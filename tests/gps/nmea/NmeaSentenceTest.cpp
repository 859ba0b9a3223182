#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gps/nmea/NmeaSentence.h"

namespace {

struct DegreesCase {
    double nmea;
    double degrees;
};

TEST(NmeaToDegrees, WholeDegreesPlusMinutesTimesOneSixtieth)
{
    const DegreesCase cases[] = {
        {2411.1630, 24.18605}, {12036.6100, 120.61016666666667}, {0.0, 0.0},
        {9000.0, 90.0},        {5959.9999, 59.99999833333333},   {-4916.45, -49.274166666666666},
    };
    for (const DegreesCase& c : cases)
        EXPECT_EQ(NmeaToDegrees(c.nmea), c.degrees) << c.nmea;
    // Out-of-range degrees saturate instead of overflowing the whole-degree integer.
    EXPECT_TRUE(std::isfinite(NmeaToDegrees(1e300)));
    EXPECT_GT(NmeaToDegrees(1e300), 1e297);
    EXPECT_TRUE(std::isinf(NmeaToDegrees(std::numeric_limits<double>::infinity())));
}

} // namespace
