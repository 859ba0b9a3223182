/*
 * Exercises message boxes in two ways: a hook that records the request and supplies the answer,
 * and a real modal QMessageBox operated from a timer. In both cases the caption comes from the
 * application name, which the tests set first. The hook, that name and Qt's override cursor are
 * shared by the whole process, so a test that installs a hook must remove it. The last test covers
 * the wait cursor, which lives as long as its object.
 */
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(MessageBoxHook, SeesTheRequestCaptionedWithTheApplicationName)
{
    QCoreApplication::setApplicationName("Satlook");
    std::vector<MessageRequest> asked;
    SetMessageBoxHook([&](const MessageRequest& request) {
        asked.push_back(request);
        return MessageAnswer::Yes;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Do you want to try again?", MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::Yes);
    // The hook holds a reference to the local vector, so it must be gone before this function
    // returns. Later tests also need requests to reach a real box again.
    SetMessageBoxHook({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Satlook");
    EXPECT_EQ(asked[0].text, "Do you want to try again?");
    EXPECT_EQ(asked[0].icon, MessageIcon::Question);
    EXPECT_EQ(asked[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(asked[0].detail.isEmpty());
}

// One row gives the request, the Qt box it should produce, the way to close that box and the
// answer the caller should get.
struct BoxCase {
    const char* name;
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButtons qtButtons;
    QMessageBox::StandardButton press; // NoButton: Escape
    MessageAnswer answer;
};

TEST(MessageBoxShown, HasIconButtonsAndCaptionAndReturnsTheAnswer)
{
    QCoreApplication::setApplicationName("Satlook");
    const BoxCase cases[] = {
        {"ok", MessageIcon::Exclamation, MessageButtons::Ok, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
         MessageAnswer::Ok},
        {"yes", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, MessageAnswer::Yes},
        {"no", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, MessageAnswer::No},
        {"escape on yes/no", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, MessageAnswer::No},
        {"escape on ok/cancel", MessageIcon::Error, MessageButtons::OkCancel, QMessageBox::Critical,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, MessageAnswer::Cancel},
    };
    for (const auto& c : cases) {
        QString caption, text, detail;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // ShowMessageBox does not return until the box closes, so the inspection has to be queued
        // beforehand. The zero timer then fires inside the box's own event loop. The captured
        // locals stay valid because the box is closed, and the call returns, before they go out of
        // scope.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.name;
            caption = box->windowTitle();
            text = box->text();
            detail = box->detailedText();
            icon = box->icon();
            buttons = box->standardButtons();
            // NoButton names no button that could be clicked, so it selects the keyboard route.
            // Escape must give the declining answer of each set: No for Yes/No, Cancel for
            // Ok/Cancel.
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(ShowMessageBox(nullptr, "Can not open port.", c.icon, c.buttons, "/dev/ttyUSB0: busy"), c.answer)
            << c.name;
        EXPECT_EQ(caption, "Satlook") << c.name;
        EXPECT_EQ(text, "Can not open port.") << c.name;
        EXPECT_EQ(detail, "/dev/ttyUSB0: busy") << c.name;
        EXPECT_EQ(icon, c.qtIcon) << c.name;
        EXPECT_EQ(buttons, c.qtButtons) << c.name;
    }
}

TEST(WaitCursor, ShowsTheWaitCursorForItsLifetime)
{
    // A cursor left over from elsewhere would make the later checks meaningless, so the test stops
    // here if one is set.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Override cursors form a stack in Qt. The inner object may take off only its own
            // entry, or the wait cursor would vanish while the outer work still runs.
            CWaitCursor nested;
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "the outer one still waits";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
