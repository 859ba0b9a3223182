// The Field page's Sky view: the map's colours and the picked signal's history from a survey filled
// as a stored one is, the survey a run's queue keeps while the Field page is on, and the page as it
// was once the view is closed.
#include "NoisyEpochs.h"
#include "SimulatedRun.h"

#include "app/resources/SatlookResources.h"
#include "gps/stats/FieldEpochQueue.h"
#include "gps/stats/InterferenceEvent.h"
#include "gps/stats/SiteSurvey.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/InterferencePictures.h"
#include "ui/field/SkyPictures.h"
#include "ui/field/SkyView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform::ui;

namespace {

// A cell's counts: `listed` epochs, `tracked` of them with a C/N0, each reading `cn0`.
SkyCellCounts Counts(std::uint32_t listed, std::uint32_t tracked, double cn0)
{
    SkyCellCounts counts;
    counts.passes = 2;
    counts.listed = listed;
    counts.tracked = tracked;
    counts.unreported = listed - tracked;
    for (std::uint32_t i = 0; i < tracked; ++i)
        counts.cn0.Add(cn0);
    return counts;
}

// The number of pixels of that colour in the image.
int PixelsOf(const QImage& image, QRgb color)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int found = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            found += rgb.pixel(x, y) == color;
    return found;
}

class SkyViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings store = platform::UserSettings();
        store.clear();
        store.sync();
    }
    void TearDown() override
    {
        page.reset();
        SetScreenSizeOverride(std::nullopt);
    }

    CFieldPpg& OpenPage(QSize screen = {240, 320})
    {
        SetScreenSizeOverride(screen);
        page = std::make_unique<CFieldPpg>(resources);
        page->CreatePageWindow();
        page->resize(page->minimumSize());
        page->show();
        page->SetSurvey([this](const std::function<void(const SiteSurvey&)>& read) { read(survey); });
        return *page;
    }

    app::CSatlookResources resources;
    SiteSurvey survey;
    std::unique_ptr<CFieldPpg> page;
};

struct CellCase {
    const char* name;
    SkyCellIndex cell;
    QRgb color;
};

} // namespace

TEST_F(SkyViewTest, TheMapColoursEachCellAgainstTheCurveUnseenGreyObstructedMarked)
{
    // Row 4 holds one open cell (its own curve); row 5 a strong cell and a weak one 6 dB-Hz below
    // the row's median; row 2 a cell that lost nine in ten of its listings.
    survey.RestoreCell(FrequencyBand::L1, {2, 4}, Counts(100, 100, 45));
    survey.RestoreCell(FrequencyBand::L1, {10, 5}, Counts(200, 200, 45));
    survey.RestoreCell(FrequencyBand::L1, {12, 5}, Counts(60, 60, 39));
    survey.RestoreCell(FrequencyBand::L1, {4, 2}, Counts(100, 10, 30));
    const CellCase cases[] = {
        {"open", {2, 4}, kSkyAgainstCurveColors[0]},
        {"weak", {12, 5}, kSkyAgainstCurveColors[2]},
        {"obstructed", {4, 2}, kSkyObstructedColor},
        {"never seen", {20, 6}, kSkyUnseenColor},
        {"never seen by the horizon", {33, 0}, kSkyUnseenColor},
    };
    CFieldPpg& field = OpenPage();
    field.OpenSkyView();
    CSkyView* sky = field.SkyView();
    ASSERT_NE(sky, nullptr);
    const QImage map = sky->MapBuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(map.isNull());
    const int side = sky->MapRect().width();
    for (const CellCase& c : cases) {
        const QPoint centre =
            SkyMapPoint(side, (c.cell.azimuth + 0.5) * kSkyCellDegrees, (c.cell.elevation + 0.5) * kSkyCellDegrees);
        EXPECT_EQ(map.pixel(centre), c.color) << c.name << std::hex << " drawn " << map.pixel(centre);
    }
    EXPECT_EQ(sky->Score()->text(), QStringLiteral("Open sky: %1 %").arg(*survey.OpenSkyScore(), 0, 'f', 0));
}

