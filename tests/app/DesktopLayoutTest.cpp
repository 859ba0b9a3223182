// The program's sheet maximised on desktop screens: the Setup, GPS Info, About and Field pages
// lay themselves out in the desktop's fonts for the room they get. At the opening size, and back
// at it, nothing changes; phones keep their enlarged templates.
#include "FourSystemSky.h"
#include "InfoPageFixture.h"
#include "ModeReader.h"
#include "RunProgramSheet.h"
#include "app/AboutPpg.h"
#include "app/Sheet.h"
#include "app/resources/SatlookResources.h"

#include "platform/ui/DialogUnits.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPictures.h"
#include "ui/field/FieldPpg.h"
#include "ui/field/SkyView.h"
#include "ui/info/AllSystemsView.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform::ui;
using namespace resource_ids;

namespace {

// Runs the program's whole sheet on pretended screen sizes and measures what its pages do with the
// room. Each test hands RunOn a check, which overrides the screen size before the sheet is started
// and passes the running sheet to the check. Inside, a check resizes the sheet to the available
// area, brings a page to the front with Show, and compares rectangles, fonts and pixels with the
// page's own size. Values from the opening size have to be read before that resize, because the
// same page object is laid out anew. The two desktops here serve the tests whose rules must hold
// for both a small and a large screen.
const QSize kDesktops[] = {{1280, 800}, {1920, 1080}};

// Used as the trace text, so a failure inside the shared check tells which screen it came from,
// for example "1280x800".
std::string Name(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Activates the page first and then lets the event loop run, so that layout and painting queued by
// the switch are done before the caller measures. The reference is to the page now active; callers
// cast it to the page class that belongs to the index.
CPropertyPage& Show(CSheet& sheet, int index)
{
    sheet.SetActivePage(index);
    QApplication::processEvents();
    return *sheet.GetActivePage();
}

// The height in pixels of the signal line's scale text: its pixels are the only ones of the empty
// picture's upper half darker than the grid.
int ScaleTextHeight(const QImage& signal)
{
    const QImage picture = signal.convertToFormat(QImage::Format_RGB32);
    // The value -1 means that no dark row has been met; row 0 is a valid top, so 0 could not serve
    // for that.
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height() / 2; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < qGray(kFieldGridColor)) {
                // The first dark row fixes the top, and each later one moves the bottom down. One
                // dark pixel settles a row, hence the break. Pale rows between the two still
                // count, so the result is the height of one text only while the upper half holds a
                // single line of it.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    // Both rows belong to the text, so dark rows 5 to 14 give 14 - 5 + 1 = 10. A picture with no
    // dark pixel gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

// A sentence of the longest length NMEA allows, 82 characters.
QString LongestSentence(int number)
{
    // The part number runs 1, 2, 3 and round again, so neighbouring lines of the log differ.
    const QString start = QStringLiteral("$GPGSV,3,%1,12").arg(number % 3 + 1);
    // The start has 13 characters and the ending 3, which leaves 82 - 13 - 3 = 66 nines. The line
    // end is not part of the 82; the caller adds it.
    return start + QString(82 - start.size() - 3, u'9') + QStringLiteral("*00");
}

// Gives each test its own empty configuration directory and takes the screen override away
// afterwards, so neither settings nor a pretended screen size reach the next test.
class DesktopLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the sheet is not started
        // without its temporary directory.
        ASSERT_TRUE(config.isValid());
        // Has to be set before the sheet starts, since settings looked up under this variable
        // would otherwise come from the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    ~DesktopLayout() override { SetScreenSizeOverride(std::nullopt); }

    // Runs the check against a fresh program sheet on the given screen. An ASSERT that fails in
    // the check leaves only the check, so a test that loops over screens still goes on to the next
    // one. With fieldPage set, the tests find the Field page at index 3.
    static void RunOn(QSize screen, const std::function<void(CSheet&)>& check, bool fieldPage = false)
    {
        // The override comes first because the sheet takes its opening layout from the screen size
        // it finds. It stays in force until the next RunOn or the fixture's destructor.
        SetScreenSizeOverride(screen);
        RunProgramSheet(check, fieldPage);
    }

    // Deletes the directory with the fixture. Runs on several screens within one test share it.
    QTemporaryDir config;
};

} // namespace

TEST_F(DesktopLayout, SetupLogTakesTheMaximisedPageInTheFixedWidthFont)
{
    for (const QSize screen : kDesktops) {
        SCOPED_TRACE(Name(screen));
        RunOn(screen, [](CSheet& sheet) {
            ResizeWindow(sheet, AvailableGeometry());
            auto& setup = static_cast<CGeneralPpg&>(Show(sheet, 0));
            ASSERT_TRUE(setup.InDesktopLayout());
            // Both sides go through QFontInfo, which reports the font really in use. The requested
            // sizes could differ, say one in points and one in pixels, although the same font is
            // drawn.
            EXPECT_EQ(QFontInfo(setup.font()).pixelSize(), QFontInfo(DesktopFont()).pixelSize());

            QPlainTextEdit* log = setup.Edit(setup::kLog);
            ASSERT_NE(log, nullptr);
            const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            const QFontInfo shown(log->font());
            EXPECT_TRUE(shown.fixedPitch());
            EXPECT_EQ(shown.family(), fixed.family());
            EXPECT_EQ(shown.pixelSize(), fixed.pixelSize());

            QString text;
            for (int i = 0; i < 80; ++i)
                text += LongestSentence(i) + QStringLiteral("\r\n");
            // The 80 sentences are well above the 30 lines the page must have room for, so a
            // half-empty log points to the page and not to short input.
            setup.SetLogText(text);
            // The text may reach the control only on a later turn of the event loop, so the test
            // keeps the loop running for up to five seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !log->toPlainText().isEmpty(); }, 5000));
            const int lineSpacing = QFontMetrics(log->font()).lineSpacing();
            // Integer division counts whole lines only: a viewport of 610 pixels with a spacing of
            // 16 has room for 38.
            const int linesRoom = log->viewport()->height() / lineSpacing;
            const int linesHeld = static_cast<int>(log->toPlainText().count(u'\n'));
            EXPECT_GE(linesRoom, 30);
            EXPECT_GE(linesHeld, linesRoom) << "the log holds a line for every line it has room for";
            // No sentence is cut on the right: nothing to scroll sideways.
            EXPECT_LE(QFontMetrics(log->font()).horizontalAdvance(LongestSentence(0)), log->viewport()->width());
            EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
            // The log reaches the page's lower right corner, with the template's margin.
            const int margin = log->x();
            // QRect::right() is the last column inside the rectangle, so a page 1000 wide with a
            // margin of 10 expects 1000 - 1 - 10 = 989. The left margin of the log serves as the
            // measure for the right and the bottom as well.
            EXPECT_EQ(log->geometry().right(), setup.width() - 1 - margin);
            EXPECT_EQ(log->geometry().bottom(), setup.height() - 1 - margin);
            // Every control stands whole inside the page, none over another.
            std::vector<QRect> placed;
            // Only direct children are taken, because their geometry is in the page's coordinates;
            // a deeper widget's would be relative to its own parent.
            for (const QWidget* control : setup.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisible())
                    continue;
                EXPECT_TRUE(setup.rect().contains(control->geometry())) << control->objectName().toStdString();
                // Each control is compared with those placed before it, which covers every pair
                // once. Controls that merely touch pass, as intersects() needs a shared pixel.
                for (const QRect& other : placed)
                    EXPECT_FALSE(other.intersects(control->geometry())) << control->objectName().toStdString();
                placed.push_back(control->geometry());
            }
        });
    }
}

