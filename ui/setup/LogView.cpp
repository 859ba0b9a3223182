#include "ui/setup/LogView.h"

#include <QPlainTextEdit>
#include <QScrollBar>

LogView::LogView()
{
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    QObject::connect(&m_refresh, &QTimer::timeout, &m_refresh, [this] { OnRefresh(); });
}

void LogView::Attach(QPlainTextEdit* edit)
{
    m_edit = edit;
    if (!edit)
        m_refresh.stop();
}

void LogView::Reset()
{
    m_text.clear();
    m_shown.clear();
    m_pending.clear();
}

bool LogView::IsShown() const
{
    return m_edit && m_edit->isVisible();
}

QString LogView::Composed() const
{
    QString composed = m_text.right(m_capacity);
    if (!m_notice.isEmpty())
        composed += (composed.isEmpty() || composed.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + m_notice;
    return composed;
}

void LogView::SetCapacity(int chars)
{
    if (chars == m_capacity)
        return;
    m_capacity = chars;
    m_pending = Composed();
    if (IsShown())
        ShowPending();
}

void LogView::SetText(const QString& text)
{
    m_text = text;
    m_pending = Composed();
    if (!IsShown())
        return;
    if (text.isEmpty() || !m_refresh.isActive()) {
        ShowPending();
        m_refresh.start();
    }
}

void LogView::OnRefresh()
{
    if (!IsShown() || m_shown == m_pending)
        return;
    ShowPending();
    m_refresh.start();
}

void LogView::ShowPending()
{
    // Compared with the text as given: the control keeps line ends in its own form.
    if (!m_edit || m_shown == m_pending)
        return;
    m_shown = m_pending;
    m_edit->setPlainText(m_shown);
    // Show the end of the log: scrolled to the bottom, caret after the last character.
    QScrollBar* scrollBar = m_edit->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
    m_edit->moveCursor(QTextCursor::End);
    m_edit->ensureCursorVisible();
}
