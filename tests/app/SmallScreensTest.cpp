// The program's sheet on the screens it must fit: the six handheld screens, a phone in portrait
// and a desktop. On the offscreen platform every screen of the table is set through the screen
// metrics; on a real display (run by small_screens_xvfb.py on an Xvfb screen of each size) the
// one row of the display's size is checked against the real screen.
#include "RunProgramSheet.h"
#include "app/AboutPpg.h"
#include "app/SatlookApp.h"
#include "app/Sheet.h"

#include "platform/ui/PropertyPage.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/SkyView.h"
#include "ui/info/StatusPpg.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace platform::ui;

namespace {

struct ScreenCase {
    QSize size;
    bool fills; // the sheet fills the available area, pages edge to edge
    int scale;
};

const ScreenCase kScreens[] = {
    {{240, 320}, true, 1}, {{320, 240}, true, 1}, {{240, 240}, true, 1}, {{480, 640}, true, 2},
    {{640, 480}, true, 2}, {{480, 480}, true, 2}, {{360, 720}, true, 1}, {{1920, 1080}, false, 2},
};

const TemplateSet kSets[] = {resource_ids::kSetupTemplates, resource_ids::kGpsInfoTemplates,
                             resource_ids::kAboutTemplates, resource_ids::kFieldTemplates};

bool OnRealScreen()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

std::string Name(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

QRect InWindow(const QWidget& widget, const QRect& rect)
{
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

QRect InWindow(const QWidget& widget)
{
    return InWindow(widget, widget.rect());
}

QPushButton* SheetButton(CSheet& sheet, QDialogButtonBox::StandardButton which)
{
    return sheet.findChild<QDialogButtonBox*>()->button(which);
}

class SmallScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    ~SmallScreens() override { SetScreenSizeOverride(std::nullopt); }

    // The rows to check here: all of them offscreen, the display's own on a real screen.
    static std::vector<ScreenCase> Screens()
    {
        if (!OnRealScreen())
            return {std::begin(kScreens), std::end(kScreens)};
        const QSize real = QGuiApplication::primaryScreen()->size();
        std::vector<ScreenCase> rows;
        for (const ScreenCase& row : kScreens) {
            if (row.size == real)
                rows.push_back(row);
        }
        return rows;
    }

    // Runs the program's start-up on the screen and hands its sheet to the check.
    void RunWithSheet(const ScreenCase& screen, const std::function<void(CSheet&)>& check, bool fieldPage = false)
    {
        if (!OnRealScreen())
            SetScreenSizeOverride(screen.size);
        RunProgramSheet(check, fieldPage);
    }

    // Wholly visible: inside the window (and, for what the page shows, inside its page area),
    // and nothing of the sheet stands on it: each corner and the centre find the widget itself,
    // one of its parts or, for a control, another control of its template.
    static void ExpectUncovered(CSheet& sheet, const QRect& rect, const QWidget& owner, const std::string& what)
    {
        const CPropertyPage* page = sheet.GetActivePage();
        const bool onPage = &owner == page || page->isAncestorOf(&owner);
        EXPECT_TRUE(sheet.rect().contains(rect)) << what;
        if (onPage) {
            EXPECT_TRUE(InWindow(*page->parentWidget()).contains(rect)) << what;
        }
        for (const QPoint corner :
             {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight(), rect.center()}) {
            const QWidget* found = sheet.childAt(corner);
            const bool uncovered =
                found == &owner || owner.isAncestorOf(found) || (&owner != page && onPage && page->isAncestorOf(found));
            EXPECT_TRUE(uncovered) << what << " covered at " << corner.x() << "," << corner.y() << " by "
                                   << (found ? found->metaObject()->className() : "nothing");
        }
    }

    QTemporaryDir config;
};

} // namespace

TEST_F(SmallScreens, EveryControlBothPicturesAndTheButtonsAreOnScreen)
{
    const std::vector<ScreenCase> screens = Screens();
    ASSERT_FALSE(screens.empty()) << "no row for the display's screen";
    // The default sheet, and the sheet with the Field page as well.
    for (const bool fieldPage : {false, true})
        for (const ScreenCase& screen : screens) {
            RunWithSheet(
                screen,
                [&](CSheet& sheet) {
                    EXPECT_EQ(ScreenSize(), screen.size);
                    EXPECT_EQ(DrawingScale(ScreenSize()), screen.scale) << Name(screen.size);
                    const QRect available = AvailableGeometry();
                    ASSERT_EQ(sheet.GetPageCount(), fieldPage ? 4 : 3);
                    for (int index = 0; index < sheet.GetPageCount(); ++index) {
                        sheet.SetActivePage(index);
                        QApplication::processEvents();
                        const std::string where =
                            Name(screen.size) + (fieldPage ? " with Field" : "") + " page " + std::to_string(index);
                        EXPECT_TRUE(available.contains(sheet.frameGeometry())) << where;
                        CPropertyPage* page = sheet.GetActivePage();
                        ASSERT_NE(page, nullptr) << where;
                        if (screen.fills) {
                            EXPECT_EQ(sheet.frameGeometry(), available) << where;
                            // Edge to edge: the page area spans the window from side to side.
                            const QRect area = InWindow(*page->parentWidget());
                            EXPECT_EQ(area.left(), 0) << where;
                            EXPECT_EQ(area.right(), sheet.rect().right()) << where;
                        } else {
                            EXPECT_LT(sheet.width(), available.width()) << where << ": a normal dialog";
                        }

                        const int templateId = TemplateFor(kSets[index], ScreenSize());
                        for (const DialogItem& item : page->Module().Template(templateId)->items) {
                            const QWidget* control = page->GetDlgItem(item.id);
                            ASSERT_NE(control, nullptr) << where << " id " << item.id;
                            ExpectUncovered(sheet, InWindow(*control), *control,
                                            where + " id " + std::to_string(item.id));
                        }
                        if (auto* info = qobject_cast<CStatusPpg*>(page)) {
                            ExpectUncovered(sheet, InWindow(*page, info->SkyRect()), *page, where + " sky view");
                            ExpectUncovered(sheet, InWindow(*page, info->BarsRect()), *page, where + " signal bars");
                        }
                        if (auto* field = qobject_cast<CFieldPpg*>(page)) {
                            ExpectUncovered(sheet, InWindow(*page, field->DeviationRect()), *page,
                                            where + " deviation plot");
                            ExpectUncovered(sheet, InWindow(*page, field->SignalRect()), *page, where + " signal line");
                        }
                        if (qobject_cast<CAboutPpg*>(page))
                            ExpectUncovered(sheet, InWindow(*page, CAboutPpg::LogoRect(ScreenSize())), *page,
                                            where + " logo");

                        for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
                            QPushButton* button = SheetButton(sheet, which);
                            ASSERT_TRUE(button->isVisible()) << where;
                            ExpectUncovered(sheet, InWindow(*button), *button,
                                            where + " " + button->text().toStdString());
                        }
                    }
                },
                fieldPage);
        }
}

