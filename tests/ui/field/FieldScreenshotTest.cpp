// Shows the Field page after ten minutes of a receiver standing still (3 m of noise, four
// systems, a reference given a metre off) in a sheet, and saves a PNG of it for people to look at.
// The phone's picture is taken with QT_SCALE_FACTOR=2 (see CMakeLists.txt). Another picture shows
// the page during a jamming event: the simulator's run, written to a file, read as the reader
// hands its lines on, one second an epoch. The Sky view is shown after an hour with the north-east
// blocked, on the handheld screens and maximised on a desktop.
#include "NoisyEpochs.h"
#include "SimulatedRun.h"

#include "app/resources/SatlookResources.h"
#include "gps/nmea/LineCutter.h"
#include "gps/stats/FieldEpochQueue.h"
#include "platform/core/Tick.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/FieldReference.h"
#include "ui/field/SkySnapshot.h"
#include "ui/field/SkyView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Saves field-<name><width>x<height>.png of the page on that screen, measuring against the
// reference or else the mean, once `feed` has fed it. With `maximise` the window takes the whole
// screen, as maximising does on a desktop.
void SaveFieldScreenshot(QSize screen, const QString& name, const std::optional<GeoPoint>& reference,
                         const std::function<void(CFieldPpg&)>& feed, bool maximise = false)
{
    platform::ui::SetScreenSizeOverride(screen);
    {
        QSettings store = platform::UserSettings();
        store.clear();
        store.sync();
    }
    if (reference)
        ASSERT_TRUE(SaveFieldReference(*reference));
    const app::CSatlookResources resources;
    CFieldPpg page(resources);
    {
        platform::ui::CPropertySheet sheet;
        sheet.SetTitle("Satlook");
        sheet.AddPage(&page);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(page.HasWindow());
        if (maximise) {
            sheet.setGeometry(platform::ui::AvailableGeometry());
            ASSERT_TRUE(QTest::qWaitFor([&] { return page.InDesktopLayout(); }, 3000));
        }

        feed(page);
        if (::testing::Test::HasFatalFailure())
            return;

        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file =
            QStringLiteral("%1/field-%2%3x%4.png").arg(folder, name).arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(sheet.grab().save(file)) << file.toStdString();
        sheet.RemovePage(&page);
    }
    platform::ui::SetScreenSizeOverride(std::nullopt);
}

void FeedStandingStill(CFieldPpg& page)
{
    constexpr int kEpochs = 600;
    const std::uint32_t first = platform::GetTickCount32() - (kEpochs - 1) * 1000;
    page.LinkStarted(first - 7400);
    // The epochs of a reader in the all-systems mode.
    const EpochRun run = NoisyRun(first, kEpochs, 3.0, 3);
    for (FieldEpoch epoch : run.epochs) {
        epoch.allSystems = true;
        page.AddEpoch(epoch);
    }
    QTRY_COMPARE_WITH_TIMEOUT(page.GetDlgItemText(resource_ids::field::kSamples), QStringLiteral("600"), 3000);
    EXPECT_EQ(page.GetDlgItemText(resource_ids::field::kTtff), "7.4 s");
}

// A dual-band receiver standing still: a 7 dB jamming of every band from 70 s for 25 s, then one of
// 14 dB on L1 from 190 s; the picture is taken 25 s into it.
void FeedJamming(CFieldPpg& page)
{
    const std::string bytes =
        SimulatedRun({"--seed", "2", "--static", "--noise-m", "1.5", "--systems", "gps,galileo,beidou", "--signals",
                      "l1,l5", "--jam", "70,25,7", "--jam", "190,120,14,l1"},
                     215);
    ASSERT_FALSE(bytes.empty());
    FeedSimulatedRun(page, bytes, 215);
    if (::testing::Test::HasFatalFailure())
        return;
    // The earlier jamming closed, the one on L1 open.
    const auto& events = page.Interference().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events.front().endTickMs);
    EXPECT_FALSE(events.back().endTickMs);
    EXPECT_EQ(events.back().event.bands, BandBit(FrequencyBand::L1));
    QTRY_VERIFY_WITH_TIMEOUT(page.GetDlgItemText(resource_ids::field::kSamples) != QStringLiteral("0"), 3000);
}

// An hour of a four-system dual-band receiver whose north-east is blocked up to 40 degrees, in
// the Sky view with a satellite picked.
void FeedBlockedSky(CFieldPpg& page)
{
    constexpr int kSeconds = 3600;
    static const std::string bytes = SimulatedRun({"--seed", "1", "--static", "--systems", "gps,glonass,galileo,beidou",
                                                   "--signals", "l1,l5", "--block", "0,3600,0-90,40"},
                                                  kSeconds);
    ASSERT_FALSE(bytes.empty());
    FeedSimulatedRun(page, bytes, kSeconds, true);
    if (::testing::Test::HasFatalFailure())
        return;
    page.OpenSkyView();
    CSkyView* sky = page.SkyView();
    ASSERT_NE(sky, nullptr);
    // The signal whose C/N0 swung most: one that went behind the block, or came out of it.
    const auto swing = [&] {
        const auto [low, high] =
            std::minmax_element(sky->Snapshot().history.begin(), sky->Snapshot().history.end(),
                                [](const SurveyHistoryPoint& a, const SurveyHistoryPoint& b) { return a.cn0 < b.cn0; });
        return sky->Snapshot().history.empty() ? 0.0 : high->cn0 - low->cn0;
    };
    int widest = 0;
    double widestSwing = -1;
    for (int index = 1; index < sky->Picker()->count(); ++index) {
        sky->Picker()->setCurrentIndex(index);
        if (swing() > widestSwing) {
            widest = index;
            widestSwing = swing();
        }
    }
    ASSERT_GT(widest, 0);
    sky->Picker()->setCurrentIndex(widest);
    ASSERT_TRUE(sky->Snapshot().picked);
}

} // namespace

TEST(FieldScreenshot, HandheldSky)
{
    for (const QSize screen : {QSize(240, 320), QSize(480, 640)})
        SaveFieldScreenshot(screen, QStringLiteral("sky-"), std::nullopt, FeedBlockedSky);
}

TEST(FieldScreenshot, DesktopSky)
{
    SaveFieldScreenshot({1280, 800}, QStringLiteral("sky-"), std::nullopt, FeedBlockedSky, true);
}

TEST(FieldScreenshot, Handheld)
{
    for (const QSize screen : {QSize(240, 320), QSize(640, 480)})
        SaveFieldScreenshot(screen, {}, NearNullIsland(0.8, -0.6, 1.0), FeedStandingStill);
}

TEST(FieldScreenshot, HandheldJamming)
{
    for (const QSize screen : {QSize(240, 320), QSize(640, 480)})
        SaveFieldScreenshot(screen, QStringLiteral("jamming-"), std::nullopt, FeedJamming);
}

TEST(FieldScreenshot, Phone)
{
    SaveFieldScreenshot({360, 720}, {}, NearNullIsland(0.8, -0.6, 1.0), FeedStandingStill);
}
