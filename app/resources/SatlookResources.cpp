#include "app/resources/SatlookResources.h"

#include "app/pictures/Pictures.h"

#include "app/resources/Strings.h"
#include "app/resources/Templates.h"
#include "ui/ResourceIds.h"

#include <algorithm>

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

QImage CSatlookResources::PictureAtSize(int id, QSize size) const
{
    if (id == kLogo && !size.isEmpty()) {
        // The committed logo averages 8 x 8 samples a pixel at 111 pixels wide; larger ones need fewer.
        const int samples = std::clamp(8 * 111 / size.width(), 2, 8);
        return pictures::MakerLogo(size, samples).convertToFormat(QImage::Format_RGB32);
    }
    if ((id != kSkyPortrait && id != kSkyLandscape && id != kSkySquare) || size.isEmpty() ||
        size.width() != size.height())
        return {};
    // The committed pictures average 6 x 6 samples a pixel at 79 to 121 pixels; larger pictures
    // need fewer for the same smoothness, and are reduced to the size shown besides.
    const int samples = std::clamp(600 / size.width(), 1, 6);
    return pictures::SkyPicture(size.width(), samples).convertToFormat(QImage::Format_RGB32);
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
