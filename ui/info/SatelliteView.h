#pragma once

#include "gps/GpsData.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the satellite view stands on one screen, in page pixels: the sky plot (a square over a
// background picture) and the row of twelve signal bars.
struct SatelliteViewLayout {
    int scale = 1;          // 2 on screens wider than 320 pixels
    QRect sky;              // sky plot area; its side is the picture's side
    int backgroundId = 0;   // picture stretched under the sky plot
    int backgroundSide = 0; // side of that picture's source square
    QRect bars;             // signal bars area
    int barWidth = 0;
    int barGap = 0;
    int barHeight = 0; // full bar height; tracks run from row 1 to this row
};

// The layout for a screen of this size: its shape (portrait, landscape, square) and scale.
SatelliteViewLayout SatelliteViewLayoutFor(QSize screen);

// The off-screen buffers hold the largest sky area and the largest bars area of every layout.
inline constexpr QSize kSkyBufferSize{241, 241};
inline constexpr QSize kBarsBufferSize{480, 112};

// Colours of the view.
inline constexpr QRgb kTrackColor = 0xFFC0C0C0;   // empty bar track, light grey
inline constexpr QRgb kUsedColor = 0xFF000080;    // bar of a satellite used in the fix
inline constexpr QRgb kNotUsedColor = 0xFFFF0000; // bar and label of a satellite not used
inline constexpr QRgb kGridColor = 0xFFC0C0C0;    // rings and cross of the sky plot
inline constexpr QRgb kCompassColor = 0xFF808080; // compass letters, outlined white

// The two-character label of a satellite: its PRN zero-padded to two digits, last two kept.
QString PrnLabel(int prn);

// Where a satellite at this elevation and azimuth (degrees) stands in the sky area; its label is
// centred one pixel right of and below this point.
QPoint SkyPosition(const SatelliteViewLayout& layout, double elevation, double azimuth);

// Draws the empty sky plot at the painter's origin: the background picture stretched over the sky
// area, three rings, the cross and the four compass letters (north, west, south, east).
void DrawSkyBackground(QPainter& painter, const SatelliteViewLayout& layout, const QImage& background,
                       const QString& compassLetters);

// The empty sky plot as a picture of the sky area's side, drawn by DrawSkyBackground.
QImage EmptySkyPicture(const SatelliteViewLayout& layout, const QImage& background, const QString& compassLetters);

// Draws the sky plot into the buffer's top-left square of the sky area's side: the empty plot
// (EmptySkyPicture of the same layout) and, when a table of 12 entries is given, every satellite
// with a non-zero PRN at its azimuth and elevation.
void DrawSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                    const SatelliteInfo* table);

// Draws the twelve signal bars into the buffer's top-left area of the bars area's size: a light
// grey track per slot and, for each table entry with a non-zero PRN, its SNR bar with the SNR
// written inside and its PRN label under the track.
void DrawBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const SatelliteInfo* table);
