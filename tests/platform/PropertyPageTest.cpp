#include "PageFixture.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/Relayout.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace platform::ui;

namespace {

QRect Pixels(DialogRect rect)
{
    // 7 x 13 pixels per 4 x 8 dialog units, edges rounded half away from zero.
    auto round = [](double value) { return static_cast<int>(value + 0.5); };
    const int left = round(rect.x * 7 / 4.0);
    const int top = round(rect.y * 13 / 8.0);
    return {left, top, round((rect.x + rect.cx) * 7 / 4.0) - left, round((rect.y + rect.cy) * 13 / 8.0) - top};
}

} // namespace

using PageControls = PageFixture;

TEST_F(PageControls, AreCreatedFromTheTemplateOnlyWhenTheWindowIsCreated)
{
    RecordingPage page(module, 1);
    EXPECT_EQ(page.Title(), "Tested");
    EXPECT_FALSE(page.HasWindow());
    EXPECT_FALSE(page.IsWindowEnabled());
    EXPECT_EQ(page.GetDlgItem(10), nullptr);

    page.CreatePageWindow();
    EXPECT_TRUE(page.HasWindow());
    EXPECT_TRUE(page.IsWindowEnabled());
    EXPECT_EQ(page.steps, (std::vector<std::string>{"to controls", "init", "size"}));

    ASSERT_NE(page.ComboBox(10), nullptr);
    EXPECT_FALSE(page.ComboBox(10)->isEditable());
    EXPECT_EQ(page.ComboBox(10)->count(), 3);
    EXPECT_EQ(page.ComboBox(10)->itemText(2), "Alpha");
    EXPECT_EQ(page.ComboBox(10)->currentIndex(), -1) << "filled, but nothing selected yet";
    page.ComboBox(10)->addItem("COM1:");
    EXPECT_EQ(page.ComboBox(10)->currentIndex(), -1);
    ASSERT_NE(page.Static(11), nullptr);
    EXPECT_EQ(page.Static(11)->text(), "") << "the first exchange pushed the page's empty member";
    EXPECT_FALSE(page.Static(11)->wordWrap());
    EXPECT_TRUE(page.Static(11)->alignment() & Qt::AlignLeft);
    ASSERT_NE(page.Button(12), nullptr);
    EXPECT_EQ(page.Button(12)->text(), "Push");
    EXPECT_TRUE(page.Button(12)->isEnabled());
    ASSERT_NE(page.Button(13), nullptr);
    EXPECT_FALSE(page.Button(13)->isEnabled()) << "style bit 0x08000000 starts a control disabled";
    QPlainTextEdit* log = page.Edit(14);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    ASSERT_NE(page.Static(15), nullptr);
    EXPECT_EQ(page.Static(15)->pixmap().size(), QSize(5, 5));
    auto* list = qobject_cast<QListWidget*>(page.GetDlgItem(16));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);

    EXPECT_EQ(page.Static(12), nullptr) << "typed accessors answer only for their kind";
    EXPECT_EQ(page.GetDlgItem(99), nullptr);
    EXPECT_EQ(page.GetDlgItem(14)->geometry(), Pixels({4, 47, 129, 40}));
}

TEST_F(PageControls, DropDownListIsOneSelectionFieldHigh)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    const QRect expected = Pixels({42, 3, 91, 89});
    EXPECT_EQ(page.ComboBox(10)->geometry(), QRect(expected.topLeft(), QSize(expected.width(), 20)));
}

TEST_F(PageControls, TabOrderFollowsTemplateOrderOverTabStops)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    const std::vector<QWidget*> stops = {page.GetDlgItem(10), page.GetDlgItem(12), page.GetDlgItem(13),
                                         page.GetDlgItem(14), page.GetDlgItem(16)};
    std::vector<QWidget*> chain;
    for (QWidget* widget = stops.front(); chain.size() < stops.size(); widget = widget->nextInFocusChain()) {
        if (std::find(stops.begin(), stops.end(), widget) != stops.end())
            chain.push_back(widget);
    }
    EXPECT_EQ(chain, stops);
    EXPECT_EQ(page.GetDlgItem(11)->focusPolicy(), Qt::NoFocus);
}

