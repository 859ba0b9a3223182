#pragma once

#include "platform/ui/PropertySheet.h"

// The program's property sheet: the Setup, GPS Info and About pages with OK and Cancel.
class CSheet : public platform::ui::CPropertySheet {
    Q_OBJECT
public:
    // An empty caption shows the owner window's title, as the handheld shows its top window's.
    CSheet(const QString& caption, QWidget* owner);

protected:
    // The keyboard starts on the first control of the page in front, as on the handheld.
    void showEvent(QShowEvent* event) override;
};
