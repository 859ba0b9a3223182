#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "gps/stats/FieldStatistics.h"
#include "gps/stats/Geodesy.h"

namespace {

// Closed forms on the WGS-84 ellipsoid: a = 6378137 m, e^2 = f (2 - f), f = 1 / 298.257223563.
constexpr double kEastPer1e5DegAtEquator = 1.1131949079327357;  // a * 1e-5 degrees in radians
constexpr double kNorthPer1e5DegAtEquator = 1.1057427582159436; // a (1 - e^2) * 1e-5 degrees
constexpr double kArcPer1e5DegAtPole = 1.1169397955912752;      // a / sqrt(1 - e^2) * 1e-5 degrees

FieldEpoch FixEpoch(std::uint32_t tick, double lat, double lon, std::optional<double> alt = std::nullopt)
{
    FieldEpoch e;
    e.tickMs = tick;
    e.fix = FixKind::ThreeD;
    e.position = GeoPoint{lat, lon, alt};
    return e;
}

TEST(Geodesy, EarthCentredCoordinatesOfKnownPoints)
{
    struct Case {
        Geodetic point;
        Ecef expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {6378137.0, 0, 0}},          {{0, 90, 100}, {0, 6378237.0, 0}},
        {{90, 0, 0}, {0, 0, 6356752.314245179}}, {{-90, 123, 10}, {0, 0, -6356762.314245179}},
        {{0, 180, 0}, {-6378137.0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Ecef p = ToEcef(c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.point.latitude << "," << c.point.longitude;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.point.latitude << "," << c.point.longitude;
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.point.latitude << "," << c.point.longitude;
    }
}

TEST(Geodesy, GeodeticRoundTripHoldsAtThePolesAndTheDateLine)
{
    const Geodetic points[] = {{48.137, 11.575, 519.0}, {-33.9, 151.2, -20.0}, {89.999999, 45, 3000},
                               {-89.9999, -170, 0},     {0.5, 179.999999, 10}, {12, -179.999999, 8848}};
    for (const Geodetic& p : points) {
        const Geodetic back = ToGeodetic(ToEcef(p));
        EXPECT_NEAR(back.latitude, p.latitude, 1e-10);
        EXPECT_NEAR(back.longitude, p.longitude, 1e-10);
        EXPECT_NEAR(back.height, p.height, 1e-6);
    }
}

TEST(Geodesy, LocalTangentPlaneOffsets)
{
    struct Case {
        Geodetic origin, point;
        Enu expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1e-5, 0}, {kEastPer1e5DegAtEquator, 0, 0}},
        {{0, 0, 0}, {1e-5, 0, 0}, {0, kNorthPer1e5DegAtEquator, 0}},
        {{0, 0, 0}, {0, 0, 12.5}, {0, 0, 12.5}},
        // 0.01 degrees north: the arc's chord, and the ground falls away below the plane.
        {{0, 0, 0}, {0.01, 0, 0}, {0, 1105.7427527148782, -0.09649425838142633}},
        // Across the date line the neighbours are a metre apart, not the world's width.
        {{0, 179.999995, 0}, {0, -179.999995, 0}, {kEastPer1e5DegAtEquator, 0, 0}},
    };
    for (const Case& c : cases) {
        const Enu d = LocalTangentPlane(c.origin).ToEnu(c.point);
        EXPECT_NEAR(d.east, c.expected.east, 1e-6);
        EXPECT_NEAR(d.north, c.expected.north, 1e-6);
        EXPECT_NEAR(d.up, c.expected.up, 1e-6);
    }
}

TEST(Quantile, InterpolatesBetweenTheRanksAround)
{
    const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_DOUBLE_EQ(*Quantile(values, 0.5), 10.5);
    EXPECT_DOUBLE_EQ(*Quantile(values, 0.95), 19.05);
    EXPECT_DOUBLE_EQ(*Quantile(values, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(*Quantile(values, 1.0), 20.0);
    EXPECT_DOUBLE_EQ(*Quantile(std::vector<double>{7.0}, 0.95), 7.0);
    EXPECT_FALSE(Quantile({}, 0.5));
}

struct AccuracyCase {
    const char* name;
    std::optional<GeoPoint> reference;
    std::vector<GeoPoint> fixes;
    double cep50, cep95, drms2, sigmaEast, sigmaNorth;
    double meanLatitude, meanLongitude;
};

TEST(FieldStatistics, AccuracyOfHandComputedRuns)
{
    const double e = kEastPer1e5DegAtEquator, n = kNorthPer1e5DegAtEquator, p = kArcPer1e5DegAtPole;
    const AccuracyCase cases[] = {
        {"one point", std::nullopt, {{10, 20, {}}, {10, 20, {}}}, 0, 0, 0, 0, 0, 10, 20},
        {"east and west of the mean", std::nullopt, {{0, 1e-5, {}}, {0, -1e-5, {}}}, e, e, 2 * e, e, 0, 0, 0},
        {"a square around the mean",
         std::nullopt,
         {{0, 1e-5, {}}, {0, -1e-5, {}}, {1e-5, 0, {}}, {-1e-5, 0, {}}},
         (e + n) / 2,
         e, // rank 2.85 of n, n, e, e
         2 * std::sqrt((e * e + n * n) / 2),
         std::sqrt(e * e / 2),
         std::sqrt(n * n / 2),
         0,
         0},
        {"across the date line", std::nullopt, {{0, 179.99999, {}}, {0, -179.99999, {}}}, e, e, 2 * e, e, 0, 0, 180},
        {"around the pole",
         std::nullopt,
         {{89.99999, 0, {}}, {89.99999, 90, {}}, {89.99999, 180, {}}, {89.99999, -90, {}}},
         p,
         p,
         2 * p,
         p / std::sqrt(2),
         p / std::sqrt(2),
         90,
         0},
        {"a given reference a kilometre away",
         GeoPoint{0.01, 0, {}},
         {{0, 0, {}}},
         1105.7427527148782,
         1105.7427527148782,
         2 * 1105.7427527148782,
         0,
         0,
         0,
         0},
    };
    for (const AccuracyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FieldStatistics stats(c.reference);
        std::uint32_t tick = 0;
        for (const GeoPoint& fix : c.fixes)
            stats.AddEpoch(FixEpoch(tick += 1000, fix.latitude, fix.longitude, fix.altitude));
        const auto a = stats.Accuracy();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->samples, c.fixes.size());
        EXPECT_EQ(a->referenceGiven, c.reference.has_value());
        EXPECT_NEAR(a->cep50, c.cep50, 1e-6);
        EXPECT_NEAR(a->cep95, c.cep95, 1e-6);
        EXPECT_NEAR(a->drms2, c.drms2, 1e-6);
        EXPECT_NEAR(a->sigmaEast, c.sigmaEast, 1e-6);
        EXPECT_NEAR(a->sigmaNorth, c.sigmaNorth, 1e-6);
        EXPECT_NEAR(a->mean.latitude, c.meanLatitude, 1e-9);
        if (c.meanLatitude != 90) { // the longitude of the pole is any
            EXPECT_NEAR(std::fabs(std::remainder(a->mean.longitude - c.meanLongitude, 360.0)), 0, 1e-9);
        }
        EXPECT_FALSE(a->verticalMean);
    }
}

TEST(FieldStatistics, VerticalFiguresNeedAltitudes)
{
    // Altitudes 10, 12, 14 and 20 m against a given 12 m: errors -2, 0, 2, 8.
    FieldStatistics given(GeoPoint{0, 0, 12.0});
    // Against the mean altitude 14 m when the reference has none: errors -4, -2, 0, 6.
    FieldStatistics mean(GeoPoint{0, 0, {}});
    std::uint32_t tick = 0;
    for (double alt : {10.0, 12.0, 14.0, 20.0}) {
        tick += 1000;
        given.AddEpoch(FixEpoch(tick, 0, 0, alt));
        mean.AddEpoch(FixEpoch(tick, 0, 0, alt));
    }
    const auto g = given.Accuracy();
    EXPECT_NEAR(*g->verticalMean, 2.0, 1e-6);
    // |errors| sorted 0, 2, 2, 8: rank 2.85 lies between 2 and 8.
    EXPECT_NEAR(*g->vertical95, 2.0 + 0.85 * 6.0, 1e-6);
    EXPECT_NEAR(*g->sigmaUp, std::sqrt((16 + 4 + 0 + 36) / 4.0), 1e-6);
    EXPECT_NEAR(*g->mean.altitude, 14.0, 1e-9);
    const auto m = mean.Accuracy();
    EXPECT_NEAR(*m->verticalMean, 0.0, 1e-6);
    EXPECT_NEAR(*m->vertical95, 4.0 + 0.85 * 2.0, 1e-6);
}

TEST(FieldStatistics, TheMeanNearThePolesAndAcrossTheDateLineIsAPlace)
{
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> fixes;
        double latitude, longitude; // the mean expected, NAN where any is right
    } cases[] = {
        {"either side of the date line", {{10, 179.9999}, {10, -179.9999}}, 10, 180},
        {"around the north pole", {{89.99999, 0}, {89.99999, 90}, {89.99999, 180}, {89.99999, -90}}, 90, NAN},
        {"alternating between the poles", {{89.99999, 0}, {-89.99999, 0}, {89.99999, 0}, {-89.99999, 0}}, NAN, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FieldStatistics statistics;
        std::uint32_t tick = 0;
        for (const auto& [lat, lon] : c.fixes)
            statistics.AddEpoch(FixEpoch(tick += 1000, lat, lon));
        const GeoPoint mean = statistics.Accuracy()->mean;
        EXPECT_TRUE(IsPlaceInRange(mean)) << mean.latitude << "," << mean.longitude;
        if (!std::isnan(c.latitude))
            EXPECT_NEAR(mean.latitude, c.latitude, 1e-4);
        if (!std::isnan(c.longitude))
            EXPECT_NEAR(std::abs(mean.longitude), c.longitude, 1e-4);
    }
}

TEST(FieldStatistics, ValuesNoPlaceCanHaveAreDroppedAndCounted)
{
    FieldStatistics statistics;
    std::uint32_t tick = 0;
    for (int i = 0; i < 4; ++i)
        statistics.AddEpoch(FixEpoch(tick += 1000, 48.0, 11.0, 500.0));
    statistics.AddEpoch(FixEpoch(tick += 1000, 48.0, 11.0, 1e300)); // the altitude alone is dropped
    statistics.AddEpoch(FixEpoch(tick += 1000, 91.0, 11.0, 500.0)); // the position is dropped
    statistics.AddEpoch(FixEpoch(tick += 1000, 48.0, 540.0));       // likewise
    statistics.AddEpoch(FixEpoch(tick += 1000, 48.0, NAN, 500.0));  // likewise
    const auto a = statistics.Accuracy();
    EXPECT_EQ(statistics.ValuesOutOfRange(), 4u);
    EXPECT_EQ(a->samples, 5u);
    EXPECT_NEAR(*a->mean.altitude, 500.0, 1e-9);
    EXPECT_NEAR(*a->verticalMean, 0.0, 1e-9);
    EXPECT_NEAR(a->cep95, 0.0, 1e-6);
    EXPECT_EQ(statistics.Fix(tick).fixEpochs, 8u);
}

TEST(FieldStatistics, FixShareAndTimePerFixKind)
{
    FieldStatistics stats;
    FieldEpoch none;
    none.tickMs = 0;
    stats.AddEpoch(none);
    stats.AddEpoch(FixEpoch(1000, 1, 1));
    stats.AddEpoch(FixEpoch(2000, 1, 1));
    FieldEpoch twoD = FixEpoch(3000, 1, 1);
    twoD.fix = FixKind::TwoD;
    stats.AddEpoch(twoD);
    stats.Interrupt(3500); // the source went away: the time after counts as without a fix
    const FixFigures f = stats.Fix(5000);
    EXPECT_EQ(f.epochs, 4u);
    EXPECT_EQ(f.fixEpochs, 3u);
    EXPECT_DOUBLE_EQ(f.fixShare, 0.75);
    EXPECT_DOUBLE_EQ(f.seconds[static_cast<int>(FixKind::None)], 1.0 + 1.5);
    EXPECT_DOUBLE_EQ(f.seconds[static_cast<int>(FixKind::TwoD)], 0.5);
    EXPECT_DOUBLE_EQ(f.seconds[static_cast<int>(FixKind::ThreeD)], 2.0);
}

TEST(FieldStatistics, PausedTimeCountsForNothing)
{
    FieldStatistics stats;
    stats.AddEpoch(FixEpoch(1000, 1, 1));
    stats.Pause(1800); // a hold ends; the next begins at 9000
    stats.AddEpoch(FixEpoch(9000, 1, 1));
    stats.Pause(9400);
    const FixFigures f = stats.Fix(20000);
    EXPECT_EQ(f.epochs, 2u);
    EXPECT_DOUBLE_EQ(f.seconds[static_cast<int>(FixKind::ThreeD)], 0.8 + 0.4);
    EXPECT_DOUBLE_EQ(f.seconds[static_cast<int>(FixKind::None)], 0.0);
}

TEST(FieldStatistics, SignalFigures)
{
    FieldStatistics stats;
    const SignalReading first[] = {{GnssSystem::Gps, 45}, {GnssSystem::Gps, 44}, {GnssSystem::Galileo, 38},
                                   {GnssSystem::Gps, 40}, {GnssSystem::Gps, 30}, {GnssSystem::Galileo, 36}};
    const SignalReading second[] = {{GnssSystem::Gps, 41}, {GnssSystem::Galileo, 39}, {GnssSystem::Gps, 35}};
    FieldEpoch a = FixEpoch(1000, 0, 0);
    a.usedSignals = first;
    a.hdop = 0.9;
    a.pdop = 1.6;
    a.used = 6;
    a.inView = 14;
    FieldEpoch b = FixEpoch(2000, 0, 0);
    b.usedSignals = second; // three used: no four strongest overall
    b.hdop = 1.2;
    b.pdop = 2.0;
    b.used = 3;
    b.inView = 11;
    FieldEpoch lost; // without a fix: nothing of it counts
    lost.tickMs = 3000;
    lost.hdop = 99.99;
    lost.inView = 2;
    for (const FieldEpoch& e : {a, b, lost})
        stats.AddEpoch(e);
    const SignalFigures s = stats.Signals();
    EXPECT_DOUBLE_EQ(*s.top4Cn0, (45 + 44 + 40 + 38) / 4.0);
    EXPECT_DOUBLE_EQ(*s.top4Cn0BySystem[static_cast<int>(GnssSystem::Gps)],
                     ((45 + 44 + 40 + 30) / 4.0 + (41 + 35) / 2.0) / 2);
    EXPECT_DOUBLE_EQ(*s.top4Cn0BySystem[static_cast<int>(GnssSystem::Galileo)], ((38 + 36) / 2.0 + 39) / 2);
    EXPECT_FALSE(s.top4Cn0BySystem[static_cast<int>(GnssSystem::Glonass)]);
    EXPECT_DOUBLE_EQ(*s.medianUsed, 4.5);
    EXPECT_DOUBLE_EQ(*s.medianInView, 12.5);
    EXPECT_NEAR(*s.medianHdop, 1.05, 1e-12);
    EXPECT_NEAR(*s.medianPdop, 1.8, 1e-12);
}

TEST(FieldStatistics, MemoryStaysBoundedAndFiguresHoldOverALongRun)
{
    // A day at 10 Hz would be 864,000 epochs; a third of that shows the reservoir at work. The fixes
    // alternate a metre east and west of the reference, so every distance is that metre.
    FieldStatistics stats(GeoPoint{0, 0, {}});
    const int epochs = 300000;
    for (int i = 0; i < epochs; ++i)
        stats.AddEpoch(FixEpoch(static_cast<std::uint32_t>(i) * 100, 0, i % 2 ? 1e-5 : -1e-5));
    const auto a = stats.Accuracy();
    EXPECT_EQ(a->samples, static_cast<std::size_t>(epochs));
    EXPECT_NEAR(a->cep50, kEastPer1e5DegAtEquator, 1e-6);
    EXPECT_NEAR(a->cep95, kEastPer1e5DegAtEquator, 1e-6);
    EXPECT_NEAR(a->mean.longitude, 0.0, 1e-12);
    EXPECT_EQ(stats.RecentOffsets(1000).size(), 600u);
}

TEST(FieldStatistics, RecentOffsetsAndReset)
{
    FieldStatistics stats(GeoPoint{0, 0, {}});
    stats.AddEpoch(FixEpoch(1000, 0, 1e-5));
    stats.AddEpoch(FixEpoch(2000, 1e-5, 0));
    const auto recent = stats.RecentOffsets(5);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_NEAR(recent[0].east, kEastPer1e5DegAtEquator, 1e-6);
    EXPECT_NEAR(recent[1].north, kNorthPer1e5DegAtEquator, 1e-6);
    stats.Reset();
    EXPECT_FALSE(stats.Accuracy());
    EXPECT_EQ(stats.Fix(5000).epochs, 0u);
    EXPECT_TRUE(stats.Reference());
}

TEST(FieldStatistics, MovingWhenMostSamplesReportMoreThanAWalk)
{
    struct Case {
        const char* name;
        std::vector<std::optional<double>> speeds; // one fix each, m/s
        bool moving;
    };
    const Case cases[] = {
        {"standing", {0.0, 0.1, 0.05, 0.2}, false},
        {"walking briskly", {1.4, 1.5, 1.9, 2.0}, false},
        {"cycling", {5.0, 5.2, 4.8, 5.1}, true},
        {"a burst of speed noise", {0.1, 30.0, 0.2, 0.1}, false},
        {"half the samples fast", {0.1, 3.0, 0.2, 3.0}, false},
        {"most samples fast", {3.0, 3.0, 0.2, 3.0}, true},
        {"no speeds", {std::nullopt, std::nullopt}, false},
        {"fast among fixes without speed", {std::nullopt, 4.0, std::nullopt}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldStatistics stats(GeoPoint{0, 0, {}});
        std::uint32_t tick = 0;
        for (const std::optional<double>& speed : c.speeds) {
            FieldEpoch epoch = FixEpoch(tick += 1000, 0, 1e-5);
            epoch.speed = speed;
            stats.AddEpoch(epoch);
        }
        EXPECT_EQ(stats.Moving(), c.moving);
        stats.Reset();
        stats.AddEpoch(FixEpoch(tick + 1000, 0, 1e-5));
        EXPECT_FALSE(stats.Moving());
    }
}

TEST(FieldStatistics, SpeedsOfEpochsWithoutAFixDoNotCount)
{
    FieldStatistics stats(GeoPoint{0, 0, {}});
    stats.AddEpoch(FixEpoch(1000, 0, 1e-5));
    for (std::uint32_t tick = 2000; tick < 6000; tick += 1000) {
        FieldEpoch lost;
        lost.tickMs = tick;
        lost.speed = 10.0;
        stats.AddEpoch(lost);
    }
    EXPECT_FALSE(stats.Moving());
}

} // namespace

#include "NmeaLines.h"
#include "gps/stats/FieldEpochs.h"

namespace {

// The satellites in view: G1 to G6 used with 40 to 45 dB-Hz, R3 in view only.
GnssSatelliteList SkyOfSix()
{
    GnssSatelliteList sky;
    for (int i = 1; i <= 6; ++i)
        sky.entries[sky.nCount++] = {GnssSystem::Gps, i, 30, 90, 39.0 + i, 1, true};
    sky.entries[sky.nCount++] = {GnssSystem::Glonass, 3, 10, 10, 20, 0, true};
    return sky;
}

struct EpochCase {
    const char* name;
    std::vector<std::u16string> sentences; // checksums are added
    std::size_t epochs;                    // closed by the sentences and Flush
    FixKind lastFix;
    std::optional<GeoPoint> lastPosition;
    std::optional<double> lastHdop, lastPdop;
};

TEST(FieldEpochBuilder, CutsAndReadsEpochs)
{
    const std::u16string gga = u"$GPGGA,013345.00,2411.1630,N,12036.6100,E,1,07,0.9,12.5,M,,,,";
    const std::u16string rmc = u"$GPRMC,013345.00,A,2411.1630,S,12036.6100,W,0.0,0.0,090307,,";
    const GeoPoint taipei{24.18605, 120.61016666666667, 12.5};
    const EpochCase cases[] = {
        {"GGA, GSA, RMC: one epoch",
         {gga, u"$GPGSA,A,3,01,02,03,04,05,06,,,,,,,1.6,0.9,1.3", rmc},
         1,
         FixKind::ThreeD,
         taipei,
         0.9,
         1.6},
        {"a new time opens the next",
         {gga, u"$GPGGA,013346.00,2411.1630,N,12036.6100,E,0,00,,,M,,,,"},
         2,
         FixKind::None,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"the same type again opens the next (no time sent)",
         {u"$GPGGA,,,,,,0,00,,,M,,,,", u"$GPGGA,,,,,,0,00,,,M,,,,", u"$GPGGA,,,,,,0,00,,,M,,,,"},
         3,
         FixKind::None,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"without GSA a GGA without altitude is 2D",
         {u"$GNGGA,013345.00,2411.1630,N,12036.6100,E,2,07,1.1,,M,,,,"},
         1,
         FixKind::TwoD,
         GeoPoint{24.18605, 120.61016666666667, {}},
         1.1,
         std::nullopt},
        {"RMC alone, southern and western",
         {rmc},
         1,
         FixKind::TwoD,
         GeoPoint{-24.18605, -120.61016666666667, {}},
         std::nullopt,
         std::nullopt},
        {"GSA of two systems: the higher mode, the system id left out",
         {gga, u"$GNGSA,A,2,01,,,,,,,,,,,,2.5,1.0,2.0,1", u"$GNGSA,A,3,65,,,,,,,,,,,,2.4,1.0,2.0,2"},
         1,
         FixKind::ThreeD,
         taipei,
         0.9,
         2.4},
        {"broken and foreign lines are left out",
         {gga, u"$GPGSA,A,1,,,,,,,,,,,,,,,", u"$PSRF,GGA,1", u"$XXGGA,013346,,,,,1,,,,"},
         1,
         FixKind::None,
         taipei,
         0.9,
         std::nullopt},
    };
    const GnssSatelliteList sky = SkyOfSix();
    for (const EpochCase& c : cases) {
        SCOPED_TRACE(c.name);
        FieldEpochBuilder builder;
        std::vector<FieldEpoch> epochs;
        std::uint32_t tick = 0;
        for (const std::u16string& s : c.sentences)
            if (auto e = builder.Take(ParsedLine(WithChecksum(s)), tick += 100, sky))
                epochs.push_back(*e);
        if (auto e = builder.Flush(sky))
            epochs.push_back(*e);
        ASSERT_EQ(epochs.size(), c.epochs);
        const FieldEpoch& last = epochs.back();
        EXPECT_EQ(last.fix, c.lastFix);
        EXPECT_EQ(last.position.has_value(), c.lastPosition.has_value());
        if (last.position && c.lastPosition) {
            EXPECT_NEAR(last.position->latitude, c.lastPosition->latitude, 1e-12);
            EXPECT_NEAR(last.position->longitude, c.lastPosition->longitude, 1e-12);
            EXPECT_EQ(last.position->altitude, c.lastPosition->altitude);
        }
        EXPECT_EQ(last.hdop, c.lastHdop);
        EXPECT_EQ(last.pdop, c.lastPdop);
        EXPECT_EQ(last.inView, 7);
        EXPECT_EQ(last.usedSignals.size(), 6u);
    }
    // A wrong checksum is no sentence at all.
    FieldEpochBuilder builder;
    std::u16string broken = WithChecksum(gga);
    broken.back() = broken.back() == u'0' ? u'1' : u'0';
    EXPECT_FALSE(builder.Take(ParsedLine(broken), 0, sky));
    EXPECT_FALSE(builder.Flush(sky));
}

} // namespace

#include "ReceivedLines.h"
#include "gps/stats/FieldEpochQueue.h"

namespace {

TEST(FieldEpochQueue, KeepsTheLatestEpochsForAPageToTake)
{
    FieldEpochQueue queue;
    ReceivedLines lines;
    // A GGA with a fix, a GSA using G1 and G2 and their GSV, every second of the day.
    const auto sentences = [](int second) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
        return std::vector<std::u16string>{WithChecksum(u"$GPGGA," + std::u16string(time, time + 6) +
                                                        u",4807.0380,N,01131.0000,E,1,04,0.9,545.4,M,,,,"),
                                           WithChecksum(u"$GPGSA,A,3,01,02,,,,,,,,,,,1.5,0.9,1.2"),
                                           WithChecksum(u"$GPGSV,1,1,02,01,40,083,46,02,17,308,41")};
    };
    const int seconds = static_cast<int>(FieldEpochQueue::kCapacity) + 100;
    for (int s = 0; s < seconds; ++s)
        for (const std::u16string& line : sentences(s))
            lines.Line(line, [&](const ReceivedLine& l) { queue.OnLine(l, static_cast<std::uint32_t>(s) * 1000); });
    queue.Flush();

    const auto taken = queue.Take();
    ASSERT_EQ(taken.size(), FieldEpochQueue::kCapacity);
    EXPECT_EQ(taken.back().epoch.tickMs, static_cast<std::uint32_t>(seconds - 1) * 1000) << "the open epoch, flushed";
    EXPECT_EQ(taken.front().epoch.tickMs, static_cast<std::uint32_t>(seconds - FieldEpochQueue::kCapacity) * 1000);
    const FieldEpoch last = taken.back().View();
    EXPECT_EQ(last.fix, FixKind::ThreeD);
    ASSERT_EQ(last.usedSignals.size(), 2u);
    EXPECT_EQ(last.usedSignals.data(), taken.back().readings.data());
    EXPECT_EQ(last.usedSignals[0].cn0 + last.usedSignals[1].cn0, 46 + 41);
    EXPECT_TRUE(queue.Take().empty());
}

TEST(FieldEpochSource, EveryEpochCarriesTheModeOfItsLines)
{
    for (const bool allSystems : {false, true}) {
        FieldEpochSource source;
        ReceivedLines lines(allSystems);
        std::vector<FieldEpoch> epochs;
        for (const std::u16string time : {u"120000", u"120001"}) {
            lines.Line(WithChecksum(u"$GPGGA," + time + u",4807.0380,N,01131.0000,E,1,04,0.9,545.4,M,,,,"),
                       [&](const ReceivedLine& line) {
                           if (const auto closed = source.Line(line, 0))
                               epochs.push_back(*closed);
                       });
        }
        if (const auto flushed = source.Flush())
            epochs.push_back(*flushed);
        ASSERT_EQ(epochs.size(), 2u);
        for (const FieldEpoch& epoch : epochs)
            EXPECT_EQ(epoch.allSystems, allSystems);
    }
}

} // namespace
