#include "ui/field/FieldPpg.h"

#include "gps/stats/GeoPointText.h"
#include "platform/core/Tick.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldLayout.h"
#include "ui/field/FieldPictures.h"
#include "ui/field/FieldReference.h"
#include "ui/field/InterferencePictures.h"
#include "ui/field/SkyView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

using namespace platform::ui;
using namespace resource_ids;

namespace {

const QString kNone = QStringLiteral("-");

QString Metres(double metres)
{
    const int decimals = metres < 10.0 ? 2 : metres < 1000.0 ? 1 : 0;
    return QString::number(metres, 'f', decimals) + QStringLiteral(" m");
}

QString Metres(const std::optional<double>& metres)
{
    return metres ? Metres(*metres) : kNone;
}

// The surface for a picture of this size, made anew only when the size changed.
void FitSurface(QImage& surface, QSize size)
{
    if (surface.size() != size)
        surface = CreateSurface(size);
}

} // namespace

CFieldPpg::CFieldPpg(const ResourceModule& module)
    : CPropertyPage(module, kFieldTemplates.portrait), m_statistics(LoadFieldReference())
{
    TakeDesktopLayout();
}

void CFieldPpg::LinkStarted(std::uint32_t tickMs)
{
    m_firstFix.Begin(tickMs, false);
    m_ttffMs.reset();
    m_bChanged = true;
}

void CFieldPpg::ColdStartSent(std::uint32_t tickMs)
{
    m_firstFix.Begin(tickMs, true);
    m_ttffMs.reset();
    m_bChanged = true;
}

void CFieldPpg::LinkStopped(std::uint32_t tickMs)
{
    m_statistics.Interrupt(tickMs);
    m_firstFix.Cancel();
    m_bChanged = true;
}

void CFieldPpg::AddEpoch(const FieldEpoch& epoch)
{
    m_statistics.AddEpoch(epoch);
    m_signals.Add(epoch.tickMs, epoch.usedSignals);
    m_bAllSystems = epoch.allSystems;
    if (const auto since = m_firstFix.WaitingSince(); since && m_firstFix.Observe(epoch.fix != FixKind::None))
        m_ttffMs = epoch.tickMs - static_cast<std::uint32_t>(*since);
    m_bChanged = true;
}

void CFieldPpg::AddInterference(int run, std::uint32_t tickMs, const InterferenceReading& reading)
{
    m_interference.Add(run, tickMs, reading);
    m_bChanged = true;
}

void CFieldPpg::SetSurvey(SurveyAccess access)
{
    m_survey = std::move(access);
    if (m_sky)
        m_sky->SetSurvey(m_survey);
}

void CFieldPpg::OpenSkyView()
{
    if (!HasWindow() || SkyView())
        return;
    if (!m_sky) {
        m_sky = new CSkyView(this, [this] { CloseSkyView(); });
        m_sky->SetSurvey(m_survey);
    }
    m_focusBefore = focusWidget();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_sky && !child->isHidden()) {
            child->hide();
            m_under.emplace_back(child);
        }
    PlaceSkyView();
    m_sky->show();
    m_sky->BackButton()->setFocus();
    m_sky->Refresh();
}

void CFieldPpg::CloseSkyView()
{
    if (!SkyView())
        return;
    // Focus goes back where it was, not to the control after the hidden Back button.
    m_sky->BackButton()->clearFocus();
    m_sky->hide();
    for (const QPointer<QWidget>& child : m_under)
        if (child)
            child->show();
    m_under.clear();
    if (m_focusBefore)
        m_focusBefore->setFocus();
    PlacePictures();
    m_bChanged = true;
    Refresh();
}

CSkyView* CFieldPpg::SkyView() const
{
    return m_sky && !m_sky->isHidden() ? m_sky.data() : nullptr;
}

void CFieldPpg::PlaceSkyView()
{
    m_sky->setGeometry(rect());
    m_sky->SetLook(DrawingScale(ScreenSize()), PictureFont(), FieldMargin(*this));
}

void CFieldPpg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        (m_rcDeviation.contains(event->position().toPoint()) || m_rcSignal.contains(event->position().toPoint())))
        OpenSkyView();
    CPropertyPage::mousePressEvent(event);
}

void CFieldPpg::Reset()
{
    m_statistics.Reset();
    m_signals.Clear();
    m_interference.Clear();
    m_bChanged = true;
    Refresh();
}

bool CFieldPpg::UseReference(const GeoPoint& point)
{
    if (!SaveFieldReference(point))
        return false;
    m_statistics.SetReference(point);
    ShowReferenceText();
    m_bChanged = true;
    Refresh();
    return true;
}