TEST_F(DesktopLayout, AboutKeepsTheSpacesBetweenItsWordsAndDrawsTheLogoAtTheSizeShown)
{
    // Shared by the runs on both screens and captured by reference, so it has to outlive the loop.
    const app::CSatlookResources resources;
    for (const QSize screen : kDesktops) {
        SCOPED_TRACE(Name(screen));
        RunOn(screen, [&resources](CSheet& sheet) {
            ResizeWindow(sheet, AvailableGeometry());
            auto& about = static_cast<CAboutPpg&>(Show(sheet, 2));
            ASSERT_TRUE(about.InDesktopLayout());
            const QFontMetrics metrics(about.font());
            for (const int id :
                 {about::kVersion, about::kNoticeLabel, about::kHolder, about::kNoticeEnd, about::kWeb}) {
                const QLabel* text = about.Static(id);
                // The width the font needs for the text, spaces included, is the lower limit for
                // the box; a narrower one would cut or squeeze the words.
                EXPECT_GE(text->width(), metrics.horizontalAdvance(text->text())) << id << ": the text fits its box";
                EXPECT_TRUE(about.rect().contains(text->geometry())) << id;
            }
            // On a wide screen the holder's name stands beside the notice's label, one space after it.
            const QLabel* label = about.Static(about::kNoticeLabel);
            const QLabel* holder = about.Static(about::kHolder);
            // The comparison of x positions below means "beside" only if both labels start at the
            // same height, so a wrapped layout stops the check here.
            ASSERT_EQ(label->y(), holder->y());
            EXPECT_GE(holder->x(), label->x() + metrics.horizontalAdvance(label->text() + u' '));

            const QRect logo = about.ShownLogoRect();
            EXPECT_LT(logo.bottom(), about.Static(about::kVersion)->y()) << "the logo stands above the texts";
            // The expected picture is asked for at exactly the size the page shows, so a logo
            // stretched from another size while painting would not match it.
            const QImage drawn =
                resources.PictureAtSize(pictures::kLogo, logo.size()).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(drawn.size(), logo.size());
            // Only the logo's part of the page is grabbed. Both images are brought to RGB32, so
            // that a difference in format or alpha cannot make equal pixels compare unequal.
            EXPECT_EQ(about.grab(logo).toImage().convertToFormat(QImage::Format_RGB32), drawn);
        });
    }
}

