#pragma once

#include "gps/sky/SatelliteList.h"
#include "ui/info/SatelliteView.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

// The satellite view of the all-systems mode: every satellite of every system, labelled with its
// system letter and number ("G12", "R7"). Thirty and more satellites crowd the small sky areas, so
// labels use a smaller font at single scale and are nudged apart; a label that finds no free
// place near its satellite leaves a dot instead, or nothing when even a dot finds no room (the
// most important satellites are placed first). The signal bars show the satellites used in the fix first, then the
// others, each group by signal strength, in as many slots as the bars area holds with whole labels.

// The font of satellite labels and SNR numbers: the surface font, a size smaller at single scale.
QFont AllSystemsLabelFont(int scale);

// One satellite of the sky plot: its label, else its dot when the label found no room, else
// nothing when even the dot found none (the labels around stand for the crowd).
struct SkyMark {
    enum Kind { Label, Dot, Hidden };
    int index = 0; // into the list
    QPoint centre; // the satellite's place in the sky area (label centre when not nudged)
    Kind kind = Hidden;
    QRect box;     // what the mark covers, its white outline included (Label and Dot)
    QPoint textAt; // top-left corner the label text is drawn at (Label only)
};

// Places the marks of the list's satellites that have a position. Used satellites come first,
// then the others, each group by falling SNR; a mark moves by at most its label's height from
// its satellite. The boxes of labels and dots never overlap one another nor the compass letters,
// and lie inside the sky area (0, 0, side, side).
std::vector<SkyMark> PlaceSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                   const GnssSatelliteList& list);

// Draws the sky plot: the empty plot (EmptySkyPicture of the same layout) and every satellite of
// the list (none when the list is null).
void DrawAllSystemsSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                              const QString& compassLetters, const GnssSatelliteList* list);

// The slots of the signal bars: their count and places follow the layout and the label font.
struct BarSlots {
    int count = 0;
    int left = 0;  // left edge of the first slot in the bars area
    int pitch = 0; // slot width; the bar and the label are centred in it
    int barWidth = 0;
};
BarSlots SignalBarSlots(const SatelliteViewLayout& layout);
// The width of one slot in the described coordinates of the layout.
int SignalBarPitch(const SatelliteViewLayout& layout);
// On a page that zooms the bars take the page's width, so that `count` satellites get a bar
// where there is room: the row spans the page (under its value fields, which end at row
// `fieldsBottom`) and is enlarged by the largest zoom, up to the page's and at least 1, at which
// all of them fit. The layout stays as it is where the row would not fit the page's height.
void SpreadBarsOverPage(SatelliteViewLayout& layout, QSize page, int fieldsBottom, int count);

// The list indices of the satellites the bars show, slot by slot: used ones first, then the others,
// each group by falling SNR (ties in list order), at most `slotCount` of them.
std::vector<int> SignalBarOrder(const GnssSatelliteList& list, int slotCount);

// Draws the signal bars: a track per slot and, for the satellites SignalBarOrder picks, the SNR
// bar with the SNR inside and the label under the track. A satellite on several signals has its
// bar split side by side, one part per signal as high as that signal's SNR, with the band named
// at the track's top where it fits; the SNR inside is the strongest.
void DrawAllSystemsBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList* list);

// The rectangle, in the bars area, of slot `slot`'s label text `text`. The label of a known system
// fits its slot; a wider one is cut at the slot's edges when drawn.
QRect SignalBarLabelBox(const SatelliteViewLayout& layout, const BarSlots& row, int slot, const QString& text);
