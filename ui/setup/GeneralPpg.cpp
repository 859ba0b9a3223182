#include "ui/setup/GeneralPpg.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/sky/NmeaDecoder.h"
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

#include <utility>

using namespace platform::ui;
using namespace resource_ids;

namespace {

constexpr int kStartDelayMs = 100;
constexpr int kRestartDelayMs = 1500;
constexpr int kRefreshPortsMs = 3000;
constexpr int kReaderBufferSize = 1024;
constexpr int kColdStartTag = 1;

using EventKind = ReceiverSession::EventKind;

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Why the port did not open, as the system tells it, with a hint when access was denied.
QString OpenFailureDetail(const ReceiverSession::Event& failed)
{
    QString detail = QString::fromLocal8Bit(failed.text);
    if (!failed.hint.empty())
        detail += u'\n' + QString::fromUtf8(failed.hint.data(), static_cast<qsizetype>(failed.hint.size()));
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
    TakeDesktopLayout();
    LoadSettings();
}

CGeneralPpg::~CGeneralPpg()
{
    // Normally the window is gone by now and OnDestroy has stopped everything; a page destroyed
    // with its window still up must not leave a worker behind. The link waits for its endings last.
    m_search.reset();
    if (m_link.Session())
        m_link.Close(m_fieldFeed.Stopping(platform::GetTickCount32()));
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
    m_largeLayout.Attach(this);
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
    if (message == ReceiverLink::kMsgClosed) {
        OnSessionClosed(lParam);
        return;
    }
    // Reports still queued from a session ended since change nothing.
    if (!m_link.IsSessionMessage(lParam))
        return;
    if (message == WM_GPS_NOTIFY) {
        OnGpsNotify(wParam);
    } else if (message == WM_GPS_SILENT) {
        OnGpsSilent();
    } else if (message == WM_RECEIVER_SESSION) {
        if (const std::optional<ReceiverSession::Event> event = m_link.Session()->TakeEvent())
            OnSessionEvent(*event);
    }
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
    if (m_pStatusPage)
        m_pStatusPage->ClearRecord();

    UpdateData(true);
    m_nBaudRate = LeadingInteger(m_strBaudRate);
    ReceiverSession::Settings settings;
    settings.port = PortNameOf(m_strPortName).toStdU16String();
    settings.baud = static_cast<std::uint32_t>(m_nBaudRate);
    settings.allSystems = AllSystems();
    // Demonstration mode, which still needs the port to open, takes its sentences from the strings.
    settings.demo = m_nDemoMode != 0;
    if (settings.demo) {
        for (const int id : {strings::kDemoGga, strings::kDemoGsa, strings::kDemoGsv1, strings::kDemoGsv2,
                             strings::kDemoGsv3, strings::kDemoRmc})
            settings.demoSentences.push_back(Module().String(id).toStdU16String());
    }
    settings.bufferSize = kReaderBufferSize;
    settings.logHistory = LogView::kHistoryChars;
    // A device that does not open is the user's to try again; a server is tried again quietly.
    settings.userRetriesDevices = true;
    settings.observer = m_fieldFeed.Started(m_pFieldPage, settings.allSystems, platform::GetTickCount32());
    // The session opens the port off the window's thread once the one before has closed: the
    // window keeps painting and Stop works while it waits.
    m_bFirstOpening = true;
    m_openCursor.emplace();
    m_link.Start(std::move(settings));
}

void CGeneralPpg::OnSessionEvent(const ReceiverSession::Event& event)
{
    switch (event.kind) {
    case EventKind::Opened: OnSourceOpened(); break;
    case EventKind::OpenFailed: OnOpenFailed(event); break;
    case EventKind::ReadFailed: OnReadFailed(event); break;
    case EventKind::Restarted: m_fieldFeed.Resumed(m_pFieldPage, event.tick); break;
    case EventKind::Closed: // a reader that could not start; one that stopped went at its silence
        if (m_reader)
            LetGoOfReader();
        break;
    case EventKind::CommandSent:
    case EventKind::CommandFailed: OnColdStartOutcome(event); break;
    case EventKind::Notice:
        m_log.SetNotice(QString::fromLocal8Bit(event.text));
        m_bReadFailureShown = false;
        TakeReaderLog();
        break;
    }
}

void CGeneralPpg::OnSourceOpened()
{
    m_openCursor.reset();
    m_bFirstOpening = false;
    // Every opening, a restart's too, begins with an empty log and empty GPS Info fields; a failed
    // read's reason goes with the old lines, a daemon's notice stays until the next start.
    if (std::exchange(m_bReadFailureShown, false))
        m_log.ClearNotice();
    SetLogText({});
    m_reader = m_link.Session()->Reader();
    if (m_pStatusPage) {
        m_pStatusPage->ClearRecord();
        m_pStatusPage->SetReader(m_reader.get());
    }
    ShowOpenLook();
}

void CGeneralPpg::OnOpenFailed(const ReceiverSession::Event& event)
{
    m_openCursor.reset();
    m_bFirstOpening = false;
    if (std::exchange(m_bReadFailureShown, false))
        m_log.ClearNotice();
    if (m_pStatusPage)
        m_pStatusPage->ClearRecord();
    if (event.retryIn) {
        // No box to answer: the page keeps its running look and tells why in the log while the
        // session tries again, each time a little later. Stop ends the retrying.
        SetLogText(Module().String(strings::kCannotOpenPort) + u'\n' + OpenFailureDetail(event) + u'\n' +
                   QStringLiteral("Connecting again in %1 s.").arg(event.retryIn->count() / 1000));
        return;
    }
    // The session opens nothing more: the user is told and asked, over a cleared log.
    StopReceiver();
    SetLogText({});
    ShowMessageBox(this, Module().String(strings::kCannotOpenPort), MessageIcon::Exclamation, MessageButtons::Ok,
                   OpenFailureDetail(event));
    if (ShowMessageBox(this, Module().String(strings::kTryAgain), MessageIcon::Question, MessageButtons::YesNo) ==
        MessageAnswer::Yes)
        SetTimer(TIMER_START_GPS, kRestartDelayMs);
    ShowOpenLook();
}

void CGeneralPpg::OnReadFailed(const ReceiverSession::Event& event)
{
    // Named after the last lines received; the silence that follows restarts the receiver.
    m_log.SetNotice(QString::fromLocal8Bit(event.text));
    m_bReadFailureShown = true;
    TakeReaderLog();
}

void CGeneralPpg::ShowOpenLook()
{
    const bool open = m_reader != nullptr;
    m_cbPort->setEnabled(!open);
    m_cbBaud->setEnabled(!open);
    m_btnScan->setEnabled(!open);
    m_btnColdStart->setEnabled(open);
    SetStartStopCaption();
}

void CGeneralPpg::LetGoOfReader()
{
    // The log keeps the last lines received, also when it was hidden while the reader ran.
    TakeReaderLog();
    m_reader.reset();
    if (m_pStatusPage)
        m_pStatusPage->SetReader(nullptr);
    m_fieldFeed.Interrupted(m_pFieldPage, platform::GetTickCount32());
}

void CGeneralPpg::StopReceiver()
{
    m_bFirstOpening = false;
    if (!m_link.Session())
        return;
    if (m_reader) {
        TakeReaderLog();
        m_reader.reset();
        if (m_pStatusPage)
            m_pStatusPage->SetReader(nullptr);
    }
    m_link.Close(m_fieldFeed.Stopping(platform::GetTickCount32()));
}

void CGeneralPpg::OnSessionClosed(std::intptr_t id)
{
    // The ended session's last epochs and the stop reach the Field page.
    m_fieldFeed.Stopped(m_pFieldPage, m_pStatusPage);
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
    m_log.ClearNotice(); // the log shows it until the next start
    m_cbPort->setEnabled(true);
    m_cbBaud->setEnabled(true);
    m_btnScan->setEnabled(true);
    m_btnStartStop->setText(Module().String(strings::kStartGps));
    m_btnColdStart->setEnabled(false);
}

void CGeneralPpg::OnGpsSilent()
{
    // The session restarts the receiver 1.5 s later; the page keeps its running look meanwhile.
    if (m_reader)
        LetGoOfReader();
}

void CGeneralPpg::OnColdStart()
{
    // The session writes the command off the window's thread, after an opening under way; Stop
    // gives a network source's command up at once. While the receiver restarts, a click does nothing.
    ReceiverSession* session = m_link.Session();
    if (session && (m_reader || m_bFirstOpening))
        session->SendStart(std::nullopt, StartKind::Cold, kColdStartTag);
}

void CGeneralPpg::OnColdStartOutcome(const ReceiverSession::Event& event)
{
    if (event.tag != kColdStartTag)
        return;
    if (event.kind == EventKind::CommandSent) {
        m_fieldFeed.ColdStartSent();
        if (m_pFieldPage)
            m_pFieldPage->ColdStartSent(event.tick);
        return;
    }
    // A device's failed write goes unreported; a source that tells why (a daemon without the
    // device, its control socket out of reach) is heard, or how much went when time ran out.
    if (!event.reported)
        return;
    const QString detail = event.shortWrite ? QStringLiteral("Only %1 of its %2 bytes went out in time.")
                                                  .arg(event.written)
                                                  .arg(ColdStartSentence.size())
                                            : QString::fromLocal8Bit(event.text);
    ShowMessageBox(this, QStringLiteral("The cold-start command could not be sent."), MessageIcon::Exclamation,
                   MessageButtons::Ok, detail);
}

void CGeneralPpg::OnGpsNotify(std::uintptr_t code)
{
    if (!m_reader)
        return; // a stopped reader's report
    const bool decoded = code >= kCodeGga && code <= kCodeRmc;
    if (decoded)
        m_fieldFeed.Pass(m_pFieldPage, m_pStatusPage);
    // Copies taken under the reader's lock; the page shows them after letting go. A received line
    // (code 0), the most frequent notification, needs the log only, and a hidden log not even
    // that: it is read from the reader when the page is shown.
    const bool logShown = m_log.IsShown();
    if (!decoded && !logShown)
        return;
    const CGPSReadThread::Snapshot snapshot = m_reader->TakeSnapshot((decoded ? CGPSReadThread::kSnapshotRecord : 0u) |
                                                                         (logShown ? CGPSReadThread::kSnapshotLog : 0u),
                                                                     static_cast<std::size_t>(m_log.Capacity()));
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
    if (m_reader)
        SetLogText(
            Text(m_reader->TakeSnapshot(CGPSReadThread::kSnapshotLog, static_cast<std::size_t>(m_log.Capacity())).log));
}

void CGeneralPpg::OnSize()
{
    RelayoutFromTemplate(Module(), this, TemplateFor(kSetupTemplates, ScreenSize()));
    // The relayout gave the Start/Stop button its empty template text back.
    SetStartStopCaption();
    const int capacity = m_log.Capacity();
    m_largeLayout.Place(*this, GetDlgItem(setup::kLog), m_log);
    // A log that shows more than before takes the reader's longer text at once.
    if (m_log.Capacity() > capacity)
        TakeReaderLog();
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
    m_largeLayout.Detach();
}

void CGeneralPpg::OnOK()
{
    SaveSettings();
}
