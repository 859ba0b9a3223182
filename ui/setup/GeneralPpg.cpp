#include "ui/setup/GeneralPpg.h"

#include "gps/ColdStart.h"
#include "gps/GPSReadThread.h"
#include "gps/GpsMessages.h"
#include "gps/NetAddress.h"
#include "gps/NmeaDecoder.h"
#include "platform/core/PortResolver.h"
#include "platform/core/Tick.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/UserSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Relayout.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TemplateChoice.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/PortDirectory.h"
#include "ui/setup/PortList.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <utility>

using namespace platform::ui;
using namespace resource_ids;

namespace {

constexpr int kStartDelayMs = 100;
constexpr int kRestartDelayMs = 1500;
constexpr int kRefreshPortsMs = 3000;

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Why the port did not open, as the system tells it, with a hint when access was denied.
QString OpenFailureDetail(const CSerialCom& com)
{
    QString detail = QString::fromLocal8Bit(com.LastError());
    if (const std::string_view hint = com.AccessHint(); !hint.empty())
        detail += u'\n' + QString::fromUtf8(hint.data(), static_cast<qsizetype>(hint.size()));
    return detail;
}

std::shared_ptr<platform::PortMap> SystemPortMap()
{
    auto map = std::make_shared<platform::PortMap>();
    QSettings settings = platform::UserSettings();
    map->LoadPins(settings);
    return map;
}

} // namespace

CGeneralPpg::CGeneralPpg(const ResourceModule& module, std::shared_ptr<platform::PortMap> portMap)
    : CPropertyPage(module, kSetupTemplates.portrait), m_link(this),
      m_portMap(portMap ? std::move(portMap) : SystemPortMap())
{
    LoadSettings();
}

CGeneralPpg::~CGeneralPpg()
{
    // Normally the window is gone by now and OnDestroy has stopped everything; a page destroyed
    // with its window still up must not leave a worker behind. The link waits for its work last.
    m_search.reset();
}

void CGeneralPpg::DoDataExchange(DataExchange& dx)
{
    dx.ListText(setup::kPortList, m_strPortName);
    m_cbPort = ComboBox(setup::kPortList);
    dx.ListText(setup::kBaudList, m_strBaudRate);
    m_cbBaud = ComboBox(setup::kBaudList);
    m_btnScan = Button(setup::kScan);
    m_btnStartStop = Button(setup::kStartStop);
    m_btnColdStart = Button(setup::kColdStart);
    m_log.Attach(Edit(setup::kLog));
}

bool CGeneralPpg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_log.Reset();
    FillPortList(*m_cbPort, *m_portMap, m_strPortName);
    m_strBaudRate = QString::number(m_nBaudRate);
    m_btnStartStop->setText(Module().String(strings::kStartGps));
    UpdateData(false);
    SetTimer(TIMER_REFRESH_PORTS, kRefreshPortsMs);
    return true;
}

void CGeneralPpg::OnCommand(int id)
{
    switch (id) {
    case setup::kScan: OnScan(); break;
    case setup::kStartStop: OnStartStop(); break;
    case setup::kColdStart: OnColdStart(); break;
    default: break;
    }
}

void CGeneralPpg::OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Reports still queued from a reader stopped since change nothing.
    if ((message == WM_GPS_NOTIFY || message == WM_GPS_SILENT) && !m_link.IsReaderMessage(lParam))
        return;
    if (message == WM_GPS_NOTIFY)
        OnGpsNotify(wParam);
    else if (message == WM_GPS_SILENT)
        OnGpsSilent();
    else if (message == ReceiverLink::kMsgOpened)
        OnSourceOpened(wParam != 0, lParam);
    else if (message == ReceiverLink::kMsgColdStartSent)
        OnColdStartSent(wParam != 0, lParam);
    else if (message == ReceiverLink::kMsgClosed)
        OnPortClosed(wParam != 0, lParam);
}

bool CGeneralPpg::IsRunning() const
{
    // The Cold Start button's own state, whatever the page's.
    return m_btnColdStart && m_btnColdStart->isEnabledTo(this);
}

void CGeneralPpg::SetStartStopCaption()
{
    m_btnStartStop->setText(Module().String(IsRunning() ? strings::kStopGps : strings::kStartGps));
}

void CGeneralPpg::OnStartStop()
{
    if (IsRunning())
        StopGps();
    else
        SetTimer(TIMER_START_GPS, kStartDelayMs);
}

