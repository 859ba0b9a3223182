/*
 * Turns a dialog template into live Qt controls and keeps their layout matched to the page's size
 * and screen. CreatePageWindow makes the controls, then runs OnInitDialog, OnSize and a refit;
 * DestroyPageWindow undoes this, and m_hasWindow gates painting, timers and message delivery. A
 * resize or screen change goes through FittingZoom, ApplyZoom and OnSize, then RefitZoom, because
 * OnSize may change the frame the zoom is computed from. Messages from other threads pass through
 * the mailbox and arrive in event() as Qt events.
 */
#include "platform/ui/PropertyPage.h"

#include "platform/ui/ControlPlacement.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/PageMailbox.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimerEvent>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr std::uint32_t kStaticCenter = 0x1;
constexpr std::uint32_t kStaticRight = 0x2;
// Alignment is a two-bit value rather than two flags, so it is masked before comparing; the value
// 3 matches neither constant and stays left-aligned.
constexpr std::uint32_t kStaticAlignMask = 0x3;
constexpr std::uint32_t kEditAutoHScroll = 0x0080;
constexpr std::uint32_t kEditReadOnly = 0x0800;
constexpr std::uint32_t kStyleBorder = 0x00800000;
constexpr int kMinimumTimerMs = 10;

QWidget* NewControl(const DialogItem& item, QWidget* page)
{
    const std::uint16_t atom = item.cls.IsOrdinal() ? *item.cls.ordinal : 0;
    switch (atom) {
    case kClassButton: {
        auto* button = new QPushButton(page);
        // Push buttons inside a QDialog are auto-default, so without this Enter could click a page
        // button instead of the dialog's own default.
        button->setAutoDefault(false);
        return button;
    }
    case kClassStatic: {
        auto* label = new QLabel(page);
        // By default QLabel guesses the format, and a caption that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        Qt::Alignment horizontal = Qt::AlignLeft;
        if ((item.style & kStaticAlignMask) == kStaticCenter)
            horizontal = Qt::AlignHCenter;
        else if ((item.style & kStaticAlignMask) == kStaticRight)
            horizontal = Qt::AlignRight;
        label->setAlignment(horizontal | Qt::AlignTop);
        return label;
    }
    case kClassEdit: {
        auto* edit = new QPlainTextEdit(page);
        edit->setReadOnly((item.style & kEditReadOnly) != 0);
        // Either horizontal scrolling bit turns wrapping off: style 0x0800 alone is read-only and
        // wraps, while 0x0880 is read-only and keeps long lines whole.
        const bool wraps = (item.style & (kEditAutoHScroll | kStyleHScroll)) == 0;
        edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy((item.style & kStyleVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((item.style & kStyleHScroll) ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        if (!(item.style & kStyleBorder))
            edit->setFrameShape(QFrame::NoFrame);
        return edit;
    }
    case kClassListBox: return new QListWidget(page);
    case kClassComboBox: {
        auto* combo = new QComboBox(page);
        // With a placeholder, filling an empty list does not select its first entry: a list starts
        // without a selection until the page or the user picks one.
        combo->setPlaceholderText(QStringLiteral(" "));
        return combo;
    }
    default:
        // A class the framework does not know still holds its place and its id.
        return new QWidget(page);
    }
}

} // namespace

CPropertyPage::CPropertyPage(const ResourceModule& module, int templateId)
    : m_module(module), m_templateId(templateId), m_mailbox(std::make_shared<PageMailbox>(this))
{
    // Pages are white, as the pictures they draw assume.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    // The frame is read before any control exists, so the page already reports a usable minimum
    // size when a sheet adds it.
    if (const DialogTemplate* creation = m_module.Template(m_templateId))
        m_frame = creation->frame;
    setFont(PageFont(DrawingScale(ScreenSize())));
    // During construction the virtual PictureExtent resolves to this class's version, so only the
    // frame counts here. An override takes effect with the next call, in CreatePageWindow at the
    // latest.
    UpdateMinimumSize();
    m_screenChanged =
        connect(&ScreenMetrics::Instance(), &ScreenMetrics::Changed, this, &CPropertyPage::OnScreenChanged);
}

// Does not run OnDestroy; controls still present are deleted by Qt as children of the widget.
CPropertyPage::~CPropertyPage()
{
    m_mailbox->Detach();
    // Qt itself would cut this connection only in the QObject destructor; doing it here keeps
    // OnScreenChanged from running on a partly destroyed page.
    disconnect(m_screenChanged);
    for (const auto& [id, qtId] : m_timers)
        killTimer(qtId);
}

QString CPropertyPage::Title() const
{
    const DialogTemplate* creation = m_module.Template(m_templateId);
    return creation ? creation->title : QString();
}

void CPropertyPage::CreatePageWindow()
{
    if (m_hasWindow)
        return;
    if (const DialogTemplate* creation = m_module.Template(m_templateId)) {
        m_frame = creation->frame;
        QWidget* previous = nullptr;
        for (const DialogItem& item : creation->items) {
            QWidget* control = NewControl(item, this);
            control->setObjectName(QStringLiteral("control%1").arg(item.id));
            ApplyTemplateTitle(m_module, control, item);
            PlaceControl(control, MapDialogRect(item.rect), BaseUnits());
            control->setEnabled((item.style & kStyleDisabled) == 0);
            control->setFocusPolicy((item.style & kStyleTabStop) ? Qt::StrongFocus : Qt::NoFocus);
            // Qt keeps a child added to an already visible parent hidden until it is shown
            // explicitly.
            control->setVisible((item.style & kStyleVisible) != 0);
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                const int id = item.id;
                connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            }
            // Tab order follows template order.
            if (previous && (item.style & kStyleTabStop))
                setTabOrder(previous, control);
            // Only tab stops become the previous link: with A and C as tab stops and B between
            // them not one, the chain goes from A straight to C.
            if (item.style & kStyleTabStop)
                previous = control;
            m_allControls.push_back(control);
            // emplace keeps the first control of a repeated id, so later ones cannot be found by
            // id; m_allControls still lists them for deletion.
            m_controls.emplace(item.id, control);
        }
    }
    // Set before OnInitDialog, because SetTimer does nothing without a window and an override may
    // start timers there.
    m_hasWindow = true;
    OnInitDialog();
    UpdateMinimumSize();
    OnSize();
    RefitZoom();
}

void CPropertyPage::DestroyPageWindow()
{
    if (!m_hasWindow)
        return;
    OnDestroy();
    for (const auto& [id, qtId] : m_timers)
        killTimer(qtId);
    // The maps are emptied before the controls are deleted, so a lookup during deletion finds null
    // rather than a dangling pointer.
    m_timers.clear();
    m_controls.clear();
    for (QWidget* control : m_allControls)
        delete control;
    m_allControls.clear();
    m_hasWindow = false;
}

bool CPropertyPage::IsWindowEnabled() const
{
    return m_hasWindow && isEnabled();
}

QWidget* CPropertyPage::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Like the three accessors after it, returns null both for a missing id and for a control of
// another class.
QComboBox* CPropertyPage::ComboBox(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItem(id));
}

