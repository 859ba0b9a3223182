// The automatic receiver search: the signature test, the order of the probes over ports and
// rates, what counts as a receiver, and the Setup page around a search.
#include "SetupPageFixture.h"

#include "ui/setup/ReceiverSearch.h"
#include "ui/setup/SetupSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

using Probe = std::pair<QString, int>;

TEST(ReceiverSignature, EverySystemsTalkersOnlyInTheAllSystemsMode)
{
    const struct {
        std::string_view bytes;
        bool byDefault, allSystems;
    } cases[] = {
        {"$GPGGA,", true, true},  {"$PSRF104", true, true}, {"$GNRMC,", false, true}, {"$GLGSV,", false, true},
        {"$GAGSV,", false, true}, {"$GBGSV,", false, true}, {"$BDGSA,", false, true}, {"$GQGSV,", false, true},
        {"$GIGSV,", false, true}, {"$QZGSV,", false, true}, {"$PQGSV,", false, true}, {"$GXGSV,", false, false},
        {"$gngga", false, false}, {"noise", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(HasReceiverSignature(c.bytes), c.byDefault);
        EXPECT_EQ(HasReceiverSignature(c.bytes, true), c.allSystems);
    }
}

TEST(ReceiverSignature, FindsTalkerOrProprietaryStartsAnywhere)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view bytes;
        bool found;
    } cases[] = {
        {"$GPGGA,013345,2411.1630,N*17\r\n", true},
        {"$PSRF104,0,0*1D\r\n", true},
        {"noise \xff\xfe$GPRMC,", true},
        {"\0\0\0$GPGSV"sv, true}, // zero bytes are noise, not an end
        {"$GNGGA,\0$PS"sv, true},
        {"$GNGGA,013345*17\r\n", false},
        {"GPGGA,$G P,$gp,$ps", false},
        {"$G\0P"sv, false},
        {"", false},
        {"$G", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(HasReceiverSignature(c.bytes), c.found);
    }
}

// A search over entries the test gives, recording the probes and how the event loop fared.
class SearchRun {
public:
    explicit SearchRun(std::vector<ReceiverSearch::Entry> entries, SetupSettings settings = {})
        : m_entries(std::move(entries)), m_settings(std::move(settings))
    {}

    ReceiverSearch::Outcome Run()
    {
        ReceiverSearch search(
            [this](int index) -> std::optional<ReceiverSearch::Entry> {
                ++asked;
                if (index >= int(m_entries.size()))
                    return std::nullopt;
                return m_entries[std::size_t(index)];
            },
            m_settings);
        QObject::connect(&search, &ReceiverSearch::Probing,
                         [this](const QString& port, int baud) { probes.emplace_back(port, baud); });
        std::optional<ReceiverSearch::Outcome> outcome;
        QObject::connect(&search, &ReceiverSearch::Finished, [&](const ReceiverSearch::Outcome& o) { outcome = o; });
        // Ticks that arrive while the search runs show that the thread keeps handling events.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticksDuringSearch += outcome ? 0 : 1; });
        ticker.start(50);
        search.Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 7 * 2 * 2500 * int(m_entries.size() + 1)));
        return outcome.value_or(ReceiverSearch::Outcome{});
    }

    std::vector<Probe> probes;
    int asked = 0;
    int ticksDuringSearch = 0;

private:
    std::vector<ReceiverSearch::Entry> m_entries;
    SetupSettings m_settings;
};

class ReceiverSearchTest : public SetupPageTest {};

// Every rate opens the receiver's port again right after the last probe closed it; the simulator
// keeps its end open and leaves the port's modes alone, as pty bridges do.
TEST_F(ReceiverSearchTest, ReceiverAt9600IsFoundAfterEveryPortAt4800And57600)
{
    SimReceiver sim({"--baud", "9600"});
    portMap->Pin(1, sim.Path());
    // COM2 has nothing behind it: opening fails at once and costs no listening.
    SearchRun run({{"COM1: (receiver)", true}, {"COM2:", true}});
    const ReceiverSearch::Outcome outcome = run.Run();

    const std::vector<Probe> order{
        {"COM1:", 4800}, {"COM2:", 4800}, {"COM1:", 57600}, {"COM2:", 57600}, {"COM1:", 9600}};
    EXPECT_EQ(run.probes, order);
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.entryText, "COM1: (receiver)");
    EXPECT_EQ(outcome.baudRate, 9600);
    EXPECT_GT(run.ticksDuringSearch, 0) << "the event loop stood still during the search";
    EXPECT_TRUE(PortIsFree(sim.Path()));
}

TEST_F(ReceiverSearchTest, ProprietaryOnlyReceiverIsFound)
{
    SimReceiver sim({"--baud", "4800", "--proprietary-only"});
    portMap->Pin(3, sim.Path());
    SearchRun run({{"COM3:", true}});
    const ReceiverSearch::Outcome outcome = run.Run();
    EXPECT_EQ(run.probes, (std::vector<Probe>{{"COM3:", 4800}}));
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.entryText, "COM3:");
    EXPECT_EQ(outcome.baudRate, 4800);
}

