/*
 * Shows a receiver's readings as text fields and paints its satellites as two pictures, a sky plot
 * and a row of signal bars. A record enters through ShowRecord, whose sentence code picks the
 * fields to refresh or sends the satellites to DrawSatellites. The drawing goes into off-screen
 * buffers and notes the page areas and device sizes used; painting then just copies those parts to
 * the page. The buffers must exist before anything is drawn, so OnInitDialog creates them ahead of
 * the first empty pictures. One mode flag, taken from the reader, chooses between the fixed
 * satellite table and the list of all systems, and the interference strip appears in the latter
 * mode alone.
 */
#include "ui/info/StatusPpg.h"

#include "gps/receiver/GPSReadThread.h"
#include "gps/sky/InfoTexts.h"
#include "gps/sky/NmeaDecoder.h"
#include "gps/stats/InterferenceText.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"
#include "ui/info/AllSystemsView.h"
#include "ui/info/SatelliteView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

using namespace platform::ui;
using namespace resource_ids;

namespace {

// A number for the screen's shape, compared with the stored one in OnSize to notice a rotation; a
// square screen leaves the switch and gives 0.
int OrientationOf(QSize screen)
{
    switch (ShapeOf(screen)) {
    case ScreenShape::Portrait: return 1;
    case ScreenShape::Landscape: return -1;
    case ScreenShape::Square: break;
    }
    return 0;
}

// Room around the strip's text, in page pixels at zoom 1.
constexpr int kStripPadding = 2;

} // namespace

// The portrait template is just the start: OnSize lays the controls out again from the template
// for the current screen. Storing the orientation here keeps the first OnSize from taking it for a
// rotation.
CStatusPpg::CStatusPpg(const ResourceModule& module)
    : CPropertyPage(module, kGpsInfoTemplates.portrait), m_nOrientation(OrientationOf(ScreenSize()))
{
    TakeDesktopLayout();
}

// Compares with the control's own text, not with the member, because a relayout can empty the
// control while the member still holds the value. The member is stored in either case, so that
// OnSize can put the text back.
void CStatusPpg::SetValueText(int id, QString& member, QString text)
{
    if (GetDlgItemText(id) != text)
        SetDlgItemText(id, text);
    member = std::move(text);
}

// As in the other setters, a disabled page drops the new texts: control and member both keep their
// last values.
void CStatusPpg::SetDateTime(QString date, QString time)
{
    if (!IsWindowEnabled())
        return;
    SetValueText(info::kDate, m_strDate, std::move(date));
    SetValueText(info::kTime, m_strTime, std::move(time));
}

void CStatusPpg::SetSpeed(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kSpeed, m_strSpeed, std::move(text));
}

void CStatusPpg::SetCourse(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kCourse, m_strCourse, std::move(text));
}

void CStatusPpg::SetFix(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kFix, m_strFix, std::move(text));
}

void CStatusPpg::SetLatitude(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kLatitude, m_strLatitude, std::move(text));
}

void CStatusPpg::SetLongitude(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kLongitude, m_strLongitude, std::move(text));
}

void CStatusPpg::SetAltitude(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kAltitude, m_strAltitude, std::move(text));
}

void CStatusPpg::SetPdop(QString text)
{
    if (IsWindowEnabled())
        SetValueText(info::kPdop, m_strPdop, std::move(text));
}

// Pairs each value control with its member. OnSize depends on these pairs to refill the controls
// after a relayout, so a new value field needs its line here as well as its setter.
void CStatusPpg::DoDataExchange(DataExchange& dx)
{
    dx.Text(info::kDate, m_strDate);
    dx.Text(info::kTime, m_strTime);
    dx.Text(info::kSpeed, m_strSpeed);
    dx.Text(info::kCourse, m_strCourse);
    dx.Text(info::kFix, m_strFix);
    dx.Text(info::kLatitude, m_strLatitude);
    dx.Text(info::kLongitude, m_strLongitude);
    dx.Text(info::kAltitude, m_strAltitude);
    dx.Text(info::kPdop, m_strPdop);
}