TEST_F(DesktopLayout, FieldPicturesTakeTheMaximisedPageWithTextInTheDesktopFont)
{
    constexpr int kFieldIndex = 3;
    for (const QSize screen : kDesktops) {
        SCOPED_TRACE(Name(screen));
        RunOn(
            screen,
            [](CSheet& sheet) {
                auto& field = static_cast<CFieldPpg&>(Show(sheet, kFieldIndex));
                ASSERT_FALSE(field.InDesktopLayout());
                EXPECT_FALSE(field.PictureFont());
                // These are copies taken at the opening size; the page gives new rectangles once
                // it is resized.
                const QRect deviation = field.DeviationRect(), signal = field.SignalRect();
                const int openingText = ScaleTextHeight(field.SignalBuffer());
                const QRect opening = sheet.frameGeometry();
                // Hidden controls are recorded too, since the list is compared as a whole with one
                // gathered the same way after the way back.
                std::vector<QRect> controlsBefore;
                for (const QWidget* control : field.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    controlsBefore.push_back(control->geometry());
                // QImage shares its pixels until one side changes them, so this copy keeps the
                // opening picture even when the page redraws its buffer.
                const QImage deviationBefore = field.DeviationBuffer();
                ResizeWindow(sheet, AvailableGeometry());
                ASSERT_TRUE(field.InDesktopLayout());
                ASSERT_TRUE(field.PictureFont());
                EXPECT_EQ(QFontInfo(*field.PictureFont()).pixelSize(), QFontInfo(DesktopFont()).pixelSize());
                // The rectangle changes with the layout, but the picture buffer may follow later.
                // Measuring the text before the sizes agree would read the old, small picture.
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return field.SignalBuffer().size() == field.SignalRect().size(); }, 5000));
                // The pictures grow with the page: the plot a square of at least a third of the
                // page's height, the signal line and the watch to its right and lower edges.
                EXPECT_GT(field.DeviationRect().width(), deviation.width());
                EXPECT_EQ(field.DeviationRect().width(), field.DeviationRect().height());
                EXPECT_GE(field.DeviationRect().height(), field.height() / 3);
                EXPECT_GT(field.SignalRect().width(), 2 * signal.width());
                EXPECT_GT(field.SignalRect().height(), signal.height());
                // The first label stands at the page's margin, so its position gives the distance
                // expected at the opposite edges.
                const QPoint margin = field.GetDlgItem(field::kTtffLabel)->pos();
                EXPECT_EQ(field.SignalRect().right(), field.width() - 1 - margin.x());
                EXPECT_EQ(field.InterferenceRect().bottom(), field.height() - 1 - margin.y());
                EXPECT_GT(field.InterferenceRect().height(), field.height() / 4);
                // The scale's text as high as the desktop font draws it, higher than at the opening size.
                const int text = ScaleTextHeight(field.SignalBuffer());
                EXPECT_GT(text, openingText);
                // The tight box of the digits is used, not the line height, because
                // ScaleTextHeight sees only inked rows. The one pixel of slack allows for an edge
                // row too pale to be darker than the grid.
                EXPECT_GE(text, QFontMetrics(DesktopFont()).tightBoundingRect(QStringLiteral("50")).height() - 1);
                // Every control whole inside the page, beside the pictures, none over another,
                // each figure's label wide enough for its text.
                std::vector<QRect> placed = {field.DeviationRect(), field.SignalRect(), field.InterferenceRect()};
                for (const QWidget* control : field.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (!control->isVisible())
                        continue;
                    EXPECT_TRUE(field.rect().contains(control->geometry())) << control->objectName().toStdString();
                    if (const auto* label = qobject_cast<const QLabel*>(control))
                        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                    for (const QRect& other : placed)
                        EXPECT_FALSE(other.intersects(control->geometry())) << control->objectName().toStdString();
                    placed.push_back(control->geometry());
                }
                // Back at the opening size, everything stands and looks as before.
                ResizeWindow(sheet, opening);
                EXPECT_FALSE(field.InDesktopLayout());
                EXPECT_EQ(field.DeviationRect(), deviation);
                EXPECT_EQ(field.SignalRect(), signal);
                std::vector<QRect> controlsAfter;
                for (const QWidget* control : field.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    controlsAfter.push_back(control->geometry());
                // Compares by position in the list, so the page must keep its controls in the same
                // order through both layouts.
                EXPECT_EQ(controlsAfter, controlsBefore);
                // The redraw may come after the resize, so the comparison is repeated until the
                // pixels agree or the time is up.
                EXPECT_TRUE(QTest::qWaitFor([&] { return field.DeviationBuffer() == deviationBefore; }, 5000));
            },
            true);
    }
}