bool CFieldPpg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (QPlainTextEdit* edit = Edit(field::kReference)) {
        edit->setPlaceholderText(QStringLiteral("lat,lon[,alt]"));
        edit->setTabChangesFocus(true);
        // One line of text in a row as high as a button.
        edit->document()->setDocumentMargin(1);
    }
    ShowReferenceText();
    if (isVisible()) {
        SetTimer(TIMER_REFRESH, kRefreshMs);
        m_bChanged = true;
    }
    return true;
}

void CFieldPpg::OnDestroy()
{
    delete m_sky;
    m_under.clear();
    delete m_note;
    m_imgDeviation = QImage();
    m_imgSignal = QImage();
    m_imgInterference = QImage();
}

void CFieldPpg::DoDataExchange(DataExchange& dx)
{
    dx.Text(field::kTtff, m_strTtff);
    dx.Text(field::kCep50, m_strCep50);
    dx.Text(field::kCep95, m_strCep95);
    dx.Text(field::kDrms, m_strDrms);
    dx.Text(field::kVertical, m_strVertical);
    dx.Text(field::kSamples, m_strSamples);
    dx.Text(field::kFixShare, m_strFixShare);
}

void CFieldPpg::OnSize()
{
    RelayoutFromTemplate(Module(), this, TemplateFor(kFieldTemplates, ScreenSize()));
    // The relayout gave the figures their empty template texts back.
    UpdateData(false);
    if (SkyView()) {
        PlaceSkyView();
        return;
    }
    PlacePictures();
    m_bChanged = true;
    Refresh();
}

