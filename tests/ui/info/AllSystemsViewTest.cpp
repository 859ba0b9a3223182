// The satellite view of the all-systems mode: labels and bars of thirty and more satellites stay
// inside their pictures and apart from one another on every handheld screen, the bars show the
// used satellites first, and with the mode off the page draws exactly what it always did.
#include "FourSystemSky.h"
#include "InfoPageFixture.h"
#include "ModeReader.h"

#include "NmeaLines.h"
#include "gps/sky/AllSystemsDecoder.h"
#include "ui/info/AllSystemsView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

const QSize kScreens[] = {{240, 320}, {320, 240}, {240, 240}, {480, 640}, {640, 480}, {480, 480}};

struct Sky {
    const char* name;
    GnssSatelliteList (*make)();
};
const Sky kSkies[] = {{"four systems", FourSystemSky}, {"crowded", CrowdedSky}};

std::string ScreenName(QSize screen)
{
    return std::to_string(screen.width()) + "x" + std::to_string(screen.height());
}

QString LabelOf(const GnssSatellite& satellite)
{
    return QString::fromStdU16String(SatelliteLabel(satellite));
}

// Pixels of the colour inside the area that no rectangle of the list holds.
int StrayPixels(const QImage& image, QRgb color, QRect area, const std::vector<QRect>& allowed)
{
    int stray = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != color)
                continue;
            const QPoint at(x, y);
            if (std::none_of(allowed.begin(), allowed.end(), [at](const QRect& box) { return box.contains(at); }))
                ++stray;
        }
    }
    return stray;
}

// Pixels of the buffer outside the area that are not the white of a fresh buffer.
int PixelsBeyond(const QImage& buffer, QRect area)
{
    int beyond = 0;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            beyond += !area.contains(x, y) && buffer.pixel(x, y) != kWhite;
    return beyond;
}

class AllSystemsViewTest : public InfoPageTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(AllSystemsViewTest, SkyLabelsStayInsideThePictureAndApart)
{
    const QSize screen = GetParam();
    for (const Sky& sky : kSkies) {
        SCOPED_TRACE(sky.name);
        const GnssSatelliteList list = sky.make();
        SwitchModeByReader(OpenPage(screen), true);
        page->DrawAllSystemsSkyView(&list);
        const SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
        const QRect area(QPoint(0, 0), layout.sky.size());
        ASSERT_EQ(page->SkyRect(), layout.sky);

        const QString compass = module.String(resource_ids::strings::kCompassLetters);
        const std::vector<SkyMark> marks = PlaceSkyMarks(layout, compass, list);
        const auto positioned = std::count_if(list.begin(), list.end(),
                                              [](const GnssSatellite& satellite) { return satellite.bHasPosition; });
        EXPECT_EQ(static_cast<long>(marks.size()), positioned) << "one mark per satellite with a position";
        std::vector<QRect> boxes;
        int usedLabels = 0;
        for (const SkyMark& mark : marks) {
            EXPECT_TRUE(list.entries[mark.index].bHasPosition);
            if (mark.kind == SkyMark::Hidden)
                continue;
            EXPECT_TRUE(area.contains(mark.box)) << mark.index;
            for (const QRect& other : boxes)
                EXPECT_FALSE(other.intersects(mark.box)) << "mark of " << mark.index << " overlaps another";
            boxes.push_back(mark.box);
            usedLabels += mark.kind == SkyMark::Label && list.entries[mark.index].bUsed;
        }
        // The compass letters stay clear as well.
        const QRect north(area.width() / 2 - 2, 7 * layout.scale - 2, 5, 5);
        for (const QRect& box : boxes)
            EXPECT_FALSE(box.intersects(north));

        // The ink of every label and dot lies in its own box, and every label and dot shows.
        const QImage& buffer = page->SkyBuffer();
        EXPECT_EQ(StrayPixels(buffer, kBlack, area, boxes), 0);
        EXPECT_EQ(StrayPixels(buffer, kRed, area, boxes), 0);
        for (const SkyMark& mark : marks) {
            if (mark.kind != SkyMark::Hidden) {
                const QRgb ink = list.entries[mark.index].bUsed ? kBlack : kRed;
                EXPECT_FALSE(InkBox(buffer, ink, mark.box).isNull()) << mark.index;
            }
        }
        EXPECT_EQ(PixelsBeyond(buffer, area), 0);
        // A used satellite is always shown; at double scale every satellite of the field epoch is.
        for (const SkyMark& mark : marks)
            EXPECT_TRUE(mark.kind != SkyMark::Hidden || !list.entries[mark.index].bUsed) << mark.index;
        if (layout.scale == 2 && sky.make == FourSystemSky) {
            EXPECT_EQ(boxes.size(), marks.size());
        }
        // Most used satellites keep their labels even on the smallest plot.
        EXPECT_GE(usedLabels, 10);
        page.reset();
    }
}

