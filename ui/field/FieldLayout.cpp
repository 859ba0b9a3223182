#include "ui/field/FieldLayout.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <vector>

using namespace platform::ui;

namespace {

// Where the deviation plot and the signal line stand, in dialog units, beside and below the
// figures of each template.
struct PictureUnits {
    DialogRect deviation, signal;
};

PictureUnits PictureUnitsFor(QSize screen)
{
    switch (ShapeOf(screen)) {
    case ScreenShape::Portrait: return {{69, 3, 64, 64}, {4, 76, 129, 36}};
    case ScreenShape::Landscape: return {{69, 3, 54, 62}, {126, 3, 53, 62}};
    case ScreenShape::Square: break;
    }
    return {{69, 3, 64, 36}, {69, 42, 64, 23}};
}

// The room from `top` down to the page's lower right corner inside the margin; empty when none.
QRect RoomBelow(const CPropertyPage& page, int top)
{
    const QPoint margin = FieldMargin(page);
    const QRect room(QPoint(margin.x(), top), QPoint(page.width() - 1 - margin.x(), page.height() - 1 - margin.y()));
    return room.isValid() ? room : QRect();
}

// Places the figures and the reference's controls for the page's font in a column on the left;
// returns the column's extent.
QRect FitColumn(const CPropertyPage& page)
{
    using namespace resource_ids::field;
    const QFontMetrics metrics(page.font());
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const int left = FieldMargin(page).x();
    const int labels[] = {kTtffLabel,     kCep50Label,   kCep95Label,   kDrmsLabel,
                          kVerticalLabel, kSamplesLabel, kFixShareLabel};
    const int values[] = {kTtff, kCep50, kCep95, kDrms, kVertical, kSamples, kFixShare};
    int labelWidth = 0;
    for (const int id : labels)
        labelWidth = std::max(labelWidth, page.GetDlgItem(id)->sizeHint().width());
    // Room for the longest figure the page writes, a long run's samples or a far reference's metres.
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("0000000.0 m"));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        QWidget* label = page.GetDlgItem(labels[i]);
        QWidget* value = page.GetDlgItem(values[i]);
        label->setGeometry(left, label->y(), labelWidth, label->height());
        value->setGeometry(left + labelWidth + gap, value->y(), valueWidth, value->height());
    }
    std::vector<QWidget*> controls;
    for (const int id : {kReference, kApplyReference, kReset, kUseMean})
        controls.push_back(page.GetDlgItem(id));
    FitRowsToContents(controls, gap, page.width() - 1 - left);
    QRect column;
    for (const int id : labels)
        column |= page.GetDlgItem(id)->geometry();
    for (const int id : values)
        column |= page.GetDlgItem(id)->geometry();
    for (const QWidget* control : controls)
        column |= control->geometry();
    return column;
}

// What the page's controls cover, as QWidget::childrenRect counts, without the note.
QRect ControlsExtent(const CPropertyPage& page, const QLabel* note)
{
    QRect extent;
    for (const QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != note && !child->isWindow() && !child->isHidden())
            extent |= child->geometry();
    return extent;
}

// The height of the note's text wrapped at this width in the page's font.
int NoteHeight(const CPropertyPage& page, const QString& note, int width)
{
    return QFontMetrics(page.font()).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, note).height();
}

} // namespace

QPoint FieldMargin(const CPropertyPage& page)
{
    return page.MapDialogRect({4, 3, 0, 0}).topLeft();
}

QRect TemplatePictureArea(const CPropertyPage& page)
{
    const PictureUnits units = PictureUnitsFor(ScreenSize());
    return page.MapDialogRect(units.deviation).united(page.MapDialogRect(units.signal));
}

FieldPlaces PlaceFieldOnTemplate(const CPropertyPage& page, const QLabel* note)
{
    const PictureUnits units = PictureUnitsFor(ScreenSize());
    FieldPlaces places;
    const QRect deviation = page.MapDialogRect(units.deviation);
    const int side = std::min(deviation.width(), deviation.height());
    places.deviation = QRect(deviation.left() + (deviation.width() - side) / 2, deviation.top(), side, side);
    places.signal = page.MapDialogRect(units.signal);
    const int controlsBottom = ControlsExtent(page, note).bottom();
    places.interference = RoomBelow(
        page, std::max({controlsBottom, places.deviation.bottom(), places.signal.bottom()}) + FieldMargin(page).y());
    if (!note)
        return places;
    const int line = QFontMetrics(page.font()).height();
    const int noteHeight = NoteHeight(page, note->text(), places.interference.width());
    if (!places.interference.isEmpty() && places.interference.height() - noteHeight >= 3 * line) {
        places.note = QRect(places.interference.topLeft(), QSize(places.interference.width(), noteHeight));
        places.interference.setTop(places.note.bottom() + 1);
    } else {
        places.note = QRect(places.signal.topLeft(),
                            QSize(places.signal.width(), NoteHeight(page, note->text(), places.signal.width())));
    }
    return places;
}

FieldPlaces PlaceFieldForDesktop(const CPropertyPage& page, const QString& note)
{
    const QPoint margin = FieldMargin(page);
    const QRect column = FitColumn(page);
    FieldPlaces places;
    const int noteWidth = column.right() + 1 - margin.x();
    places.note = QRect(QPoint(margin.x(), column.bottom() + 1 + margin.y()),
                        QSize(noteWidth, NoteHeight(page, note, noteWidth)));
    // The plot as high as half the page allows, leaving the signal line at least as wide.
    const int left = column.right() + 1 + 2 * margin.x();
    const int right = page.width() - 1 - margin.x();
    const int side = std::max(0, std::min((page.height() - 3 * margin.y()) / 2, (right + 1 - left) / 2));
    places.deviation = QRect(left, margin.y(), side, side);
    places.signal =
        QRect(QPoint(places.deviation.right() + 1 + margin.x(), margin.y()), QPoint(right, places.deviation.bottom()));
    places.interference = RoomBelow(page, std::max(places.deviation.bottom(), places.note.bottom()) + 1 + margin.y());
    return places;
}
