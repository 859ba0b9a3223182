// The Field page: its figures after known epochs, Reset, the reference typed in or taken from the
// mean and kept in the settings file, the time to first fix, and drawing only while shown.
#include "NoisyEpochs.h"
#include "SimulatedRun.h"

#include "app/resources/SatlookResources.h"
#include "gps/stats/GeoPointText.h"
#include "platform/core/Tick.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPictures.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/FieldReference.h"

#include <QFile>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;
using namespace resource_ids;

namespace {

// Reads the settings file as it stands on disk, so a test can check the stored form itself, such
// as quotes and decimals, and not just the value a settings object hands back. The settings object
// is made only to learn the path. The text is empty when the file cannot be opened.
QString SettingsFileText()
{
    QFile file(platform::UserSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each test starts with an empty settings file, a hook that catches message boxes and no page. The
// test opens the page itself through OpenPage, because a stored reference or a screen size has to
// be in place before the page is built.
class FieldPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings store = platform::UserSettings();
        // A reference left by an earlier test would be loaded by the next page and change its
        // figures. The sync writes the emptied store out at once.
        store.clear();
        store.sync();
        // The hook answers Ok in place of the user, so a click that brings up a box returns at
        // once and the test can inspect the recorded request.
        SetMessageBoxHook([this](const MessageRequest& request) {
            boxes.push_back(request);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        // The page goes first, while the faked screen size is still set. The hook captures this
        // fixture, so it has to be removed before the fixture is destroyed.
        page.reset();
        SetScreenSizeOverride(std::nullopt);
        SetMessageBoxHook({});
    }

    // May be called repeatedly in one test. The new page is fully built before the assignment
    // destroys the old one, so a test that needs the old page gone first calls page.reset()
    // itself. The page is shrunk to its minimum size, the tightest layout it has to work in.
    CFieldPpg& OpenPage(QSize screen = {240, 320})
    {
        SetScreenSizeOverride(screen);
        page = std::make_unique<CFieldPpg>(resources);
        page->CreatePageWindow();
        page->resize(page->minimumSize());
        page->show();
        return *page;
    }

    // One epoch with a fix at these offsets (metres) from 0°N 0°E, or without a fix.
    void AddFix(std::uint32_t tickMs, double east, double north, double up)
    {
        FieldEpoch epoch;
        epoch.tickMs = tickMs;
        epoch.fix = FixKind::ThreeD;
        epoch.position = NearNullIsland(east, north, up);
        page->AddEpoch(epoch);
    }
    void AddNoFix(std::uint32_t tickMs)
    {
        // The fix kind and position keep their defaults, so the epoch counts towards the fix share
        // but adds no sample.
        FieldEpoch epoch;
        epoch.tickMs = tickMs;
        page->AddEpoch(epoch);
    }
    void Click(int id) { page->Button(id)->click(); }

    // Declared before the page, which is built from it, so that it is destroyed after the page.
    app::CSatlookResources resources;
    std::unique_ptr<CFieldPpg> page;
    std::vector<MessageRequest> boxes;
};

// One expected set of figures as the page words them, with unit and rounding. Without a reference
// the figures are measured against the mean of the fixes.
struct FiguresCase {
    const char* name;
    std::optional<GeoPoint> reference;
    const char *cep50, *cep95, *drms, *vertical;
};

} // namespace

TEST_F(FieldPageTest, ShowsTheFiguresOfKnownEpochs)
{
    // Fixes 1, 2, 3 and 4 m from 0°N 0°E, 2 m up, and one epoch without a fix. Against that point
    // (0 m up): distances 1 2 3 4, median 2.5, 95th percentile 3 + 0.85 = 3.85, 2DRMS 2 sqrt(7.5).
    // Against their mean (-0.5, -0.5): distances 1.581 2.550 2.550 3.536, 2DRMS 2 sqrt(7).
    const FiguresCase cases[] = {
        {"given", GeoPoint{0.0, 0.0, 0.0}, "2.50 m", "3.85 m", "5.48 m", "2.00 m"},
        {"mean", std::nullopt, "2.55 m", "3.39 m", "5.29 m", "0.00 m"},
    };
    // The store is emptied for each case, otherwise the reference saved for "given" would still
    // apply in "mean".
    for (const FiguresCase& c : cases) {
        QSettings store = platform::UserSettings();
        store.clear();
        store.sync();
        if (c.reference) {
            ASSERT_TRUE(SaveFieldReference(*c.reference));
        }
        OpenPage();
        const std::uint32_t start = 100000;
        AddNoFix(start);
        const double offsets[][2] = {{1, 0}, {0, 2}, {-3, 0}, {0, -4}};
        for (int i = 0; i < 4; ++i)
            AddFix(start + 1000 * (i + 1), offsets[i][0], offsets[i][1], 2.0);
        // Four fixes in five epochs give the share of 80.0 %. Against the mean, the 95th
        // percentile lies 0.85 of the way from the third distance to the fourth: 2.550 + 0.85 x
        // 0.986 = 3.39. The height error is 2 m against the given point and 0 against the mean, as
        // all fixes are equally high.
        const std::pair<int, const char*> expected[] = {
            {field::kCep50, c.cep50},       {field::kCep95, c.cep95}, {field::kDrms, c.drms},
            {field::kVertical, c.vertical}, {field::kSamples, "4"},   {field::kFixShare, "80.0 %"},
        };
        // New epochs reach the controls with the page's next refresh, not within AddEpoch, so the
        // texts are waited for.
        for (const auto& [id, text] : expected)
            QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(id), QString::fromUtf8(text), 3000);
        EXPECT_EQ(page->Statistics().Accuracy()->referenceGiven, c.reference.has_value()) << c.name;
        EXPECT_EQ(page->Statistics().RecentOffsets(CFieldPpg::kPlottedFixes).size(), 4u) << c.name;
    }
}

TEST_F(FieldPageTest, ResetStartsAgainWithTheSameReference)
{
    ASSERT_TRUE(SaveFieldReference({0.0, 0.0, 0.0}));
    OpenPage();
    const EpochRun run = NoisyRun(5000, 30, 3.0, 7);
    for (const FieldEpoch& epoch : run.epochs)
        page->AddEpoch(epoch);
    QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(field::kSamples), QStringLiteral("30"), 3000);
    EXPECT_EQ(page->Signals().Entries().size(), 30u);

