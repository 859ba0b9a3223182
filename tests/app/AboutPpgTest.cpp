/*
 * Checks the About page on a table of screen sizes: its texts, the template it is laid out on, the
 * logo's pixels and the room kept for the logo. Each test sets the screen size override first and
 * then builds a page from the fixture's resource module, so no real screen size enters the
 * results. The last test changes the override under a living page to play a rotation.
 */
#include "app/AboutPpg.h"
#include "app/resources/SatlookResources.h"

#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace platform::ui;
using namespace resource_ids;

namespace {

struct AboutScreen {
    QSize screen;
    int templateId;
    // In page pixels. The expected sizes agree with DrawingScale: 321x240 stays single because a
    // doubled landscape page needs 640x376, the next entry but one step up.
    QRect logo;
};

// The logo doubles on screens wider than 320 pixels, whatever their height or shape.
const AboutScreen kAboutScreens[] = {
    {{240, 320}, kAboutTemplates.portrait, {11, 10, 111, 37}},
    {{320, 240}, kAboutTemplates.landscape, {11, 10, 111, 37}},
    {{240, 240}, kAboutTemplates.square, {11, 10, 111, 37}},
    {{320, 320}, kAboutTemplates.square, {11, 10, 111, 37}},
    {{321, 240}, kAboutTemplates.landscape, {11, 10, 111, 37}},
    {{640, 376}, kAboutTemplates.landscape, {22, 20, 222, 74}},
    {{480, 640}, kAboutTemplates.portrait, {22, 20, 222, 74}},
    {{640, 480}, kAboutTemplates.landscape, {22, 20, 222, 74}},
    {{480, 480}, kAboutTemplates.square, {22, 20, 222, 74}},
};

const int kTextIds[] = {about::kVersion, about::kNoticeLabel, about::kHolder, about::kNoticeEnd, about::kWeb};

// Holds the resource module and clears the override after each test, since the override is global
// and would otherwise carry over into later tests. Pages are locals of the test body, so they are
// gone before the module is.
class AboutPage : public ::testing::Test {
protected:
    ~AboutPage() override { SetScreenSizeOverride(std::nullopt); }

    // The page created and shown at its minimum size on a screen of this size.
    std::unique_ptr<CAboutPpg> ShownPage(QSize screen)
    {
        // Set before the page is constructed, so the page meets this screen size from the start.
        SetScreenSizeOverride(screen);
        auto page = std::make_unique<CAboutPpg>(module);
        page->CreatePageWindow();
        page->resize(page->minimumSize());
        page->show();
        return page;
    }

    // Where each text control of the page stands, against where the template puts it.
    void ExpectLaidOutOn(const CAboutPpg& page, int templateId)
    {
        const DialogTemplate* laidOut = module.Template(templateId);
        // A fatal assertion leaves only this helper; the calling test goes on after it.
        ASSERT_NE(laidOut, nullptr);
        for (const DialogItem& item : laidOut->items) {
            const QWidget* control = page.GetDlgItem(item.id);
            ASSERT_NE(control, nullptr) << item.id;
            // The expected rectangle goes through the page's own MapDialogRect, so the check
            // follows the page's units instead of fixed pixel numbers.
            EXPECT_EQ(control->geometry(), page.MapDialogRect(item.rect)) << "id " << item.id;
        }
    }