bool CStatusPpg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The three picture ids follow one another from kSkyPortrait; Background finds its index by
    // subtracting the same base.
    for (int i = 0; i < 3; ++i)
        m_bmpBackground[i] = Module().Picture(pictures::kSkyPortrait + i);
    m_imgSky = CreateSurface(kSkyBufferSize);
    m_imgBars = CreateSurface(kBarsBufferSize);
    m_desktop.Attach(this);
    m_desktop.ShowRecord(m_shownRecord, m_bAllSystems);
    if (m_bAllSystems) {
        DrawAllSystemsSkyView(nullptr);
        DrawAllSystemsSignalBars(nullptr);
    } else {
        DrawSkyView(nullptr);
        DrawSignalBars(nullptr);
    }
    return true;
}

// With the buffers null, CanDraw refuses later drawing and OnPaint skips both pictures. Dropping
// the empty plot too makes EmptySky build it again if the page is initialised once more.
void CStatusPpg::OnDestroy()
{
    m_bShowsDrawnSatellites = false;
    m_desktop.Detach();
    m_skyMarks.clear();
    m_imgEmptySky = QImage();
    m_imgSky = QImage();
    m_imgBars = QImage();
    for (QImage& background : m_bmpBackground)
        background = QImage();
    for (QImage& background : m_bmpDrawnBackground)
        background = QImage();
}

// True for an enabled page between OnInitDialog and OnDestroy. A disabled page keeps the pictures
// it last drew.
bool CStatusPpg::CanDraw() const
{
    return IsWindowEnabled() && !m_imgSky.isNull() && !m_imgBars.isNull();
}

// A placed desktop layout takes precedence; otherwise the described layout is enlarged by the
// zoom. The two counts matter just for the all-systems bars on a zoomed page, where they decide
// how far the row can be enlarged.
SatelliteViewLayout CStatusPpg::CurrentLayout(int satellites, int bands) const
{
    const QSize screen = ScreenSize();
    if (m_desktop.Placed())
        return RoomySatelliteViewLayout(screen, m_desktop.Sky(), m_desktop.Bars(), devicePixelRatioF());
    SatelliteViewLayout layout = ZoomedSatelliteViewLayout(screen, Zoom(), devicePixelRatioF());
    if (Zoom() > 1) {
        // The value fields end where the controls do; the pictures take the room around them.
        const int fieldsBottom = childrenRect().bottom() + 1;
        // This comes before the bars are spread, because SpreadBarsOverPage starts from the place
        // and height that this step gives them.
        if (IsSmallScreen(screen))
            SpreadOverPhonePage(layout, size(), fieldsBottom);
        if (m_bAllSystems)
            SpreadBarsOverPage(layout, size(), fieldsBottom, satellites, bands);
    }
    return layout;
}

// Keeps one empty plot and rebuilds it when the device size or background changes, so that a new
// satellite report need not scale the background again. The returned reference is to the member,
// which the next rebuild replaces.
const QImage& CStatusPpg::EmptySky(const SatelliteViewLayout& layout)
{
    // A layout's sky area and its background tell the plots apart.
    const QSize device = DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio);
    if (m_imgEmptySky.size() != device || m_nEmptySkyId != layout.backgroundId) {
        m_nEmptySkyId = layout.backgroundId;
        m_imgEmptySky = EmptySkyPicture(layout, Background(layout), Module().String(strings::kCompassLetters));
    }
    return m_imgEmptySky;
}

