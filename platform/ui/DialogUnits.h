#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QRect>
#include <QSize>

namespace platform::ui {

// The page font at a drawing scale: 7 x 13 pixels of base units at scale 1 and 14 x 25 at
// scale 2, close to the sizes the fixed-pixel pictures were drawn for.
QFont PageFont(int scale);
// The page font of a page laid out larger by `zoom` (at least 1): the largest size whose base
// units stay within those of PageFont(scale) times the zoom, so that the controls never outgrow
// the pictures enlarged by the same zoom. A zoom of 1 gives PageFont(scale) itself.
QFont PageFont(int scale, double zoom);
// The desktop's normal text for pages in the desktop layout: the platform's general font at its
// own size, which the screen's DPI turns into pixels.
QFont DesktopFont();
// Base units of a font: the average width of the 52 Latin letters (rounded) and the font height.
QSize BaseUnitsOf(const QFont& font);
// Dialog units to pixels: horizontally by base width / 4, vertically by base height / 8, each
// edge rounded to the nearest pixel.
QRect MapDialogRect(const DialogRect& rect, QSize baseUnits);

} // namespace platform::ui
