#pragma once
// Runs the program's start-up; while its sheet runs, hands the sheet to a check once the window has
// settled, then closes it with Cancel. `fieldPage` stands for --field. ResizeWindow sizes the
// sheet's window as maximising does.

#include "app/SatlookApp.h"
#include "app/Sheet.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Resizes the sheet so that its window frame covers `frame`, as maximising does.
inline void ResizeWindow(CSheet& sheet, const QRect& frame)
{
    const QMargins margins(sheet.geometry().left() - sheet.frameGeometry().left(),
                           sheet.geometry().top() - sheet.frameGeometry().top(),
                           sheet.frameGeometry().right() - sheet.geometry().right(),
                           sheet.frameGeometry().bottom() - sheet.geometry().bottom());
    sheet.setGeometry(frame.marginsRemoved(margins));
    QApplication::processEvents();
}

inline void RunProgramSheet(const std::function<void(CSheet&)>& check, bool fieldPage = false)
{
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return;
        // The sheet fits itself to the screen queued after every change of the screen.
        QApplication::processEvents();
        check(*sheet);
        checked = true;
        sheet->reject();
    });
    CSatlookApp program;
    program.m_bFieldPage = fieldPage;
    EXPECT_FALSE(program.InitInstance());
    EXPECT_TRUE(checked);
}