QImage CStatusPpg::Background(const SatelliteViewLayout& layout)
{
    const int index = layout.backgroundId - pictures::kSkyPortrait;
    if (SkyDeviceScale(layout) == 1 && !layout.roomy)
        return m_bmpBackground[index];
    // Enlarged, the described picture would show its pixels as blocks: the picture is drawn afresh,
    // once, at the screen's shorter side in device pixels (no sky plot is larger), and reduced to
    // every size shown, so that resizing the window never waits for a new drawing.
    const int side = DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio).width();
    QImage& drawn = m_bmpDrawnBackground[index];
    // An undrawn picture has width 0 and so is drawn here. On a 400 by 800 screen at ratio 2, a
    // plot of side 600 gets a picture of side 800, reduced to 600; a later side of 500 reuses that
    // same picture.
    if (drawn.width() < side) {
        const QSize screen = ScreenSize() * layout.devicePixelRatio;
        const int largest = std::max(side, std::min(screen.width(), screen.height()));
        drawn = Module().PictureAtSize(layout.backgroundId, QSize(largest, largest));
        // Without a fresh drawing the loaded picture is used and gets stretched by the drawing
        // code. The stored one stays null, so the next call tries again.
        if (drawn.isNull())
            return m_bmpBackground[index];
    }
    return drawn.width() == side ? drawn : drawn.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The frame shared by both kinds of sky plot: it settles the layout, makes the buffer large
// enough, lets `draw` fill it and asks for a repaint. Nothing changes, not even the remembered
// areas, when the page cannot draw.
template <typename Draw> void CStatusPpg::RedrawSky(Draw draw)
{
    if (!CanDraw())
        return;
    // Cleared because the buffer may now show something other than the remembered satellites;
    // DrawSatellites sets it again once both pictures are done.
    m_bShowsDrawnSatellites = false;
    // The sky's place does not depend on the number of satellites, and a count of 0 makes
    // SpreadBarsOverPage leave the layout as it is.
    const SatelliteViewLayout layout = CurrentLayout(0);
    const QRect before = m_rcSky;
    m_rcSky = layout.skyOnPage;
    m_dDrawnZoom = Zoom();
    m_dDrawnRatio = layout.devicePixelRatio;
    m_sizeSkyDevice = DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio);
    // The buffer is kept while the picture fits in it: 240 by 240 fits the first 241 by 241
    // buffer, 300 by 300 needs a new one. It may thus be larger than the picture, which is why the
    // device size is kept separately for OnPaint.
    if (!QRect(QPoint(0, 0), m_imgSky.size()).contains(QRect(QPoint(0, 0), m_sizeSkyDevice)))
        m_imgSky = PictureBuffer(m_sizeSkyDevice, kSkyBufferSize);
    draw(layout, EmptySky(layout), Module().String(strings::kCompassLetters));
    // After a rotation the place the picture left is painted afresh as well.
    update(m_rcSky.united(before));
}

// Does for the bars what RedrawSky does for the sky, but the counts can change the layout. At a
// page zoom of 3, a row 594 pixels wide with a pitch of 20 is enlarged 594 / 240 = 2.475 times for
// 12 satellites, and about 1.24 times for 24.
template <typename Draw> void CStatusPpg::RedrawBars(int satellites, int bands, Draw draw)
{
    if (!CanDraw())
        return;
    m_bShowsDrawnSatellites = false;
    const SatelliteViewLayout layout = CurrentLayout(satellites, bands);
    const QRect before = m_rcBars;
    m_rcBars = layout.barsOnPage;
    m_sizeBarsDevice = DeviceSizeOf(layout.barsOnPage, layout.devicePixelRatio);
    if (!QRect(QPoint(0, 0), m_imgBars.size()).contains(QRect(QPoint(0, 0), m_sizeBarsDevice)))
        m_imgBars = PictureBuffer(m_sizeBarsDevice, kBarsBufferSize);
    draw(layout);
    update(m_rcBars.united(before));
}

void CStatusPpg::DrawSkyView(const SatelliteInfo* table)
{
    RedrawSky([this, table](const SatelliteViewLayout& layout, const QImage& emptySky, const QString& letters) {
        // Cleared inside the callback, so marks change together with the picture: a plot that
        // cannot be redrawn keeps the marks that belong to it, and a plain plot has none.
        m_skyMarks.clear();
        if (layout.roomy)
            m_skyMarks = DrawTableSkyPictureApart(m_imgSky, layout, emptySky, letters, table);
        else
            DrawSkyPicture(m_imgSky, layout, emptySky, table);
    });
}

