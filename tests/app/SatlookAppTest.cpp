#include "app/SatlookApp.h"
#include "RunProgramSheet.h"
#include "app/Sheet.h"
#include "app/resources/SatlookResources.h"

#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;
using namespace resource_ids;

namespace {

struct Shape {
    QSize screen;
    int templates[3]; // Setup, GPS Info, About
};

const Shape kLandscape{{640, 480}, {kSetupTemplates.landscape, kGpsInfoTemplates.landscape, kAboutTemplates.landscape}};
const Shape kPortrait{{480, 640}, {kSetupTemplates.portrait, kGpsInfoTemplates.portrait, kAboutTemplates.portrait}};
const Shape kSquare{{480, 480}, {kSetupTemplates.square, kGpsInfoTemplates.square, kAboutTemplates.square}};

// Runs the program's start-up; while its sheet runs, hands the sheet to the check, then closes it
// with Cancel.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        SetScreenSizeOverride(QSize(640, 480));
    }
    ~Program() override { SetScreenSizeOverride(std::nullopt); }

    // Every control of the page stands where the template puts it.
    static void ExpectLaidOutOn(const CPropertyPage& page, int templateId)
    {
        const DialogTemplate* laidOut = page.Module().Template(templateId);
        ASSERT_NE(laidOut, nullptr);
        for (const DialogItem& item : laidOut->items) {
            const QWidget* control = page.GetDlgItem(item.id);
            ASSERT_NE(control, nullptr) << item.id;
            QRect expected = page.MapDialogRect(item.rect);
            // A combo box's template height is that of its open list, not of the closed box.
            if (qobject_cast<const QComboBox*>(control))
                expected.setHeight(control->height());
            EXPECT_EQ(control->geometry(), expected) << "template " << templateId << ", id " << item.id;
        }
    }

    QTemporaryDir config;
};

TEST_F(Program, ShowsTheTitledSheetWithThreeTabsAndTheKeyboardOnThePortList)
{
    RunProgramSheet([](CSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Satlook 3.0");
        ASSERT_NE(sheet.parentWidget(), nullptr);
        EXPECT_EQ(sheet.parentWidget()->windowTitle(), "Satlook 3.0");
        EXPECT_FALSE(sheet.parentWidget()->isVisible());
        const QTabBar* tabs = sheet.findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), "Setup");
        EXPECT_EQ(tabs->tabText(1), "GPS Info");
        EXPECT_EQ(tabs->tabText(2), "About");
        EXPECT_EQ(tabs->currentIndex(), 0);
        ASSERT_NE(sheet.GetActivePage(), nullptr);
        EXPECT_EQ(sheet.focusWidget(), sheet.GetActivePage()->ComboBox(setup::kPortList));
        EXPECT_FALSE(QApplication::windowIcon().isNull());
        EXPECT_EQ(QCoreApplication::organizationName(), "Zelmor");
        EXPECT_EQ(QCoreApplication::applicationName(), "Satlook");
        EXPECT_EQ(QCoreApplication::applicationVersion(), "3.0.7.621");
    });
}

TEST_F(Program, ARotatedScreenRelaysOutEveryPage)
{
    RunProgramSheet([](CSheet& sheet) {
        // Each page gets its window the first time it is shown.
        for (int index : {1, 2, 0})
            sheet.SetActivePage(index);
        for (const Shape& shape : {kLandscape, kPortrait, kSquare, kLandscape}) {
            SetScreenSizeOverride(shape.screen);
            for (int index = 0; index < 3; ++index) {
                SCOPED_TRACE(testing::Message()
                             << shape.screen.width() << "x" << shape.screen.height() << " page " << index);
                const CPropertyPage* page = sheet.GetPage(index);
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(page->HasWindow());
                ExpectLaidOutOn(*page, shape.templates[index]);
            }
        }
    });
}

TEST_F(Program, TheFieldPageIsAFourthTabOnlyWhenTurnedOn)
{
    // On a desktop the sheet is a dialog of its pages' size: the Field page fits the same size.
    SetScreenSizeOverride(QSize(1920, 1080));
    QSize threePages;
    RunProgramSheet([&](CSheet& sheet) { threePages = sheet.size(); });
    struct Case {
        const char* settings; // the settings file's text
        bool flag;            // --field
        bool shown;
    };
    const Case cases[] = {
        {"", false, false},
        {"[General]\nFieldPage=1\n", false, true},
        {"[General]\nFieldPage=0\n", true, true},
        {"[General]\nFieldPage=0\n", false, false},
        {"[General]\nFieldPage=yes\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "settings '" << c.settings << "', --field " << c.flag);
        QDir(config.path()).mkpath("Zelmor");
        QFile file(config.filePath("Zelmor/Satlook.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.settings);
        file.close();
        RunProgramSheet(
            [&](CSheet& sheet) {
                const QTabBar* tabs = sheet.findChild<QTabBar*>();
                ASSERT_EQ(tabs->count(), c.shown ? 4 : 3);
                EXPECT_EQ(tabs->tabText(2), "About");
                if (c.shown) {
                    EXPECT_EQ(tabs->tabText(3), "Field");
                    sheet.SetActivePage(3);
                    QApplication::processEvents();
                    ASSERT_TRUE(sheet.GetPage(3)->HasWindow());
                }
                EXPECT_EQ(sheet.size(), threePages);
            },
            c.flag);
    }
}

TEST_F(Program, EndsWithThePagesOutOfTheSheetAndTheirWindowsGone)
{
    RunProgramSheet([](CSheet& sheet) {
        for (int index = 0; index < 3; ++index)
            sheet.SetActivePage(index);
    });
    // The pages were locals of the start-up: nothing of the sheet is left on screen.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

} // namespace
