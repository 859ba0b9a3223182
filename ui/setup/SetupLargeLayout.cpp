#include "ui/setup/SetupLargeLayout.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/setup/LogView.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <vector>

void SetupLargeLayout::Attach(platform::ui::CPropertyPage* page)
{
    Detach();
    m_searchLine = new QLabel(page);
    m_searchLine->setObjectName(QStringLiteral("searchLine"));
    m_searchLine->setTextFormat(Qt::PlainText);
    m_searchLine->hide();
}

void SetupLargeLayout::Detach()
{
    delete m_searchLine;
}

QLabel* SetupLargeLayout::SearchLine() const
{
    return m_searchLine;
}

void SetupLargeLayout::Place(const platform::ui::CPropertyPage& page, QWidget* log, LogView& view)
{
    if (!log || !m_searchLine)
        return;
    const QRect placed = log->geometry();
    // The template's margin on the log's left stands on its other sides as well.
    const int margin = placed.left();
    const QPoint lowerRight(page.width() - 1 - margin, page.height() - 1 - margin);
    if (!page.InDesktopLayout()) {
        m_searchLine->hide();
        if (log->testAttribute(Qt::WA_SetFont))
            log->setFont(QFont());
        if (page.Zoom() > 1 && platform::ui::IsSmallScreen(platform::ui::ScreenSize()))
            log->setGeometry(QRect(placed.topLeft(), lowerRight));
        view.SetCapacity(LogView::kDescribedCapacity);
        return;
    }
    // The controls above the log as wide as their texts in the desktop's font.
    using namespace resource_ids::setup;
    std::vector<QWidget*> controls;
    for (const int id : {kPortLabel, kPortList, kBaudLabel, kBaudList, kScan, kStartStop, kColdStart})
        controls.push_back(page.GetDlgItem(id));
    const QFontMetrics metrics(page.font());
    platform::ui::FitRowsToContents(controls, metrics.horizontalAdvance(QLatin1Char(' ')), lowerRight.x());
    const int lineHeight = metrics.height();
    m_searchLine->setGeometry(margin, placed.top(), page.width() - 2 * margin, lineHeight);
    m_searchLine->show();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    log->setFont(fixed);
    log->setGeometry(QRect(QPoint(margin, placed.top() + lineHeight + margin), lowerRight));
    // One line more than the log's height holds, so that its top line is whole when scrolled.
    const int lines = log->height() / QFontMetrics(fixed).lineSpacing() + 1;
    view.SetCapacity(std::clamp(lines * kCharsPerLine, LogView::kDescribedCapacity, LogView::kHistoryChars));
}

void SetupLargeLayout::ShowProbing(const QString& portName, int baudRate)
{
    if (m_searchLine)
        m_searchLine->setText(QStringLiteral("Searching: trying %1 at %2 baud…").arg(portName).arg(baudRate));
}

void SetupLargeLayout::ShowFound(const QString& entryText, int baudRate)
{
    if (m_searchLine)
        m_searchLine->setText(QStringLiteral("Receiver found on %1 at %2 baud.").arg(entryText).arg(baudRate));
}

void SetupLargeLayout::ShowNothingFound()
{
    if (m_searchLine)
        m_searchLine->setText(QStringLiteral("No receiver found on any port at any rate."));
}