TEST_F(PageControls, PushButtonClickReachesOnCommandWithItsId)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    QTest::mouseClick(page.Button(12), Qt::LeftButton);
    page.Button(13)->click(); // disabled: no command
    EXPECT_EQ(page.commands, std::vector<int>{12});
}

TEST_F(PageControls, DestroyRunsOnDestroyWithControlsThenRemovesThem)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.DestroyPageWindow();
    EXPECT_EQ(page.steps.back(), "destroy with controls");
    EXPECT_FALSE(page.HasWindow());
    EXPECT_FALSE(page.IsWindowEnabled());
    EXPECT_EQ(page.GetDlgItem(10), nullptr);
    EXPECT_TRUE(page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());

    page.CreatePageWindow(); // a sheet shown again creates the window anew
    EXPECT_EQ(page.ComboBox(10)->count(), 3);
}

TEST_F(PageControls, DisabledPageIsNotEnabled)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.setEnabled(false);
    EXPECT_FALSE(page.IsWindowEnabled());
}

using PageExchange = PageFixture;

struct ListExchangeCase {
    const char* name;
    int selectedBefore;
    QString member;
    int selectedAfter;
};

TEST_F(PageExchange, ListTextTowardsControlsSelectsWholeTextIgnoringCase)
{
    const ListExchangeCase cases[] = {
        {"exact", -1, "4800", 1},
        {"other case", 0, "ALPHA", 2},
        {"prefix only keeps selection", 2, "48", 2},
        {"no match keeps selection", 1, "9600", 1},
        {"empty keeps no selection", -1, "", -1},
    };
    for (const auto& c : cases) {
        RecordingPage page(module, 1);
        page.CreatePageWindow();
        page.ComboBox(10)->setCurrentIndex(c.selectedBefore);
        page.comboText = c.member;
        page.UpdateData(false);
        EXPECT_EQ(page.ComboBox(10)->currentIndex(), c.selectedAfter) << c.name;
    }
}

TEST_F(PageExchange, ListTextTowardsMembersTakesSelectedEntryOrEmpty)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.comboText = "stale";
    page.ComboBox(10)->setCurrentIndex(-1);
    page.UpdateData(true);
    EXPECT_EQ(page.comboText, "");
    page.ComboBox(10)->setCurrentIndex(2);
    page.UpdateData(true);
    EXPECT_EQ(page.comboText, "Alpha");
}

TEST_F(PageExchange, TextGoesBothWays)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.SetDlgItemText(11, "Label");
    page.UpdateData(true);
    EXPECT_EQ(page.labelText, "Label");
    page.labelText = "N 24\u00B011'9\"";
    page.UpdateData(false);
    EXPECT_EQ(page.Static(11)->text(), page.labelText);
}

TEST_F(PageExchange, SetAndGetItemTextByKind)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.SetDlgItemText(12, "Stop GPS");
    page.SetDlgItemText(14, "$GPGGA\r\n");
    page.SetDlgItemText(10, "ignored");
    EXPECT_EQ(page.GetDlgItemText(12), "Stop GPS");
    EXPECT_EQ(page.GetDlgItemText(14), "$GPGGA\n") << "the edit keeps lines, not CR LF pairs";
    EXPECT_EQ(page.ComboBox(10)->count(), 3);
    EXPECT_EQ(page.GetDlgItemText(10), "");
    EXPECT_EQ(page.GetDlgItemText(99), "");
}

using PageRelayout = PageFixture;

TEST_F(PageRelayout, MovesEveryControlAndRefreshesFromTheTemplate)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.ComboBox(10)->setCurrentIndex(1);
    qobject_cast<QListWidget*>(page.GetDlgItem(16))->setCurrentRow(-1);
    page.Static(11)->setText("changed at run time");
    page.Button(12)->setText("changed too");
    page.Static(15)->clear();
    page.Edit(14)->setPlainText("line 1\nline 2");

    EXPECT_TRUE(RelayoutFromTemplate(module, &page, 2));

    for (const DialogItem& item : module.templates[2].items) {
        if (item.id != 10) {
            EXPECT_EQ(page.GetDlgItem(item.id)->geometry(), Pixels(item.rect)) << item.id;
        }
    }
    EXPECT_EQ(page.ComboBox(10)->geometry().topLeft(), Pixels(module.templates[2].items[0].rect).topLeft());
    EXPECT_EQ(page.ComboBox(10)->currentIndex(), 1) << "a selection is kept";
    EXPECT_EQ(qobject_cast<QListWidget*>(page.GetDlgItem(16))->currentRow(), -1) << "no selection stays none";
    EXPECT_EQ(page.Static(11)->text(), "Label") << "a static gets its template text back";
    EXPECT_EQ(page.Button(12)->text(), "Push");
    EXPECT_EQ(page.Static(15)->pixmap().size(), QSize(5, 5)) << "a picture static gets its picture back";
    EXPECT_EQ(page.Edit(14)->toPlainText(), "line 1\nline 2") << "edits are left alone";
    EXPECT_TRUE(page.updatesEnabled());
}

