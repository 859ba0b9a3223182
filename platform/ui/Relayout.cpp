#include "platform/ui/Relayout.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/ResourceModule.h"

#include <QComboBox>
#include <QListWidget>

#include <utility>
#include <vector>

namespace platform::ui {

bool RelayoutFromTemplate(const ResourceModule& module, CPropertyPage* page, int templateId)
{
    const DialogTemplate* layout = page ? module.Template(templateId) : nullptr;
    if (!layout)
        return false;

    bool result = true;
    int unnamed = 0;
    // Collect every move first and apply them together, so the page is never seen half-way.
    std::vector<std::pair<QWidget*, QRect>> moves;
    moves.reserve(layout->items.size());
    for (const DialogItem& item : layout->items) {
        QWidget* control = page->GetDlgItem(item.id);
        if (!control) {
            result = false;
            break;
        }
        moves.emplace_back(control, page->MapDialogRect(item.rect));
        RefreshControlFromTemplate(module, page, item);
        if (item.id == kIdStatic)
            ++unnamed;
    }

    if (!moves.empty()) {
        // Only a page that held its updates itself keeps holding them: one whose updates its parent
        // holds (a page area switching pages) takes them back with the parent.
        const bool held = page->testAttribute(Qt::WA_ForceUpdatesDisabled);
        page->setUpdatesEnabled(false);
        for (const auto& [control, rect] : moves)
            PlaceControl(control, rect, page->BaseUnits());
        if (!held)
            page->setUpdatesEnabled(true);
        page->SetLayoutFrame(layout->frame);
    }
    if (unnamed >= 2)
        result = false;
    return result;
}

void RefreshControlFromTemplate(const ResourceModule& module, CPropertyPage* page, const DialogItem& item)
{
    if (!item.cls.IsOrdinal())
        return;
    QWidget* control = page->GetDlgItem(item.id);
    switch (*item.cls.ordinal) {
    case kClassButton:
    case kClassStatic: ApplyTemplateTitle(module, control, item); break;
    case kClassListBox:
        if (auto* list = qobject_cast<QListWidget*>(control); list && list->currentRow() != -1)
            list->setCurrentRow(list->currentRow());
        break;
    case kClassComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->currentIndex() != -1)
            combo->setCurrentIndex(combo->currentIndex());
        break;
    default: break; // edits keep their text and scroll position
    }
}

} // namespace platform::ui