void CStatusPpg::DrawSignalBars(const SatelliteInfo* table)
{
    RedrawBars(0, 1, [this, table](const SatelliteViewLayout& layout) { DrawBarsPicture(m_imgBars, layout, table); });
}

void CStatusPpg::DrawAllSystemsSkyView(const GnssSatelliteList* list)
{
    RedrawSky([this, list](const SatelliteViewLayout& layout, const QImage& emptySky, const QString& letters) {
        m_skyMarks = DrawAllSystemsSkyPicture(m_imgSky, layout, emptySky, letters, list);
    });
}

void CStatusPpg::DrawAllSystemsSignalBars(const GnssSatelliteList* list)
{
    // A null list counts as no satellites on one band, which leaves the bars where the page layout
    // put them.
    RedrawBars(list ? list->nCount : 0, SignalBands(list),
               [this, list](const SatelliteViewLayout& layout) { DrawAllSystemsBarsPicture(m_imgBars, layout, list); });
}

// Tells whether drawing this record would repeat what the buffers hold: the same satellites, in
// the same areas and at the same device size.
bool CStatusPpg::ShowsSatellitesOf(const GpsData& data) const
{
    if (!m_bShowsDrawnSatellites)
        return false;
    // Laid out with the new record's counts, since another satellite or band can move or resize
    // the bars.
    const SatelliteViewLayout layout =
        m_bAllSystems ? CurrentLayout(data.gnssSatellites.nCount, SignalBands(&data.gnssSatellites)) : CurrentLayout(0);
    if (layout.skyOnPage != m_rcSky || layout.barsOnPage != m_rcBars ||
        DeviceSizeOf(layout.skyOnPage, layout.devicePixelRatio) != m_sizeSkyDevice)
        return false;
    if (m_bAllSystems) {
        // std::equal looks at as many entries as the first range has. Without the count check, a
        // list of nine whose first eight match the drawn eight would pass as unchanged.
        return data.gnssSatellites.nCount == m_drawnList.nCount &&
               std::equal(m_drawnList.begin(), m_drawnList.end(), data.gnssSatellites.begin());
    }
    return std::equal(std::begin(m_drawnTable), std::end(m_drawnTable), std::begin(data.satellites));
}

void CStatusPpg::DrawSatellites(const GpsData* data)
{
    // A receiver reports the same sky over many seconds; drawing it again would change no pixel.
    if (data && CanDraw() && ShowsSatellitesOf(*data))
        return;
    if (m_bAllSystems) {
        DrawAllSystemsSkyView(data ? &data->gnssSatellites : nullptr);
        DrawAllSystemsSignalBars(data ? &data->gnssSatellites : nullptr);
    } else {
        DrawSkyView(data ? data->satellites : nullptr);
        DrawSignalBars(data ? data->satellites : nullptr);
    }
    // Remembered after the drawing, because RedrawSky and RedrawBars clear the flag. Null data
    // leaves it cleared, so the next record is drawn whatever it holds.
    if (data && CanDraw()) {
        if (m_bAllSystems)
            m_drawnList = data->gnssSatellites;
        else
            std::copy(std::begin(data->satellites), std::end(data->satellites), m_drawnTable);
        m_bShowsDrawnSatellites = true;
    }
}

// The record is stored whole, but `code` limits which fields are refreshed; a code not listed
// changes no field or picture. The setters check for a disabled page themselves, so just the
// stored record needs the check here.
void CStatusPpg::ShowRecord(std::uintptr_t code, const GpsData& record)
{
    const auto text = [](const std::u16string& value) { return QString::fromStdU16String(value); };
    if (IsWindowEnabled()) {
        m_shownRecord = record;
        m_desktop.ShowRecord(record, m_bAllSystems);
    }
    switch (code) {
    case kCodeGga: SetAltitude(text(FormatAltitude(record.dAltitude))); break;
    case kCodeGsa:
        SetFix(text(FormatFix(record.nFixMode)));
        SetPdop(text(FormatPdop(record.dPdop)));
        break;
    case kCodeGsv: DrawSatellites(&record); break;
    case kCodeRmc: {
        const DateTimeTexts dateTime = FormatDateTime(record.nDate, record.nTime);
        SetDateTime(text(dateTime.date), text(dateTime.time));
        SetSpeed(text(FormatSpeed(record.dSpeedKnots)));
        SetCourse(text(FormatCourse(record.dCourse)));
        SetLatitude(text(FormatLatitude(record.dLatitude, record.strLatHemisphere)));
        SetLongitude(text(FormatLongitude(record.dLongitude, record.strLonHemisphere)));
        break;
    }
    default: break;
    }
}

