#include "platform/ui/PropertySheet.h"

#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace platform::ui {

CPropertySheet::CPropertySheet(QWidget* parent)
    : QDialog(parent),
      m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::OnOK);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnCurrentChanged);
    // The pages take their new minimum sizes first; the sheet then fits around them.
    connect(&ScreenMetrics::Instance(), &ScreenMetrics::Changed, this, &CPropertySheet::FitPageArea,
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

void CPropertySheet::FitPageArea()
{
    if (isVisible())
        adjustSize();
}

} // namespace platform::ui
