// Icon of the desktop launcher that installs the program on the handheld: a handheld whose
// screen shows the sky plot. Drawn with hard edges in the standard 16 colours, since the icon
// is stored at 4 bits per pixel.
#include "ImageFiles.h"
#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

enum Palette { Black = 0, Navy = 4, Teal = 6, Silver = 7, Grey = 8, Lime = 10, Yellow = 11, Aqua = 14, White = 15 };

// Signed distance (pixels) from p to a rectangle with rounded corners: negative inside.
double RoundedRectDistance(double px, double py, double left, double top, double right, double bottom, double radius)
{
    const double qx = std::abs(px - (left + right) / 2) - ((right - left) / 2 - radius);
    const double qy = std::abs(py - (top + bottom) / 2) - ((bottom - top) / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Palette index at the pixel centre (x, y), or -1 for transparent. Sizes are given for a 32-pixel
// icon and scaled by `k`.
int LauncherPixel(double x, double y, double k)
{
    const double body = RoundedRectDistance(x, y, 6 * k, 1 * k, 26 * k, 31 * k, 3 * k);
    if (body > 0)
        return -1;
    if (body > -1)
        return Black;
    const double screenLeft = 9 * k, screenTop = 4 * k, screenRight = 23 * k, screenBottom = 20 * k;
    const bool onScreen = x > screenLeft && x < screenRight && y > screenTop && y < screenBottom;
    if (onScreen) {
        const double cx = (screenLeft + screenRight) / 2, cy = (screenTop + screenBottom) / 2;
        const double r = std::hypot(x - cx, y - cy);
        const double ring = 5.5 * k;
        if (std::hypot(x - (cx + 2.0 * k), y - (cy - 2.0 * k)) < std::max(1.3 * k, 0.8))
            return Yellow;
        if (k >= 1 && std::hypot(x - (cx - 2.5 * k), y - (cy + 1.5 * k)) < 1.5 * k)
            return Lime;
        if (std::abs(r - ring) < 0.55)
            return Aqua;
        if (r < ring && (std::abs(x - cx) < 0.5 || std::abs(y - cy) < 0.5))
            return Teal;
        return Navy;
    }
    const bool screenFrame = x > screenLeft - 1 && x < screenRight + 1 && y > screenTop - 1 && y < screenBottom + 1;
    if (screenFrame)
        return Grey;
    const double button = std::hypot(x - 16 * k, y - 25.5 * k);
    if (button < 3 * k)
        return button > 3 * k - 1 ? Grey : Silver;
    if (body > -2 && (x < 8 * k || y < 3 * k))
        return White; // highlight along the left and top of the case
    return Silver;
}

} // namespace

QImage LauncherIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const double k = size / 32.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int index = LauncherPixel(x + 0.5, y + 0.5, k);
            image.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : kSixteenColours[index]);
        }
    }
    return image;
}

} // namespace pictures
