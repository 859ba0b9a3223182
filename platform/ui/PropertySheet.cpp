#include "platform/ui/PropertySheet.h"

#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace platform::ui {

CPropertySheet::CPropertySheet(QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    // Screen readers name the buttons by their task, whatever their text shows.
    m_buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::OnOK);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnCurrentChanged);
    // The pages take their new minimum sizes first; the sheet then fits around them.
    connect(&ScreenMetrics::Instance(), &ScreenMetrics::Changed, this, &CPropertySheet::OnScreenChanged,
            Qt::QueuedConnection);
}

CPropertySheet::~CPropertySheet()
{
    // The pages belong to whoever added them: take them back out before the tabs are deleted.
    const std::vector<CPropertyPage*> pages = m_pages;
    for (CPropertyPage* page : pages)
        RemovePage(page);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end())
        return;
    m_pages.emplace_back(page);
    m_tabs->addTab(page, page->Title());
    // A page object that goes while it is added leaves the sheet (its tab goes with it).
    connect(page, &QObject::destroyed, this, [this, page] {
        std::erase(m_pages, page);
        m_current = m_tabs->currentIndex();
    });
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    if (!page || found == m_pages.end())
        return;
    m_pages.erase(found);
    disconnect(page, &QObject::destroyed, this, nullptr);
    const bool wasCurrent = GetActivePage() == page;
    page->DestroyPageWindow();
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->removeTab(m_tabs->indexOf(page));
    }
    page->setParent(nullptr);
    m_current = m_tabs->currentIndex();
    if (wasCurrent) {
        // The page now in front is shown as if selected, without an exchange on the removed one.
        m_current = -1;
        OnCurrentChanged(m_tabs->currentIndex());
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return qobject_cast<CPropertyPage*>(m_tabs->widget(index));
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_tabs->currentIndex());
}

void CPropertySheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CPropertySheet::SetTitle(const QString& title)
{
    setWindowTitle(title);
}

int CPropertySheet::DoModal()
{
    return exec();
}

void CPropertySheet::setVisible(bool visible)
{
    // The frame is chosen before the window exists: a platform window takes its frame when made.
    if (visible && !isVisible()) {
        const bool small = IsSmallScreen(ScreenSize());
        setWindowFlag(Qt::FramelessWindowHint, small);
        // On a desktop the sheet may be maximised: its pages grow with it.
        setWindowFlag(Qt::WindowMaximizeButtonHint, !small);
    }
    QDialog::setVisible(visible);
}

void CPropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle()) {
        ScreenMetrics::Instance().SetScreen(window->screen());
        connect(window, &QWindow::screenChanged, &ScreenMetrics::Instance(), &ScreenMetrics::SetScreen,
                Qt::UniqueConnection);
    }
    m_current = -1;
    OnCurrentChanged(m_tabs->currentIndex());
    FitToScreen();
}

void CPropertySheet::OnCurrentChanged(int index)
{
    if (!isVisible())
        return;
    if (CPropertyPage* leaving = GetPage(m_current); leaving && m_current != index && leaving->HasWindow())
        leaving->UpdateData(true);
    m_current = index;
    CPropertyPage* page = GetPage(index);
    if (!page)
        return;
    if (page->HasWindow())
        page->UpdateData(false);
    else
        page->CreatePageWindow();
}

void CPropertySheet::OnOK()
{
    if (CPropertyPage* current = GetActivePage(); current && current->HasWindow())
        current->UpdateData(true);
    for (CPropertyPage* page : m_pages) {
        if (page->HasWindow())
            page->OnOK();
    }
    accept();
}

void CPropertySheet::done(int result)
{
    for (CPropertyPage* page : m_pages)
        page->DestroyPageWindow();
    QDialog::done(result);
}

void CPropertySheet::OnScreenChanged()
{
    if (!isVisible())
        return;
    if (!m_fillsScreen)
        adjustSize();
    FitToScreen();
}

void CPropertySheet::FitToScreen()
{
    const QRect available = AvailableGeometry();
    bool fills = IsSmallScreen(ScreenSize());
    if (!fills) {
        if (m_fillsScreen) {
            SetFillsScreen(false);
            adjustSize();
        }
        layout()->activate();
        fills = !FrameFits(size(), available);
    }
    SetFillsScreen(fills);
    layout()->activate();
    // The pages' sizes may stay while what they need changed with the screen.
    for (CPropertyPage* page : m_pages)
        page->RefitZoom();
    if (!fills) {
        // A normal dialog stays wholly inside the available area.
        QRect frame = frameGeometry();
        frame.moveRight(std::min(frame.right(), available.right()));
        frame.moveBottom(std::min(frame.bottom(), available.bottom()));
        frame.moveLeft(std::max(frame.left(), available.left()));
        frame.moveTop(std::max(frame.top(), available.top()));
        if (frame.topLeft() != frameGeometry().topLeft())
            move(frame.topLeft());
        return;
    }
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins frameMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                outer.bottom() - inner.bottom());
    setGeometry(available.marginsRemoved(frameMargins));
    // On the real screen the window manager is told as well, so it keeps the window maximised
    // (a fixed screen size stands for a screen the window is not on).
    if (!HasScreenSizeOverride())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CPropertySheet::SetFillsScreen(bool fills)
{
    if (fills == m_fillsScreen)
        return;
    m_fillsScreen = fills;
    // On a small screen the page area is exactly as wide as the screen: a window frame would cut
    // the pages' edges, so the filled sheet goes without one.
    const bool frameless = fills && IsSmallScreen(ScreenSize());
    if (QWindow* window = windowHandle(); window && frameless != window->flags().testFlag(Qt::FramelessWindowHint)) {
        window->setFlag(Qt::FramelessWindowHint, frameless);
        overrideWindowFlags(window->flags());
    }
    auto* box = static_cast<QBoxLayout*>(layout());
    m_tabs->setDocumentMode(fills);
    if (fills) {
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        // The page area takes what the screen leaves: the page layouts were made for these screens.
        m_tabs->setMinimumSize(1, 1);
    } else {
        box->unsetContentsMargins();
        box->setSpacing(-1);
        m_tabs->setMinimumSize(0, 0);
        setWindowState(windowState() & ~Qt::WindowMaximized);
    }
}

bool CPropertySheet::FrameFits(QSize size, const QRect& available) const
{
    const QSize frame = size + (frameGeometry().size() - geometry().size());
    return frame.width() <= available.width() && frame.height() <= available.height();
}

} // namespace platform::ui