TEST_F(SkyViewTest, PickingASignalDrawsItsHistory)
{
    const SurveySignal gps{GnssSystem::Gps, 5, 1}, galileo{GnssSystem::Galileo, 11, 7};
    const double start = 1.8e9;
    std::vector<SurveyHistoryPoint> points;
    for (int i = 0; i < 240; ++i)
        points.push_back({start + i, 40.0, 1, 1});
    survey.RestoreHistory(gps, points);
    survey.RestoreHistory(galileo, std::vector<SurveyHistoryPoint>{{start, 33.0, 1, 1}});
    CFieldPpg& field = OpenPage();
    field.OpenSkyView();
    CSkyView* sky = field.SkyView();
    ASSERT_NE(sky, nullptr);
    const QRgb line = BandLineColor(FrequencyBand::L1);
    EXPECT_EQ(PixelsOf(sky->HistoryBuffer(), line), 0) << "nothing picked";
    QComboBox* picker = sky->Picker();
    ASSERT_EQ(picker->count(), 3);
    const int index = picker->findText(SurveySignalName(gps));
    ASSERT_GE(index, 1) << SurveySignalName(gps).toStdString();
    picker->setCurrentIndex(index);
    EXPECT_EQ(sky->Snapshot().picked, gps);
    EXPECT_EQ(sky->Snapshot().history.size(), points.size());
    // A line across the picture, and the signal's name with its latest reading.
    EXPECT_GE(PixelsOf(sky->HistoryBuffer(), line), sky->HistoryRect().width());
    // The pick holds while the view reads the survey again.
    sky->Refresh();
    EXPECT_EQ(picker->currentText(), SurveySignalName(gps));
    EXPECT_EQ(sky->Snapshot().picked, gps);
}

TEST_F(SkyViewTest, ARunsQueueKeepsTheSurveyOnlyWhenAsked)
{
    const std::string bytes = SimulatedRun({"--seed", "4", "--static", "--signals", "l1,l5"}, 30);
    ASSERT_FALSE(bytes.empty());
    for (const bool asked : {false, true}) {
        FieldEpochQueue queue(InterferenceThresholds{}, asked);
        QueueSimulatedRun(queue, bytes, 1000);
        const std::size_t epochs = queue.Take().size();
        bool read = false;
        queue.ReadSurvey([&](const SiteSurvey& kept) {
            read = true;
            EXPECT_EQ(kept.Epochs(), epochs);
            EXPECT_EQ(kept.BandsSeen(), BandBit(FrequencyBand::L1) | BandBit(FrequencyBand::L5));
            EXPECT_FALSE(kept.Signals().empty());
        });
        EXPECT_EQ(read, asked);
    }
}

TEST_F(SkyViewTest, TheFieldPageLooksAsBeforeUntilTheViewIsOpenedAndOnceItIsClosed)
{
    CFieldPpg& field = OpenPage();
    for (const FieldEpoch& epoch : NoisyRun(5000, 30, 3.0, 7).epochs)
        field.AddEpoch(epoch);
    QTRY_COMPARE_WITH_TIMEOUT(field.GetDlgItemText(resource_ids::field::kSamples), QStringLiteral("30"), 3000);
    EXPECT_EQ(field.findChild<CSkyView*>(), nullptr) << "nothing of the view before it is opened";
    // The click makes the window active: the text cursor stands in the focused edit from then on.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    const QImage before = field.grab().toImage();

    QTest::mouseClick(&field, Qt::LeftButton, {}, field.DeviationRect().center());
    CSkyView* sky = field.SkyView();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->geometry(), field.rect());
    EXPECT_TRUE(field.GetDlgItem(resource_ids::field::kReset)->isHidden());
    sky->BackButton()->click();
    EXPECT_EQ(field.SkyView(), nullptr);
    EXPECT_FALSE(field.GetDlgItem(resource_ids::field::kReset)->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.grab().toImage() == before; }, 3000));
    QApplication::setCursorFlashTime(flashTime);
}
