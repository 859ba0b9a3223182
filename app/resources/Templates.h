#pragma once

#include "platform/ui/DialogTemplate.h"

namespace app {

// The program's dialog template with this id (one of the page template sets), or null.
const platform::ui::DialogTemplate* FindTemplate(int id);

} // namespace app
