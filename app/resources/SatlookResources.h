#pragma once

#include "platform/ui/ResourceModule.h"

namespace app {

// The program's resource module: its string table, pictures, icon and the nine page templates.
class CSatlookResources : public platform::ui::ResourceModule {
public:
    CSatlookResources();
    QString String(int id) const override;
    QImage Picture(int id) const override;
    QIcon Icon(int id) const override;
    const platform::ui::DialogTemplate* Template(int id) const override;
};

// Picture and icon ids of the program.
inline constexpr int kIdLogo = 128;        // maker's logo, 111 x 37
inline constexpr int kIdApplicationIcon = 128;
inline constexpr int kIdSkyPortrait = 141; // sky plot backgrounds, 121, 105 and 79 pixels square
inline constexpr int kIdSkyLandscape = 142;
inline constexpr int kIdSkySquare = 143;

} // namespace app