    app::CSatlookResources module;
};

TEST_F(AboutPage, ShowsTheVersionAndTheMakersNoticeOnTheAboutTab)
{
    const auto page = ShownPage({240, 320});
    EXPECT_EQ(page->Title(), "About");
    EXPECT_EQ(page->GetDlgItemText(about::kVersion), "Satlook version 3.0.7.621");
    for (const int id : kTextIds) {
        const QLabel* text = page->Static(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_FALSE(text->text().isEmpty()) << id;
        EXPECT_TRUE(text->isVisible()) << id;
        // Each text has to stay on a single line.
        EXPECT_FALSE(text->wordWrap()) << id;
    }
}

TEST_F(AboutPage, LaysOutOnTheTemplateOfTheScreenShape)
{
    for (const AboutScreen& screen : kAboutScreens) {
        SCOPED_TRACE(testing::Message() << screen.screen.width() << "x" << screen.screen.height());
        const auto page = ShownPage(screen.screen);
        ExpectLaidOutOn(*page, screen.templateId);
    }
}

TEST_F(AboutPage, DrawsTheWholeLogoAtTheScreensScale)
{
    // Both images are brought to the same format, so that pixel values can be compared directly.
    const QImage logo = module.Picture(resource_ids::pictures::kLogo).convertToFormat(QImage::Format_RGB32);
    // The divisions by 111 and the pixel lookups below rely on this size.
    ASSERT_EQ(logo.size(), QSize(111, 37));
    for (const AboutScreen& screen : kAboutScreens) {
        SCOPED_TRACE(testing::Message() << screen.screen.width() << "x" << screen.screen.height());
        const auto page = ShownPage(screen.screen);
        EXPECT_EQ(CAboutPpg::LogoRect(screen.screen), screen.logo);
        const QImage shown = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // QRect::right() is the last column inside: 11 + 111 - 1 = 121, so a width of 123 leaves
        // at least one page column beyond the logo.
        ASSERT_GE(shown.width(), screen.logo.right() + 2);
        const int s = screen.logo.width() / 111;
        // Counted instead of asserted one by one, so a misdrawn logo gives one failure and not up
        // to 222 x 74 of them.
        int wrong = 0;
        for (int y = 0; y < screen.logo.height(); ++y) {
            for (int x = 0; x < screen.logo.width(); ++x) {
                // Each source pixel must fill an s by s block with no smoothing: at s = 2, columns
                // 0 and 1 both show logo column 0, and column 221 shows column 110.
                if (shown.pixel(screen.logo.x() + x, screen.logo.y() + y) != logo.pixel(x / s, y / s))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Left of and above the logo the page stays white.
        EXPECT_EQ(shown.pixel(screen.logo.x() - 1, screen.logo.y() + 5), qRgb(255, 255, 255));
        EXPECT_EQ(shown.pixel(screen.logo.x() + 5, screen.logo.y() - 1), qRgb(255, 255, 255));
    }
}

TEST_F(AboutPage, HoldsTheWholeLogoInItsPictureExtent)
{
    for (const AboutScreen& screen : kAboutScreens) {
        SetScreenSizeOverride(screen.screen);
        // No page window is created here: the extent and the minimum size must already hold after
        // construction.
        const CAboutPpg page(module);
        const QSize extent = page.PictureExtent();
        // The extent is measured from the page's origin, margin included: 11 + 111 by 10 + 37
        // gives 122x47, and the doubled logo gives 244x94.
        EXPECT_EQ(extent, QSize(screen.logo.right() + 1, screen.logo.bottom() + 1));
        EXPECT_GE(page.minimumWidth(), extent.width());
        EXPECT_GE(page.minimumHeight(), extent.height());
    }
}

TEST_F(AboutPage, RotationMovesTheHolderLineBesideItsLabelAndKeepsTheDoubledLogo)
{
    const auto page = ShownPage({480, 640});
    const QRect labelPortrait = page->GetDlgItem(about::kNoticeLabel)->geometry();
    const QRect holderPortrait = page->GetDlgItem(about::kHolder)->geometry();
    EXPECT_GT(holderPortrait.top(), labelPortrait.top());

    // The same page object is kept and no events are processed before the checks, so the new
    // layout must be in place when this call returns.
    SetScreenSizeOverride(QSize(640, 480));
    ExpectLaidOutOn(*page, kAboutTemplates.landscape);
    const QRect label = page->GetDlgItem(about::kNoticeLabel)->geometry();
    const QRect holder = page->GetDlgItem(about::kHolder)->geometry();
    EXPECT_EQ(holder.top(), label.top());
    EXPECT_GT(holder.left(), label.left());
    // Relies on the holder line being the second item of the landscape template.
    EXPECT_EQ(page->GetDlgItemText(about::kHolder), module.Template(kAboutTemplates.landscape)->items[1].title.text);
    EXPECT_EQ(page->PictureExtent(), QSize(244, 94));

    // Turning back must restore the portrait places exactly, with nothing left over from
    // landscape.
    SetScreenSizeOverride(QSize(480, 640));
    ExpectLaidOutOn(*page, kAboutTemplates.portrait);
}

} // namespace
