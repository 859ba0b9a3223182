// The program's sheet at sizes other than the described ones: a desktop window resized and filling
// the screen, phones in both orientations, and the all-systems bars of a large window. The pages
// zoom to the room they get; at the sheet's default size nothing moves.
#include "ModeReader.h"
#include "RunProgramSheet.h"
#include "app/Sheet.h"

#include "platform/ui/PropertyPage.h"
#include "platform/ui/ScreenMetrics.h"
#include "ui/ResourceIds.h"
#include "ui/info/AllSystemsView.h"
#include "ui/info/StatusPpg.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform::ui;

namespace {

std::string Name(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Every control's rectangle on the page, in page pixels.
std::vector<QRect> ControlRects(const CPropertyPage& page)
{
    std::vector<QRect> rects;
    for (const QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            rects.push_back(child->geometry());
    }
    return rects;
}

CStatusPpg& InfoPage(CSheet& sheet)
{
    sheet.SetActivePage(1);
    QApplication::processEvents();
    return *qobject_cast<CStatusPpg*>(sheet.GetActivePage());
}

// Inside the page, and the pictures clear of every control.
void ExpectLaidOutInside(const CStatusPpg& info, const std::string& where)
{
    const QRect page = info.rect();
    EXPECT_TRUE(page.contains(info.SkyRect())) << where;
    EXPECT_TRUE(page.contains(info.BarsRect())) << where;
    EXPECT_FALSE(info.SkyRect().intersects(info.BarsRect())) << where;
    for (const QRect& control : ControlRects(info)) {
        EXPECT_TRUE(page.contains(control)) << where;
        EXPECT_FALSE(control.intersects(info.SkyRect())) << where;
        EXPECT_FALSE(control.intersects(info.BarsRect())) << where;
    }
}

// A sky of `count` satellites, all with a signal, every fourth one used.
GnssSatelliteList ManySatellites(int count)
{
    GnssSatelliteList list;
    for (int i = 0; i < count; ++i) {
        const GnssSystem system = i < count / 2 ? GnssSystem::Gps : GnssSystem::Galileo;
        list.entries[list.nCount++] = {system, 1 + i, 5.0 + (i * 7) % 80, i * 9.0, 20.0 + i % 25, i % 4 == 0 ? 1 : 0,
                                       true};
    }
    return list;
}

class AnySize : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    ~AnySize() override { SetScreenSizeOverride(std::nullopt); }

    static void RunOn(QSize screen, const std::function<void(CSheet&)>& check)
    {
        SetScreenSizeOverride(screen);
        RunProgramSheet(check);
    }

    QTemporaryDir config;
};

} // namespace

TEST_F(AnySize, DesktopPagesGrowWithTheWindowAndStayInsideIt)
{
    RunOn({1920, 1080}, [](CSheet& sheet) {
        CStatusPpg& info = InfoPage(sheet);
        // At the default size the pages keep the described layout.
        EXPECT_EQ(info.Zoom(), 1.0);
        const QRect described = info.SkyRect();
        EXPECT_EQ(described, SatelliteViewLayoutFor(ScreenSize()).sky);
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(sheet.GetPage(index)->Zoom(), 1.0) << index;

        int side = described.width();
        for (const QRect frame : {QRect(100, 50, 1000, 800), QRect(0, 0, 1600, 1000), AvailableGeometry()}) {
            const std::string where = std::to_string(frame.width()) + "x" + std::to_string(frame.height());
            ResizeWindow(sheet, frame);
            EXPECT_GT(info.Zoom(), 1.0) << where;
            EXPECT_GT(info.SkyRect().width(), side) << where << ": the sky plot grows with the window";
            side = info.SkyRect().width();
            ExpectLaidOutInside(info, where);
            for (int index = 0; index < 3; ++index) {
                sheet.SetActivePage(index);
                QApplication::processEvents();
                const CPropertyPage* page = sheet.GetActivePage();
                for (const QRect& control : ControlRects(*page))
                    EXPECT_TRUE(page->rect().contains(control)) << where << " page " << index;
            }
            sheet.SetActivePage(1);
            QApplication::processEvents();
        }
        // Filling the screen, the sky plot is more than twice its described size.
        EXPECT_GT(side, 2 * described.width());
    });
}

