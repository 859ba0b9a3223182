// The receiver search in the desktop layout: a line above the log tells the port and the rate
// being tried, then what the search found or that it found nothing. Outside that layout the line
// stays hidden and the page looks as described.
#include "SetupPageFixture.h"

#include "platform/ui/PropertySheet.h"

#include <QLabel>

#include <algorithm>
#include <initializer_list>

namespace {

class DesktopSearchTest : public SetupPageTest {
protected:
    // Both pages in a sheet on a desktop screen, at the sheet's opening size.
    void OpenSheet()
    {
        platform::ui::SetScreenSizeOverride(QSize(1920, 1080));
        info = std::make_unique<CStatusPpg>(resources);
        page = std::make_unique<CGeneralPpg>(resources, portMap);
        page->m_pStatusPage = info.get();
        sheet = std::make_unique<platform::ui::CPropertySheet>();
        sheet->AddPage(page.get());
        sheet->AddPage(info.get());
        sheet->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->HasWindow(); }, 5000));
        line = page->findChild<QLabel*>(QStringLiteral("searchLine"));
        ASSERT_NE(line, nullptr);
    }
    // The sheet's window as large as the screen allows.
    void Maximise()
    {
        sheet->setGeometry(platform::ui::AvailableGeometry().adjusted(0, 40, 0, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->InDesktopLayout(); }, 5000));
    }
    bool LineSays(std::initializer_list<const char*> words) const
    {
        return std::all_of(words.begin(), words.end(), [&](const char* word) { return line->text().contains(word); });
    }

    std::unique_ptr<platform::ui::CPropertySheet> sheet;
    QLabel* line = nullptr;
};

TEST_F(DesktopSearchTest, LineTellsThePortAndRateTriedThenWhereTheReceiverAnswered)
{
    PtyPair silent; // a port with nothing behind it that talks
    ASSERT_TRUE(silent.Ok());
    portMap->Pin(1, QString::fromStdString(silent.SlavePath()));
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(2, sim.Path());
    OpenSheet();
    Maximise();
    Click(kScan);
    // The silent port is listened to for two seconds: long enough to read the line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return LineSays({"COM1:", "4800"}); }, 5000)) << line->text().toStdString();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return LineSays({"found", "COM2:", "4800"});
        },
        15000))
        << line->text().toStdString();
    EXPECT_EQ(page->m_strBaudRate, "4800");
    EXPECT_TRUE(boxes.empty());
    // The line stands whole on the page, above the log.
    EXPECT_TRUE(page->rect().contains(line->geometry()));
    EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text()));
    EXPECT_LT(line->geometry().bottom(), page->GetDlgItem(kLog)->y());
}

TEST_F(DesktopSearchTest, LineSaysNothingWasFoundAndStaysHiddenAtTheOpeningSize)
{
    OpenSheet();
    Click(kScan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000));
    // The described outcome: the message box, and no line on the page.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "GPS not found.");
    EXPECT_FALSE(page->InDesktopLayout());
    EXPECT_FALSE(line->isVisible());
    Maximise();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(LineSays({"No receiver found"})) << line->text().toStdString();
}

} // namespace
