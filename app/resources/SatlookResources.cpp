#include "app/resources/SatlookResources.h"

#include "app/resources/Strings.h"
#include "app/resources/Templates.h"

// The compiled-in pictures live in a static library: register them before the first look-up.
static void RegisterPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace app {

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
    case kIdLogo:
        return QImage(QStringLiteral(":/pictures/logo128.bmp"));
    case kIdSkyPortrait:
        return QImage(QStringLiteral(":/pictures/sky141.bmp"));
    case kIdSkyLandscape:
        return QImage(QStringLiteral(":/pictures/sky142.bmp"));
    case kIdSkySquare:
        return QImage(QStringLiteral(":/pictures/sky143.bmp"));
    default:
        return {};
    }
}

QIcon CSatlookResources::Icon(int id) const
{
    if (id != kIdApplicationIcon)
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