    Click(field::kReset);
    EXPECT_EQ(page->GetDlgItemText(field::kSamples), "0") << "shown at once";
    EXPECT_EQ(page->GetDlgItemText(field::kCep50), "-");
    EXPECT_EQ(page->GetDlgItemText(field::kFixShare), "-");
    EXPECT_FALSE(page->Statistics().Accuracy());
    EXPECT_TRUE(page->Signals().Entries().empty());
    ASSERT_TRUE(page->Statistics().Reference());
    EXPECT_EQ(page->GetDlgItemText(field::kReference), "0.000000000,0.000000000,0.000");
}

TEST_F(FieldPageTest, ABadReferenceEntryIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(SaveFieldReference({10.0, 20.0, 30.0}));
    const QString fileBefore = SettingsFileText();
    OpenPage();
    // In turn: latitude beyond 90, longitude beyond 180, no longitude, an altitude that is no
    // number, a latitude that is no number, decimal commas with a semicolon, and nothing at all.
    for (const char* entry : {"91,0", "0,181", "48.1", "48.1,11.5,high", "nan,0", "48,1;11,5", ""}) {
        // Emptied for each entry, so that a size of one means one box for this entry.
        boxes.clear();
        page->Edit(field::kReference)->setPlainText(QString::fromUtf8(entry));
        Click(field::kApplyReference);
        ASSERT_EQ(boxes.size(), 1u) << entry;
        EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation) << entry;
        EXPECT_TRUE(boxes[0].text.contains("LAT,LON,ALT")) << entry;
        EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName()) << entry;
        ASSERT_TRUE(page->Statistics().Reference()) << entry;
        EXPECT_EQ(page->Statistics().Reference()->latitude, 10.0) << entry;
        EXPECT_EQ(SettingsFileText(), fileBefore) << entry;
    }
}

TEST_F(FieldPageTest, UseMeanWithoutAFixSaysSoAndChangesNothing)
{
    OpenPage();
    // An epoch has arrived, but with no fix there is still no mean to take.
    AddNoFix(1000);
    Click(field::kUseMean);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(page->Statistics().Reference());
    EXPECT_FALSE(LoadFieldReference());
}

