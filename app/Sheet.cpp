#include "app/Sheet.h"

CSheet::CSheet(const QString& caption, QWidget* owner) : CPropertySheet(owner)
{
    SetTitle(caption.isEmpty() && owner ? owner->windowTitle() : caption);
}
