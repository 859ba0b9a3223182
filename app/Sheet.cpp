#include "app/Sheet.h"

#include "platform/ui/PropertyPage.h"

CSheet::CSheet(const QString& caption, QWidget* owner) : CPropertySheet(owner)
{
    SetTitle(caption.isEmpty() && owner ? owner->windowTitle() : caption);
}

void CSheet::showEvent(QShowEvent* event)
{
    CPropertySheet::showEvent(event);
    platform::ui::CPropertyPage* page = GetActivePage();
    if (!page)
        return;
    // The page's tab stops stand together in the focus chain, in template order; the first one
    // met on a walk round the chain is the page's first.
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            next->isVisibleTo(page)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