TEST_F(FieldPageTest, TheReferenceGoesThroughTheSettingsFile)
{
    // Typed in: kept quoted, so that the store does not split it at its commas.
    OpenPage();
    // The blanks and the line break are part of the test: the entry is accepted with them, and the
    // stored form has none, with nine decimals for the angles and three for the altitude.
    page->Edit(field::kReference)->setPlainText(" 48.1173, 11.5167, 545.4\n");
    Click(field::kApplyReference);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(SettingsFileText().contains("[Field]\nReference=\"48.117300000,11.516700000,545.400\""))
        << SettingsFileText().toStdString();
    // The old page is destroyed before the next one is built, so the reference can reach the new
    // page only through the settings.
    page.reset();
    OpenPage();
    ASSERT_TRUE(page->Statistics().Reference());
    EXPECT_DOUBLE_EQ(page->Statistics().Reference()->latitude, 48.1173);
    EXPECT_DOUBLE_EQ(page->Statistics().Reference()->longitude, 11.5167);
    EXPECT_EQ(page->Statistics().Reference()->altitude, 545.4);
    EXPECT_EQ(page->GetDlgItemText(field::kReference), "48.117300000,11.516700000,545.400");

    // The mean of the run: from then on the figures are measured against it, the run goes on.
    const double offsets[][2] = {{1, 0}, {0, 2}, {-3, 0}, {0, -4}};
    for (int i = 0; i < 4; ++i)
        AddFix(1000 * (i + 1), offsets[i][0], offsets[i][1], 2.0);
    Click(field::kUseMean);
    EXPECT_TRUE(boxes.empty());
    const GeoPoint mean = page->Statistics().Accuracy()->mean;
    // Still four samples: taking the mean as reference measures the same fixes anew and does not
    // start a new run.
    EXPECT_EQ(page->Statistics().Accuracy()->samples, 4u);
    EXPECT_EQ(page->GetDlgItemText(field::kCep50), "2.55 m");
    page.reset();
    const std::optional<GeoPoint> back = LoadFieldReference();
    ASSERT_TRUE(back);
    // The tolerances follow from the stored decimals: nine for degrees, three for metres.
    EXPECT_NEAR(back->latitude, mean.latitude, 1e-9);
    EXPECT_NEAR(back->longitude, mean.longitude, 1e-9);
    ASSERT_TRUE(back->altitude);
    EXPECT_NEAR(*back->altitude, 2.0, 1e-3);

    // Written by hand without quotes, it reads the same.
    {
        // The inner block closes the file, and so flushes it, before the reference is loaded.
        // Without quotes QSettings splits the value at its commas into a list, which the loader
        // has to accept too. Two numbers leave the altitude unset.
        QFile file(platform::UserSettings().fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Field]\nReference=-33.85,151.2\n");
    }
    const std::optional<GeoPoint> handWritten = LoadFieldReference();
    ASSERT_TRUE(handWritten);
    EXPECT_EQ(handWritten->latitude, -33.85);
    EXPECT_EQ(handWritten->longitude, 151.2);
    EXPECT_FALSE(handWritten->altitude);
}