TEST_F(ReceiverSearchTest, CombinedTalkerReceiverIsFoundInTheAllSystemsMode)
{
    // A receiver that sends only "$GN" sentences.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile capture(dir.filePath("gn.nmea"));
    ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
    capture.write("$GNRMC,000951.00,A,4404.13570,N,12118.85775,W,0.124,,100117,,,A*77\r\n"
                  "$GNGGA,000951.00,4404.13570,N,12118.85775,W,1,12,1.01,1139.7,M,-21.4,M,,*4E\r\n");
    capture.close();
    SimReceiver sim({"--baud", "4800", "--replay", capture.fileName()});
    portMap->Pin(4, sim.Path());
    SetupSettings allSystems;
    allSystems.m_nAllSystems = 1;
    SearchRun run({{"COM4:", true}}, allSystems);
    const ReceiverSearch::Outcome outcome = run.Run();
    EXPECT_EQ(run.probes, (std::vector<Probe>{{"COM4:", 4800}}));
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.baudRate, 4800);
}

TEST_F(ReceiverSearchTest, PortOfAnotherDriverIsNeverOpened)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SearchRun run({{"COM1: (modem)", false}, {"COM2:", true}});
    const ReceiverSearch::Outcome outcome = run.Run();
    for (const Probe& probe : run.probes)
        EXPECT_NE(probe.first, "COM1:");
    EXPECT_EQ(run.probes.size(), ReceiverSearch::kBaudRates.size());
    EXPECT_FALSE(outcome.found);
}

TEST_F(ReceiverSearchTest, EmptyListEndsAtOnceWithoutProbes)
{
    SearchRun run({});
    const ReceiverSearch::Outcome outcome = run.Run();
    EXPECT_FALSE(outcome.found);
    EXPECT_TRUE(run.probes.empty());
    // The entry count is asked again at every rate.
    EXPECT_EQ(run.asked, int(ReceiverSearch::kBaudRates.size()));
}

// The page: nothing behind any port name, so every probe fails to open.
TEST_F(ReceiverSearchTest, PageWithoutReceiversSaysGpsNotFoundAndKeepsItsSelections)
{
    SaveSettings("COM4:", 19200);
    OpenPages();
    Click(kScan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "GPS not found.");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(page->ComboBox(kPortList)->currentIndex(), 3);
    EXPECT_EQ(page->GetDlgItemText(kBaudList), "19200");
    ExpectStoppedLook();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReceiverSearchTest, PageSelectsTheFoundPortAndRateWithoutStartingOrSaving)
{
    SimReceiver sim({"--baud", "57600"});
    portMap->Pin(2, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    const QString entry = page->ComboBox(kPortList)->itemText(1);
    ASSERT_TRUE(entry.startsWith("COM2:"));

    int ticksWhileSearching = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileSearching += Enabled(kScan) ? 0 : 1; });
    ticker.start(50);
    Click(kScan);
    // While searching: the wait cursor, and nothing that could disturb the search is enabled.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    for (int id : {kScan, kStartStop, kPortList, kBaudList})
        EXPECT_FALSE(Enabled(id)) << id;

    EXPECT_TRUE(QTest::qWaitFor([&] { return Enabled(kScan); }, 20000));
    EXPECT_GT(ticksWhileSearching, 0) << "the window stood still during the search";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(page->ComboBox(kPortList)->currentIndex(), 1);
    EXPECT_EQ(page->m_strPortName, entry);
    EXPECT_EQ(page->m_strBaudRate, "57600");
    EXPECT_EQ(page->GetDlgItemText(kBaudList), "57600");
    ExpectStoppedLook();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(PortIsFree(sim.Path()));
    QSettings settings = platform::UserSettings();
    EXPECT_EQ(settings.value("PortName").toString(), "COM1:");
    EXPECT_EQ(settings.value("BaudRate").toString(), "4800");
}

TEST_F(ReceiverSearchTest, StartClickedJustBeforeTheSearchRunsAfterIt)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop); // the start follows 100 ms later
    Click(kScan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, 20000));
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReceiverSearchTest, ClosingThePageDuringASearchEndsItCleanly)
{
    SimReceiver sim({"--baud", "9600"});
    portMap->Pin(1, sim.Path());
    OpenPages();
    Click(kScan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PortIsFree(sim.Path()); }, 5000)); // a probe holds the port
    page->DestroyPageWindow();
    EXPECT_TRUE(PortIsFree(sim.Path()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    page.reset();
    QTest::qWait(100); // a report queued by the ended probe finds nobody
    EXPECT_TRUE(boxes.empty());
}

} // namespace
