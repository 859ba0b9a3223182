// The satellite view of the all-systems mode: labels and bars of thirty and more satellites stay
// inside their pictures and apart from one another on every handheld screen, the bars show the
// used satellites first, and with the mode off the page draws exactly what it always did.
#include "FourSystemSky.h"
#include "InfoPageFixture.h"
#include "ModeReader.h"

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

TEST_P(AllSystemsViewTest, ASatelliteOnSeveralSignalsHasItsBarSplitPerSignal)
{
    const QSize screen = GetParam();
    GnssSatelliteList list;
    list.nCount = 2;
    list.entries[0] = {GnssSystem::Gps, 7, 45, 45, 40, 1, true};
    list.entries[0].nSignals = 2;
    list.entries[0].signalEntries[0] = {1, 40}; // L1 C/A
    list.entries[0].signalEntries[1] = {8, 20}; // L5
    list.entries[1] = {GnssSystem::Galileo, 3, 30, 90, 30, 0, true};
    SwitchModeByReader(OpenPage(screen), true);
    page->DrawAllSystemsSignalBars(&list);
    const SatelliteViewLayout layout = SatelliteViewLayoutFor(screen);
    const BarSlots row = SignalBarSlots(layout);
    const QImage& buffer = page->BarsBuffer();
    const int h = layout.barHeight;
    const auto top = [h](double snr) { return std::clamp(static_cast<int>(h - (h - 1) * snr * 0.02), 1, h - 1); };
    const auto barLeft = [&row](int slot) { return row.left + slot * row.pitch + (row.pitch - row.barWidth) / 2; };
    const int left = barLeft(0), right = barLeft(0) + row.barWidth - 1, half = (row.barWidth + 1) / 2;

    // Between the two parts' tops the L1 part is filled, the L5 part is still the track; below
    // both tops (above the SNR text) both are filled.
    const int between = (top(40) + top(20)) / 2;
    EXPECT_EQ(buffer.pixel(left, between), kUsedColor);
    EXPECT_EQ(buffer.pixel(right, between), kTrackColor);
    EXPECT_EQ(buffer.pixel(left + half - 1, between), kUsedColor) << "the first part is half the bar";
    EXPECT_EQ(buffer.pixel(left + half, between), kTrackColor);
    EXPECT_EQ(buffer.pixel(right, top(20) + 1), kUsedColor);
    // A satellite on one signal keeps the whole bar.
    EXPECT_EQ(buffer.pixel(barLeft(1), top(30) + 1), kNotUsedColor);
    EXPECT_EQ(buffer.pixel(barLeft(1) + row.barWidth - 1, top(30) + 1), kNotUsedColor);

    // The band names stand at the top of their parts where they fit, and nowhere else.
    const QFontMetrics metrics(AllSystemsLabelFont(layout.scale));
    const bool fits = metrics.horizontalAdvance("L5") + 2 <= row.barWidth - half && metrics.height() * 2 < h;
    const QRect secondPart(left + half, 1, row.barWidth - half, top(20) - 1);
    EXPECT_EQ(!InkBox(buffer, kBlack, secondPart).isNull(), fits) << ScreenName(screen);
    EXPECT_TRUE(InkBox(buffer, kBlack, QRect(barLeft(1), 1, row.barWidth, h - 1)).isNull());
    page.reset();
}

INSTANTIATE_TEST_SUITE_P(HandheldScreens, AllSystemsViewTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<QSize>& info) { return ScreenName(info.param); });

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
