#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>

#include <optional>

namespace platform::ui {

enum class ScreenShape { Portrait, Landscape, Square };

// Height less than width is landscape, greater is portrait, equal is square.
ScreenShape ShapeOf(QSize screen);
// The six screens the layouts were made for: 240x320, 320x240, 240x240 and their doubles.
bool IsHandheldScreen(QSize screen);
// Pictures and pages are drawn at scale 2 or 1. The handheld screens take scale 2 when wider than
// 320 pixels. Any other screen takes scale 2 only where the doubled handheld page area fits it:
// 480 x 536 in portrait, 640 x 376 in landscape, 480 x 376 square (a 360 x 720 phone, and the
// same phone turned, stay at scale 1).
int DrawingScale(QSize screen);
// Screens where the sheet fills the screen edge to edge: both sides at most 640 pixels (the
// handheld screens and their like), or a phone: the short side at most 480 pixels and the long
// side at least one and a half times as long, in either orientation.
bool IsSmallScreen(QSize screen);

// Width and height in pixels of the screen the sheet stands on (or the override, when set).
QSize ScreenSize();
// The part of that screen that windows may cover (without panels and docks), in desktop
// coordinates; with an override, the whole override size at the origin.
QRect AvailableGeometry();
// Tests and tools set a fixed screen size; nullopt returns to the real screen.
void SetScreenSizeOverride(std::optional<QSize> size);
// Whether a fixed screen size stands in for the real screen.
bool HasScreenSizeOverride();

// Announces every change of the screen size or orientation, or of its available area (real
// screen or override).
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
    QMetaObject::Connection m_available;
};

} // namespace platform::ui
