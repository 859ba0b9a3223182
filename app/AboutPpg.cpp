#include "app/AboutPpg.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"

using namespace platform::ui;
using namespace resource_ids;

namespace {
constexpr QRect kLogoAtScaleOne{11, 10, 111, 37};
}

CAboutPpg::CAboutPpg(const ResourceModule& module) : CPropertyPage(module, kAboutTemplates.portrait) {}

QRect CAboutPpg::LogoRect(QSize screen)
{
    const int s = DrawingScale(screen);
    return {kLogoAtScaleOne.x() * s, kLogoAtScaleOne.y() * s, kLogoAtScaleOne.width() * s,
            kLogoAtScaleOne.height() * s};
}

QSize CAboutPpg::PictureExtent() const
{
    const QRect logo = LogoRect(ScreenSize());
    return {logo.x() + logo.width(), logo.y() + logo.height()};
}

void CAboutPpg::OnSize()
{
    // The template texts are the page's final texts, so the relayout is all there is to do.
    RelayoutFromTemplate(Module(), this, TemplateFor(kAboutTemplates, ScreenSize()));
}

void CAboutPpg::OnPaint(QPainter& painter)
{
    // Loaded on every paint and let go at the end: the page holds nothing between paints.
    const QImage logo = Module().Picture(pictures::kLogo);
    if (logo.isNull())
        return;
    // Copied without smoothing, so on a high-density display every logo pixel becomes a sharp
    // block of device pixels instead of a blur.
    // On a page that zooms the logo grows with the texts under it.
    const QRect at = LogoRect(ScreenSize());
    const double zoom = Zoom();
    StretchCopy(painter,
                QRect(static_cast<int>(at.x() * zoom), static_cast<int>(at.y() * zoom),
                      static_cast<int>(at.width() * zoom), static_cast<int>(at.height() * zoom)),
                logo, logo.rect());
}
