#pragma once

#include "gps/sky/GpsData.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the satellite view stands on one screen, in page pixels: the sky plot (a square over a
// background picture) and the row of twelve signal bars. The drawings keep to the described
// coordinates (sky, bars and the sizes at `scale`); a page that zooms shows them larger, in the
// areas skyOnPage and barsOnPage, drawn afresh at the device's resolution.
struct SatelliteViewLayout {
    int scale = 1;          // 2 on screens wider than 320 pixels
    QRect sky;              // sky plot area; its side is the picture's side
    int backgroundId = 0;   // picture stretched under the sky plot
    int backgroundSide = 0; // side of that picture's source square
    QRect bars;             // signal bars area
    int barWidth = 0;
    int barGap = 0;
    int barHeight = 0; // full bar height; tracks run from row 1 to this row
    QRect skyOnPage;   // where the sky plot stands on the page, in page pixels
    QRect barsOnPage;  // where the signal bars stand on the page
    double devicePixelRatio = 1;
    // Laid out for a large page's room (the desktop layout): the described coordinates are page
    // pixels, the sky plot's labels are placed apart, and the bars use the height they are given.
    bool roomy = false;
};

// The layout for a screen of this size: its shape (portrait, landscape, square) and scale, as
// described (both pictures on the page where and as large as described, at device pixel ratio 1).
SatelliteViewLayout SatelliteViewLayoutFor(QSize screen);
// The layout of a page laid out at `zoom` on a display of this device pixel ratio: both pictures
// enlarged by the zoom from the page's top-left corner (edges rounded down, so they stay inside
// a page enlarged by the same zoom).
SatelliteViewLayout ZoomedSatelliteViewLayout(QSize screen, double zoom, double devicePixelRatio);
// The layout for a large page: the sky plot on the square `sky` and the bars on `bars` (page pixels),
// drawn at their size, with the twelve bars of the default mode spread across the bars' width and
// as tall as its height leaves under their labels.
SatelliteViewLayout RoomySatelliteViewLayout(QSize screen, const QRect& sky, const QRect& bars,
                                             double devicePixelRatio);
// On a phone the pictures use the room of the page (of size `page`, its value fields ending at
// row `fieldsBottom`): in portrait the sky plot goes under the fields, as wide as the page lets it
// with the bars kept under it, and the bars span the page; in landscape both pictures move to the
// page's right edge. Nothing changes where the page is too small for that.
void SpreadOverPhonePage(SatelliteViewLayout& layout, QSize page, int fieldsBottom);

// The size in device pixels of a picture standing on this page area, and the factor from the
// described coordinates to those device pixels (1 for the described drawing).
QSize DeviceSizeOf(const QRect& onPage, double devicePixelRatio);
double SkyDeviceScale(const SatelliteViewLayout& layout);
double BarsDeviceScale(const SatelliteViewLayout& layout);
// A buffer for a picture of this layout: the device size, and at least the described buffer's.
QImage PictureBuffer(QSize deviceSize, QSize described);
// Fills the picture's device area of a buffer white (before BeginDescribedDrawing).
void ClearPicture(QPainter& painter, QSize deviceSize);
// Begins drawing into a buffer in the described coordinates, enlarged by the device scale.
void BeginDescribedDrawing(QPainter& painter, double deviceScale);

// The width of a signal bar at scale 1.
inline constexpr int kDescribedBarWidth = 13;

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
// area, three rings, the cross and the four compass letters (north, west, south, east). A
// background of another side than the described picture's was drawn at the size shown and
// covers the area whole.
void DrawSkyBackground(QPainter& painter, const SatelliteViewLayout& layout, const QImage& background,
                       const QString& compassLetters);

// The empty sky plot as a picture of the sky area's device size, drawn by DrawSkyBackground.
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
