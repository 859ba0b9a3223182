#include "app/resources/SatlookResources.h"

#include "app/resources/Strings.h"
#include "app/resources/Templates.h"
#include "ui/ResourceIds.h"

// The compiled-in pictures live in a static library: register them before the first look-up.
static void RegisterPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace app {

using namespace resource_ids::pictures;

CSatlookResources::CSatlookResources()
{
    RegisterPictures();
}

QString CSatlookResources::String(int id) const
{
    return FindString(id);
}

// The pictures are drawn by the picture generator in app/pictures and compiled in as Qt resources.
QImage CSatlookResources::Picture(int id) const
{
    switch (id) {
    case kLogo: return QImage(QStringLiteral(":/pictures/logo128.bmp"));
    case kSkyPortrait: return QImage(QStringLiteral(":/pictures/sky141.bmp"));
    case kSkyLandscape: return QImage(QStringLiteral(":/pictures/sky142.bmp"));
    case kSkySquare: return QImage(QStringLiteral(":/pictures/sky143.bmp"));
    default: return {};
    }
}

QIcon CSatlookResources::Icon(int id) const
{
    if (id != kApplicationIcon)
        return {};
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/satlook-%1.png").arg(size), QSize(size, size));
    return icon;
}

const platform::ui::DialogTemplate* CSatlookResources::Template(int id) const
{
    return FindTemplate(id);
}

} // namespace app