QPushButton* CPropertyPage::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

QLabel* CPropertyPage::Static(int id) const
{
    return qobject_cast<QLabel*>(GetDlgItem(id));
}

QPlainTextEdit* CPropertyPage::Edit(int id) const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(id));
}

QString CPropertyPage::GetDlgItemText(int id) const
{
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        return edit->toPlainText();
    // Without a selection the index is -1 and the result is empty, so the placeholder is never
    // reported as text.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex() >= 0 ? combo->currentText() : QString();
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->currentItem() ? list->currentItem()->text() : QString();
    return {};
}

void CPropertyPage::SetDlgItemText(int id, const QString& text)
{
    QWidget* control = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(text);
}

// One DoDataExchange override serves both directions; a page without an override exchanges
// nothing.
void CPropertyPage::UpdateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate ? DataExchange::Direction::ToMembers : DataExchange::Direction::ToControls);
    DoDataExchange(dx);
}

QRect CPropertyPage::MapDialogRect(const DialogRect& rect) const
{
    return platform::ui::MapDialogRect(rect, BaseUnits());
}

QSize CPropertyPage::BaseUnits() const
{
    return BaseUnitsOf(font());
}

// Does not lay anything out itself. On a small screen FittingZoom divides by the minimum size set
// here, so a layout that switches templates in OnSize needs the refit that follows it.
void CPropertyPage::SetLayoutFrame(const DialogRect& frame)
{
    m_frame = frame;
    UpdateMinimumSize();
}

void CPropertyPage::SetTimer(int id, int ms)
{
    if (!m_hasWindow)
        return;
    // Overwriting the map entry alone would leave the old Qt timer running with no id to stop it
    // by. Short intervals are raised: 3 ms becomes 10 ms.
    KillTimer(id);
    m_timers[id] = startTimer(std::max(ms, kMinimumTimerMs), Qt::PreciseTimer);
}

void CPropertyPage::KillTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    killTimer(found->second);
    m_timers.erase(found);
}

void CPropertyPage::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    m_mailbox->Post(message, wParam, lParam);
}

// The caller shares ownership of the mailbox, not of the page.
std::shared_ptr<platform::MessageTarget> CPropertyPage::PostTarget() const
{
    return m_mailbox;
}

bool CPropertyPage::OnInitDialog()
{
    if (const DialogTemplate* creation = m_module.Template(m_templateId)) {
        for (const DialogItem& item : creation->items) {
            if (item.initialData.isEmpty())
                continue;
            if (QComboBox* combo = ComboBox(item.id))
                combo->addItems(item.initialData);
            else if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(item.id)))
                list->addItems(item.initialData);
        }
    }
    // Runs after the lists are filled, so the exchange can select among their initial entries.
    UpdateData(false);
    return true;
}