void CFieldPpg::ShowMovingNote(bool shown)
{
    if (!shown) {
        delete m_note;
        return;
    }
    if (m_note)
        return;
    m_note = new QLabel(kMovingNote, this);
    m_note->setObjectName(QStringLiteral("movingNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    // It may stand over the signal line on a small screen.
    m_note->setAutoFillBackground(true);
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(kCep95Color));
    m_note->setPalette(palette);
    m_note->show();
}

void CFieldPpg::PlacePictures()
{
    const QRect before = m_rcDeviation.united(m_rcSignal).united(m_rcInterference);
    const FieldPlaces places =
        InDesktopLayout() ? PlaceFieldForDesktop(*this, kMovingNote) : PlaceFieldOnTemplate(*this, m_note);
    m_rcDeviation = places.deviation;
    m_rcSignal = places.signal;
    m_rcInterference = places.interference;
    if (m_note)
        m_note->setGeometry(places.note);
    update(before.united(m_rcDeviation).united(m_rcSignal).united(m_rcInterference));
}

QSize CFieldPpg::PictureExtent() const
{
    const QRect drawn = TemplatePictureArea(*this);
    return {drawn.left() + drawn.width(), drawn.top() + drawn.height()};
}

void CFieldPpg::showEvent(QShowEvent* event)
{
    CPropertyPage::showEvent(event);
    SetTimer(TIMER_REFRESH, kRefreshMs);
    m_bChanged = true;
    Refresh();
}

void CFieldPpg::hideEvent(QHideEvent* event)
{
    KillTimer(TIMER_REFRESH);
    CPropertyPage::hideEvent(event);
}

void CFieldPpg::OnTimer(int id)
{
    if (id == TIMER_REFRESH)
        Refresh();
    CPropertyPage::OnTimer(id);
}

void CFieldPpg::Refresh()
{
    if (!HasWindow() || !isVisible())
        return;
    if (CSkyView* sky = SkyView()) {
        sky->Refresh();
        return;
    }
    // The time to first fix counts on screen while it waits for the fix.
    const bool counting = m_firstFix.WaitingSince().has_value();
    if (!m_bChanged && !counting)
        return;
    // One look at the run's accuracy serves both: it sorts the kept fixes.
    const std::optional<AccuracyFigures> accuracy = m_statistics.Accuracy();
    UpdateFigures(accuracy);
    if (m_bChanged)
        RedrawPictures(accuracy);
    m_bChanged = false;
}

QString CFieldPpg::TtffText() const
{
    if (m_ttffMs)
        return QString::number(*m_ttffMs / 1000.0, 'f', 1) + QStringLiteral(" s");
    const auto since = m_firstFix.WaitingSince();
    if (!since)
        return kNone;
    const std::uint32_t waited = platform::GetTickCount32() - static_cast<std::uint32_t>(*since);
    return QString::number(waited / 1000) + QStringLiteral(" s…");
}

void CFieldPpg::UpdateFigures(const std::optional<AccuracyFigures>& accuracy)
{
    const FixFigures fix = m_statistics.Fix(platform::GetTickCount32());
    m_strTtff = TtffText();
    m_strCep50 = accuracy ? Metres(accuracy->cep50) : kNone;
    m_strCep95 = accuracy ? Metres(accuracy->cep95) : kNone;
    m_strDrms = accuracy ? Metres(accuracy->drms2) : kNone;
    m_strVertical = accuracy ? Metres(accuracy->vertical95) : kNone;
    m_strSamples = QString::number(accuracy ? accuracy->samples : 0);
    m_strFixShare = fix.epochs ? QString::number(fix.fixShare * 100.0, 'f', 1) + QStringLiteral(" %") : kNone;
    UpdateData(false);
    // The note stands only while there are accuracy figures it speaks of.
    const bool moving = accuracy && m_statistics.Moving();
    if (moving != !m_note.isNull()) {
        ShowMovingNote(moving);
        m_bChanged = true;
        PlacePictures();
    }
}

void CFieldPpg::RedrawPictures(const std::optional<AccuracyFigures>& accuracy)
{
    const int scale = DrawingScale(ScreenSize());
    const std::optional<QFont> font = PictureFont();
    FitSurface(m_imgDeviation, m_rcDeviation.size());
    FitSurface(m_imgSignal, m_rcSignal.size());
    DrawDeviationPicture(m_imgDeviation, m_rcDeviation.width(), m_statistics.RecentOffsets(kPlottedFixes), accuracy,
                         scale, font);
    DrawSignalPicture(m_imgSignal, m_rcSignal.size(), m_signals.Entries(), m_bAllSystems, scale, font);
    if (m_rcInterference.isEmpty()) {
        m_imgInterference = QImage();
    } else {
        FitSurface(m_imgInterference, m_rcInterference.size());
        DrawInterferencePicture(m_imgInterference, m_rcInterference.size(), m_interference, scale, font);
    }
    update(m_rcDeviation.united(m_rcSignal).united(m_rcInterference));
}

std::optional<QFont> CFieldPpg::PictureFont() const
{
    if (InDesktopLayout())
        return font();
    return std::nullopt;
}

void CFieldPpg::OnPaint(QPainter& painter)
{
    if (!m_imgDeviation.isNull())
        painter.drawImage(m_rcDeviation.topLeft(), m_imgDeviation);
    if (!m_imgSignal.isNull())
        painter.drawImage(m_rcSignal.topLeft(), m_imgSignal);
    if (!m_imgInterference.isNull())
        painter.drawImage(m_rcInterference.topLeft(), m_imgInterference);
}

void CFieldPpg::OnCommand(int id)
{
    switch (id) {
    case field::kApplyReference: OnApplyReference(); break;
    case field::kUseMean: OnUseMean(); break;
    case field::kReset: Reset(); break;
    default: break;
    }
    CPropertyPage::OnCommand(id);
}

void CFieldPpg::OnApplyReference()
{
    const QString text = GetDlgItemText(field::kReference).trimmed();
    const std::optional<GeoPoint> point = ParseGeoPoint(text.toStdString());
    if (!point) {
        ShowMessageBox(this,
                       QStringLiteral("The reference is not a place: type the latitude and longitude in decimal "
                                      "degrees, and the altitude in metres if you know it, as LAT,LON or "
                                      "LAT,LON,ALT (latitude -90 to 90, longitude -180 to 180)."),
                       MessageIcon::Exclamation, MessageButtons::Ok, text);
        return;
    }
    if (!UseReference(*point))
        ShowMessageBox(this, QStringLiteral("The reference could not be kept in the settings."),
                       MessageIcon::Exclamation, MessageButtons::Ok);
}

void CFieldPpg::OnUseMean()
{
    const std::optional<AccuracyFigures> accuracy = m_statistics.Accuracy();
    if (!accuracy) {
        ShowMessageBox(this, QStringLiteral("There is no fix yet to take the mean of."), MessageIcon::Information,
                       MessageButtons::Ok);
        return;
    }
    if (!UseReference(accuracy->mean))
        ShowMessageBox(this, QStringLiteral("The reference could not be kept in the settings."),
                       MessageIcon::Exclamation, MessageButtons::Ok);
}

void CFieldPpg::ShowReferenceText()
{
    const std::optional<GeoPoint>& reference = m_statistics.Reference();
    SetDlgItemText(field::kReference, reference ? QString::fromStdString(FormatGeoPoint(*reference)) : QString());
}
