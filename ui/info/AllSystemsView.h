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
    QRect box;           // what the mark covers, its white outline included (Label and Dot)
    QPoint textAt;       // top-left corner the label text is drawn at (Label only)
    QRect dot;           // roomy layouts: the dot drawn at the satellite beside its label
    bool leader = false; // a line ties the label to its dot, being further off than a nudge
};

// Places the marks of the list's satellites that have a position. Used satellites come first,
// then the others, each group by falling SNR; a mark moves by at most its label's height from
// its satellite. The boxes of labels and dots never overlap one another nor the compass letters,
// and lie inside the sky area (0, 0, side, side). In a roomy layout every satellite keeps a dot at
// its place, and a label that finds no room within a nudge stands further off, up to four label
// heights, tied to its dot by a leader line.
std::vector<SkyMark> PlaceSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                   const GnssSatelliteList& list);
// The same for the twelve-entry table of the default mode, labelled with PrnLabel in the surface font.
std::vector<SkyMark> PlaceTableSkyMarks(const SatelliteViewLayout& layout, const QString& compassLetters,
                                        const SatelliteInfo* table);

// Draws the sky plot: the empty plot (EmptySkyPicture of the same layout) and every satellite of
// the list (none when the list is null). Returns the marks drawn.
std::vector<SkyMark> DrawAllSystemsSkyPicture(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                                              const QString& compassLetters, const GnssSatelliteList* list);
// Draws the default mode's sky plot with its labels placed apart (PlaceTableSkyMarks), for roomy
// layouts. Returns the marks drawn.
std::vector<SkyMark> DrawTableSkyPictureApart(QImage& buffer, const SatelliteViewLayout& layout, const QImage& emptySky,
                                              const QString& compassLetters, const SatelliteInfo* table);

// The most signals any satellite of the list is tracked on, at least 1.
int SignalBands(const GnssSatelliteList* list);

// The slots of the signal bars: their count and places follow the layout, the label font and the
// number of bands a bar shows. With several bands a legend names them, on a line above the tracks
// where they stay tall enough for it (trackTop), else over their tops.
struct BarSlots {
    int count = 0;
    int left = 0;  // left edge of the first slot in the bars area
    int pitch = 0; // slot width; the bar and the label are centred in it
    int barWidth = 0;
    int trackTop = 0; // rows above the tracks, taken by the band legend
};
BarSlots SignalBarSlots(const SatelliteViewLayout& layout, int bands = 1);
// The width of one slot in the described coordinates of the layout.
int SignalBarPitch(const SatelliteViewLayout& layout, int bands = 1);
// On a page that zooms the bars take the page's width, so that `count` satellites get a bar
// where there is room: the row spans the page (under its value fields, which end at row
// `fieldsBottom`) and is enlarged by the largest zoom, up to the page's and at least 1, at which
// all of them fit; the tracks grow to fill the height the page gave the bars. The layout stays
// as it is where the row would not fit the page's height.
void SpreadBarsOverPage(SatelliteViewLayout& layout, QSize page, int fieldsBottom, int count, int bands = 1);

// The list indices of the satellites the bars show, slot by slot: used ones first, then the others,
// each group by falling SNR (ties in list order), at most `slotCount` of them.
std::vector<int> SignalBarOrder(const GnssSatelliteList& list, int slotCount);

// The track of slot `slot`, in the bars area; the bar rises from its bottom row.
QRect SignalBarTrack(const SatelliteViewLayout& layout, const BarSlots& row, int slot);

// A satellite's signals in the fixed order of their bands: highest carrier first (L1, L2, L5;
// E1, E5b, E5a; B1, B2), signal id within a band.
std::vector<GnssSignal> SignalsInBandOrder(const GnssSatellite& satellite);
// One band's part of a satellite's bar: its signal, SNR and the part of the track it fills.
struct BandBar {
    int signalId = 0;
    double snr = 0;
    QRect track;
};
// The parts of the bar of a satellite on several signals in slot `slot`, side by side in band order.
std::vector<BandBar> SignalBandBars(const SatelliteViewLayout& layout, const BarSlots& row, int slot,
                                    const GnssSatellite& satellite);
// The legend above the bars: for each system shown on several bands, its letter and its bands in
// the bars' order ("G L1|L5  E E1|E5a").
QString SignalBandLegend(const GnssSatelliteList& list, const std::vector<int>& shown);

// Draws the signal bars: a track per slot and, for the satellites SignalBarOrder picks, the SNR
// bar with the SNR inside and the label under the track. A satellite on several signals has its
// bar split side by side, one part per band in band order, each as high as that band's SNR with
// the SNR inside.
void DrawAllSystemsBarsPicture(QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList* list);

// The rectangle, in the bars area, of slot `slot`'s label text `text`. The label of a known system
// fits its slot; a wider one is cut at the slot's edges when drawn.
QRect SignalBarLabelBox(const SatelliteViewLayout& layout, const BarSlots& row, int slot, const QString& text);
