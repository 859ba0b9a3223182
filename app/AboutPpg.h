#pragma once

#include "platform/ui/PropertyPage.h"

#include <QImage>

// The About page: the maker's logo, drawn by the page, above the version and the maker's notice.
// It has no state; it lays itself out for the screen shape and draws the logo for the screen's scale.
// In the desktop layout its texts are the desktop's, each on its own room, and the logo is drawn
// afresh at the size it is shown.
class CAboutPpg : public platform::ui::CPropertyPage {
    Q_OBJECT
public:
    explicit CAboutPpg(const platform::ui::ResourceModule& module);

    // Where the logo stands on the current screen: 111 x 37 at (11, 10), doubled on screens wider
    // than 320 pixels.
    static QRect LogoRect(QSize screen);
    // Where the page shows the logo now: LogoRect enlarged with the page, or in the desktop
    // layout in proportion to the desktop's text.
    QRect ShownLogoRect() const;

    QSize PictureExtent() const override;

protected:
    void OnSize() override;
    void OnPaint(QPainter& painter) override;

private:
    // Each text as wide as it is, and a text beside another one space after its end.
    void KeepTextsApart();

    QImage m_drawnLogo; // the logo drawn for the desktop layout, kept while its size stays
};