TEST_F(AnySize, PhonePagesSpanTheScreenAndTurnAtOnce)
{
    RunOn({360, 720}, [](CSheet& sheet) {
        for (const QSize screen : {QSize(360, 720), QSize(720, 360), QSize(360, 720)}) {
            SetScreenSizeOverride(screen);
            QApplication::processEvents();
            const std::string where = Name(screen);
            CStatusPpg& info = InfoPage(sheet);
            ExpectLaidOutInside(info, where);
            QRect content = info.SkyRect().united(info.BarsRect());
            for (const QRect& control : ControlRects(info))
                content = content.united(control);
            // Edge to edge, with the template's margin of a few pixels, enlarged by the zoom.
            const int margin = static_cast<int>(std::ceil(8 * info.Zoom()));
            EXPECT_LE(content.left(), margin) << where;
            EXPECT_GE(content.right(), info.width() - margin) << where;
            EXPECT_GE(content.bottom(), info.height() * 4 / 5) << where << ": and most of its height";
            if (screen.width() < screen.height()) {
                EXPECT_GE(info.SkyRect().width(), 330) << where;
            }

            sheet.SetActivePage(0);
            QApplication::processEvents();
            const CPropertyPage* setup = sheet.GetActivePage();
            const QWidget* log = setup->GetDlgItem(resource_ids::setup::kLog);
            ASSERT_NE(log, nullptr);
            const int setupMargin = static_cast<int>(std::ceil(8 * setup->Zoom()));
            EXPECT_GE(log->geometry().right(), setup->width() - setupMargin) << where << ": the log fills the width";
            EXPECT_GE(log->geometry().bottom(), setup->height() - setupMargin) << where << ": and the height left";
            for (const QRect& control : ControlRects(*setup))
                EXPECT_TRUE(setup->rect().contains(control)) << where;
        }
    });
}

TEST_F(AnySize, EverySatelliteOfAFortySatelliteSkyGetsItsBar)
{
    RunOn({1280, 800}, [](CSheet& sheet) {
        ResizeWindow(sheet, AvailableGeometry());
        CStatusPpg& info = InfoPage(sheet);
        SwitchModeByReader(info, true);
        const GnssSatelliteList list = ManySatellites(40);
        info.DrawAllSystemsSignalBars(&list);

        const SatelliteViewLayout layout = info.CurrentLayout(list.nCount);
        EXPECT_EQ(info.BarsRect(), layout.barsOnPage);
        ExpectLaidOutInside(info, "1280x800");
        const BarSlots row = SignalBarSlots(layout);
        EXPECT_GE(row.count, 40);
        // Forty bars stand in the picture: count the runs of bar colour along the tracks' bottom row.
        const QImage& bars = info.BarsBuffer();
        const int y = static_cast<int>((layout.barHeight + 0.5) * BarsDeviceScale(layout));
        int runs = 0;
        bool inBar = false;
        for (int x = 0; x < bars.width(); ++x) {
            const QRgb pixel = bars.pixel(x, y);
            const bool bar = pixel == kUsedColor || pixel == kNotUsedColor;
            runs += bar && !inBar;
            inBar = bar;
        }
        EXPECT_EQ(runs, 40);

        // Where the room ends, the used satellites keep theirs, as on the small screens.
        const GnssSatelliteList crowd = ManySatellites(GnssSatelliteList::kCapacity);
        const BarSlots few = SignalBarSlots(info.CurrentLayout(crowd.nCount));
        if (few.count < crowd.nCount) {
            const std::vector<int> order = SignalBarOrder(crowd, few.count);
            EXPECT_TRUE(crowd.entries[order.front()].bUsed);
        }
    });
}
