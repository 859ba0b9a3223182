#include "PageFixture.h"

#include "platform/ui/PropertySheet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace platform::ui;

namespace {

bool Has(const std::vector<std::string>& steps, const std::string& step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

QPushButton* SheetButton(CPropertySheet& sheet, QDialogButtonBox::StandardButton which)
{
    return sheet.findChild<QDialogButtonBox*>()->button(which);
}

} // namespace

class SheetFixture : public PageFixture {
protected:
    SheetFixture()
    {
        sheet.AddPage(&setup);
        sheet.AddPage(&info);
        sheet.AddPage(&about);
    }
    ~SheetFixture() override = default;

    RecordingPage setup{module, 1};
    RecordingPage info{module, 1};
    RecordingPage about{module, 1};
    CPropertySheet sheet;
};

using Sheet = SheetFixture;

TEST_F(Sheet, TabsInAddingOrderAndCaption)
{
    module.templates[1].title = "Setup";
    sheet.SetTitle("Satlook 3.0");
    EXPECT_EQ(sheet.windowTitle(), "Satlook 3.0");
    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->widget(0), &setup);
    EXPECT_EQ(tabs->widget(1), &info);
    EXPECT_EQ(tabs->widget(2), &about);
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.GetPage(1), &info);
}

TEST_F(Sheet, PageWindowIsCreatedTheFirstTimeThePageIsShown)
{
    EXPECT_FALSE(setup.HasWindow()) << "nothing before the sheet shows";
    sheet.show();
    EXPECT_TRUE(setup.HasWindow());
    EXPECT_FALSE(info.HasWindow());
    EXPECT_FALSE(about.HasWindow());

    sheet.SetActivePage(2);
    EXPECT_TRUE(about.HasWindow());
    EXPECT_FALSE(info.HasWindow());
    EXPECT_EQ(sheet.GetActivePage(), &about);
    EXPECT_EQ(std::count(about.steps.begin(), about.steps.end(), "init"), 1);
}

TEST_F(Sheet, LeavingRunsExchangeTowardsMembersAndReturningTowardsControls)
{
    sheet.show();
    setup.ComboBox(10)->setCurrentIndex(1);
    sheet.SetActivePage(1);
    EXPECT_EQ(setup.comboText, "4800");

    setup.comboText = "alpha";
    sheet.SetActivePage(0);
    EXPECT_EQ(setup.ComboBox(10)->currentText(), "Alpha");
    EXPECT_EQ(std::count(setup.steps.begin(), setup.steps.end(), "init"), 1) << "created once";
}

TEST_F(Sheet, PageAreaHoldsTheFrame)
{
    sheet.show();
    EXPECT_GE(setup.width(), 240);
    EXPECT_GE(setup.height(), 163);
}

TEST_F(Sheet, OkExchangesThenRunsOnOkForCreatedPagesThenDestroysThem)
{
    sheet.show();
    sheet.SetActivePage(2);
    about.ComboBox(10)->setCurrentIndex(2);
    SheetButton(sheet, QDialogButtonBox::Ok)->click();

    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(about.comboText, "Alpha") << "the current page's exchange ran";
    for (RecordingPage* page : {&setup, &about}) {
        const auto ok = std::find(page->steps.begin(), page->steps.end(), "ok");
        ASSERT_NE(ok, page->steps.end());
        EXPECT_TRUE(std::find(ok, page->steps.end(), "destroy with controls") != page->steps.end())
            << "OnOK comes before the window goes";
        EXPECT_FALSE(page->HasWindow());
    }
    EXPECT_TRUE(info.steps.empty()) << "a page never shown has no window to close";
}