// The distance from a point to a rectangle, 0 inside it.
double DistanceTo(QPoint point, const QRect& box)
{
    // At most one of the outer terms is positive, and both are zero or less inside. For a box from
    // 10 to 19 both ways, the point (22, 23) gives dx = 3 and dy = 4, a distance of 5.
    const int dx = std::max({box.left() - point.x(), 0, point.x() - box.right()});
    const int dy = std::max({box.top() - point.y(), 0, point.y() - box.bottom()});
    return std::hypot(dx, dy);
}

TEST_F(DesktopLayout, GpsInfoGivesTheSkyTheRoomBesideValuesInTheDesktopFont)
{
    RunOn({1920, 1080}, [](CSheet& sheet) {
        ResizeWindow(sheet, AvailableGeometry());
        auto& info = static_cast<CStatusPpg&>(Show(sheet, 1));
        ASSERT_TRUE(info.InDesktopLayout());
        const int desktopHeight = QFontMetrics(DesktopFont()).height();
        // The default mode comes first and the switch to all systems follows on the same open
        // page, so the second round also covers a change of mode while maximised.
        for (const bool allSystems : {false, true}) {
            SCOPED_TRACE(allSystems ? "all systems" : "default mode");
            SwitchModeByReader(info, allSystems);
            GpsData record = DecodedDemoRecord();
            record.gnssSatellites = FourSystemSky();
            info.ShowRecord(kCodeGsa, record);
            // Takes the record by address. It is declared in the loop body, so it outlives the
            // painting done by processEvents() below.
            info.DrawSatellites(&record);
            QApplication::processEvents();

            // The values and the figures under them in the desktop's font, the sky beside them.
            const QLabel* figures = info.Figures();
            ASSERT_NE(figures, nullptr);
            EXPECT_TRUE(figures->isVisible());
            EXPECT_TRUE(figures->text().contains(QStringLiteral("VDOP")));
            std::vector<const QWidget*> values{figures};
            for (const int id : {info::kDate, info::kTime, info::kSpeed, info::kCourse, info::kFix, info::kAltitude,
                                 info::kPdop, info::kLatitude, info::kLongitude})
                values.push_back(info.GetDlgItem(id));
            for (const QWidget* value : values) {
                ASSERT_NE(value, nullptr);
                // Leaves room for a somewhat larger value font: with a desktop font 20 pixels
                // high, a value may be up to 30.
                EXPECT_LE(QFontMetrics(value->font()).height(), 1.5 * desktopHeight)
                    << value->objectName().toStdString();
                EXPECT_LT(value->geometry().right(), info.SkyRect().left());
            }
            EXPECT_GE(info.SkyRect().width(), 700);
            EXPECT_TRUE(info.rect().contains(info.SkyRect()));
            // The bars span the page under the sky, down to its foot.
            EXPECT_GT(info.BarsRect().top(), info.SkyRect().bottom());
            EXPECT_GE(info.BarsRect().width(), info.width() * 9 / 10);
            EXPECT_GE(info.BarsRect().bottom(), info.height() * 9 / 10);

            // Every satellite is labelled; no label covers another or a dot, and each stands near its dot.
            const std::vector<SkyMark>& marks = info.SkyMarks();
            // The default mode is expected to show 12 satellites of the same record, the other
            // mode as many as the record counts.
            const int satellites = allSystems ? record.gnssSatellites.nCount : 12;
            ASSERT_EQ(static_cast<int>(marks.size()), satellites);
            // Four text heights and two pixels: a font 15 pixels high allows 4 * 15 + 2 = 62
            // between a dot's centre and the nearest edge of its label.
            const int reach = 4 * QFontMetrics(platform::ui::SurfaceFont()).height() + 2;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                EXPECT_EQ(marks[i].kind, SkyMark::Label) << i;
                EXPECT_FALSE(marks[i].dot.isNull()) << i;
                EXPECT_LE(DistanceTo(marks[i].centre, marks[i].box), reach) << i;
                // The marks are in the sky picture's own coordinates, so they are held against a
                // rectangle of its size at the origin and not against SkyRect() itself.
                EXPECT_TRUE(QRect(QPoint(0, 0), info.SkyRect().size()).contains(marks[i].box)) << i;
                for (std::size_t j = 0; j < marks.size(); ++j) {
                    // A box always intersects itself, hence j != i. The line below has no such
                    // exception: a label must keep clear of its own dot too.
                    EXPECT_FALSE(j != i && marks[i].box.intersects(marks[j].box)) << i << " " << j;
                    EXPECT_FALSE(marks[i].box.intersects(marks[j].dot)) << i << " " << j;
                }
            }
        }
    });
}

