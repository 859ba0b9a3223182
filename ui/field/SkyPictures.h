#pragma once

#include "ui/field/SkySnapshot.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <array>
#include <optional>

// The Sky view's pictures, drawn into the top-left area of an off-screen buffer, their text as
// UsePictureFont (FieldPictures.h) sets it. C/N0 runs from kSignalFloor to kSignalCeiling.

inline constexpr QRgb kSkyUnseenColor = 0xFFB4B4B4;     // no satellite listed there yet
inline constexpr QRgb kSkyUnreadColor = 0xFFE8E8E8;     // listed, no C/N0 yet
inline constexpr QRgb kSkyObstructedColor = 0xFF501010; // lost or far below the curve
inline constexpr QRgb kSkyMultipathColor = 0xFF2040F0;  // hatching over the cell's colour

// A cell's colour by its C/N0 against the curve: green within 2 dB-Hz below it or above, then
// yellow, orange and red each 3 dB-Hz lower; marked and unseen cells in their own colours.
inline constexpr std::array<QRgb, 4> kSkyAgainstCurveColors = {0xFF30B030, 0xFFD8D030, 0xFFF09020, 0xFFE03020};
QRgb SkyCellColor(const SkyCellFigures& cell);

// Where a place in the sky stands in a map of `side` pixels: north up, east to the right, the
// horizon on the outer ring, the zenith at the centre.
QPoint SkyMapPoint(int side, double azimuth, double elevation);

// The obstruction map in a square of `side` pixels: each cell of the snapshot's map in its colour,
// multipath cells hatched, rings at 0, 30 and 60 degrees, the cross and north marked.
void DrawSkyMap(QImage& buffer, int side, const SkySnapshot& sky, int scale,
                const std::optional<QFont>& pageFont = std::nullopt);

// C/N0 against elevation (0 to 90 degrees, left to right) per band in its colour: the cells'
// medians as dots, the curve's median as a line over its 10th to 90th percentile shaded.
void DrawSkyCurves(QImage& buffer, QSize size, const SkySnapshot& sky, int scale,
                   const std::optional<QFont>& pageFont = std::nullopt);

// The picked signal's C/N0 over its history, oldest on the left, a line broken where points are
// missing; its name and latest reading above, or a hint to pick one.
void DrawSkyHistory(QImage& buffer, QSize size, const SkySnapshot& sky, int scale,
                    const std::optional<QFont>& pageFont = std::nullopt);
