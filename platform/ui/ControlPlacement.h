#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace platform::ui {

// Places a control on the pixel rectangle its template gives it. A drop-down list's rectangle
// includes its dropped list: the control itself is one selection field, 12 dialog units high, and
// the rest of the height sets how many entries the dropped list shows.
void PlaceControl(QWidget* control, const QRect& rect, QSize baseUnits);

// For controls laid out from a template in a font other than the one it was measured for: a
// static as wide as its text, any other control at least as wide as its contents ask, and a
// control beside another (their heights overlap) at least `gap` pixels after that one's end. No
// control reaches past `right`.
void FitRowsToContents(std::vector<QWidget*> controls, int gap, int right);

// Gives a static or button the template's title: its text, or the icon or picture the title names.
void ApplyTemplateTitle(const class ResourceModule& module, QWidget* control, const DialogItem& item);

} // namespace platform::ui
