#include "ui/setup/LogView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

LogView::LogView()
{
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    QObject::connect(&m_refresh, &QTimer::timeout, &m_refresh, [this] { OnRefresh(); });
}

void LogView::Attach(QPlainTextEdit* edit)
{
    m_edit = edit;
    if (!edit) {
        m_refresh.stop();
        return;
    }
    // Text is added to the log, never typed: no history of edits to keep.
    edit->setUndoRedoEnabled(false);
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

namespace {

// The longest end of `shown` that `next` starts with, found from the end of `shown`: how much of
// `next` the control already shows. Nothing when `next` does not continue `shown`.
std::optional<qsizetype> Overlap(QStringView shown, QStringView next)
{
    // The last characters of the log, whole lines more often than not, placed in `next`.
    const QStringView tail = shown.right(std::min<qsizetype>(shown.size(), 64));
    for (qsizetype from = next.size() - tail.size(); from >= 0; --from) {
        from = next.lastIndexOf(tail, from);
        if (from < 0)
            break;
        const qsizetype overlap = from + tail.size();
        if (overlap <= shown.size() && shown.right(overlap) == next.left(overlap))
            return overlap;
    }
    return std::nullopt;
}

} // namespace

bool LogView::AppendNewText()
{
    const std::optional<qsizetype> overlap = Overlap(m_shown, m_pending);
    // The control makes one line end of CR LF: neither may be cut in two by the front's cut or the
    // appended text's start.
    const qsizetype dropped = overlap ? m_shown.size() - *overlap : 0;
    if (!overlap || m_shown.endsWith(u'\r') ||
        (dropped > 0 && m_shown.at(dropped - 1) == u'\r' && m_shown.at(dropped) == u'\n'))
        return false;
    QTextCursor cursor(m_edit->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending.mid(*overlap));
    if (dropped > 0) {
        const QStringView front = QStringView(m_shown).left(dropped);
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(dropped - front.count(u"\r\n")), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return true;
}

void LogView::ShowPending()
{
    // Compared with the text as given: the control keeps line ends in its own form.
    if (!m_edit || m_shown == m_pending)
        return;
    // Laying out only the lines that came, rather than the whole log again, is what keeps a long
    // log cheap at the refresh rate.
    if (m_shown.isEmpty() || m_pending.isEmpty() || !AppendNewText())
        m_edit->setPlainText(m_pending);
    m_shown = m_pending;
    // Show the end of the log: scrolled to the bottom, caret after the last character.
    QScrollBar* scrollBar = m_edit->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
    m_edit->moveCursor(QTextCursor::End);
    m_edit->ensureCursorVisible();
}
