// The GPS Info page's value fields: setters, their guard, rotation and the demonstration texts.
#include "InfoPageFixture.h"
#include "ModeReader.h"

#include "gps/receiver/GPSReadThread.h"
#include "gps/sky/InfoTexts.h"
#include "platform/core/AutoResetEvent.h"
#include "ui/info/SatelliteView.h"

#include <QLabel>

#include <array>
#include <functional>

using namespace resource_ids;

namespace {

struct Field {
    const char* name;
    int id;
    std::function<void(CStatusPpg&, const QString&)> set;
};

const std::array<Field, 9> kFields{{
    {"date", info::kDate, [](CStatusPpg& p, const QString& t) { p.SetDateTime(t, "12:00:00"); }},
    {"time", info::kTime, [](CStatusPpg& p, const QString& t) { p.SetDateTime("2020/01/01", t); }},
    {"speed", info::kSpeed, &CStatusPpg::SetSpeed},
    {"course", info::kCourse, &CStatusPpg::SetCourse},
    {"fix", info::kFix, &CStatusPpg::SetFix},
    {"latitude", info::kLatitude, &CStatusPpg::SetLatitude},
    {"longitude", info::kLongitude, &CStatusPpg::SetLongitude},
    {"altitude", info::kAltitude, &CStatusPpg::SetAltitude},
    {"pdop", info::kPdop, &CStatusPpg::SetPdop},
}};

const std::array<int, 9> kValueIds{info::kDate,     info::kTime,      info::kSpeed,    info::kCourse, info::kFix,
                                   info::kLatitude, info::kLongitude, info::kAltitude, info::kPdop};

void SetAllTexts(CStatusPpg& page)
{
    page.SetDateTime("2007/03/09", "01:33:48");
    page.SetSpeed("11.3 km/h");
    page.SetCourse(QString::fromUtf8("E 101°"));
    page.SetFix("3D");
    page.SetLatitude(QString::fromUtf8("N 24°11'9\""));
    page.SetLongitude(QString::fromUtf8("E 120°36'36\""));
    page.SetAltitude("0.0");
    page.SetPdop("7.5");
}

std::array<QString, 9> ShownTexts(const CStatusPpg& page)
{
    std::array<QString, 9> texts;
    for (std::size_t i = 0; i < kValueIds.size(); ++i)
        texts[i] = page.GetDlgItemText(kValueIds[i]);
    return texts;
}

class StatusPpgTest : public InfoPageTest {};

TEST_F(StatusPpgTest, EachSetterWritesItsOwnControl)
{
    OpenPage({240, 320});
    for (const Field& field : kFields) {
        SCOPED_TRACE(field.name);
        const QString text = QStringLiteral("value of %1").arg(field.name);
        field.set(*page, text);
        EXPECT_EQ(page->GetDlgItemText(field.id), text);
        // The member holds the text too: a push towards the controls brings it back.
        page->SetDlgItemText(field.id, "scribbled");
        page->UpdateData(false);
        EXPECT_EQ(page->GetDlgItemText(field.id), text);
    }
}

TEST_F(StatusPpgTest, SettersBeforeThePageExistsLeaveNoTrace)
{
    platform::ui::SetScreenSizeOverride(QSize(240, 320));
    page = std::make_unique<CStatusPpg>(module);
    SetAllTexts(*page);
    page->DrawSkyView(nullptr);
    page->DrawSignalBars(nullptr);
    EXPECT_TRUE(page->SkyBuffer().isNull());
    page->CreatePageWindow();
    for (const QString& shown : ShownTexts(*page))
        EXPECT_EQ(shown, QString());
}

TEST_F(StatusPpgTest, DisabledPageIgnoresSettersAndDrawings)
{
    OpenPage({240, 320});
    page->SetFix("2D");
    const QImage sky = page->SkyBuffer().copy();
    page->setEnabled(false);
    page->SetFix("3D");
    SatelliteInfo table[12] = {{5, 45, 45, 40, 1}};
    page->DrawSkyView(table);
    page->setEnabled(true);
    EXPECT_EQ(page->GetDlgItemText(info::kFix), "2D");
    EXPECT_EQ(page->SkyBuffer(), sky);
    page->UpdateData(false); // the member did not change either
    EXPECT_EQ(page->GetDlgItemText(info::kFix), "2D");
}

TEST_F(StatusPpgTest, ClosedWindowReleasesThePicturesAndANewOneDrawsThemAgain)
{
    OpenPage({240, 320});
    SetAllTexts(*page);
    const std::array<QString, 9> texts = ShownTexts(*page);
    const QImage emptySky = page->SkyBuffer().copy();
    const QImage emptyBars = page->BarsBuffer().copy();
    page->DestroyPageWindow();
    EXPECT_TRUE(page->SkyBuffer().isNull());
    EXPECT_TRUE(page->BarsBuffer().isNull());
    SatelliteInfo table[12] = {{5, 45, 45, 40, 1}};
    page->DrawSkyView(table);
    page->DrawSignalBars(table);
    page->SetFix("2D");

    page->CreatePageWindow();
    EXPECT_EQ(page->SkyBuffer(), emptySky);
    EXPECT_EQ(page->BarsBuffer(), emptyBars);
    EXPECT_EQ(ShownTexts(*page), texts);
}

// Drawing a record whose satellites the pictures show already changes nothing; after any other
// drawing, and in another layout, the record is drawn again. In both modes.
TEST_F(StatusPpgTest, ARecordShownAlreadyIsDrawnAgainAfterAnyOtherDrawing)
{
    GpsData record = DecodedDemoRecord();
    record.gnssSatellites.nCount = 2;
    record.gnssSatellites.entries[0] = {GnssSystem::Gps, 5, 40, 60, 35, 1, true};
    record.gnssSatellites.entries[1] = {GnssSystem::Glonass, 7, 20, 200, 28, 0, true};
    for (const bool allSystems : {false, true}) {
        SCOPED_TRACE(allSystems ? "all systems" : "GPS");
        OpenPage({240, 320});
        SwitchModeByReader(*page, allSystems);
        const QImage emptyBars = page->BarsBuffer().copy();
        page->DrawSatellites(&record);
        page->DrawSatellites(&record);
        const QImage sky = page->SkyBuffer().copy();
        const QImage bars = page->BarsBuffer().copy();
        ASSERT_NE(bars, emptyBars);

        // One signal more: drawn.
        GpsData stronger = record;
        stronger.satellites[0].dSnr += 10;
        stronger.gnssSatellites.entries[0].dSnr += 10;
        page->DrawSatellites(&stronger);
        EXPECT_NE(page->BarsBuffer(), bars);
        page->DrawSatellites(&record);
        EXPECT_EQ(page->BarsBuffer(), bars);

        // Empty pictures drawn meanwhile: the record again in full.
        page->DrawSatellites(nullptr);
        EXPECT_EQ(page->BarsBuffer(), emptyBars);
        page->DrawSatellites(&record);
        EXPECT_EQ(page->SkyBuffer(), sky);
        EXPECT_EQ(page->BarsBuffer(), bars);
        if (allSystems)
            page->DrawAllSystemsSignalBars(nullptr);
        else
            page->DrawSignalBars(nullptr);
        page->DrawSatellites(&record);
        EXPECT_EQ(page->BarsBuffer(), bars);

        // Another layout: the record in its places there.
        platform::ui::SetScreenSizeOverride(QSize(320, 240));
        page->DrawSatellites(&record);
        const QImage turned = page->BarsBuffer().copy();
        EXPECT_NE(turned, bars);
        platform::ui::SetScreenSizeOverride(QSize(240, 320));
        page->DrawSatellites(&record);
        EXPECT_EQ(page->BarsBuffer(), bars);
        page->DestroyPageWindow();
    }
}

TEST_F(StatusPpgTest, DemonstrationSentencesGiveTheDemonstrationTexts)
{
    const GpsData data = DecodedDemoRecord();
    OpenPage({240, 320});
    const auto q = [](const std::u16string& text) { return QString::fromStdU16String(text); };
    const DateTimeTexts when = FormatDateTime(data.nDate, data.nTime); // TZ=UTC
    page->SetDateTime(q(when.date), q(when.time));
    page->SetSpeed(q(FormatSpeed(data.dSpeedKnots)));
    page->SetCourse(q(FormatCourse(data.dCourse)));
    page->SetFix(q(FormatFix(data.nFixMode)));
    page->SetLatitude(q(FormatLatitude(data.dLatitude, data.strLatHemisphere)));
    page->SetLongitude(q(FormatLongitude(data.dLongitude, data.strLonHemisphere)));
    page->SetAltitude(q(FormatAltitude(data.dAltitude)));
    page->SetPdop(q(FormatPdop(data.dPdop)));

    const std::array<QString, 9> expected{"2007/03/09",
                                          "01:33:48",
                                          "11.3 km/h",
                                          QString::fromUtf8("E 101°"),
                                          "3D",
                                          QString::fromUtf8("N 24°11'9\""),
                                          QString::fromUtf8("E 120°36'36\""),
                                          "0.0",
                                          "7.5"};
    EXPECT_EQ(ShownTexts(*page), expected);
}

// Rotations between screens: the pictures are redrawn (here empty, as no reader runs) only when
// the orientation class changes; the nine texts always stay.
struct Rotation {
    QSize from, to;
    bool redraws;
};

class RotationTest : public InfoPageTest, public ::testing::WithParamInterface<Rotation> {};

TEST_P(RotationTest, RedrawsOnlyOnANewOrientationAndKeepsTheTexts)
{
    const Rotation rotation = GetParam();
    OpenPage(rotation.from);
    SetAllTexts(*page);
    const std::array<QString, 9> texts = ShownTexts(*page);
    const GpsData demo = DecodedDemoRecord();
    page->DrawSkyView(demo.satellites);
    page->DrawSignalBars(demo.satellites);
    const QImage sky = page->SkyBuffer().copy();
    const QImage bars = page->BarsBuffer().copy();
    const QRect skyRect = page->SkyRect();

    platform::ui::SetScreenSizeOverride(rotation.to);

    EXPECT_EQ(ShownTexts(*page), texts);
    const QImage rotatedSky = page->SkyBuffer().copy();
    const QImage rotatedBars = page->BarsBuffer().copy();
    if (rotation.redraws) {
        const SatelliteViewLayout layout = SatelliteViewLayoutFor(rotation.to);
        EXPECT_EQ(page->SkyRect(), layout.sky);
        EXPECT_EQ(page->BarsRect(), layout.bars);
        page->DrawSkyView(nullptr);
        page->DrawSignalBars(nullptr);
        EXPECT_EQ(rotatedSky, page->SkyBuffer());
        EXPECT_EQ(rotatedBars, page->BarsBuffer());
        EXPECT_NE(rotatedSky, sky);
    } else {
        EXPECT_EQ(page->SkyRect(), skyRect);
        EXPECT_EQ(rotatedSky, sky);
        EXPECT_EQ(rotatedBars, bars);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RotationTest,
    ::testing::Values(Rotation{{240, 320}, {480, 640}, false}, Rotation{{240, 320}, {320, 240}, true},
                      Rotation{{240, 320}, {240, 240}, true}, Rotation{{320, 240}, {640, 480}, false},
                      Rotation{{480, 480}, {240, 240}, false}, Rotation{{640, 480}, {480, 640}, true},
                      Rotation{{480, 480}, {640, 480}, true}));

TEST_F(StatusPpgTest, RotationRedrawsFromTheRunningReader)
{
    platform::AutoResetEvent started(false);
    platform::AutoResetEvent finished(false);
    CGPSReadThread reader(nullptr, nullptr, 1024, &started, &finished);
    reader.m_gpsData = DecodedDemoRecord();

    OpenPage({240, 320});
    page->SetReader(&reader);
    platform::ui::SetScreenSizeOverride(QSize(240, 240));
    const QImage rotatedSky = page->SkyBuffer().copy();
    const QImage rotatedBars = page->BarsBuffer().copy();

    page->DrawSkyView(reader.m_gpsData.satellites);
    page->DrawSignalBars(reader.m_gpsData.satellites);
    EXPECT_EQ(rotatedSky, page->SkyBuffer());
    EXPECT_EQ(rotatedBars, page->BarsBuffer());
    page->DrawSkyView(nullptr);
    EXPECT_NE(rotatedSky, page->SkyBuffer());
    page->SetReader(nullptr);
}

TEST_F(StatusPpgTest, PictureExtentHoldsBothPictures)
{
    struct Case {
        QSize screen, extent;
    };
    for (const Case& c : {Case{{240, 320}, {240, 238}}, Case{{320, 240}, {320, 162}}, Case{{240, 240}, {240, 162}},
                          Case{{480, 640}, {480, 476}}, Case{{640, 480}, {640, 324}}, Case{{480, 480}, {480, 324}}}) {
        OpenPage(c.screen);
        EXPECT_EQ(page->PictureExtent(), c.extent) << c.screen.width() << "x" << c.screen.height();
        EXPECT_GE(page->minimumWidth(), c.extent.width());
        EXPECT_GE(page->minimumHeight(), c.extent.height());
    }
}

} // namespace