void CGeneralPpg::OnTimer(int id)
{
    if (id == TIMER_REFRESH_PORTS) {
        if (m_cbPort->isEnabledTo(this))
            RefreshPortList(*m_cbPort, *m_portMap);
        // A notice that came without sentences after it (the daemon lost its device) shows too.
        if (TakeSourceNotice())
            TakeReaderLog();
    } else if (m_search) {
        // The search holds the ports; the start follows once it has ended.
        KillTimer(id);
        m_bStartAfterSearch = true;
    } else {
        KillTimer(id);
        StartGps();
    }
    CPropertyPage::OnTimer(id);
}

void CGeneralPpg::StartGps()
{
    // The running look first, so the wait cursor and any failure message appear over it.
    m_cbPort->setEnabled(false);
    m_cbBaud->setEnabled(false);
    m_btnScan->setEnabled(false);
    m_btnStartStop->setText(Module().String(strings::kStopGps));
    m_btnColdStart->setEnabled(true);
    SetLogText({});
    if (m_pStatusPage) {
        m_pStatusPage->SetAllSystems(AllSystems());
        m_pStatusPage->ClearRecord();
    }
    if (m_pFieldPage)
        m_pFieldPage->SetAllSystems(AllSystems());

    UpdateData(true);
    const QString portName = PortNameOf(m_strPortName);
    m_nBaudRate = LeadingInteger(m_strBaudRate);
    // The port opens off the window's thread, once the one before has closed, so that the window
    // keeps painting and Stop works while it waits; the outcome comes as kMsgOpened. A serial
    // port shows the wait cursor meanwhile; a network source is tried again when it fails.
    m_bSerialSource = !IsNetAddress(platform::ResolvePortPath(portName.toStdU16String()));
    if (m_bSerialSource)
        m_openCursor.emplace();
    m_link.Open(portName.toStdU16String(), static_cast<std::uint32_t>(m_nBaudRate));
}

void CGeneralPpg::OnSourceOpened(bool opened, std::intptr_t id)
{
    if (!m_link.TakeOpened(id, opened))
        return; // the outcome of an opening given up since
    m_openCursor.reset();
    if (opened) {
        m_nRetryMs = kFirstRetryMs;
        StartReader();
        return;
    }
    if (m_bSerialSource) {
        ShowMessageBox(this, Module().String(strings::kCannotOpenPort), MessageIcon::Exclamation, MessageButtons::Ok,
                       OpenFailureDetail(m_link.Port()));
        if (ShowMessageBox(this, Module().String(strings::kTryAgain), MessageIcon::Question, MessageButtons::YesNo) ==
            MessageAnswer::Yes)
            SetTimer(TIMER_START_GPS, kRestartDelayMs);
        ShowOpenLook();
        return;
    }
    // No box to answer: the page keeps its running look, tells why in the log and tries again,
    // each time a little later. Stop ends the retrying.
    SetLogText(Module().String(strings::kCannotOpenPort) + u'\n' + OpenFailureDetail(m_link.Port()) + u'\n' +
               QStringLiteral("Connecting again in %1 s.").arg(m_nRetryMs / 1000));
    SetTimer(TIMER_START_GPS, m_nRetryMs);
    m_nRetryMs = std::min(m_nRetryMs * 2, kLongestRetryMs);
}

void CGeneralPpg::StartReader()
{
    CGPSReadObserver* observer = m_fieldFeed.Started(m_pFieldPage, platform::GetTickCount32());
    const bool allSystems = AllSystems();
    // The demonstration sentences of the string table, in demonstration mode.
    const bool demo = m_nDemoMode != 0;
    const auto text = [this, demo](int id) { return demo ? Module().String(id).toStdU16String() : std::u16string(); };
    const std::u16string gga = text(strings::kDemoGga), gsa = text(strings::kDemoGsa), gsv1 = text(strings::kDemoGsv1),
                         gsv2 = text(strings::kDemoGsv2), gsv3 = text(strings::kDemoGsv3),
                         rmc = text(strings::kDemoRmc);
    const bool started = m_link.StartReader([&](CGPSReadThread& reader) {
        reader.m_pObserver = observer;
        reader.m_bAllSystems = allSystems;
        if (demo)
            reader.UseDemoSentences({gga, gsa, {gsv1, gsv2, gsv3}, rmc});
    });
    if (m_pStatusPage)
        m_pStatusPage->SetReader(m_link.Reader());
    // A thread that cannot be created leaves the page stopped with the port closing.
    if (!started)
        StopReceiver();
    ShowOpenLook();
}

