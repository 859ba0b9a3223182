#pragma once

#include "platform/ui/PropertyPage.h"

// The About page: the maker's logo, drawn by the page, above the version and the maker's notice.
// It has no state; it lays itself out for the screen shape and draws the logo for the screen's scale.
class CAboutPpg : public platform::ui::CPropertyPage {
    Q_OBJECT
public:
    explicit CAboutPpg(const platform::ui::ResourceModule& module);

    // Where the logo stands on the current screen: 111 x 37 at (11, 10), doubled on screens wider
    // than 320 pixels.
    static QRect LogoRect(QSize screen);

    QSize PictureExtent() const override;

protected:
    void OnSize() override;
    void OnPaint(QPainter& painter) override;
};
