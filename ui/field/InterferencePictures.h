#pragma once

#include "ui/field/InterferenceHistory.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <optional>

// The Field page's picture of the interference watch, drawn into the top-left area of an
// off-screen buffer.

// The colour of a judgement's text: green clear, amber warning, red critical.
QRgb InterferenceLevelColor(InterferenceLevel level);
// The shading behind the plot while an event of that kind and level was open.
QRgb InterferenceShadeColor(InterferenceKind kind, InterferenceLevel level);
// The line colour of each band's C/N0 change (in FrequencyBand order).
QRgb BandLineColor(FrequencyBand band);

// The lowest and highest C/N0 change the plot shows, in dB-Hz.
inline constexpr double kChangeFloor = -30.0;
inline constexpr double kChangeCeiling = 15.0;

// One band's state: "L1 clear", "L5 jamming critical", "L1 jamming warning, spoofing critical".
QString BandStateText(FrequencyBand band, const InterferenceHistory::BandLevels& levels);
// One event: its start and end (the receiver's UTC where it sent one, else the run's minutes and
// seconds), kind, level, bands and main evidence: "10:15:02–10:15:40 jamming critical L1: −14 dB-Hz
// on 18 of 20 signals"; an open event ends with "–now".
QString EventLineText(const InterferenceEvent& event);

// The picture in `size`, top to bottom: each judged band's state now (in its level's colour), the
// median C/N0 change of each band against its baselines over InterferenceHistory::kSpanMs up to
// the newest sample with the events shaded behind and a grid line every 10 dB-Hz, and the latest
// events, newest first, one a line. The plot takes the room left by up to three event lines and is
// left out where that is less than three lines of text; then the events take the room. Its text
// as UsePictureFont (FieldPictures.h) sets it.
void DrawInterferencePicture(QImage& buffer, QSize size, const InterferenceHistory& history, int scale,
                             const std::optional<QFont>& pageFont = std::nullopt);