TEST_F(SmallScreens, TheFieldPagesSkyViewFitsWithNothingOverAnother)
{
    constexpr int kFieldIndex = 3;
    for (const ScreenCase& screen : Screens()) {
        RunWithSheet(
            screen,
            [&](CSheet& sheet) {
                sheet.SetActivePage(kFieldIndex);
                QApplication::processEvents();
                auto* field = qobject_cast<CFieldPpg*>(sheet.GetActivePage());
                ASSERT_NE(field, nullptr);
                field->OpenSkyView();
                QApplication::processEvents();
                CSkyView* sky = field->SkyView();
                ASSERT_NE(sky, nullptr);
                const std::string where = Name(screen.size) + " sky view";
                const std::pair<const QWidget*, const char*> controls[] = {
                    {sky->BackButton(), "Back"}, {sky->Picker(), "picker"}, {sky->Score(), "score"}};
                const std::pair<QRect, const char*> pictures[] = {
                    {sky->MapRect(), "map"}, {sky->CurveRect(), "curve"}, {sky->HistoryRect(), "history"}};
                std::vector<std::pair<QRect, std::string>> placed;
                for (const auto& [control, name] : controls) {
                    ExpectUncovered(sheet, InWindow(*control), *control, where + " " + name);
                    placed.emplace_back(control->geometry(), name);
                }
                // Each picture with room for three lines of text, the map at least a third of the page.
                const int line = QFontMetrics(field->font()).height();
                for (const auto& [rect, name] : pictures) {
                    EXPECT_GE(rect.height(), 3 * line) << where << " " << name;
                    ExpectUncovered(sheet, InWindow(*sky, rect), *sky, where + " " + name);
                    placed.emplace_back(rect, name);
                }
                EXPECT_GE(sky->MapRect().width(), std::min(field->width(), field->height()) / 3) << where;
                for (std::size_t i = 0; i < placed.size(); ++i)
                    for (std::size_t j = i + 1; j < placed.size(); ++j)
                        EXPECT_FALSE(placed[i].first.intersects(placed[j].first))
                            << where << ": " << placed[i].second << " over " << placed[j].second;
            },
            true);
    }
}

TEST_F(SmallScreens, TurningTheScreenRelaysOutAndStillFits)
{
    if (OnRealScreen())
        GTEST_SKIP() << "the screen turns through the screen metrics, offscreen only";
    RunWithSheet(kScreens[0], [](CSheet& sheet) {
        sheet.SetActivePage(1);
        for (const QSize turned : {QSize(320, 240), QSize(240, 320)}) {
            SetScreenSizeOverride(turned);
            QApplication::processEvents();
            const std::string where = Name(turned);
            EXPECT_EQ(sheet.frameGeometry(), AvailableGeometry()) << where;
            auto* info = qobject_cast<CStatusPpg*>(sheet.GetActivePage());
            ASSERT_NE(info, nullptr);
            const QRect area = InWindow(*info->parentWidget());
            EXPECT_TRUE(area.contains(InWindow(*info, info->SkyRect()))) << where;
            EXPECT_TRUE(area.contains(InWindow(*info, info->BarsRect()))) << where;
            EXPECT_TRUE(sheet.rect().contains(InWindow(*SheetButton(sheet, QDialogButtonBox::Cancel)))) << where;
        }
    });
}

TEST_F(SmallScreens, OkAndCancelKeepTheirNamesForScreenReaders)
{
    RunWithSheet(kScreens[0], [](CSheet& sheet) {
        for (const auto& [which, name] :
             {std::pair{QDialogButtonBox::Ok, "OK"}, std::pair{QDialogButtonBox::Cancel, "Cancel"}}) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(SheetButton(sheet, which));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(QAccessible::Name), name);
            EXPECT_EQ(button->role(), QAccessible::Button);
        }
        EXPECT_TRUE(SheetButton(sheet, QDialogButtonBox::Ok)->isDefault()) << "Return is OK";
    });
}
