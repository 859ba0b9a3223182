// The interference watch in the window, end to end: the simulated receiver behind a pseudo-terminal,
// jammed or not, read by the Setup page; the Field page shows the watch's events and GPS Info in the
// all-systems mode names an open one in its strip. The run's site survey reaches the Sky view too.
#include "SetupPageFixture.h"

#include "platform/ports/UserSettings.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/SkyView.h"

#include <QComboBox>
#include <QImage>

namespace {

constexpr int kStartLimitMs = 10000;
constexpr int kWatchLimitMs = 20000;
// The simulator sends ten epochs a second, the fix 0.3 s after the start; signals are jammed by
// 14 dB from its third second for four seconds.
const QStringList kReceiver = {"--baud",   "115200", "--rate", "10",        "--ttff",     "0.3",
                               "--static", "--seed", "4",      "--systems", "gps,galileo"};
const QStringList kJamming = {"--jam", "3,4,14"};
// Past the jamming's end and the watch's clearing time.
constexpr double kRunSeconds = 9.0;

class InterferenceWatchTest : public SetupPageTest {
protected:
    // A quick watch: events open after 0.3 s of suspicion and close after 1 s without.
    static void SaveQuickWatch()
    {
        QSettings settings = platform::UserSettings();
        settings.beginGroup(QStringLiteral("Interference"));
        settings.setValue(QStringLiteral("open_seconds"), QStringLiteral("0.3"));
        settings.setValue(QStringLiteral("clear_seconds"), QStringLiteral("1"));
        settings.endGroup();
        settings.sync();
    }

    // Starts the receiver with both pages, in the all-systems mode or not.
    void Start(CFieldPpg& field, const QStringList& args, bool allSystems)
    {
        sim = std::make_unique<SimReceiver>(args);
        portMap->Pin(1, sim->Path());
        SaveSettings("COM1:", 115200);
        SaveQuickWatch();
        OpenPages();
        page->m_bAllSystemsForRun = allSystems;
        page->m_pFieldPage = &field;
        field.CreatePageWindow();
        info->show();
        Click(kStartStop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    }
    void Stop(CFieldPpg& field)
    {
        Click(kStartStop);
        page->m_pFieldPage = nullptr;
        field.DestroyPageWindow();
    }

    // The watch's clock at the latest reading the Field page took: it follows the receiver's epochs.
    static double WatchSeconds(const CFieldPpg& field)
    {
        const auto& samples = field.Interference().Samples();
        return samples.empty() ? 0.0 : (samples.back().tickMs - samples.front().tickMs) / 1000.0;
    }

    static std::vector<InterferenceHistory::Event> EventsOf(const CFieldPpg& field, InterferenceKind kind)
    {
        std::vector<InterferenceHistory::Event> events;
        for (const InterferenceHistory::Event& e : field.Interference().Events())
            if (e.event.kind == kind)
                events.push_back(e);
        return events;
    }

    std::unique_ptr<SimReceiver> sim;
};

TEST_F(InterferenceWatchTest, JammingShowsOnTheFieldPageAndInTheAllSystemsStripUntilItEnds)
{
    CFieldPpg field(resources);
    Start(field, kReceiver + kJamming, true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->InterferenceStripText().isEmpty(); }, kWatchLimitMs)) << "no strip";
    const QString strip = info->InterferenceStripText();
    RecordProperty("strip", strip.toStdString());
    EXPECT_TRUE(strip.startsWith(QString::fromUtf8("Jamming suspected on L1: \u2212"))) << strip.toStdString();
    EXPECT_TRUE(strip.contains(QStringLiteral(" signals"))) << strip.toStdString();
    // The strip is painted across the page's foot, amber or red.
    const QRect rect = info->InterferenceStripRect();
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(rect.bottom(), info->height() - 1);
    const QRgb painted = info->grab(QRect(rect.left(), rect.center().y(), 1, 1)).toImage().pixel(0, 0);
    EXPECT_TRUE(painted == qRgb(0xFF, 0xC0, 0x40) || painted == qRgb(0xC0, 0x00, 0x00)) << std::hex << painted;

    // The Field page holds the event open on L1 and shows L1 jammed now.
    ASSERT_EQ(EventsOf(field, InterferenceKind::Jamming).size(), 1u);
    const InterferenceHistory::Event opened = EventsOf(field, InterferenceKind::Jamming).front();
    EXPECT_TRUE(opened.event.bands & BandBit(FrequencyBand::L1));
    ASSERT_TRUE(opened.event.evidence.medianCn0Change);
    EXPECT_LE(*opened.event.evidence.medianCn0Change, -6.0);

    // Once the jamming is over the event closes and the strip goes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto events = EventsOf(field, InterferenceKind::Jamming);
            return !events.empty() && events.back().endTickMs && info->InterferenceStripText().isEmpty();
        },
        kWatchLimitMs));
    EXPECT_TRUE(info->InterferenceStripRect().isEmpty());
    EXPECT_EQ(field.Interference().Levels()[0][0], InterferenceLevel::Clear);
    EXPECT_TRUE(EventsOf(field, InterferenceKind::Spoofing).empty());
    Stop(field);
}

TEST_F(InterferenceWatchTest, APlainRunShowsNoEvent)
{
    CFieldPpg field(resources);
    Start(field, kReceiver, true);
    // The watch judged L1 against its baselines for as long as the jammed run takes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WatchSeconds(field) >= kRunSeconds; }, kWatchLimitMs));
    EXPECT_TRUE(field.Interference().BandsSeen() & BandBit(FrequencyBand::L1));
    EXPECT_TRUE(field.Interference().Events().empty());
    EXPECT_TRUE(info->InterferenceStripText().isEmpty());
    Stop(field);
}

TEST_F(InterferenceWatchTest, TheRunsSurveyReachesTheFieldPagesSkyView)
{
    CFieldPpg field(resources);
    Start(field, kReceiver, false);
    field.OpenSkyView();
    CSkyView* sky = field.SkyView();
    ASSERT_NE(sky, nullptr);
    // The picker lists the signals the survey keeps a history of, after its first entry.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sky->Refresh();
            return sky->Picker()->count() > 1;
        },
        kWatchLimitMs));
    Stop(field);
}

TEST_F(InterferenceWatchTest, TheDefaultModeShowsNoStrip)
{
    CFieldPpg field(resources);
    Start(field, kReceiver + kJamming, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !EventsOf(field, InterferenceKind::Jamming).empty(); }, kWatchLimitMs));
    EXPECT_FALSE(info->AllSystems());
    EXPECT_TRUE(info->InterferenceStripText().isEmpty());
    EXPECT_TRUE(info->InterferenceStripRect().isEmpty());
    Stop(field);
}

} // namespace