TEST_P(AllSystemsViewTest, BarsShowUsedSatellitesFirstInSlotsTheAreaHolds)
{
    const QSize screen = GetParam();
    for (const Sky& sky : kSkies) {
        SCOPED_TRACE(sky.name);
        const GnssSatelliteList list = sky.make();
        SwitchModeByReader(OpenPage(screen), true);
        page->DrawAllSystemsSignalBars(&list);
        const SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
        const QRect area(QPoint(0, 0), layout.bars.size());
        ASSERT_EQ(page->BarsRect(), layout.bars);

        const BarSlots row = SignalBarSlots(layout);
        EXPECT_GE(row.left, 0);
        EXPECT_LE(row.left + row.count * row.pitch, area.width());
        // Never fewer slots than the twelve of the single-system view where the area is wide.
        EXPECT_GE(row.count, layout.scale == 2 ? 12 : 8);

        const std::vector<int> order = SignalBarOrder(list, row.count);
        EXPECT_EQ(static_cast<int>(order.size()), std::min(list.nCount, row.count));
        for (std::size_t i = 1; i < order.size(); ++i) {
            const GnssSatellite& before = list.entries[order[i - 1]];
            const GnssSatellite& after = list.entries[order[i]];
            EXPECT_GE(before.bUsed, after.bUsed) << "slot " << i;
            if (before.bUsed == after.bUsed) {
                EXPECT_GE(before.dSnr, after.dSnr) << "slot " << i;
            }
        }
        // Every used satellite is shown while there are slots for them.
        const auto used = std::count_if(list.begin(), list.end(), [](const GnssSatellite& s) { return s.bUsed != 0; });
        EXPECT_EQ(std::count_if(order.begin(), order.end(), [&list](int i) { return list.entries[i].bUsed != 0; }),
                  std::min<long>(used, row.count));

        // Labels of known systems fit their slots: they stand apart inside the area. Every label's
        // ink stays in its slot.
        std::vector<QRect> labels;
        for (int slot = 0; slot < static_cast<int>(order.size()); ++slot) {
            const GnssSatellite& satellite = list.entries[order[slot]];
            const QRect box = SignalBarLabelBox(layout, row, slot, LabelOf(satellite));
            const QRect slotArea(row.left + slot * row.pitch, 0, row.pitch, area.height());
            EXPECT_GT(box.top(), layout.barHeight);
            if (satellite.system != GnssSystem::Unknown) {
                EXPECT_TRUE(slotArea.contains(box)) << slot;
                EXPECT_TRUE(area.contains(box)) << slot;
            }
            labels.push_back(box.intersected(slotArea));
        }
        const QImage& buffer = page->BarsBuffer();
        EXPECT_EQ(StrayPixels(buffer, kBlack, area, labels), 0);
        for (const QRect& box : labels)
            EXPECT_FALSE(InkBox(buffer, kBlack, box).isNull());
        EXPECT_EQ(PixelsBeyond(buffer, area), 0);

        // One track per slot, filled from the bottom in the colour of use.
        for (int slot = 0; slot < row.count; ++slot) {
            const int x0 = row.left + slot * row.pitch + (row.pitch - row.barWidth) / 2;
            EXPECT_NE(buffer.pixel(x0, 1), kWhite) << slot;
            EXPECT_EQ(buffer.pixel(x0 - 1, 1), kWhite) << slot;
            EXPECT_EQ(buffer.pixel(x0 + row.barWidth, 1), kWhite) << slot;
            if (slot < static_cast<int>(order.size()) && list.entries[order[slot]].dSnr >= 1) {
                EXPECT_EQ(buffer.pixel(x0, layout.barHeight),
                          list.entries[order[slot]].bUsed ? kUsedColor : kNotUsedColor)
                    << slot;
            }
        }
        page.reset();
    }
}

