// The Field page's pictures and the bounded signal history.
#include "ui/field/FieldPictures.h"
#include "platform/ui/Gdi.h"
#include "ui/field/SignalLineHistory.h"

#include <gtest/gtest.h>

#include <array>

using namespace platform::ui;

namespace {

bool Holds(const QImage& image, QRgb color, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color)
                return true;
    return false;
}

} // namespace

TEST(FieldPictures, TheDeviationScaleAdaptsInOneTwoFiveSteps)
{
    const std::pair<double, double> cases[] = {
        {0.0, 0.1}, {0.05, 0.1},  {0.09, 0.2}, {0.4, 0.5},   {0.8, 1.0},   {1.6, 2.0},
        {4.0, 5.0}, {4.01, 10.0}, {7.5, 10.0}, {12.0, 20.0}, {30.0, 50.0}, {3500.0, 5000.0},
    };
    for (const auto& [cep95, halfSpan] : cases)
        EXPECT_DOUBLE_EQ(DeviationHalfSpan(cep95), halfSpan) << cep95;
}

TEST(FieldPictures, DotsStandAtTheirOffsetsInsideTheCircles)
{
    // CEP95 4 m: the edge is 5 m away, 59 pixels from the centre of a 120-pixel plot.
    QImage buffer = CreateSurface({120, 120});
    AccuracyFigures accuracy;
    accuracy.samples = 2;
    accuracy.cep50 = 2.0;
    accuracy.cep95 = 4.0;
    const std::vector<Enu> offsets = {{5.0 * 30 / 59, 0.0, 0.0}, {0.0, -5.0 * 20 / 59, 0.0}, {100.0, 0.0, 0.0}};
    DrawDeviationPicture(buffer, 120, offsets, accuracy, 1);
    // East is right, north is up; a dot is 2 x 2 pixels around its point.
    EXPECT_EQ(buffer.pixel(90, 60), kFixDotColor);
    EXPECT_EQ(buffer.pixel(60, 80), kFixDotColor);
    EXPECT_EQ(buffer.pixel(59, 79), kFixDotColor);
    // The circles: CEP50 24 pixels and CEP95 47 pixels from the centre, on the north axis.
    EXPECT_EQ(buffer.pixel(60, 60 - 24), kCep50Color);
    EXPECT_EQ(buffer.pixel(60, 60 - 47), kCep95Color);
    EXPECT_FALSE(Holds(buffer, kCep50Color, {0, 0, 120, 30})) << "the CEP50 circle stays inside";

    // Without a fix: the cross and the edge circle only.
    QImage empty = CreateSurface({120, 120});
    DrawDeviationPicture(empty, 120, {}, std::nullopt, 1);
    EXPECT_FALSE(Holds(empty, kFixDotColor, {40, 40, 40, 40}));
    EXPECT_FALSE(Holds(empty, kCep95Color, empty.rect()));
    EXPECT_EQ(empty.pixel(60, 100), kFieldGridColor);
}

TEST(FieldPictures, TheSignalLineIsDrawnPerSystemInTheAllSystemsMode)
{
    SignalLineHistory history;
    const std::array<SignalReading, 5> readings = {{{GnssSystem::Gps, 45},
                                                    {GnssSystem::Gps, 43},
                                                    {GnssSystem::Gps, 41},
                                                    {GnssSystem::Galileo, 30},
                                                    {GnssSystem::Galileo, 28}}};
    for (std::uint32_t t = 0; t <= 60000; t += 1000)
        history.Add(t, readings);
    ASSERT_EQ(history.Entries().back().strength.top4, (45 + 43 + 41 + 30) / 4.0);
    ASSERT_EQ(history.Entries().back().strength.top4BySystem[2], 29.0);

    for (const bool perSystem : {false, true}) {
        QImage buffer = CreateSurface({200, 60});
        DrawSignalPicture(buffer, {200, 60}, history.Entries(), perSystem, 1);
        const QRect recent(150, 0, 50, 60);
        EXPECT_EQ(Holds(buffer, kTop4LineColor, recent), !perSystem);
        EXPECT_EQ(Holds(buffer, SystemLineColor(GnssSystem::Gps), recent), perSystem);
        EXPECT_EQ(Holds(buffer, SystemLineColor(GnssSystem::Galileo), recent), perSystem);
        EXPECT_FALSE(Holds(buffer, SystemLineColor(GnssSystem::Glonass), buffer.rect()));
        // Older than the last minute: nothing yet, the line starts four fifths across.
        EXPECT_FALSE(Holds(buffer, perSystem ? SystemLineColor(GnssSystem::Gps) : kTop4LineColor, {20, 0, 130, 60}));
    }
}

