#pragma once

#include <QString>

namespace app {

// The program's string table entry with this id; empty when there is none.
QString FindString(int id);

} // namespace app