void CStatusPpg::ClearRecord()
{
    if (IsWindowEnabled()) {
        m_shownRecord = GpsData{};
        m_desktop.ShowRecord(m_shownRecord, m_bAllSystems);
    }
    SetDateTime({}, {});
    SetSpeed({});
    SetCourse({});
    SetFix({});
    SetLatitude({});
    SetLongitude({});
    SetAltitude({});
    SetPdop({});
    DrawSatellites(nullptr);
    // Unlike the value setters, this does not look at whether the page is enabled, so the strip is
    // emptied on a disabled page too.
    ShowInterference({});
}

// Builds one headline per open event, the highest level first; events of equal level keep the
// order they came in. The pointers refer into the caller's span and are not kept after the call.
void CStatusPpg::ShowInterference(std::span<const InterferenceEvent> open)
{
    std::vector<const InterferenceEvent*> events;
    for (const InterferenceEvent& event : open)
        events.push_back(&event);
    std::stable_sort(events.begin(), events.end(),
                     [](const InterferenceEvent* a, const InterferenceEvent* b) { return a->level > b->level; });
    QStringList lines;
    InterferenceLevel level = InterferenceLevel::Clear;
    for (const InterferenceEvent* event : events) {
        lines.push_back(QString::fromStdString(InterferenceHeadline(*event)));
        level = std::max(level, event->level);
    }
    QString text = lines.join(u'\n');
    if (text == m_strInterference && level == m_interferenceLevel)
        return;
    // Taken before the members change, because the area follows from the stored text. When three
    // lines become one, the union also repaints the rows the strip gives up.
    const QRect before = InterferenceStripRect();
    m_strInterference = std::move(text);
    m_interferenceLevel = level;
    update(before.united(InterferenceStripRect()));
}

// The stored message outlives the mode: outside all-systems mode it is hidden, and it shows again
// when SetReader switches back.
QString CStatusPpg::InterferenceStripText() const
{
    return m_bAllSystems ? m_strInterference : QString();
}

// Stands on the page's bottom edge, as tall as the wrapped text and its padding but no taller than
// the page. At zoom 1.5 the padding is 3, so text 40 pixels high gives a strip of 46, from row 254
// on a page 300 high. OnPaint must use the same font, padding and wrapping, or the text would not
// fit.
QRect CStatusPpg::InterferenceStripRect() const
{
    if (InterferenceStripText().isEmpty())
        return {};
    const int padding = static_cast<int>(kStripPadding * Zoom());
    const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, width() - 2 * padding, height()), Qt::TextWordWrap,
                                                         m_strInterference);
    const int stripHeight = std::min(height(), text.height() + 2 * padding);
    return {0, height() - stripHeight, width(), stripHeight};
}

// A null reader leaves the mode and the pictures as they are. A reader of the same mode causes no
// redraw either; its satellites appear with the next record shown.
void CStatusPpg::SetReader(CGPSReadThread* reader)
{
    m_pGpsThread = reader;
    if (!reader)
        return;
    const bool allSystems = reader->TakeSnapshot(0).allSystems;
    if (allSystems == m_bAllSystems)
        return;
    // The mode decides whether the strip is visible, so its area is taken before and after the
    // switch to repaint it whether it appears or disappears.
    const QRect strip = InterferenceStripRect();
    m_bAllSystems = allSystems;
    update(strip.united(InterferenceStripRect()));
    RedrawFromReader();
}

