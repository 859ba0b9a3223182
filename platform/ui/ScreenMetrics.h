#pragma once

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSize>

#include <optional>

namespace platform::ui {

enum class ScreenShape { Portrait, Landscape, Square };

// Height less than width is landscape, greater is portrait, equal is square.
ScreenShape ShapeOf(QSize screen);
// Pictures are drawn at scale 2 on screens wider than 320 pixels, else at scale 1.
int DrawingScale(QSize screen);

// Width and height in pixels of the screen the sheet stands on (or the override, when set).
QSize ScreenSize();
// Tests and tools set a fixed screen size; nullopt returns to the real screen.
void SetScreenSizeOverride(std::optional<QSize> size);

// Announces every change of the screen size or orientation (real screen or override).
class ScreenMetrics : public QObject {
    Q_OBJECT
public:
    static ScreenMetrics& Instance();
    // The screen whose size ScreenSize reports; the sheet sets the screen it stands on.
    void SetScreen(QScreen* screen);
    // The screen set last, or null when none was set or it is gone.
    QScreen* Screen() const { return m_screen; }

signals:
    void Changed();

private:
    ScreenMetrics() = default;
    QPointer<QScreen> m_screen;
    QMetaObject::Connection m_geometry;
    QMetaObject::Connection m_orientation;
};

} // namespace platform::ui
