#pragma once

#include <QString>
#include <QTimer>

class QPlainTextEdit;

// The Setup page's raw-sentence log on its edit control. Laying the log out costs far more than
// receiving a line, so a shown log takes the newest text at most every kRefreshMs (an empty text
// at once), and a hidden one is left alone until it is shown again. What a network source's far
// end reported during the run, if anything, follows the text. The log shows the last characters
// of the text up to its capacity: the reader's described log, or more in a larger layout. A text
// that continues the one shown adds only its new lines to the control.
class LogView {
public:
    static constexpr int kRefreshMs = 250;
    // The described log: the reader's last 1024 characters.
    static constexpr int kDescribedCapacity = 1024;
    // The most characters a log shows; the reader keeps as many.
    static constexpr int kHistoryChars = 16384;

    LogView();
    // The control the page's window has, or null once it is gone.
    void Attach(QPlainTextEdit* edit);
    // Forgets the texts, for a window created afresh.
    void Reset();
    // Shows text, scrolled so that its end is visible; an unchanged text is left alone.
    void SetText(const QString& text);
    // Gives the control the newest text unless it shows it already (after the page was shown).
    void ShowPending();
    bool IsShown() const;
    // The far end's latest notice, shown after the text from the next SetText on, until cleared.
    void SetNotice(const QString& notice) { m_notice = notice; }
    void ClearNotice() { m_notice.clear(); }
    // How many of the text's last characters the log shows; a change shows at once.
    void SetCapacity(int chars);
    int Capacity() const { return m_capacity; }

private:
    void OnRefresh();
    // The text's last characters up to the capacity, and the notice.
    QString Composed() const;
    // Gives the control only what the pending text adds to the shown one and takes from its start
    // what the pending text no longer holds; false, with the control untouched, when the pending
    // text does not continue the shown one.
    bool AppendNewText();

    QPlainTextEdit* m_edit = nullptr;
    int m_capacity = kDescribedCapacity;
    QString m_text;    // the newest text as given
    QString m_shown;   // the text the control was given last
    QString m_pending; // the newest text for the control
    QString m_notice;
    QTimer m_refresh; // runs for kRefreshMs after the control was given a text
};
