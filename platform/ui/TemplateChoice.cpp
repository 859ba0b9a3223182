/*
 * Picks a page's template id by screen shape alone: 480x640 and 240x320 get the same one.
 */
#include "platform/ui/TemplateChoice.h"

namespace platform::ui {

int TemplateFor(const TemplateSet& set, QSize screen)
{
    switch (ShapeOf(screen)) {
    case ScreenShape::Landscape: return set.landscape;
    case ScreenShape::Square: return set.square;
    case ScreenShape::Portrait: break;
    }
    return set.portrait;
}

} // namespace platform::ui
