#include "ui/setup/GeneralPpg.h"

#include "gps/ColdStart.h"
#include "gps/FieldEpochQueue.h"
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
#include "ui/info/InfoTexts.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/PortDirectory.h"
#include "ui/setup/PortList.h"
#include "ui/setup/PortTask.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

using namespace platform::ui;
using namespace resource_ids;

namespace {

constexpr int kStartDelayMs = 100;
constexpr int kRestartDelayMs = 1500;
constexpr int kRefreshPortsMs = 3000;
constexpr int kReaderBufferSize = 1024;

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
    : CPropertyPage(module, kSetupTemplates.portrait), m_portMap(portMap ? std::move(portMap) : SystemPortMap())
{
    LoadSettings();
    m_logRefresh.setSingleShot(true);
    m_logRefresh.setInterval(kLogRefreshMs);
    connect(&m_logRefresh, &QTimer::timeout, this, &CGeneralPpg::OnLogRefresh);
    m_com.SetCancel([this] { return m_bCancelTasks.load(); });
}

CGeneralPpg::~CGeneralPpg()
{
    // Normally the window is gone by now and OnDestroy has stopped everything; a page destroyed
    // with its window still up must not leave a worker behind.
    m_search.reset();
    EndPortTasks();
    if (m_pGpsThread) {
        m_pGpsThread->Stop();
        m_pGpsThread.reset();
    }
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
    m_editLog = Edit(setup::kLog);
}

bool CGeneralPpg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_strLogShown.clear();
    m_strLogPending.clear();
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
    if (message == WM_GPS_NOTIFY)
        OnGpsNotify(wParam);
    else if (message == WM_GPS_SILENT)
        OnGpsSilent();
    else if (message == kMsgSourceOpened)
        OnSourceOpened(wParam != 0, lParam);
    else if (message == kMsgColdStartSent)
        OnColdStartSent(wParam != 0, lParam);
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

void CGeneralPpg::ClearStatusPage()
{
    if (!m_pStatusPage)
        return;
    m_pStatusPage->SetDateTime({}, {});
    m_pStatusPage->SetSpeed({});
    m_pStatusPage->SetCourse({});
    m_pStatusPage->SetFix({});
    m_pStatusPage->SetLatitude({});
    m_pStatusPage->SetLongitude({});
    m_pStatusPage->SetAltitude({});
    m_pStatusPage->SetPdop({});
    m_pStatusPage->DrawSatellites(nullptr);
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
        m_pStatusPage->SetAllSystems(AllSystems());
    if (m_pFieldPage)
        m_pFieldPage->SetAllSystems(AllSystems());
    ClearStatusPage();

    UpdateData(true);
    const QString portName = PortNameOf(m_strPortName);
    m_nBaudRate = LeadingInteger(m_strBaudRate);
    const auto baud = static_cast<std::uint32_t>(m_nBaudRate);
    // A network source opens off the window's thread, keeping the running look meanwhile, so that
    // Stop and Cancel work while it waits; its outcome comes as kMsgSourceOpened.
    if (IsNetAddress(platform::ResolvePortPath(portName.toStdU16String()))) {
        m_bCancelTasks = false;
        m_opening = std::make_unique<PortTask>(this, kMsgSourceOpened, ++m_nTaskId, [this, portName, baud] {
            return m_com.Open(portName.toStdU16String(), baud, kFraming8N1);
        });
        return;
    }
    {
        const CWaitCursor wait;
        m_com.Open(portName.toStdU16String(), baud, kFraming8N1);
    }

    if (m_com.m_hCom == CSerialCom::kInvalidHandle) {
        ShowMessageBox(this, Module().String(strings::kCannotOpenPort), MessageIcon::Exclamation, MessageButtons::Ok,
                       OpenFailureDetail(m_com));
        if (ShowMessageBox(this, Module().String(strings::kTryAgain), MessageIcon::Question, MessageButtons::YesNo) ==
            MessageAnswer::Yes)
            SetTimer(TIMER_START_GPS, kRestartDelayMs);
    } else {
        StartReader();
        return;
    }
    ShowOpenLook();
}

void CGeneralPpg::StartReader()
{
    m_pGpsThread = std::make_unique<CGPSReadThread>(this, &m_com, kReaderBufferSize, &m_hStarted, &m_hFinished);
    if (m_pStatusPage)
        m_pStatusPage->m_pGpsThread = m_pGpsThread.get();
    if (m_pFieldPage) {
        m_pFieldPage->LinkStarted(platform::GetTickCount32());
        m_fieldEpochs = std::make_unique<FieldEpochQueue>();
        m_pGpsThread->m_pObserver = m_fieldEpochs.get();
    }
    m_pGpsThread->m_bAllSystems = AllSystems();
    if (m_nDemoMode != 0) {
        // The demonstration sentences of the string table.
        const auto text = [this](int id) { return Module().String(id).toStdU16String(); };
        const std::u16string gga = text(strings::kDemoGga), gsa = text(strings::kDemoGsa),
                             gsv1 = text(strings::kDemoGsv1), gsv2 = text(strings::kDemoGsv2),
                             gsv3 = text(strings::kDemoGsv3), rmc = text(strings::kDemoRmc);
        m_pGpsThread->UseDemoSentences({gga, gsa, {gsv1, gsv2, gsv3}, rmc});
    }
    // A thread that cannot be created leaves the page stopped with the port closed.
    if (!m_pGpsThread->Start())
        StopReceiver();
    ShowOpenLook();
}

void CGeneralPpg::OnSourceOpened(bool opened, std::intptr_t id)
{
    if (!m_opening || id != m_nTaskId)
        return; // the outcome of an opening given up since
    m_opening.reset();
    if (opened) {
        m_nRetryMs = kFirstRetryMs;
        StartReader();
        return;
    }
    // No box to answer: the page keeps its running look, tells why in the log and tries again,
    // each time a little later. Stop ends the retrying.
    SetLogText(Module().String(strings::kCannotOpenPort) + u'\n' + OpenFailureDetail(m_com) + u'\n' +
               QStringLiteral("Connecting again in %1 s.").arg(m_nRetryMs / 1000));
    SetTimer(TIMER_START_GPS, m_nRetryMs);
    m_nRetryMs = std::min(m_nRetryMs * 2, kLongestRetryMs);
}

void CGeneralPpg::EndPortTasks()
{
    m_bCancelTasks = true;
    m_opening.reset();
    m_coldStart.reset();
    m_bCancelTasks = false;
}

bool CGeneralPpg::TakeSourceNotice()
{
    // While the reader runs no other thread opens or closes the port, and taking the notice is
    // safe from any thread.
    if (!m_pGpsThread)
        return false;
    const std::string notice = m_com.TakeNotice();
    if (notice.empty())
        return false;
    m_strNotice = QString::fromLocal8Bit(notice);
    return true;
}

void CGeneralPpg::ShowOpenLook()
{
    const bool open = m_com.m_hCom != CSerialCom::kInvalidHandle;
    m_cbPort->setEnabled(!open);
    m_cbBaud->setEnabled(!open);
    m_btnScan->setEnabled(!open);
    m_btnColdStart->setEnabled(open);
    SetStartStopCaption();
}

void CGeneralPpg::StopReceiver()
{
    // An opening given up leaves nothing open: the port is closed below.
    EndPortTasks();
    if (m_pGpsThread) {
        TakeSourceNotice(); // the connection, and the notice with it, goes below
        m_pGpsThread->Stop();
        // The log keeps the last lines received, also when it was hidden while the reader ran.
        TakeReaderLog();
        if (m_fieldEpochs) {
            m_fieldEpochs->Flush(); // the worker has ended
            PassFieldEpochs();
        }
        m_pGpsThread.reset();
        m_fieldEpochs.reset();
        if (m_pStatusPage)
            m_pStatusPage->m_pGpsThread = nullptr;
        if (m_pFieldPage)
            m_pFieldPage->LinkStopped(platform::GetTickCount32());
    }
    if (m_com.m_hCom != CSerialCom::kInvalidHandle)
        m_com.Close();
}

void CGeneralPpg::StopGps()
{
    // Stop also cancels a start still pending, so a receiver that just fell silent stays stopped.
    KillTimer(TIMER_START_GPS);
    StopReceiver();
    m_nRetryMs = kFirstRetryMs;
    m_strNotice.clear(); // the log shows it until the next start
    m_cbPort->setEnabled(true);
    m_cbBaud->setEnabled(true);
    m_btnScan->setEnabled(true);
    m_btnStartStop->setText(Module().String(strings::kStartGps));
    m_btnColdStart->setEnabled(false);
}

void CGeneralPpg::OnGpsSilent()
{
    // A silence report from a thread stopped meanwhile must not restart the receiver.
    if (!m_pGpsThread)
        return;
    // The page keeps its running look while the receiver restarts.
    StopReceiver();
    SetTimer(TIMER_START_GPS, kRestartDelayMs);
}

void CGeneralPpg::OnColdStart()
{
    if (m_opening || m_coldStart || m_com.m_hCom == CSerialCom::kInvalidHandle)
        return;
    // A network source's command may wait on the network (the daemon's control socket answers
    // within 2 s): it is written off the window's thread, and its outcome comes as a message.
    // Stop gives it up at once.
    if (m_com.IsNetworkSource()) {
        m_coldStart = std::make_unique<PortTask>(this, kMsgColdStartSent, ++m_nTaskId, [this] {
            const auto size = static_cast<std::uint32_t>(ColdStartSentence.size());
            return m_com.Write(ColdStartSentence.data(), size, &m_nColdStartWritten) && m_nColdStartWritten == size;
        });
        return;
    }
    std::uint32_t written = 0;
    const bool sent =
        m_com.Write(ColdStartSentence.data(), static_cast<std::uint32_t>(ColdStartSentence.size()), &written);
    if (sent && written == ColdStartSentence.size() && m_pFieldPage)
        m_pFieldPage->ColdStartSent(platform::GetTickCount32());
    // A serial write that fails goes unreported; a network source says why it could not pass the
    // command on (a daemon without the device, or out of reach of its control socket).
    if (!sent && m_com.IsNetworkSource())
        ShowMessageBox(this, QStringLiteral("The cold-start command could not be sent."), MessageIcon::Exclamation,
                       MessageButtons::Ok, QString::fromLocal8Bit(m_com.LastError()));
}

void CGeneralPpg::OnColdStartSent(bool sent, std::intptr_t id)
{
    if (!m_coldStart || id != m_nTaskId)
        return;
    m_coldStart.reset();
    if (sent) {
        if (m_pFieldPage)
            m_pFieldPage->ColdStartSent(platform::GetTickCount32());
        return;
    }
    // A write that failed says why; one that ran out of time says how much went.
    const QString detail = m_nColdStartWritten < ColdStartSentence.size() && m_com.LastError().empty()
                               ? QStringLiteral("Only %1 of its %2 bytes went out in time.")
                                     .arg(m_nColdStartWritten)
                                     .arg(ColdStartSentence.size())
                               : QString::fromLocal8Bit(m_com.LastError());
    ShowMessageBox(this, QStringLiteral("The cold-start command could not be sent."), MessageIcon::Exclamation,
                   MessageButtons::Ok, detail);
}

void CGeneralPpg::PassFieldEpochs()
{
    for (const FieldEpochQueue::Epoch& epoch : m_fieldEpochs->Take())
        m_pFieldPage->AddEpoch(epoch.View());
}

void CGeneralPpg::OnGpsNotify(std::uintptr_t code)
{
    if (!m_pGpsThread)
        return;
    TakeSourceNotice(); // shown with the log
    if (m_fieldEpochs && code >= kCodeGga && code <= kCodeRmc)
        PassFieldEpochs();
    // Copies taken under the reader's lock; the page shows them after letting go. A received line
    // (code 0), the most frequent notification, needs the log only, and a hidden log not even
    // that: it is read from the reader when the page is shown.
    const bool decoded = code >= kCodeGga && code <= kCodeRmc;
    const bool logShown = m_editLog && m_editLog->isVisible();
    if (!decoded && !logShown)
        return;
    const CGPSReadThread::Snapshot snapshot = m_pGpsThread->TakeSnapshot(
        (decoded ? CGPSReadThread::kSnapshotRecord : 0u) | (logShown ? CGPSReadThread::kSnapshotLog : 0u));
    const GpsData& data = snapshot.record;
    const std::u16string& log = snapshot.log;
    if (m_pStatusPage) {
        switch (code) {
        case kCodeGga: m_pStatusPage->SetAltitude(Text(FormatAltitude(data.dAltitude))); break;
        case kCodeGsa:
            m_pStatusPage->SetFix(Text(FormatFix(data.nFixMode)));
            m_pStatusPage->SetPdop(Text(FormatPdop(data.dPdop)));
            break;
        case kCodeGsv: m_pStatusPage->DrawSatellites(&data); break;
        case kCodeRmc: {
            const DateTimeTexts dateTime = FormatDateTime(data.nDate, data.nTime);
            m_pStatusPage->SetDateTime(Text(dateTime.date), Text(dateTime.time));
            m_pStatusPage->SetSpeed(Text(FormatSpeed(data.dSpeedKnots)));
            m_pStatusPage->SetCourse(Text(FormatCourse(data.dCourse)));
            m_pStatusPage->SetLatitude(Text(FormatLatitude(data.dLatitude, data.strLatHemisphere)));
            m_pStatusPage->SetLongitude(Text(FormatLongitude(data.dLongitude, data.strLonHemisphere)));
            break;
        }
        default: break;
        }
    }
    if (logShown)
        SetLogText(Text(log));
}

void CGeneralPpg::SetLogText(const QString& text)
{
    // Laying the log out costs far more than receiving a line: a hidden log is left as it is, and
    // a shown one takes the newest text once per refresh period. Clearing costs nothing.
    m_strLogPending = text;
    if (!m_strNotice.isEmpty())
        m_strLogPending += (text.isEmpty() || text.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + m_strNotice;
    if (!m_editLog || !m_editLog->isVisible())
        return;
    if (text.isEmpty() || !m_logRefresh.isActive()) {
        ShowPendingLog();
        m_logRefresh.start();
    }
}

void CGeneralPpg::OnLogRefresh()
{
    if (!m_editLog || !m_editLog->isVisible() || m_strLogShown == m_strLogPending)
        return;
    ShowPendingLog();
    m_logRefresh.start();
}

void CGeneralPpg::showEvent(QShowEvent* event)
{
    CPropertyPage::showEvent(event);
    TakeReaderLog();
    ShowPendingLog();
}

void CGeneralPpg::TakeReaderLog()
{
    if (!m_pGpsThread)
        return;
    SetLogText(Text(m_pGpsThread->TakeSnapshot(CGPSReadThread::kSnapshotLog).log));
}

void CGeneralPpg::ShowPendingLog()
{
    // Compared with the text as given: the control keeps line ends in its own form.
    if (!m_editLog || m_strLogShown == m_strLogPending)
        return;
    m_strLogShown = m_strLogPending;
    m_editLog->setPlainText(m_strLogShown);
    // Show the end of the log: scrolled to the bottom, caret after the last character.
    QScrollBar* scrollBar = m_editLog->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
    m_editLog->moveCursor(QTextCursor::End);
    m_editLog->ensureCursorVisible();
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
    m_logRefresh.stop();
    KillTimer(TIMER_REFRESH_PORTS);
    KillTimer(TIMER_START_GPS);
    m_search.reset();
    m_searchCursor.reset();
    m_bStartAfterSearch = false;
    StopGps();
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
    if (m_search)
        return;
    m_searchCursor.emplace();
    const auto controls = SearchLockedControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        m_enabledBeforeSearch[i] = controls[i]->isEnabledTo(this);
        controls[i]->setEnabled(false);
    }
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
