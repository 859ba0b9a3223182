#pragma once

#include "gps/stats/FieldStatistics.h"
#include "ui/field/SignalLineHistory.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRgb>
#include <QSize>

#include <deque>
#include <optional>
#include <vector>

// The Field page's two pictures, drawn into the top-left area of an off-screen buffer.
//
// Their text is the surface's small unsmoothed font, or `pageFont` when given: the desktop
// layout's font, drawn smoothed, so that the text of large pictures reads as the page's does.

// Sets the painter, prepared for a surface, to draw text as above.
void UsePictureFont(QPainter& painter, const std::optional<QFont>& pageFont);

inline constexpr QRgb kFieldGridColor = 0xFFC0C0C0; // axes and grid lines, light grey
inline constexpr QRgb kFixDotColor = 0xFF000000;
inline constexpr QRgb kCep50Color = 0xFF0000C0;
inline constexpr QRgb kCep95Color = 0xFFC00000;
inline constexpr QRgb kTop4LineColor = 0xFF000000; // every system together

// The line colour of each system's signals (in GnssSystem order).
QRgb SystemLineColor(GnssSystem system);

// The distance in metres from the reference to the deviation plot's edge: the smallest of 1, 2
// or 5 times a power of ten that is at least 1.25 times the CEP95 and at least 0.1 m.
double DeviationHalfSpan(double cep95);

// The deviation plot in a square of `side` pixels: a cross through the reference at the centre,
// each offset as a dot (east to the right, north up), the CEP50 and CEP95 circles when a fix
// exists, and the distance to the edge as text ("±5 m"). `scale` is the drawing scale (1 or 2).
void DrawDeviationPicture(QImage& buffer, int side, const std::vector<Enu>& offsets,
                          const std::optional<AccuracyFigures>& accuracy, int scale,
                          const std::optional<QFont>& pageFont = std::nullopt);

// The lowest and highest C/N0 the signal picture shows, in dB-Hz.
inline constexpr double kSignalFloor = 15.0;
inline constexpr double kSignalCeiling = 55.0;

// The strength of the four strongest signals over SignalLineHistory::kSpanMs up to the newest entry,
// as a line with grid lines every 10 dB-Hz; per system (with their letters as a legend) when
// `perSystem`. A gap of more than 5 seconds between epochs breaks the line.
void DrawSignalPicture(QImage& buffer, QSize size, const std::deque<SignalLineHistory::Entry>& entries, bool perSystem,
                       int scale, const std::optional<QFont>& pageFont = std::nullopt);
