#pragma once

#include "platform/ui/ResourceModule.h"

namespace app {

// The program's resource module: its string table, pictures, icon and the page templates (three
// for each page).
class CSatlookResources : public platform::ui::ResourceModule {
public:
    CSatlookResources();
    QString String(int id) const override;
    QImage Picture(int id) const override;
    // The sky backgrounds and the logo, drawn by the picture generator's own scenes at the size asked for.
    QImage PictureAtSize(int id, QSize size) const override;
    QIcon Icon(int id) const override;
    const platform::ui::DialogTemplate* Template(int id) const override;
};

} // namespace app
