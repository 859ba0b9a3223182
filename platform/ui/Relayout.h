#pragma once

#include "platform/ui/DialogTemplate.h"

namespace platform::ui {

class CPropertyPage;
class ResourceModule;

// Moves every control of the page to the rectangle the template gives its id, all moves applied
// together, and refreshes each moved control from the template. Returns false when the template is
// missing, a control is missing (the walk stops there; earlier moves still apply) or the template
// holds more than one control with id 0xFFFF.
bool RelayoutFromTemplate(const ResourceModule& module, CPropertyPage* page, int templateId);

// Statics and buttons get their template text (or picture) back; lists and combo boxes re-select
// their current entry; edits and other classes are left alone.
void RefreshControlFromTemplate(const ResourceModule& module, CPropertyPage* page, const DialogItem& item);

} // namespace platform::ui
