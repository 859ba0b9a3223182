#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

// Drawing with the handheld's pixel rules on QPainter: antialiasing off, text placed by its
// top-left corner, right and bottom edges of rectangles and ellipses excluded, and lines that do
// not draw their end point. The painter's pen colour is the text colour.
namespace platform::ui {

// The font a fresh off-screen surface draws text with.
QFont SurfaceFont();
// An off-screen surface: a 32-bit image of this size filled white.
QImage CreateSurface(QSize size);
// Prepares a painter on a surface or page: antialiasing off, SurfaceFont, black pen, no brush.
void PrepareSurfacePainter(QPainter& painter);

// A two-point polyline in the pen's colour: every pixel of the line except the end point.
void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2);
// Outline of the ellipse inside (left, top, right, bottom), right and bottom excluded, in the
// pen's colour; the inside is left as it is.
void DrawEllipse(QPainter& painter, int left, int top, int right, int bottom);
// Fills (left, top, right, bottom) with the colour, right and bottom excluded.
void FillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& color);
// Stretches the source area of the picture onto the target area, without smoothing.
void StretchCopy(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source);
// Width and height of the text in the painter's font.
QSize MeasureText(const QPainter& painter, const QString& text);

// Text with its top-left corner at (x, y) in the pen's colour. With outline, first drawn in white
// at (x-1, y), (x+1, y), (x, y-1), (x, y+1). Returns false for a painter that is not active.
bool DrawOutlinedText(QPainter& painter, const QString& text, int x, int y, bool outline);
// Text centred at (x, y): its top-left corner at the integer parts of x - cx/2 + 0.5 and
// y - cy/2 + 0.5, where cx, cy is the measured size.
bool DrawCenteredText(QPainter& painter, const QString& text, int x, int y, bool outline);

} // namespace platform::ui