TEST_F(DesktopLayout, TheSkyViewTakesTheMaximisedPage)
{
    constexpr int kFieldIndex = 3;
    RunOn(
        kDesktops[0],
        [](CSheet& sheet) {
            auto& field = static_cast<CFieldPpg&>(Show(sheet, kFieldIndex));
            ResizeWindow(sheet, AvailableGeometry());
            ASSERT_TRUE(field.InDesktopLayout());
            // Opened only after the sheet is maximised, so the view has to find its desktop layout
            // at once.
            field.OpenSkyView();
            CSkyView* sky = field.SkyView();
            ASSERT_NE(sky, nullptr);
            // The map as large as half the page's width allows, the plots beside it to its edges.
            const QPoint margin = field.MapDialogRect({4, 3, 0, 0}).topLeft();
            EXPECT_GE(sky->MapRect().height(), field.height() * 3 / 4);
            EXPECT_EQ(sky->CurveRect().right(), field.width() - 1 - margin.x());
            EXPECT_GT(sky->CurveRect().width(), field.width() / 3);
            EXPECT_EQ(sky->HistoryRect().bottom(), field.height() - 1 - margin.y());
            EXPECT_EQ(sky->Picker()->font(), DesktopFont());
        },
        true);
}

TEST_F(DesktopLayout, TheOpeningSizeLooksTheSameBeforeAndAfterMaximising)
{
    RunOn({1920, 1080}, [](CSheet& sheet) {
        // Taken before any resize; the same rectangle is handed back below to return to the
        // opening size.
        const QRect opening = sheet.frameGeometry();
        const int pages[] = {0, 1, 2};
        std::vector<QImage> before;
        for (const int index : pages) {
            CPropertyPage& page = Show(sheet, index);
            EXPECT_FALSE(page.InDesktopLayout()) << index;
            before.push_back(page.grab().toImage());
        }
        ResizeWindow(sheet, AvailableGeometry());
        // Visits each page while maximised, so that each really passes through its desktop layout
        // before it is compared. A page left unvisited might match merely because it had never
        // changed.
        for (const int index : pages)
            EXPECT_TRUE(Show(sheet, index).InDesktopLayout()) << index;
        ResizeWindow(sheet, opening);
        for (std::size_t i = 0; i < std::size(pages); ++i) {
            CPropertyPage& page = Show(sheet, pages[i]);
            EXPECT_FALSE(page.InDesktopLayout()) << pages[i];
            // A pixel comparison also finds leftovers that positions would not show, such as a
            // font kept from the desktop layout.
            EXPECT_EQ(page.grab().toImage(), before[i]) << pages[i];
        }
    });
}

TEST_F(DesktopLayout, PhonesEnlargeTheirTemplatesInstead)
{
    // A screen this narrow must take the other path: a zoom above 1 enlarges the template, and the
    // desktop layout stays off.
    RunOn({360, 720}, [](CSheet& sheet) {
        for (const int index : {0, 1, 2}) {
            const CPropertyPage& page = Show(sheet, index);
            EXPECT_GT(page.Zoom(), 1.0) << index;
            EXPECT_FALSE(page.InDesktopLayout()) << index;
        }
    });
}