// A two-band sky as a receiver reports it, one GSV series per signal: GPS on L1 C/A (id 1) and
// L5 (id 8), Galileo on E5a (id 1) and E1 (id 7), so that the signal ids put E5a first.
GnssSatelliteList TwoBandSky()
{
    AllSystemsDecoder decoder;
    GpsData data{};
    for (const std::u16string_view body :
         {u"$GPGSV,1,1,02,05,45,045,42,13,30,120,36,1", u"$GPGSV,1,1,02,05,45,045,31,13,30,120,27,8",
          u"$GAGSV,1,1,01,07,50,200,33,1", u"$GAGSV,1,1,01,07,50,200,40,7"}) {
        const std::u16string line = WithChecksum(body);
        EXPECT_NE(decoder.Decode(ParsedLine(line), data, nullptr), kCodeNone);
    }
    return data.gnssSatellites;
}

// Each band's value read back from the drawn bars: the height its part is filled to, slot by slot,
// the parts left to right; with the resolution one pixel of the track stands for.
struct ReadBars {
    std::vector<std::vector<double>> values;
    double resolution = 0;
};
ReadBars ReadBandValues(const QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList& list)
{
    const BarSlots row = SignalBarSlots(layout, SignalBands(&list));
    ReadBars read;
    const std::vector<int> order = SignalBarOrder(list, row.count);
    for (int slot = 0; slot < static_cast<int>(order.size()); ++slot) {
        const GnssSatellite& satellite = list.entries[order[static_cast<std::size_t>(slot)]];
        const QRgb color = satellite.bUsed ? kUsedColor : kNotUsedColor;
        std::vector<double>& parts = read.values.emplace_back();
        for (const BandBar& bar : SignalBandBars(layout, row, slot, satellite)) {
            const QRect ink = InkBox(buffer, color, bar.track);
            read.resolution = 50.0 / (bar.track.height() - 1);
            parts.push_back(ink.isNull() ? 0.0 : (bar.track.bottom() - ink.top()) * read.resolution);
        }
    }
    return read;
}

void ExpectTwoBandValues(const QImage& buffer, const SatelliteViewLayout& layout, const GnssSatelliteList& list)
{
    const BarSlots row = SignalBarSlots(layout, SignalBands(&list));
    ASSERT_GT(row.count, 3);
    // By falling strongest SNR: G05 (L1 42, L5 31), E07 (E1 40, E5a 33), G13 (L1 36, L5 27).
    const std::vector<std::vector<double>> expected = {{42, 31}, {40, 33}, {36, 27}};
    const ReadBars read = ReadBandValues(buffer, layout, list);
    ASSERT_EQ(read.values.size(), expected.size());
    for (std::size_t slot = 0; slot < expected.size(); ++slot) {
        ASSERT_EQ(read.values[slot].size(), expected[slot].size()) << slot;
        for (std::size_t part = 0; part < expected[slot].size(); ++part)
            EXPECT_NEAR(read.values[slot][part], expected[slot][part], read.resolution) << slot << " " << part;
    }
    EXPECT_EQ(SignalBandLegend(list, SignalBarOrder(list, row.count)), QStringLiteral("G L1|L5  E E1|E5a"));
    // The legend's ink stands in the bars' top line.
    const int line = QFontMetrics(AllSystemsLabelFont(layout.scale)).height();
    EXPECT_FALSE(InkBox(buffer, kBlack, QRect(0, 0, layout.bars.width(), line)).isNull());
}