void CPropertyPage::DoDataExchange(DataExchange&) {}

void CPropertyPage::OnPaint(QPainter&) {}

void CPropertyPage::OnTimer(int) {}

void CPropertyPage::OnCommand(int) {}

void CPropertyPage::OnMessage(std::uint32_t, std::uintptr_t, std::intptr_t) {}

bool CPropertyPage::event(QEvent* event)
{
    // The type is registered at run time, and this test is what makes the cast below valid. The
    // event counts as handled even when its message is dropped.
    if (event->type() == PostedMessageEvent::EventType()) {
        const auto* posted = static_cast<PostedMessageEvent*>(event);
        if (m_hasWindow)
            OnMessage(posted->message, posted->wParam, posted->lParam);
        return true;
    }
    return QWidget::event(event);
}

void CPropertyPage::paintEvent(QPaintEvent*)
{
    if (!m_hasWindow)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    OnPaint(painter);
}

void CPropertyPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The font must match the new size before OnSize runs, since BaseUnits and MapDialogRect
    // measure with it. The result can be ignored because a changed size leads to OnSize anyway.
    ApplyZoom(FittingZoom());
    if (m_hasWindow && event->size() != event->oldSize()) {
        OnSize();
        // The layout may have taken a template of another size.
        RefitZoom();
    }
}

void CPropertyPage::timerEvent(QTimerEvent* event)
{
    // The map is keyed by page id, so the Qt id needs a search by value; timers not started
    // through SetTimer go to QWidget.
    const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                    [event](const auto& timer) { return timer.second == event->timerId(); });
    if (found == m_timers.end()) {
        QWidget::timerEvent(event);
        return;
    }
    // The id is passed by value, so OnTimer may kill or restart its own timer.
    OnTimer(found->first);
}

void CPropertyPage::OnScreenChanged()
{
    // The font depends on the screen as well as the zoom, and ApplyZoom skips an unchanged zoom.
    // Resetting to zoom 1 and setting that font directly makes the new scale take effect even when
    // the factor stays the same.
    m_zoom = 1;
    m_desktopLayout = false;
    setFont(PageFont(DrawingScale(ScreenSize())));
    UpdateMinimumSize();
    ApplyZoom(FittingZoom());
    if (m_hasWindow) {
        OnSize();
        RefitZoom();
    }
}

// Measures with the zoom 1 font rather than the current one; otherwise a zoomed page would raise
// its own minimum, and the sheet could not shrink back.
void CPropertyPage::UpdateMinimumSize()
{
    // The page needs its frame and its pictures at zoom 1; more room makes it zoom.
    const QSize units = BaseUnitsOf(PageFont(DrawingScale(ScreenSize())));
    const QSize frame = platform::ui::MapDialogRect({0, 0, m_frame.cx, m_frame.cy}, units).size();
    setMinimumSize(frame.expandedTo(PictureExtent()));
}

double CPropertyPage::FittingZoom() const
{
    // In a sheet the pages share one area, which holds the largest of them at zoom 1. On a
    // desktop every page takes the factor at which that largest one fits, so that the sheet's
    // opening size shows every page as described; on a phone, which the sheet fills, each page
    // takes the factor at which its own layout fits.
    const auto* area = qobject_cast<const QStackedWidget*>(parentWidget());
    const QSize screen = ScreenSize();
    // A page whose parent is not a QStackedWidget, such as one outside a tab widget, also stays at
    // 1.
    if (!area || IsHandheldScreen(screen))
        return 1;
    const QSize needed = IsSmallScreen(screen) ? minimumSize() : area->minimumSizeHint();
    if (needed.isEmpty())
        return 1;
    // The tighter direction decides: a 600 x 500 page needing 300 x 400 gets min(2, 1.25) = 1.25.
    // A page smaller than needed stays at 1 instead of shrinking.
    const double zoom =
        std::min(static_cast<double>(width()) / needed.width(), static_cast<double>(height()) / needed.height());
    return std::max(zoom, 1.0);
}

bool CPropertyPage::ApplyZoom(double zoom)
{
    // Small screens (handhelds and phones) fill the screen with their templates; a desktop window
    // larger than the sheet's opening size gives a page that takes it the desktop layout.
    const bool desktop = m_takesDesktopLayout && zoom > 1 && !IsSmallScreen(ScreenSize());
    // Comparing doubles exactly works here, because the same sizes give the same quotient.
    // Returning false spares callers a needless layout.
    if (zoom == m_zoom && desktop == m_desktopLayout)
        return false;
    m_zoom = zoom;
    m_desktopLayout = desktop;
    setFont(desktop ? DesktopFont() : PageFont(DrawingScale(ScreenSize()), zoom));
    return true;
}

// Calls OnSize at most once and does not refit again afterwards, so a layout that switches
// templates back and forth cannot make it loop.
void CPropertyPage::RefitZoom()
{
    if (ApplyZoom(FittingZoom()) && m_hasWindow)
        OnSize();
}

} // namespace platform::ui