bool CGeneralPpg::TakeSourceNotice()
{
    const std::string notice = m_link.TakeNotice();
    if (notice.empty())
        return false;
    m_log.SetNotice(QString::fromLocal8Bit(notice));
    return true;
}

void CGeneralPpg::ShowOpenLook()
{
    const bool open = m_link.IsOpen();
    m_cbPort->setEnabled(!open);
    m_cbBaud->setEnabled(!open);
    m_btnScan->setEnabled(!open);
    m_btnColdStart->setEnabled(open);
    SetStartStopCaption();
}

void CGeneralPpg::StopReceiver()
{
    // An opening or a cold start under way is given up; the closing waits for it off this thread.
    if (CGPSReadThread* reader = m_link.Reader()) {
        TakeSourceNotice(); // the connection, and the notice with it, goes below
        reader->RequestStop();
        // The log keeps the last lines received, also when it was hidden while the reader ran.
        TakeReaderLog();
        if (m_pStatusPage)
            m_pStatusPage->SetReader(nullptr);
        m_link.Close(m_fieldFeed.Stopping(platform::GetTickCount32()));
    } else {
        m_link.Close();
    }
}

void CGeneralPpg::OnPortClosed(bool hadReader, std::intptr_t id)
{
    // The stopped reader's last epochs and the stop reach the Field page.
    if (hadReader)
        m_fieldFeed.Stopped(m_pFieldPage);
    m_link.TakeClosed(id);
    if (m_bSearchAfterClose && !m_link.IsClosing()) {
        m_bSearchAfterClose = false;
        BeginSearch();
    }
}

void CGeneralPpg::StopGps()
{
    // Stop also cancels a start still pending, so a receiver that just fell silent stays stopped.
    KillTimer(TIMER_START_GPS);
    m_openCursor.reset();
    StopReceiver();
    m_nRetryMs = kFirstRetryMs;
    m_log.ClearNotice(); // the log shows it until the next start
    m_cbPort->setEnabled(true);
    m_cbBaud->setEnabled(true);
    m_btnScan->setEnabled(true);
    m_btnStartStop->setText(Module().String(strings::kStartGps));
    m_btnColdStart->setEnabled(false);
}

void CGeneralPpg::OnGpsSilent()
{
    // The page keeps its running look while the receiver restarts.
    StopReceiver();
    SetTimer(TIMER_START_GPS, kRestartDelayMs);
}

void CGeneralPpg::OnColdStart()
{
    // The command is written off the window's thread (a serial write may wait up to a second, a
    // daemon's control socket answers within 2 s), and its outcome comes as a message. Stop gives
    // a network source's command up at once. A network source takes one command at a time and
    // none while it connects; a serial port's follows the work under way, as a click did while
    // that work held the window.
    if (!m_bSerialSource && (m_link.IsOpening() || m_link.IsColdStartPending()))
        return;
    m_link.ColdStart();
}

void CGeneralPpg::OnColdStartSent(bool sent, std::intptr_t id)
{
    if (!m_link.TakeColdStartSent(id))
        return;
    if (sent) {
        if (m_pFieldPage)
            m_pFieldPage->ColdStartSent(platform::GetTickCount32());
        return;
    }
    // A serial write that fails goes unreported; a network source says why it could not pass the
    // command on (a daemon without the device, or out of reach of its control socket). A write
    // that failed says why; one that ran out of time says how much went.
    const CSerialCom& port = m_link.Port();
    if (!port.IsNetworkSource())
        return;
    const std::uint32_t written = m_link.ColdStartWritten();
    const QString detail =
        written < ColdStartSentence.size() && port.LastError().empty()
            ? QStringLiteral("Only %1 of its %2 bytes went out in time.").arg(written).arg(ColdStartSentence.size())
            : QString::fromLocal8Bit(port.LastError());
    ShowMessageBox(this, QStringLiteral("The cold-start command could not be sent."), MessageIcon::Exclamation,
                   MessageButtons::Ok, detail);
}