TEST(FieldPictures, TheSignalHistoryKeepsTheLastMinutesAndABoundedNumberOfEpochs)
{
    SignalLineHistory history;
    const std::array<SignalReading, 4> readings = {
        {{GnssSystem::Gps, 40}, {GnssSystem::Gps, 40}, {GnssSystem::Gps, 40}, {GnssSystem::Gps, 40}}};
    // One epoch a second, across the tick's wrap: five minutes are kept.
    const std::uint32_t first = 0xFFFFFFFFu - 100000;
    for (std::uint32_t i = 0; i < 600; ++i)
        history.Add(first + i * 1000, readings);
    EXPECT_EQ(history.Entries().size(), 301u);
    EXPECT_EQ(history.Entries().back().tickMs - history.Entries().front().tickMs, SignalLineHistory::kSpanMs);
    // Fifty epochs a second: the number of entries is bounded.
    SignalLineHistory fast;
    for (std::uint32_t i = 0; i < 20000; ++i)
        fast.Add(i * 20, readings);
    EXPECT_EQ(fast.Entries().size(), SignalLineHistory::kMaxEntries);
}

#include "ui/field/InterferencePictures.h"

namespace {

// A reading of the watch at `seconds` of its run: L1 changed by `change`, a jamming event on L1
// open from second 100 while `jammed`, closed at 130 after.
InterferenceReading JammingReading(double seconds, double change, bool jammed)
{
    InterferenceReading reading;
    reading.runSeconds = seconds;
    reading.bandChanges[0] = change;
    InterferenceEvent event;
    event.level = InterferenceLevel::Critical;
    event.startSeconds = 100;
    event.bands = BandBit(FrequencyBand::L1);
    event.evidence.medianCn0Change = -14;
    event.evidence.signalsAffected = 18;
    event.evidence.signalsJudged = 20;
    if (jammed) {
        reading.open.push_back(event);
        reading.bandLevels[0][0] = InterferenceLevel::Critical;
    } else if (seconds == 130) {
        event.endSeconds = 130;
        reading.changes.push_back({InterferenceWatch::Change::Closed, event});
    }
    return reading;
}

} // namespace

TEST(FieldPictures, TheWatchShadesItsEventsAndListsThem)
{
    InterferenceHistory history;
    for (int t = 0; t < 200; ++t) {
        const bool jammed = t >= 100 && t < 130;
        history.Add(1, 1000u * static_cast<std::uint32_t>(t), JammingReading(t, jammed ? -14 : 0, jammed));
    }
    ASSERT_EQ(history.Events().size(), 1u);
    const InterferenceHistory::Event& event = history.Events().front();
    EXPECT_EQ(event.startTickMs, 100000u);
    ASSERT_TRUE(event.endTickMs);
    EXPECT_EQ(*event.endTickMs, 130000u);
    EXPECT_EQ(history.BandsSeen(), BandBit(FrequencyBand::L1));
    EXPECT_EQ(BandStateText(FrequencyBand::L1, history.Levels()), "L1 clear");
    EXPECT_EQ(EventLineText(event.event),
              QString::fromUtf8("+1:40\u2013+2:10 jamming critical L1: \u221214 dB-Hz on 18 "
                                "of 20 signals"));

    // 300 pixels for the five minutes: second 100 of 199 stands at pixel 200, 130 at 230.
    QImage buffer = CreateSurface({301, 200});
    DrawInterferencePicture(buffer, buffer.size(), history, 1);
    const QRgb shade = InterferenceShadeColor(InterferenceKind::Jamming, InterferenceLevel::Critical);
    const QRect plot(0, 20, 301, 100);
    EXPECT_TRUE(Holds(buffer, shade, QRect(205, plot.top(), 20, plot.height())));
    EXPECT_FALSE(Holds(buffer, shade, QRect(0, 0, 195, buffer.height())));
    EXPECT_FALSE(Holds(buffer, shade, QRect(235, 0, 66, buffer.height())));
    EXPECT_TRUE(Holds(buffer, BandLineColor(FrequencyBand::L1), plot));
    // The event's line under the plot, in the colour of its level.
    EXPECT_TRUE(Holds(buffer, InterferenceLevelColor(InterferenceLevel::Critical), QRect(0, 150, 301, 50)));

    // A run that reports no more ends the events it left open, at its last epoch.
    InterferenceHistory runs;
    runs.Add(1, 100000, JammingReading(100, -14, true));
    runs.Add(1, 101000, JammingReading(101, -14, true));
    runs.Add(2, 105000, JammingReading(0, 0, false));
    ASSERT_EQ(runs.Events().size(), 1u);
    EXPECT_EQ(runs.Events().front().endTickMs, 101000u);
}
