#include "app/resources/SatlookResources.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace platform::ui;
using namespace resource_ids;

namespace {

// A bare page: created on its portrait template, relaid out for the screen on every size message.
class TemplatePage : public CPropertyPage {
public:
    TemplatePage(const ResourceModule& module, const TemplateSet& set) : CPropertyPage(module, set.portrait), m_set(set)
    {}
    int laidOutOn = 0;
    bool laidOut = false;

protected:
    void OnSize() override
    {
        laidOutOn = TemplateFor(m_set, ScreenSize());
        laidOut = RelayoutFromTemplate(Module(), this, laidOutOn);
    }

private:
    TemplateSet m_set;
};

struct Screen {
    QSize size;
    int setup, info, about;
};

constexpr Screen Portrait(QSize size)
{
    return {size, kSetupTemplates.portrait, kGpsInfoTemplates.portrait, kAboutTemplates.portrait};
}
constexpr Screen Landscape(QSize size)
{
    return {size, kSetupTemplates.landscape, kGpsInfoTemplates.landscape, kAboutTemplates.landscape};
}
constexpr Screen Square(QSize size)
{
    return {size, kSetupTemplates.square, kGpsInfoTemplates.square, kAboutTemplates.square};
}

const Screen kScreens[] = {
    Portrait({240, 320}), Landscape({320, 240}), Square({240, 240}),
    Portrait({480, 640}), Landscape({640, 480}), Square({480, 480}),
};

struct PageKind {
    const char* name;
    TemplateSet set;
};

const PageKind kPages[] = {
    {"setup", kSetupTemplates}, {"info", kGpsInfoTemplates}, {"about", kAboutTemplates}, {"field", kFieldTemplates}};

class TemplateScreens : public ::testing::Test {
protected:
    ~TemplateScreens() override { SetScreenSizeOverride(std::nullopt); }
    app::CSatlookResources module;
};

struct RectCase {
    QSize screen;
    int page; // index into kPages
    int id;
    QRect pixels;
};

} // namespace

TEST_F(TemplateScreens, EachScreenChoosesItsTemplatesAndPlacesTheControls)
{
    // Pixels by hand: 7 x 13 per 4 x 8 units at scale 1, 14 x 25 at scale 2, edges rounded.
    // A drop-down list is one selection field high: 12 units, 20 or 38 pixels.
    const RectCase cases[] = {
        {{240, 320}, 0, setup::kLog, {7, 76, 226, 139}},       {{240, 320}, 0, setup::kPortList, {74, 5, 159, 20}},
        {{320, 240}, 0, setup::kBaudList, {240, 5, 73, 20}},   {{320, 240}, 0, setup::kLog, {7, 52, 306, 96}},
        {{240, 240}, 0, setup::kLog, {7, 76, 226, 72}},        {{480, 640}, 0, setup::kLog, {14, 147, 452, 266}},
        {{480, 640}, 0, setup::kPortList, {147, 9, 319, 38}},  {{640, 480}, 0, setup::kBaudList, {480, 9, 147, 38}},
        {{640, 480}, 0, setup::kLog, {14, 100, 613, 184}},     {{480, 480}, 0, setup::kLog, {14, 147, 452, 137}},
        {{240, 320}, 1, info::kAltitude, {56, 122, 60, 13}},   {{320, 240}, 1, info::kAltitude, {56, 111, 60, 13}},
        {{240, 240}, 1, info::kAltitude, {187, 81, 48, 13}},   {{480, 640}, 1, info::kAltitude, {112, 234, 119, 25}},
        {{640, 480}, 1, info::kAltitude, {112, 213, 119, 25}}, {{480, 480}, 1, info::kAltitude, {375, 156, 94, 25}},
        {{240, 320}, 2, about::kHolder, {12, 83, 205, 13}},    {{320, 240}, 2, about::kHolder, {68, 70, 205, 13}},
        {{240, 240}, 2, about::kHolder, {12, 83, 205, 13}},    {{480, 640}, 2, about::kHolder, {25, 159, 409, 25}},
        {{640, 480}, 2, about::kHolder, {137, 134, 409, 25}},  {{480, 480}, 2, about::kHolder, {25, 159, 409, 25}},
    };
    for (const auto& c : cases) {
        SetScreenSizeOverride(c.screen);
        TemplatePage page(module, kPages[c.page].set);
        page.CreatePageWindow();
        const auto* screen =
            std::find_if(std::begin(kScreens), std::end(kScreens), [&](const Screen& s) { return s.size == c.screen; });
        const int expectedTemplate = c.page == 0 ? screen->setup : c.page == 1 ? screen->info : screen->about;
        const std::string where = std::string(kPages[c.page].name) + " " + std::to_string(c.screen.width()) + "x" +
                                  std::to_string(c.screen.height()) + " id " + std::to_string(c.id);
        EXPECT_EQ(page.laidOutOn, expectedTemplate) << where;
        EXPECT_TRUE(page.laidOut) << where;
        EXPECT_EQ(page.GetDlgItem(c.id)->geometry(), c.pixels) << where;
    }
}

