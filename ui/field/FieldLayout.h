#pragma once

#include <QPoint>
#include <QRect>

class QLabel;
class QString;

namespace platform::ui {
class CPropertyPage;
}

// Where the Field page's pictures and its moving note stand.
struct FieldPlaces {
    QRect deviation, signal, interference, note;
};

// The margin the page's template keeps on the left and at the top, in pixels.
QPoint FieldMargin(const platform::ui::CPropertyPage& page);

// The rectangles of both pictures as the page's template gives them, together.
QRect TemplatePictureArea(const platform::ui::CPropertyPage& page);

// The Field page laid out from its template: the deviation plot (a square centred in the template's
// rectangle) and the signal line where the template puts them, and the watch across the page's
// width below the controls and both pictures. The note, while there is one, takes the top of the
// watch's room where that leaves the watch three lines, else it stands over the top of the signal
// line; without one the page looks as its template has it.
FieldPlaces PlaceFieldOnTemplate(const platform::ui::CPropertyPage& page, const QLabel* note);

// The Field page in the desktop layout: the figures and controls, laid out from the template in the
// desktop's font, as wide as their texts in a column on the left with the note under them; the
// deviation plot as a square beside them, as high as half the page allows, the signal line across
// the rest of its height, and the watch across the page's width below. The note's room is kept
// whether it is shown or not, so that the pictures stay put. Moves the controls.
FieldPlaces PlaceFieldForDesktop(const platform::ui::CPropertyPage& page, const QString& note);
