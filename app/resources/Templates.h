#pragma once

#include "platform/ui/DialogTemplate.h"

namespace app {

// The program's dialog template with this id (Setup 102-104, About 105-107, GPS Info 111-113),
// or null.
const platform::ui::DialogTemplate* FindTemplate(int id);

} // namespace app