TEST_F(TemplateScreens, NothingOverlapsAndEveryLabelTextFitsItsRectangle)
{
    for (const Screen& screen : kScreens) {
        SetScreenSizeOverride(screen.size);
        for (const PageKind& kind : kPages) {
            TemplatePage page(module, kind.set);
            page.CreatePageWindow();
            const DialogTemplate* layout = module.Template(page.laidOutOn);
            const QRect frame = page.MapDialogRect({0, 0, layout->frame.cx, layout->frame.cy});
            const QFontMetrics metrics(page.font());
            std::vector<std::pair<int, QRect>> placed;
            for (const DialogItem& item : layout->items) {
                QWidget* control = page.GetDlgItem(item.id);
                const QString where = QStringLiteral("%1 %2x%3 id %4")
                                          .arg(kind.name)
                                          .arg(screen.size.width())
                                          .arg(screen.size.height())
                                          .arg(item.id);
                EXPECT_TRUE(frame.contains(control->geometry())) << where.toStdString();
                if (auto* label = qobject_cast<QLabel*>(control)) {
                    EXPECT_LE(metrics.horizontalAdvance(label->text()), control->width()) << where.toStdString();
                }
                for (const auto& [otherId, other] : placed) {
                    // In landscape the notice label stands beside the holder line: their
                    // rectangles overlap, the label's text must end before the holder line.
                    if (page.laidOutOn == kAboutTemplates.landscape && otherId == about::kHolder &&
                        item.id == about::kNoticeLabel) {
                        const QString notice = page.GetDlgItemText(about::kNoticeLabel);
                        EXPECT_LE(control->x() + metrics.horizontalAdvance(notice), other.x());
                        continue;
                    }
                    EXPECT_FALSE(control->geometry().intersects(other)) << where.toStdString() << " and " << otherId;
                }
                placed.emplace_back(item.id, control->geometry());
            }
        }
    }
}

TEST_F(TemplateScreens, RotationKeepsStateAndResetsTemplateTexts)
{
    SetScreenSizeOverride(QSize(240, 320));
    TemplatePage setup(module, kSetupTemplates);
    setup.CreatePageWindow();
    setup.ComboBox(setup::kBaudList)->setCurrentIndex(3);
    setup.SetDlgItemText(setup::kStartStop, "Stop GPS");
    setup.SetDlgItemText(setup::kPortLabel, "changed");
    setup.Edit(setup::kLog)->setPlainText("$GPRMC,013348,A\n$GPGGA,013345");

    SetScreenSizeOverride(QSize(320, 240));
    EXPECT_EQ(setup.laidOutOn, kSetupTemplates.landscape);
    EXPECT_EQ(setup.ComboBox(setup::kBaudList)->geometry().x(), 240) << "the baud list moves up beside the port list";
    EXPECT_EQ(setup.ComboBox(setup::kBaudList)->currentText(), "9600") << "selection kept";
    EXPECT_EQ(setup.ComboBox(setup::kPortList)->currentIndex(), -1) << "no selection stays none";
    EXPECT_EQ(setup.GetDlgItemText(setup::kPortLabel), "COM Port:") << "static gets its template text back";
    EXPECT_EQ(setup.GetDlgItemText(setup::kStartStop), "") << "the button's template text is empty";
    EXPECT_EQ(setup.Edit(setup::kLog)->toPlainText(), "$GPRMC,013348,A\n$GPGGA,013345") << "edit left alone";
    EXPECT_FALSE(setup.Button(setup::kColdStart)->isEnabled()) << "created disabled, relayout keeps it so";
}

TEST_F(TemplateScreens, SetupPageIsCreatedWithTheBaudEntries)
{
    SetScreenSizeOverride(QSize(240, 240));
    TemplatePage setup(module, kSetupTemplates);
    setup.CreatePageWindow();
    QStringList entries;
    for (int i = 0; i < setup.ComboBox(setup::kBaudList)->count(); ++i)
        entries << setup.ComboBox(setup::kBaudList)->itemText(i);
    EXPECT_EQ(entries, QStringList({"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(setup.ComboBox(setup::kPortList)->count(), 0);
}

// Pictures of the bare templates for people to look at; not compared pixel for pixel, but each
// shows the page at its template's size with the text of every label drawn.
TEST_F(TemplateScreens, SavesScreenshotsOfTheBareTemplates)
{
    // More than one colour within the rectangle: something was drawn there.
    const auto drawnIn = [](const QImage& image, QRect area) {
        const QImage part = image.copy(area);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixel(x, y) != part.pixel(0, 0))
                    return true;
        return false;
    };
    const QDir folder(QStringLiteral(SATLOOK_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath("."));
    for (const Screen& screen : kScreens) {
        SetScreenSizeOverride(screen.size);
        for (const PageKind& kind : kPages) {
            TemplatePage page(module, kind.set);
            page.CreatePageWindow();
            page.resize(page.minimumSize());
            page.show();
            const QString file = folder.filePath(
                QStringLiteral("%1-%2x%3.png").arg(kind.name).arg(screen.size.width()).arg(screen.size.height()));
            const QImage shot = page.grab().toImage();
            EXPECT_EQ(shot.size(), page.minimumSize()) << file.toStdString();
            for (const QLabel* label : page.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (label->isVisible() && !label->text().isEmpty()) {
                    EXPECT_TRUE(drawnIn(shot, label->geometry()))
                        << file.toStdString() << ": " << label->text().toStdString();
                }
            }
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
        }
    }
}
