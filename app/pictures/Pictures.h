// The program's pictures, each drawn from geometry alone at the size asked for.
#pragma once

#include <QImage>

namespace pictures {

// Sky with soft clouds over the curved edge of the globe; a square of `side` pixels, opaque.
// Each pixel averages samples x samples points of the scene.
QImage SkyPicture(int side, int samples = 6);
// The maker's logo, 111 x 37 pixels, opaque on white.
QImage MakerLogo();
// The same logo drawn at any size, each pixel the average of samples x samples points.
QImage MakerLogo(QSize size, int samples);
// The application icon: a sky plot with satellites, `size` x `size` pixels with alpha.
QImage ApplicationIcon(int size);
// The desktop launcher's icon, `size` x `size`, in the standard 16 colours only, alpha 0 or 255.
QImage LauncherIcon(int size);

} // namespace pictures
