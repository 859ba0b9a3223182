#include "platform/ui/ControlPlacement.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/ResourceModule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr std::uint32_t kStaticIcon = 0x03;
constexpr std::uint32_t kStaticBitmap = 0x0E;

void SetPicture(QWidget* control, const QPixmap& picture)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setPixmap(picture);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
    }
}

} // namespace

void PlaceControl(QWidget* control, const QRect& rect, QSize baseUnits)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo) {
        control->setGeometry(rect);
        return;
    }
    const int fieldHeight = MapDialogRect({0, 0, 0, 12}, baseUnits).height();
    combo->setGeometry(rect.x(), rect.y(), rect.width(), std::min(fieldHeight, rect.height()));
    const int listHeight = rect.height() - fieldHeight;
    combo->setMaxVisibleItems(std::max(1, listHeight / std::max(1, baseUnits.height())));
}

void FitRowsToContents(std::vector<QWidget*> controls, int gap, int right)
{
    std::erase(controls, nullptr);
    std::stable_sort(controls.begin(), controls.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    std::vector<QRect> placed;
    for (QWidget* control : controls) {
        QRect rect = control->geometry();
        // Controls whose heights overlap stand in one row.
        for (const QRect& before : placed) {
            if (before.top() <= rect.bottom() && rect.top() <= before.bottom())
                rect.moveLeft(std::max(rect.left(), before.right() + 1 + gap));
        }
        const int wanted = control->sizeHint().width();
        rect.setWidth(qobject_cast<QLabel*>(control) ? wanted : std::max(rect.width(), wanted));
        rect.setRight(std::min(rect.right(), right));
        control->setGeometry(rect);
        placed.push_back(rect);
    }
}

void ApplyTemplateTitle(const ResourceModule& module, QWidget* control, const DialogItem& item)
{
    if (!item.title.IsOrdinal()) {
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(item.title.text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(item.title.text);
        return;
    }
    // A numbered title names an icon or a picture, by the static's type bits.
    const int id = *item.title.ordinal;
    if ((item.style & 0x3) == kStaticIcon) {
        const QIcon icon = module.Icon(id);
        if (icon.isNull())
            return;
        const QList<QSize> sizes = icon.availableSizes();
        SetPicture(control, icon.pixmap(sizes.isEmpty() ? QSize(32, 32) : sizes.first()));
    } else if ((item.style & kStaticBitmap) == kStaticBitmap) {
        const QImage picture = module.Picture(id);
        if (picture.isNull())
            return;
        SetPicture(control, QPixmap::fromImage(picture));
    }
}

} // namespace platform::ui
