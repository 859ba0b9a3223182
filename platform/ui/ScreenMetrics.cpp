/*
 * Sorts screen sizes by shape, drawing scale and smallness, and reports the size and usable area
 * of the screen in force. That screen is the override if one is set, else the one given to
 * SetScreen, else the primary screen; with no screen at all, size and area come back empty. The
 * override and the ScreenMetrics singleton are shared by the whole process, and listeners hear of
 * changes through Changed.
 */
#include "platform/ui/ScreenMetrics.h"

#include <QGuiApplication>

#include <algorithm>

namespace platform::ui {

namespace {
std::optional<QSize> g_override;
}

ScreenShape ShapeOf(QSize screen)
{
    if (screen.height() < screen.width())
        return ScreenShape::Landscape;
    if (screen.height() > screen.width())
        return ScreenShape::Portrait;
    return ScreenShape::Square;
}

bool IsHandheldScreen(QSize screen)
{
    for (const QSize single : {QSize(240, 320), QSize(320, 240), QSize(240, 240)}) {
        if (screen == single || screen == single * 2)
            return true;
    }
    return false;
}

int DrawingScale(QSize screen)
{
    if (IsHandheldScreen(screen))
        return screen.width() > 320 ? 2 : 1;
    // The single-scale layouts fill the handheld's page area: its screen less the title bar and
    // the menu bar, 26 pixels each. Scale 2 needs room for that area doubled.
    constexpr int kBars = 2 * 26;
    // On 1920x1080 the landscape page of 320x188 doubles to 640x376, which fits, so the scale is
    // 2; 320x320 would need 480x376 and stays at 1.
    const QSize page = ShapeOf(screen) == ScreenShape::Portrait    ? QSize(240, 320 - kBars)
                       : ShapeOf(screen) == ScreenShape::Landscape ? QSize(320, 240 - kBars)
                                                                   : QSize(240, 240 - kBars);
    const QSize doubled = page * 2;
    return doubled.width() <= screen.width() && doubled.height() <= screen.height() ? 2 : 1;
}

bool IsSmallScreen(QSize screen)
{
    const int shortSide = std::min(screen.width(), screen.height());
    const int longSide = std::max(screen.width(), screen.height());
    if (longSide <= 640)
        return true;
    // The ratio is multiplied out to stay in whole numbers: 800x480 gives 1600 >= 1440 and is
    // small.
    return shortSide <= 480 && 2 * longSide >= 3 * shortSide;
}

namespace {

QScreen* CurrentScreen()
{
    QScreen* screen = ScreenMetrics::Instance().Screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QSize ScreenSize()
{
    if (g_override)
        return *g_override;
    QScreen* screen = CurrentScreen();
    return screen ? screen->size() : QSize();
}

QRect AvailableGeometry()
{
    if (g_override)
        return {QPoint(0, 0), *g_override};
    QScreen* screen = CurrentScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void SetScreenSizeOverride(std::optional<QSize> size)
{
    if (g_override == size)
        return;
    // Stored before the signal, so that slots calling ScreenSize already get the new size.
    g_override = size;
    emit ScreenMetrics::Instance().Changed();
}

bool HasScreenSizeOverride()
{
    return g_override.has_value();
}

ScreenMetrics& ScreenMetrics::Instance()
{
    static ScreenMetrics metrics;
    return metrics;
}

void ScreenMetrics::SetScreen(QScreen* screen)
{
    if (screen == m_screen)
        return;
    // Otherwise the former screen would go on raising Changed.
    disconnect(m_geometry);
    disconnect(m_orientation);
    disconnect(m_available);
    // Read before m_screen is replaced; under an override both readings are equal, so a switch
    // stays silent.
    const QSize before = ScreenSize();
    m_screen = screen;
    if (screen) {
        m_geometry = connect(screen, &QScreen::geometryChanged, this, &ScreenMetrics::Changed);
        m_orientation = connect(screen, &QScreen::orientationChanged, this, &ScreenMetrics::Changed);
        m_available = connect(screen, &QScreen::availableGeometryChanged, this, &ScreenMetrics::Changed);
    }
    if (ScreenSize() != before)
        emit Changed();
}

} // namespace platform::ui