TEST_P(AllSystemsViewTest, EachBandsValueReadsFromItsPartOfTheBarInBandOrder)
{
    const QSize screen = GetParam();
    const GnssSatelliteList list = TwoBandSky();
    ASSERT_EQ(list.nCount, 3);
    SwitchModeByReader(OpenPage(screen), true);
    page->DrawAllSystemsSignalBars(&list);
    const SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
    if (SignalBarSlots(layout, 2).trackTop == 0) {
        // Tracks too short for a legend line above them have it over their tops: read them below it.
        const BarSlots row = SignalBarSlots(layout, 2);
        const std::vector<BandBar> bars = SignalBandBars(layout, row, 0, list.entries[SignalBarOrder(list, 3)[0]]);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0].signalId, 1);
        EXPECT_EQ(bars[1].signalId, 8);
        EXPECT_LT(bars[0].track.right(), bars[1].track.left());
        return;
    }
    ExpectTwoBandValues(page->BarsBuffer(), layout, list);
}

TEST(AllSystemsBars, EachBandsValueReadsFromALargeRow)
{
    const GnssSatelliteList list = TwoBandSky();
    const SatelliteViewLayout layout =
        RoomySatelliteViewLayout({1920, 1080}, QRect(0, 0, 400, 400), QRect(0, 0, 1800, 240), 1);
    QImage buffer = PictureBuffer(layout.bars.size(), kBarsBufferSize);
    DrawAllSystemsBarsPicture(buffer, layout, &list);
    ExpectTwoBandValues(buffer, layout, list);
    // The bars use the height they are given: the tracks reach down to the labels' line.
    const BarSlots row = SignalBarSlots(layout, 2);
    EXPECT_GT(SignalBarTrack(layout, row, 0).height(), 240 / 2);
}

INSTANTIATE_TEST_SUITE_P(HandheldScreens, AllSystemsViewTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<QSize>& info) { return ScreenName(info.param); });

TEST(AllSystemsBars, OnAPhoneTheTracksFillTheHeightTheBarsAreGiven)
{
    // A phone page at zoom 1.5: the bars of thirty satellites on two bands fit its width only
    // unenlarged, and keep the height the page gave them.
    const QSize page(360, 640);
    SatelliteViewLayout layout = ZoomedSatelliteViewLayout({360, 720}, 1.5, 1);
    SpreadOverPhonePage(layout, page, 250);
    const QRect given = layout.barsOnPage;
    const SatelliteViewLayout before = layout;
    SpreadBarsOverPage(layout, page, 250, 30, 2);
    EXPECT_EQ(layout.barsOnPage.top(), given.top());
    EXPECT_EQ(layout.barsOnPage.bottom(), given.bottom());
    EXPECT_GT(layout.barHeight, before.barHeight);
    EXPECT_EQ(layout.bars.height() - layout.barHeight, before.bars.height() - before.barHeight)
        << "the labels' line keeps its height";
}