TEST_F(Sheet, EveryOtherWayOfClosingSkipsExchangeAndOnOk)
{
    const std::pair<const char*, std::function<void(CPropertySheet&)>> ways[] = {
        {"Cancel", [](CPropertySheet& s) { SheetButton(s, QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [](CPropertySheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
        {"close", [](CPropertySheet& s) { s.close(); }},
    };
    for (const auto& [name, closeSheet] : ways) {
        RecordingPage page(module, 1);
        CPropertySheet closing;
        closing.AddPage(&page);
        closing.show();
        page.ComboBox(10)->setCurrentIndex(1);
        closeSheet(closing);
        EXPECT_EQ(closing.result(), QDialog::Rejected) << name;
        EXPECT_FALSE(closing.isVisible()) << name;
        EXPECT_FALSE(Has(page.steps, "ok")) << name;
        EXPECT_FALSE(Has(page.steps, "to members")) << name;
        EXPECT_TRUE(Has(page.steps, "destroy with controls")) << name;
        EXPECT_FALSE(page.HasWindow()) << name;
    }
}

TEST_F(Sheet, DoModalReturnsTheResult)
{
    QTimer::singleShot(0, &sheet, [this] { SheetButton(sheet, QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(sheet.DoModal(), QDialog::Accepted);
    QTimer::singleShot(0, &sheet, [this] { sheet.close(); });
    EXPECT_EQ(sheet.DoModal(), QDialog::Rejected);
    EXPECT_EQ(std::count(setup.steps.begin(), setup.steps.end(), "init"), 2) << "a new window each run";
}

TEST_F(Sheet, RemovePageDestroysItsWindowAndGivesThePageBack)
{
    sheet.show();
    sheet.RemovePage(&setup);
    EXPECT_TRUE(Has(setup.steps, "destroy with controls"));
    EXPECT_EQ(setup.parent(), nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(0), &info);
    EXPECT_TRUE(info.HasWindow()) << "the page now in front is shown";
}

TEST_F(Sheet, OnASmallScreenTheSheetFillsItAndATapWorksOnEveryControl)
{
    // The fixture's screen is the 240 x 320 handheld screen.
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.frameGeometry(), AvailableGeometry());
    EXPECT_EQ(setup.parentWidget()->mapTo(&sheet, QPoint(0, 0)).x(), 0) << "the page area starts at the edge";
    EXPECT_EQ(setup.parentWidget()->width(), sheet.width()) << "and ends at the other";

    // The device is registered with the window system until it is deleted.
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    const auto tap = [&](QWidget* widget, QPoint at) {
        QTest::touchEvent(&sheet, touchScreen.get()).press(0, at, widget);
        QTest::touchEvent(&sheet, touchScreen.get()).release(0, at, widget);
        QCoreApplication::processEvents();
    };
    QComboBox* combo = setup.ComboBox(10);
    tap(combo, combo->rect().center());
    EXPECT_TRUE(combo->view()->isVisible()) << "the list opens";
    combo->hidePopup();

    tap(setup.Button(12), setup.Button(12)->rect().center());
    EXPECT_EQ(setup.commands, std::vector<int>{12});
    tap(setup.Button(13), setup.Button(13)->rect().center());
    EXPECT_EQ(setup.commands, std::vector<int>{12}) << "a disabled button stays silent";

    auto* tabs = sheet.findChild<QTabBar*>();
    tap(tabs, tabs->tabRect(2).center());
    EXPECT_EQ(sheet.GetActivePage(), &about);

    QPushButton* ok = SheetButton(sheet, QDialogButtonBox::Ok);
    tap(ok, ok->rect().center());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(Sheet, ANormalDialogTooLargeForTheScreenFillsItInstead)
{
    // 700 x 480 is no small screen, but a page 300 units high cannot stand in a normal dialog on it.
    module.templates[9] = TestTemplate("Tall", {TestItem(10, kClassComboBox, kDropList, {4, 280, 91, 89})});
    module.templates[9].frame = {0, 0, 137, 300};
    SetScreenSizeOverride(QSize(700, 480));
    RecordingPage tall(module, 9);
    CPropertySheet tallSheet;
    tallSheet.AddPage(&tall);
    tallSheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tallSheet.frameGeometry(), AvailableGeometry());

    SetScreenSizeOverride(QSize(1920, 1080));
    QCoreApplication::processEvents();
    EXPECT_TRUE(AvailableGeometry().contains(tallSheet.frameGeometry()));
    EXPECT_LT(tallSheet.width(), 1920) << "a normal dialog again";
    EXPECT_GT(tall.parentWidget()->mapTo(&tallSheet, QPoint(0, 0)).x(), 0) << "with its margins back";
}

TEST(SheetOwnership, PagesAndSheetMayGoInEitherOrder)
{
    TestModule module;
    module.templates[1] = TestTemplate("One", {});
    auto sheet = std::make_unique<CPropertySheet>();
    {
        RecordingPage page(module, 1);
        sheet->AddPage(&page);
        auto other = std::make_unique<RecordingPage>(module, 1);
        sheet->AddPage(other.get());
        sheet->show();
        sheet->RemovePage(other.get());
        EXPECT_EQ(sheet->GetPageCount(), 1);
    } // the page goes first
    EXPECT_EQ(sheet->GetPageCount(), 0);
    EXPECT_EQ(sheet->GetPage(0), nullptr);
    sheet.reset();

    RecordingPage survivor(module, 1);
    {
        CPropertySheet shortLived;
        shortLived.AddPage(&survivor);
    } // the sheet goes first and must not delete the page
    EXPECT_EQ(survivor.parent(), nullptr);
    EXPECT_EQ(survivor.Title(), "One");
}
