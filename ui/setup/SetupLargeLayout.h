#pragma once

#include <QPointer>
#include <QString>

class LogView;
class QLabel;
class QWidget;

namespace platform::ui {
class CPropertyPage;
}

// How the Setup page uses room beyond its template. On a phone the log takes the width and the
// height the other controls leave. In the desktop layout the log, in the desktop's fixed-width
// font, takes the page's free width and height under a line that tells what the receiver search
// tries and what it found, and the log keeps as many characters as its lines can show. Everywhere
// else the page stays on its template: the search line hidden, the log as described.
class SetupLargeLayout {
public:
    // The longest sentence NMEA allows, 82 characters, with its CR LF.
    static constexpr int kCharsPerLine = 84;

    // Makes the search line on the page's window, hidden; Detach takes it away with the window.
    void Attach(platform::ui::CPropertyPage* page);
    void Detach();
    // After the template relayout: places the log and the search line for the page's layout, and
    // tells the log view how many characters to show.
    void Place(const platform::ui::CPropertyPage& page, QWidget* log, LogView& view);

    // The search is about to open this port at this rate.
    void ShowProbing(const QString& portName, int baudRate);
    // The search found a receiver at the port list entry with this text, at this rate.
    void ShowFound(const QString& entryText, int baudRate);
    // The search tried every port at every rate without an answer.
    void ShowNothingFound();

    // The search line while the page's window exists, else null.
    QLabel* SearchLine() const;

private:
    QPointer<QLabel> m_searchLine;
};