TEST(AllSystemsSky, ARoomySkyLabelsItsCrowdApartTyingFarLabelsToTheirDots)
{
    // The four-system sky squeezed into a small roomy plot: labels move further than a nudge.
    const GnssSatelliteList list = FourSystemSky();
    const SatelliteViewLayout layout =
        RoomySatelliteViewLayout({1920, 1080}, QRect(0, 0, 260, 260), QRect(0, 270, 600, 100), 1);
    const std::vector<SkyMark> marks = PlaceSkyMarks(layout, QStringLiteral("NWSE"), list);
    ASSERT_EQ(static_cast<int>(marks.size()), list.nCount);
    const int height = QFontMetrics(AllSystemsLabelFont(layout.scale)).height();
    const QRect sky(0, 0, 260, 260);
    int leaders = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const SkyMark& mark = marks[i];
        ASSERT_EQ(mark.kind, SkyMark::Label) << i;
        // The dot stands at its satellite, or a nudge away where another dot or a letter is.
        const QPoint dotOffset = mark.dot.center() - mark.centre;
        EXPECT_LE(std::hypot(dotOffset.x(), dotOffset.y()), height) << i;
        EXPECT_TRUE(sky.contains(mark.box)) << i;
        // Near its dot: within a nudge, or within the leader's reach and tied to it.
        const QPoint offset = mark.box.center() - mark.centre;
        EXPECT_LE(std::hypot(offset.x(), offset.y()), (mark.leader ? 4 : 1) * height + mark.box.width()) << i;
        leaders += mark.leader ? 1 : 0;
        for (std::size_t j = 0; j < marks.size(); ++j) {
            EXPECT_FALSE(j != i && mark.box.intersects(marks[j].box)) << i << " " << j;
            EXPECT_FALSE(mark.box.intersects(marks[j].dot)) << i << " " << j;
        }
    }
    EXPECT_GT(leaders, 0);
}

TEST_F(InfoPageTest, UncrowdedLabelsStandOnTheirSatellites)
{
    // Apart from the others a label is centred on its satellite; a used one is black, another red.
    GnssSatelliteList list;
    list.entries[list.nCount++] = {GnssSystem::Galileo, 30, 90, 0, 40, 1, true};
    list.entries[list.nCount++] = {GnssSystem::Glonass, 7, 20, 110, 20, 0, true};
    list.entries[list.nCount++] = {GnssSystem::Qzss, 2, 45, 45, 20, 0, false}; // no place in the sky
    OpenPage({480, 640});
    const SatelliteViewLayout layout = SatelliteViewLayoutFor({480, 640});
    const QString compass = module.String(resource_ids::strings::kCompassLetters);
    const std::vector<SkyMark> marks = PlaceSkyMarks(layout, compass, list);
    ASSERT_EQ(marks.size(), 2u);
    for (const SkyMark& mark : marks) {
        EXPECT_EQ(mark.kind, SkyMark::Label);
        EXPECT_NEAR(QRectF(mark.box).center().x(), mark.centre.x(), 1.0);
        EXPECT_NEAR(QRectF(mark.box).center().y(), mark.centre.y(), 1.0);
    }
    EXPECT_EQ(marks[0].centre, SkyPosition(layout, 90, 0) + QPoint(1, 1));
    page->DrawAllSystemsSkyView(&list);
    EXPECT_FALSE(InkBox(page->SkyBuffer(), kBlack, marks[0].box).isNull());
    EXPECT_FALSE(InkBox(page->SkyBuffer(), kRed, marks[1].box).isNull());
}

TEST_F(InfoPageTest, AllSystemsOutOfRangeValuesDrawWithoutHarm)
{
    const double huge = 1e308;
    const double nan = std::nan("");
    GnssSatelliteList list = FourSystemSky();
    list.entries[0] = {GnssSystem::Unknown, 127, huge, -huge, huge, 1, true};
    list.entries[1] = {GnssSystem::Gps, 3, nan, nan, nan, 0, true};
    list.entries[2] = {GnssSystem::Sbas, 33, 400, 720, -huge, 1, true};
    list.entries[3] = {GnssSystem::NavIC, 9, -90, 1e9, nan, 1, false};
    for (const QSize screen : {QSize(240, 320), QSize(640, 480)}) {
        OpenPage(screen);
        page->DrawAllSystemsSkyView(&list);
        page->DrawAllSystemsSignalBars(&list);
        const SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
        EXPECT_EQ(PixelsBeyond(page->SkyBuffer(), QRect(QPoint(0, 0), layout.sky.size())), 0);
        EXPECT_EQ(PixelsBeyond(page->BarsBuffer(), QRect(QPoint(0, 0), layout.bars.size())), 0);
        // A satellite with an SNR that is not a number sorts as one without a signal.
        const std::vector<int> order = SignalBarOrder(list, GnssSatelliteList::kCapacity);
        EXPECT_EQ(order.front(), 0);
        page.reset();
    }
}

