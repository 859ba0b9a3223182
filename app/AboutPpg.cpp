#include "app/AboutPpg.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform::ui;
using namespace resource_ids;

namespace {
constexpr QRect kLogoAtScaleOne{11, 10, 111, 37};
constexpr int kTemplateMargin = 7; // the texts' left edge, in dialog units
constexpr int kTextIds[] = {about::kVersion, about::kNoticeLabel, about::kHolder, about::kNoticeEnd, about::kWeb};
} // namespace

CAboutPpg::CAboutPpg(const ResourceModule& module) : CPropertyPage(module, kAboutTemplates.portrait)
{
    TakeDesktopLayout();
}

QRect CAboutPpg::LogoRect(QSize screen)
{
    const int s = DrawingScale(screen);
    return {kLogoAtScaleOne.x() * s, kLogoAtScaleOne.y() * s, kLogoAtScaleOne.width() * s,
            kLogoAtScaleOne.height() * s};
}

QRect CAboutPpg::ShownLogoRect() const
{
    if (InDesktopLayout()) {
        // The logo was drawn beside the text of the page font at scale 1; it keeps that proportion.
        const double factor = static_cast<double>(BaseUnits().height()) / BaseUnitsOf(PageFont(1)).height();
        const auto scaled = [factor](int value) { return static_cast<int>(std::lround(value * factor)); };
        return {scaled(kLogoAtScaleOne.x()), scaled(kLogoAtScaleOne.y()), scaled(kLogoAtScaleOne.width()),
                scaled(kLogoAtScaleOne.height())};
    }
    // On a page that zooms the logo grows with the texts under it.
    const QRect at = LogoRect(ScreenSize());
    const double zoom = Zoom();
    return {static_cast<int>(at.x() * zoom), static_cast<int>(at.y() * zoom), static_cast<int>(at.width() * zoom),
            static_cast<int>(at.height() * zoom)};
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
    if (InDesktopLayout())
        KeepTextsApart();
}

void CAboutPpg::KeepTextsApart()
{
    // The template's rectangles were measured for the page font; the desktop's text may be wider.
    std::vector<QWidget*> texts;
    for (const int id : kTextIds)
        texts.push_back(GetDlgItem(id));
    const int margin = MapDialogRect({kTemplateMargin, 0, 0, 0}).width();
    FitRowsToContents(texts, QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')), width() - 1 - margin);
}

void CAboutPpg::OnPaint(QPainter& painter)
{
    const QRect at = ShownLogoRect();
    if (InDesktopLayout()) {
        // Drawn at the display's own pixels for the size shown, once for each size.
        const double ratio = devicePixelRatioF();
        const QSize pixels(static_cast<int>(std::lround(at.width() * ratio)),
                           static_cast<int>(std::lround(at.height() * ratio)));
        if (m_drawnLogo.size() != pixels) {
            m_drawnLogo = Module().PictureAtSize(pictures::kLogo, pixels);
            m_drawnLogo.setDevicePixelRatio(ratio);
        }
        painter.drawImage(at.topLeft(), m_drawnLogo);
        return;
    }
    // Loaded on every paint and let go at the end: the page holds nothing between paints.
    const QImage logo = Module().Picture(pictures::kLogo);
    if (logo.isNull())
        return;
    // Copied without smoothing, so on a high-density display every logo pixel becomes a sharp
    // block of device pixels instead of a blur.
    StretchCopy(painter, at, logo, logo.rect());
}
