#include "platform/ui/Gdi.h"

#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>

#include <cstdlib>

namespace platform::ui {

QFont SurfaceFont()
{
    // The small page font, drawn without smoothing so that pictures come out pixel-exact.
    QFont font = PageFont(1);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage CreateSurface(QSize size)
{
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(Qt::white);
    return surface;
}

void PrepareSurfacePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setFont(SurfaceFont());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
}

void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2)
{
    // Bresenham's walk from the start towards the end point, which itself stays undrawn.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    while (x != x2 || y != y2) {
        painter.drawPoint(x, y);
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void DrawEllipse(QPainter& painter, int left, int top, int right, int bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // QPainter covers width + 1 pixels; the bounding box excludes its right and bottom edge.
    painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    painter.restore();
}

void FillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& color)
{
    if (right > left && bottom > top)
        painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

void StretchCopy(QPainter& painter, const QRect& target, const QImage& picture, const QRect& source)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(target), picture, QRectF(source));
    painter.restore();
}

QSize MeasureText(const QPainter& painter, const QString& text)
{
    const QFontMetrics metrics(painter.font());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

bool DrawOutlinedText(QPainter& painter, const QString& text, int x, int y, bool outline)
{
    if (!painter.isActive())
        return false;
    const int baseline = QFontMetrics(painter.font()).ascent();
    if (outline) {
        const QPen textPen = painter.pen();
        painter.setPen(Qt::white);
        painter.drawText(x - 1, y + baseline, text);
        painter.drawText(x + 1, y + baseline, text);
        painter.drawText(x, y - 1 + baseline, text);
        painter.drawText(x, y + 1 + baseline, text);
        painter.setPen(textPen);
    }
    painter.drawText(x, y + baseline, text);
    return true;
}

bool DrawCenteredText(QPainter& painter, const QString& text, int x, int y, bool outline)
{
    const QSize size = MeasureText(painter, text);
    const int left = static_cast<int>(x - size.width() * 0.5 + 0.5);
    const int top = static_cast<int>(y - size.height() * 0.5 + 0.5);
    return DrawOutlinedText(painter, text, left, top, outline);
}

} // namespace platform::ui