TEST_F(InfoPageTest, ModeOffDrawingsAreUntouchedByTheAllSystemsMode)
{
    const GpsData demo = DecodedDemoRecord();
    const GnssSatelliteList list = FourSystemSky();
    for (const QSize screen : kScreens) {
        SCOPED_TRACE(ScreenName(screen));
        OpenPage(screen);
        page->DrawSkyView(demo.satellites);
        page->DrawSignalBars(demo.satellites);
        const QImage sky = page->SkyBuffer().copy();
        const QImage bars = page->BarsBuffer().copy();

        // Switching on draws the other view; switching off again draws the same pixels as before
        // (empty, as no reader runs), and the single-system operations draw as they always did.
        SwitchModeByReader(*page, true);
        EXPECT_TRUE(page->AllSystems());
        page->DrawAllSystemsSkyView(&list);
        page->DrawAllSystemsSignalBars(&list);
        EXPECT_NE(page->SkyBuffer(), sky);
        page->DrawSkyView(demo.satellites);
        page->DrawSignalBars(demo.satellites);
        EXPECT_EQ(page->SkyBuffer(), sky);
        EXPECT_EQ(page->BarsBuffer(), bars);

        page->DrawAllSystemsSignalBars(&list);
        SwitchModeByReader(*page, false);
        EXPECT_FALSE(page->AllSystems());
        page->DrawSkyView(demo.satellites);
        page->DrawSignalBars(demo.satellites);
        EXPECT_EQ(page->SkyBuffer(), sky);
        EXPECT_EQ(page->BarsBuffer(), bars);
        page.reset();
    }
}

TEST_F(InfoPageTest, SwitchingModesRedrawsEmptyAndFromTheReader)
{
    // Two readers with the same record, one in each mode.
    ModeReader everySystem(true);
    CGPSReadThread& reader = everySystem.reader;
    reader.m_gpsData.gnssSatellites = FourSystemSky();
    reader.m_gpsData.satellites[0] = {7, 45, 45, 30, 1};
    ModeReader gpsOnly(false);
    gpsOnly.reader.m_gpsData = reader.m_gpsData;

    // Switched on before the window exists: the page opens with the empty all-systems bars.
    platform::ui::SetScreenSizeOverride(QSize(240, 320));
    page = std::make_unique<CStatusPpg>(module);
    SwitchModeByReader(*page, true);
    page->CreatePageWindow();
    const QImage openedBars = page->BarsBuffer().copy();
    page->DrawAllSystemsSignalBars(nullptr);
    EXPECT_EQ(page->BarsBuffer(), openedBars);
    page->DrawSignalBars(nullptr);
    EXPECT_NE(page->BarsBuffer(), openedBars);

    // A rotation redraws from the reader's list of every system.
    page->SetReader(&reader);
    platform::ui::SetScreenSizeOverride(QSize(320, 240));
    const QImage rotatedSky = page->SkyBuffer().copy();
    const QImage rotatedBars = page->BarsBuffer().copy();
    page->DrawAllSystemsSkyView(&reader.m_gpsData.gnssSatellites);
    page->DrawAllSystemsSignalBars(&reader.m_gpsData.gnssSatellites);
    EXPECT_EQ(page->SkyBuffer(), rotatedSky);
    EXPECT_EQ(page->BarsBuffer(), rotatedBars);

    // A reader of the other mode switches off and redraws at once from its single-system table.
    page->SetReader(&gpsOnly.reader);
    EXPECT_FALSE(page->AllSystems());
    const QImage offSky = page->SkyBuffer().copy();
    page->DrawSkyView(reader.m_gpsData.satellites);
    EXPECT_EQ(page->SkyBuffer(), offSky);
    EXPECT_NE(offSky, rotatedSky);
    // Without a reader the page keeps the mode.
    page->SetReader(nullptr);
    EXPECT_FALSE(page->AllSystems());
}

} // namespace