TEST_F(FieldPageTest, TimeToFirstFixCountsUntilTheFixThenStays)
{
    OpenPage();
    EXPECT_EQ(page->GetDlgItemText(field::kTtff), "-");
    // Set five seconds back, so the live count starts at 5 or more without the test having to wait
    // for it.
    const std::uint32_t start = platform::GetTickCount32() - 5000;
    page->LinkStarted(start);
    // Counting live, once a second, in whole seconds.
    QTRY_VERIFY_WITH_TIMEOUT(page->GetDlgItemText(field::kTtff).endsWith(QString::fromUtf8(" s…")), 3000);
    const QString counting = page->GetDlgItemText(field::kTtff);
    EXPECT_GE(counting.section(' ', 0, 0).toInt(), 5);
    // No epoch has been fed so far, so the text can change only by the page's own clock.
    QTRY_VERIFY_WITH_TIMEOUT(page->GetDlgItemText(field::kTtff) != counting, 3000);

    AddNoFix(start + 1000);
    // The result comes from the epoch's tick and not from the time of display: 3200 ms after the
    // start gives 3.2 s, although the live count already stood at 5 or more. The fix at 4200 ms
    // then leaves it alone.
    AddFix(start + 3200, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(field::kTtff), QStringLiteral("3.2 s"), 3000);
    AddFix(start + 4200, 0, 0, 0);
    EXPECT_EQ(page->TimeToFirstFix(), 3200u);

    // After a cold start, fixes sent before the receiver reset do not count.
    const std::uint32_t cold = start + 10000;
    page->ColdStartSent(cold);
    // This fix still comes from before the reset took hold. Only the epoch without a fix at 600 ms
    // shows that the receiver has lost its position, so the fix at 4500 ms is the first to count,
    // measured from the cold start.
    AddFix(cold + 100, 0, 0, 0);
    EXPECT_FALSE(page->TimeToFirstFix());
    AddNoFix(cold + 600);
    AddFix(cold + 4500, 0, 0, 0);
    EXPECT_EQ(page->TimeToFirstFix(), 4500u);
    QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(field::kTtff), QStringLiteral("4.5 s"), 3000);

    // Stopped before a fix: nothing counts any more.
    page->LinkStarted(platform::GetTickCount32());
    page->LinkStopped(platform::GetTickCount32());
    QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(field::kTtff), QStringLiteral("-"), 3000);
}

TEST_F(FieldPageTest, DrawsOnlyWhileShown)
{
    OpenPage();
    // Waits for the first drawing, so that there is a picture to compare with later.
    QTRY_VERIFY_WITH_TIMEOUT(!page->DeviationBuffer().isNull(), 3000);
    const EpochRun run = NoisyRun(1000, 50, 3.0, 11);
    page->hide();
    const QImage hiddenDeviation = page->DeviationBuffer();
    const QImage hiddenSignal = page->SignalBuffer();
    const QString hiddenSamples = page->GetDlgItemText(field::kSamples);
    for (const FieldEpoch& epoch : run.epochs)
        page->AddEpoch(epoch);
    // A second page, shown later, refreshes once a refresh period has passed; the hidden page's
    // period, had it kept running, would have ended before.
    CFieldPpg clock(resources);
    clock.CreatePageWindow();
    clock.show();
    // Checked before feeding, so that the 50 awaited below can only come from a refresh after it.
    ASSERT_EQ(clock.GetDlgItemText(field::kSamples), "0");
    for (const FieldEpoch& epoch : run.epochs)
        clock.AddEpoch(epoch);
    QTRY_COMPARE_WITH_TIMEOUT(clock.GetDlgItemText(field::kSamples), QStringLiteral("50"), 3000);
    EXPECT_EQ(page->DeviationBuffer(), hiddenDeviation);
    EXPECT_EQ(page->SignalBuffer(), hiddenSignal);
    EXPECT_EQ(page->GetDlgItemText(field::kSamples), hiddenSamples);

    page->show();
    EXPECT_NE(page->DeviationBuffer(), hiddenDeviation) << "drawn as soon as it is shown";
    EXPECT_NE(page->SignalBuffer(), hiddenSignal);
    // The epochs that arrived while the page was hidden were counted all the same; only the
    // display waited.
    EXPECT_EQ(page->GetDlgItemText(field::kSamples), "50");
}

// The signal line is drawn in the mode of the epochs: per system for a reader in the all-systems
// mode, and as one line again when epochs of the other mode follow.
TEST_F(FieldPageTest, TheSignalLineTakesTheModeOfTheLatestEpoch)
{
    OpenPage();
    const EpochRun run = NoisyRun(1000, 40, 3.0, 5);
    // Draws the expected picture from the page's own history, at the same size and scale, so that
    // it can be compared with the page's buffer pixel by pixel.
    const auto drawn = [&](bool perSystem) {
        QImage picture = CreateSurface(page->SignalRect().size());
        DrawSignalPicture(picture, page->SignalRect().size(), page->Signals().Entries(), perSystem,
                          DrawingScale(ScreenSize()));
        return picture;
    };
    // Runs on through both modes: epochs 0 to 19 are fed as all systems and 20 to 39 as GPS, so
    // the awaited sample counts are 20 and 40.
    std::size_t fed = 0;
    for (const bool allSystems : {true, false}) {
        SCOPED_TRACE(allSystems ? "all systems" : "GPS");
        for (const std::size_t end = fed + run.epochs.size() / 2; fed < end; ++fed) {
            FieldEpoch epoch = run.epochs[fed];
            epoch.allSystems = allSystems;
            page->AddEpoch(epoch);
        }
        QTRY_COMPARE_WITH_TIMEOUT(page->GetDlgItemText(field::kSamples), QString::number(fed), 3000);
        EXPECT_EQ(page->SignalBuffer(), drawn(allSystems));
        // The two modes have to give different pictures here, or the match above would prove
        // nothing.
        EXPECT_NE(page->SignalBuffer(), drawn(!allSystems));
    }
}