void CGeneralPpg::OnGpsNotify(std::uintptr_t code)
{
    TakeSourceNotice(); // shown with the log
    const bool decoded = code >= kCodeGga && code <= kCodeRmc;
    if (decoded)
        m_fieldFeed.Pass(m_pFieldPage);
    // Copies taken under the reader's lock; the page shows them after letting go. A received line
    // (code 0), the most frequent notification, needs the log only, and a hidden log not even
    // that: it is read from the reader when the page is shown.
    const bool logShown = m_log.IsShown();
    if (!decoded && !logShown)
        return;
    const CGPSReadThread::Snapshot snapshot = m_link.Reader()->TakeSnapshot(
        (decoded ? CGPSReadThread::kSnapshotRecord : 0u) | (logShown ? CGPSReadThread::kSnapshotLog : 0u));
    if (decoded && m_pStatusPage)
        m_pStatusPage->ShowRecord(code, snapshot.record);
    if (logShown)
        SetLogText(Text(snapshot.log));
}

void CGeneralPpg::SetLogText(const QString& text)
{
    m_log.SetText(text);
}

void CGeneralPpg::showEvent(QShowEvent* event)
{
    CPropertyPage::showEvent(event);
    TakeReaderLog();
    m_log.ShowPending();
}

void CGeneralPpg::TakeReaderLog()
{
    if (CGPSReadThread* reader = m_link.Reader())
        SetLogText(Text(reader->TakeSnapshot(CGPSReadThread::kSnapshotLog).log));
}

void CGeneralPpg::OnSize()
{
    RelayoutFromTemplate(Module(), this, TemplateFor(kSetupTemplates, ScreenSize()));
    // On a phone the log takes the page's width and the height the other controls leave, with
    // the margin it keeps on its left.
    if (QWidget* log = GetDlgItem(setup::kLog); log && Zoom() > 1 && IsSmallScreen(ScreenSize())) {
        const QRect placed = log->geometry();
        log->setGeometry(QRect(placed.topLeft(), QPoint(width() - 1 - placed.left(), height() - 1 - placed.left())));
    }
    // The relayout gave the Start/Stop button its empty template text back.
    SetStartStopCaption();
}

void CGeneralPpg::OnDestroy()
{
    KillTimer(TIMER_REFRESH_PORTS);
    KillTimer(TIMER_START_GPS);
    m_search.reset();
    m_searchCursor.reset();
    m_bStartAfterSearch = false;
    m_bSearchAfterClose = false;
    StopGps();
    m_log.Attach(nullptr);
}

void CGeneralPpg::OnOK()
{
    SaveSettings();
}

std::array<QWidget*, 4> CGeneralPpg::SearchLockedControls() const
{
    return {m_btnScan, m_btnStartStop, m_cbPort, m_cbBaud};
}

void CGeneralPpg::OnScan()
{
    if (m_search || m_bSearchAfterClose)
        return;
    m_searchCursor.emplace();
    const auto controls = SearchLockedControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        m_enabledBeforeSearch[i] = controls[i]->isEnabledTo(this);
        controls[i]->setEnabled(false);
    }
    // A port still closing after Stop is free for the probes once it has closed.
    if (m_link.IsClosing())
        m_bSearchAfterClose = true;
    else
        BeginSearch();
}

void CGeneralPpg::BeginSearch()
{
    // Entries are read from the list on this thread, one at a time, as the search reaches them.
    m_search = std::make_unique<ReceiverSearch>(
        [this](int index) -> std::optional<ReceiverSearch::Entry> {
            if (!m_cbPort || index >= m_cbPort->count())
                return std::nullopt;
            const QString text = m_cbPort->itemText(index);
            return ReceiverSearch::Entry{text, IsCandidatePort(*m_portMap, PortNameOf(text))};
        },
        AllSystems());
    connect(m_search.get(), &ReceiverSearch::Finished, this, &CGeneralPpg::OnSearchFinished);
    m_search->Start();
}

void CGeneralPpg::OnSearchFinished(const ReceiverSearch::Outcome& outcome)
{
    // The search object is still running the code that reported; it goes once control returns.
    m_search.release()->deleteLater();
    const auto controls = SearchLockedControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i]->setEnabled(m_enabledBeforeSearch[i]);
    m_searchCursor.reset();

    if (outcome.found) {
        m_strPortName = outcome.entryText;
        m_strBaudRate = QString::number(outcome.baudRate);
        UpdateData(false);
    } else {
        ShowMessageBox(this, Module().String(strings::kGpsNotFound), MessageIcon::Exclamation, MessageButtons::Ok);
    }
    if (std::exchange(m_bStartAfterSearch, false))
        StartGps();
}
