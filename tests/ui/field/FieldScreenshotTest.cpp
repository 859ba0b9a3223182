// Shows the Field page after ten minutes of a receiver standing still (3 m of noise, four
// systems, a reference given a metre off) in a sheet, and saves a PNG of it for people to look at.
// The phone's picture is taken with QT_SCALE_FACTOR=2 (see CMakeLists.txt).
#include "NoisyEpochs.h"

#include "app/resources/SatlookResources.h"
#include "platform/core/Tick.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/FieldReference.h"

#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void SaveFieldScreenshot(QSize screen)
{
    platform::ui::SetScreenSizeOverride(screen);
    {
        QSettings store = platform::UserSettings();
        store.clear();
        store.sync();
    }
    ASSERT_TRUE(SaveFieldReference(NearNullIsland(0.8, -0.6, 1.0)));
    const app::CSatlookResources resources;
    CFieldPpg page(resources);
    {
        platform::ui::CPropertySheet sheet;
        sheet.SetTitle("Satlook");
        sheet.AddPage(&page);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(page.HasWindow());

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

        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = QStringLiteral("%1/field-%2x%3.png").arg(folder).arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(sheet.grab().save(file)) << file.toStdString();
        sheet.RemovePage(&page);
    }
    platform::ui::SetScreenSizeOverride(std::nullopt);
}

} // namespace

TEST(FieldScreenshot, Handheld)
{
    for (const QSize screen : {QSize(240, 320), QSize(640, 480)})
        SaveFieldScreenshot(screen);
}

TEST(FieldScreenshot, Phone)
{
    SaveFieldScreenshot({360, 720});
}