TEST_F(PageRelayout, MissingPictureKeepsTheOldOne)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    module.pictures.clear();
    RelayoutFromTemplate(module, &page, 2);
    EXPECT_EQ(page.Static(15)->pixmap().size(), QSize(5, 5));
}

TEST_F(PageRelayout, MissingControlStopsTheWalkButEarlierMovesApply)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    const QRect editBefore = page.Edit(14)->geometry();

    EXPECT_FALSE(RelayoutFromTemplate(module, &page, 3));
    EXPECT_EQ(page.Button(12)->geometry(), Pixels({60, 70, 40, 12})) << "before the missing id: moved";
    EXPECT_EQ(page.Edit(14)->geometry(), editBefore) << "after the missing id: not moved";
}

struct UnnamedCase {
    int layout;
    bool result;
    DialogRect firstAt;
};

TEST_F(PageRelayout, AtMostOneUnnamedControlPerTemplate)
{
    const UnnamedCase cases[] = {{6, false, {8, 25, 34, 8}}, {7, true, {12, 5, 34, 8}}};
    for (const auto& c : cases) {
        RecordingPage page(module, 5);
        page.CreatePageWindow();
        EXPECT_EQ(RelayoutFromTemplate(module, &page, c.layout), c.result) << c.layout;
        // Controls are found by id: every unnamed item moves the first unnamed control.
        EXPECT_EQ(page.GetDlgItem(kIdStatic)->geometry(), Pixels(c.firstAt)) << c.layout;
    }
}

TEST_F(PageRelayout, FailsWithoutControlsOrTemplate)
{
    RecordingPage page(module, 1);
    EXPECT_FALSE(RelayoutFromTemplate(module, &page, 2)) << "before the controls exist";
    EXPECT_FALSE(RelayoutFromTemplate(module, nullptr, 2));
    page.CreatePageWindow();
    EXPECT_FALSE(RelayoutFromTemplate(module, &page, 404)) << "missing template";
    EXPECT_TRUE(RelayoutFromTemplate(module, &page, 2)) << "the next size message lays the page out";
}

TEST_F(PageRelayout, ScreenChangeSendsSizeMessageWithTheNewScale)
{
    RecordingPage page(module, 1);
    page.relayoutTemplate = 2;
    RecordingPage notCreated(module, 1);
    page.CreatePageWindow();
    EXPECT_EQ(page.BaseUnits(), QSize(7, 13));
    page.steps.clear();

    SetScreenSizeOverride(QSize(480, 640));
    EXPECT_EQ(page.steps, std::vector<std::string>{"size"});
    EXPECT_TRUE(page.lastRelayout);
    EXPECT_EQ(page.BaseUnits(), QSize(14, 25));
    EXPECT_EQ(page.Edit(14)->geometry().topLeft(), MapDialogRect({12 + 4, 47 + 4, 129, 40}, {14, 25}).topLeft());
    EXPECT_TRUE(notCreated.steps.empty()) << "pages without a window get no size message";

    page.steps.clear();
    SetScreenSizeOverride(QSize(480, 640));
    EXPECT_TRUE(page.steps.empty()) << "no change, no message";
}

TEST_F(PageRelayout, PageKeepsRoomForItsFrame)
{
    RecordingPage page(module, 1);
    EXPECT_EQ(page.minimumSize(), QSize(240, 163)) << "137 x 100 units before the window exists";
    SetScreenSizeOverride(QSize(640, 480));
    EXPECT_EQ(page.minimumSize(), QSize(480, 313));
}
