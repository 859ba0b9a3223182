#pragma once

#include "platform/ui/ScreenMetrics.h"

namespace platform::ui {

// The three templates of one page: same controls and ids, laid out for each screen shape.
struct TemplateSet {
    int portrait;
    int landscape;
    int square;
};

// The template of the set that fits the screen's shape.
int TemplateFor(const TemplateSet& set, QSize screen);

} // namespace platform::ui