// Draws both pictures without the unchanged check, and without marking them as drawn, so the next
// satellite report after it is drawn in full. With no reader the pictures become empty.
void CStatusPpg::RedrawFromReader()
{
    if (!m_pGpsThread) {
        DrawSatellites(nullptr);
        return;
    }
    // The reader's copy: it may store a GSV meanwhile.
    const CGPSReadThread::Snapshot snapshot = m_pGpsThread->TakeSnapshot(CGPSReadThread::kSnapshotRecord);
    if (m_bAllSystems) {
        DrawAllSystemsSkyView(&snapshot.record.gnssSatellites);
        DrawAllSystemsSignalBars(&snapshot.record.gnssSatellites);
        return;
    }
    DrawSkyView(snapshot.record.satellites);
    DrawSignalBars(snapshot.record.satellites);
}

// The controls are laid out and the desktop areas placed first, because CurrentLayout reads both
// when the pictures are checked and redrawn.
void CStatusPpg::OnSize()
{
    const QSize screen = ScreenSize();
    RelayoutFromTemplate(Module(), this, TemplateFor(kGpsInfoTemplates, screen));
    m_desktop.Place(*this);
    const int orientation = OrientationOf(screen);
    // A page that zooms, or did, shows its pictures at a new size whenever its own size changes.
    bool moved = Zoom() != m_dDrawnZoom || devicePixelRatioF() != m_dDrawnRatio;
    // The zoom can stay the same while the page's size changes; the spread areas follow that size,
    // so they are compared as well.
    if (!moved && Zoom() > 1) {
        const SatelliteViewLayout layout =
            m_bAllSystems ? CurrentLayout(m_drawnList.nCount, SignalBands(&m_drawnList)) : CurrentLayout(0);
        moved = layout.skyOnPage != m_rcSky || layout.barsOnPage != m_rcBars;
    }
    // RedrawSky updates the remembered zoom and ratio only when it draws. A page that cannot draw
    // now therefore still finds the difference at a later resize.
    if (orientation != m_nOrientation || (moved && CanDraw())) {
        RedrawFromReader();
        m_nOrientation = orientation;
    }
    // The relayout gave the value controls their empty template texts back.
    UpdateData(false);
}

void CStatusPpg::OnPaint(QPainter& painter)
{
    // The buffers hold device pixels: each picture covers its page area one to one.
    if (!m_imgSky.isNull())
        painter.drawImage(QRectF(m_rcSky), m_imgSky, QRectF(QPoint(0, 0), m_sizeSkyDevice));
    if (!m_imgBars.isNull())
        painter.drawImage(QRectF(m_rcBars), m_imgBars, QRectF(QPoint(0, 0), m_sizeBarsDevice));
    // Painted last, so the strip covers whatever part of the pictures reaches the bottom of the
    // page.
    if (const QRect strip = InterferenceStripRect(); !strip.isEmpty()) {
        const bool critical = m_interferenceLevel == InterferenceLevel::Critical;
        painter.fillRect(strip, critical ? QColor(0xC0, 0x00, 0x00) : QColor(0xFF, 0xC0, 0x40));
        painter.setPen(critical ? Qt::white : Qt::black);
        painter.setFont(font());
        const int padding = static_cast<int>(kStripPadding * Zoom());
        painter.drawText(strip.adjusted(padding, padding, -padding, -padding), Qt::TextWordWrap, m_strInterference);
    }
}

// The room the described pictures need from the page's top-left corner, regardless of zoom and
// desktop layout. Left plus width is used because QRect::right() is one less: a sky at (0, 100) of
// 200 by 200 and bars at (0, 310) of 240 by 80 give 240 by 390.
QSize CStatusPpg::PictureExtent() const
{
    const SatelliteViewLayout layout = SatelliteViewLayoutFor(ScreenSize());
    const QRect drawn = layout.sky.united(layout.bars);
    return {drawn.left() + drawn.width(), drawn.top() + drawn.height()};
}
