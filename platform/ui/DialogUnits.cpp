#include "platform/ui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <cstdlib>

namespace platform::ui {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long magnitude = (std::llabs(product) * 2 + c) / (2LL * c);
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

} // namespace

QFont PageFont(int scale)
{
    // DejaVu Sans at 11 px measures 7 x 13 base units; at 22 px 14 x 25, one pixel short of
    // double height so that the widest label ("Altitude:") still fits its 27 units.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scale >= 2 ? 22 : 11);
    return font;
}

QFont PageFont(int scale, double zoom)
{
    QFont font = PageFont(scale);
    if (zoom <= 1)
        return font;
    const QSize base = BaseUnitsOf(font);
    const QSizeF most = QSizeF(base) * zoom;
    for (int pixels = static_cast<int>(font.pixelSize() * zoom) + 1; pixels > font.pixelSize(); --pixels) {
        QFont larger = font;
        larger.setPixelSize(pixels);
        const QSize units = BaseUnitsOf(larger);
        if (units.width() <= most.width() && units.height() <= most.height())
            return larger;
    }
    return font;
}

QFont DesktopFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QSize BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int extent =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(extent / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect& rect, QSize baseUnits)
{
    const int left = MulDiv(rect.x, baseUnits.width(), 4);
    const int top = MulDiv(rect.y, baseUnits.height(), 8);
    const int right = MulDiv(rect.x + rect.cx, baseUnits.width(), 4);
    const int bottom = MulDiv(rect.y + rect.cy, baseUnits.height(), 8);
    return {left, top, right - left, bottom - top};
}

} // namespace platform::ui