TEST_F(FieldPageTest, AReceiverMovingFasterThanAWalkGetsANoteThatTheFiguresDescribeItsTrack)
{
    struct Case {
        const char* walk; // metres per second
        bool moving;
    };
    // Searches anew at each call, since the note comes and goes while the page lives.
    const auto notes = [this] {
        std::vector<QLabel*> found;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("moving: accuracy figures describe the track, not the receiver"))
                found.push_back(label);
        return found;
    };
    for (const Case c : {Case{"5", true}, Case{"0", false}}) {
        SCOPED_TRACE(std::string("--walk ") + c.walk);
        OpenPage({640, 480});
        FeedSimulatedRun(*page, SimulatedRun({"--seed", "2", "--static", "--ttff", "1", "--walk", c.walk}, 40), 40);
        // Waits until well over half of the run is shown, so that the missing note in the standing
        // case is not just a page without figures.
        QTRY_VERIFY_WITH_TIMEOUT(page->GetDlgItemText(field::kSamples).toInt() > 20, 3000);
        if (!c.moving) {
            EXPECT_TRUE(notes().empty());
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(notes().size(), std::size_t{1}, 3000);
        const QLabel* note = notes().front();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(page->rect().contains(note->geometry()));
        // The label has to be as high as its text needs when wrapped to this width, otherwise
        // lines would be cut off.
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control != note)
                EXPECT_FALSE(control->geometry().intersects(note->geometry())) << control->objectName().toStdString();
        // A new run starts without it.
        Click(field::kReset);
        EXPECT_TRUE(notes().empty());
    }
}

TEST_F(FieldPageTest, FitsTheHandheldScreensAndAPhone)
{
    const QSize screens[] = {{240, 320}, {320, 240}, {240, 240}, {480, 640}, {640, 480}, {480, 480}, {360, 720}};
    for (const QSize screen : screens) {
        OpenPage(screen);
        const std::string where = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        const QRect area = page->rect();
        // The two plots are painted by the page and are not child widgets, so their rectangles are
        // added by hand to be checked along with the controls.
        std::vector<std::pair<std::string, QRect>> placed = {{"deviation plot", page->DeviationRect()},
                                                             {"signal line", page->SignalRect()}};
        EXPECT_GE(page->DeviationRect().width(), 50 * DrawingScale(screen)) << where;
        EXPECT_GE(page->SignalRect().height(), 30 * DrawingScale(screen)) << where;
        const QFontMetrics metrics(page->font());
        // Direct children only: their geometry is in the page's coordinates, while that of deeper
        // children is relative to their own parent.
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const std::string name = where + " " + control->metaObject()->className() + " " +
                                     control->property("text").toString().toStdString();
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                // Leaves at least 4 pixels beside the caption.
                EXPECT_LE(metrics.horizontalAdvance(button->text()) + 4, button->width()) << name;
            }
            placed.emplace_back(name, control->geometry());
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(area.contains(placed[i].second)) << placed[i].first;
            // Comparing with the earlier entries only tests each pair once and no rectangle
            // against itself.
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                    << placed[i].first << " and " << placed[j].first;
            }
        }
        // Painting copies the pictures as drawn.
        const QImage shown = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Both sides are brought to the same pixel format first, because images of different
        // formats do not compare equal.
        EXPECT_EQ(shown.copy(page->DeviationRect()), page->DeviationBuffer().convertToFormat(QImage::Format_RGB32))
            << where;
        EXPECT_EQ(shown.copy(page->SignalRect()), page->SignalBuffer().convertToFormat(QImage::Format_RGB32)) << where;
    }
}
