/*
 * Provides page tests with a module full of dialog templates and one picture, and with a fixed
 * screen size. The constructor sets the size override and fills the module; tests then create
 * pages from it by template number. The override is shared by the whole process, so the destructor
 * clears it, which also happens after a failed test.
 */
#pragma once

#include "RecordingPage.h"
#include "TestModule.h"

#include "platform/ui/ScreenMetrics.h"

#include <gtest/gtest.h>

// Templates of the page tests, on a 240 x 320 screen (7 x 13 pixels per 4 x 8 dialog units).
// 1 creates the page; 2 holds the same controls elsewhere; 3 names a control the page lacks;
// 5 creates a page with two unnamed statics, 6 places both, 7 places one.
class PageFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t kDropList = 0x50210003;
    static constexpr std::uint32_t kLabel = 0x5002000C;
    static constexpr std::uint32_t kPicture = 0x5000000E;
    static constexpr std::uint32_t kButton = 0x50010000;
    // Differs from kButton in one bit, 0x08000000; the button titled Off uses it.
    static constexpr std::uint32_t kButtonOff = 0x58010000;
    static constexpr std::uint32_t kLog = 0x50B11884;
    static constexpr std::uint32_t kList = 0x50210001;

    PageFixture()
    {
        using namespace platform::ui;
        // The fixed size makes pixel positions independent of the machine's real screen, and it is
        // set before the test body can create a page.
        platform::ui::SetScreenSizeOverride(QSize(240, 320));
        DialogItem combo = TestItem(10, kClassComboBox, kDropList, {42, 3, 91, 89});
        combo.initialData = {"1200", "4800", "Alpha"};
        DialogItem picture = TestItem(15, kClassStatic, kPicture, {90, 60, 20, 20});
        // The ordinal is the key into module.pictures, filled below; it has nothing to do with
        // template 7.
        picture.title = TemplateField::Ordinal(7);
        DialogItem list = TestItem(16, kClassListBox, kList, {4, 90, 60, 30});
        list.initialData = {"a", "b"};
        module.templates[1] = TestTemplate("Tested", {combo, TestItem(11, kClassStatic, kLabel, {4, 5, 34, 8}, "Label"),
                                                      TestItem(12, kClassButton, kButton, {4, 32, 40, 12}, "Push"),
                                                      TestItem(13, kClassButton, kButtonOff, {47, 32, 40, 12}, "Off"),
                                                      TestItem(14, kClassEdit, kLog, {4, 47, 129, 40}), picture, list});
        DialogTemplate moved = module.templates[1];
        int shift = 0;
        for (DialogItem& item : moved.items) {
            // Each control moves right by one unit more than the one before: the combo box from 42
            // to 50, the label from 4 to 13. A control given its neighbour's offset therefore ends
            // up in the wrong place.
            item.rect.x += 8 + shift;
            item.rect.y += 4;
            ++shift;
        }
        module.templates[2] = moved;
        module.templates[3] = TestTemplate("Missing", {TestItem(12, kClassButton, kButton, {60, 70, 40, 12}, "Push"),
                                                       TestItem(99, kClassStatic, kLabel, {0, 0, 10, 8}),
                                                       TestItem(14, kClassEdit, kLog, {0, 0, 50, 50})});
        // Both labels share the id kIdStatic, so the id cannot tell them apart; they differ in
        // title, position and order.
        module.templates[5] = TestTemplate("Unnamed", {TestItem(kIdStatic, kClassStatic, kLabel, {4, 5, 34, 8}, "A"),
                                                       TestItem(kIdStatic, kClassStatic, kLabel, {4, 15, 34, 8}, "B")});
        module.templates[6] = TestTemplate("Unnamed", {TestItem(kIdStatic, kClassStatic, kLabel, {8, 5, 34, 8}, "A"),
                                                       TestItem(kIdStatic, kClassStatic, kLabel, {8, 25, 34, 8}, "B")});
        module.templates[7] = TestTemplate("Unnamed", {TestItem(kIdStatic, kClassStatic, kLabel, {12, 5, 34, 8}, "A")});
        QImage red(5, 5, QImage::Format_RGB32);
        red.fill(Qt::red);
        module.pictures[7] = red;
    }
    ~PageFixture() override { platform::ui::SetScreenSizeOverride(std::nullopt); }

    // Pages made in a test body refer to this module and are destroyed before it, since the
    // fixture outlives the body.
    TestModule module;
};
