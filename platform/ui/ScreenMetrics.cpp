#include "platform/ui/ScreenMetrics.h"

#include <QGuiApplication>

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

int DrawingScale(QSize screen)
{
    return screen.width() > 320 ? 2 : 1;
}

QSize ScreenSize()
{
    if (g_override)
        return *g_override;
    QScreen* screen = ScreenMetrics::Instance().Screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void SetScreenSizeOverride(std::optional<QSize> size)
{
    if (g_override == size)
        return;
    g_override = size;
    emit ScreenMetrics::Instance().Changed();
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
    disconnect(m_geometry);
    disconnect(m_orientation);
    const QSize before = ScreenSize();
    m_screen = screen;
    if (screen) {
        m_geometry = connect(screen, &QScreen::geometryChanged, this, &ScreenMetrics::Changed);
        m_orientation = connect(screen, &QScreen::orientationChanged, this, &ScreenMetrics::Changed);
    }
    if (ScreenSize() != before)
        emit Changed();
}

} // namespace platform::ui
