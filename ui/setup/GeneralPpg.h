#pragma once

#include "gps/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/WaitCursor.h"
#include "ui/setup/ReceiverSearch.h"
#include "ui/setup/SetupSettings.h"

#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class CFieldPpg;
class CGPSReadThread;
class FieldEpochQueue;
class PortTask;
class CStatusPpg;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class PortMap;
}

// The Setup page: port and baud selection, the automatic receiver search, starting and stopping
// the receiver, the cold-start command and the raw-sentence log. It owns the serial port and the
// reader thread, receives the thread's notifications and hands the values to the GPS Info page.
class CGeneralPpg : public platform::ui::CPropertyPage, private SetupSettings {
    Q_OBJECT
public:
    static constexpr int TIMER_REFRESH_PORTS = 1;
    static constexpr int TIMER_START_GPS = 2;
    // The outcome of an opening or a cold start that ran off the window's thread (see PortTask).
    static constexpr std::uint32_t kMsgSourceOpened = 0x8001;
    static constexpr std::uint32_t kMsgColdStartSent = 0x8002;
    // A network source that does not open is tried again after this long, then after twice as
    // long each time, up to kLongestRetryMs.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;

    // The page over the port map the program installs for its serial ports; without one the page
    // makes its own over the system's devices, with the user's pinned names.
    explicit CGeneralPpg(const platform::ui::ResourceModule& module, std::shared_ptr<platform::PortMap> portMap = {});
    ~CGeneralPpg() override;

    // Stops and destroys the reader thread, closes the port and gives the page its stopped look.
    void StopGps();
    // Shows text in the log, scrolled so that its end is visible; an unchanged text is left alone.
    // What a network source's far end reported during the run, if anything, follows the text.
    // A shown log takes a new text at most every kLogRefreshMs, the newest one (an empty text at
    // once); a hidden log takes the newest text when the page is shown again.
    void SetLogText(const QString& text);
    static constexpr int kLogRefreshMs = 250;

    // The GPS Info page; set by start-up before the sheet runs. Not owned.
    CStatusPpg* m_pStatusPage = nullptr;
    // The Field page while the sheet shows it, else null; set by start-up. Not owned.
    CFieldPpg* m_pFieldPage = nullptr;
    // Whether the user turned the Field page on in the settings (FieldPage).
    bool FieldPageSetting() const { return m_nFieldPage != 0; }
    // The all-systems mode for this run only (--all-systems), beside the AllSystems setting.
    bool m_bAllSystemsForRun = false;

    // Whether every satellite system's sentences are decoded: the setting or this run's choice.
    bool AllSystems() const { return m_nAllSystems != 0 || m_bAllSystemsForRun; }

    using SetupSettings::m_strBaudRate;
    using SetupSettings::m_strPortName;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnSize() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnTimer(int id) override;
    void OnCommand(int id) override;
    void OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnStartStop();
    void OnScan();
    void OnColdStart();
    void OnGpsNotify(std::uintptr_t code);
    void OnGpsSilent();
    void StartGps();
    // Starts the reader on the open port and gives the page the look that fits the port's state.
    void StartReader();
    void ShowOpenLook();
    void OnSourceOpened(bool opened, std::intptr_t id);
    void OnColdStartSent(bool sent, std::intptr_t id);
    // Gives up an opening or a cold start still running and waits for it to end (at most one wait
    // step of the network code).
    void EndPortTasks();
    // Keeps what the running source's far end reported since the last call; true when it did.
    bool TakeSourceNotice();
    // Stops and destroys the reader thread and closes the port, leaving the controls as they are.
    void StopReceiver();
    bool IsRunning() const;
    void SetStartStopCaption();
    void ClearStatusPage();
    // Gives the log control the newest text unless it shows it already.
    void ShowPendingLog();
    void TakeReaderLog();   // hands the reader's log to SetLogText
    void PassFieldEpochs(); // hands the epochs the reader gathered to the Field page
    void OnLogRefresh();
    void OnSearchFinished(const ReceiverSearch::Outcome& outcome);
    // The controls that could disturb a search: Scan, Start/Stop and both lists.
    std::array<QWidget*, 4> SearchLockedControls() const;

    CSerialCom m_com;
    // Off the window's thread: a network source's opening and its cold start. While m_opening
    // runs, only its thread touches the port.
    std::unique_ptr<PortTask> m_opening;
    std::unique_ptr<PortTask> m_coldStart;
    std::intptr_t m_nTaskId = 0;             // the id of the newest task
    std::atomic<bool> m_bCancelTasks{false}; // asked by the port's network waits
    QString m_strNotice;                   // the source's latest notice of this run (gpsd's ERROR), shown after the log
    std::uint32_t m_nColdStartWritten = 0; // what the cold start's write took, read after it ended
    int m_nRetryMs = kFirstRetryMs;        // the delay before a network source is tried again
    // The Field page's epochs, gathered on the reader's thread; declared first so that it outlives the reader.
    std::unique_ptr<FieldEpochQueue> m_fieldEpochs;
    std::unique_ptr<CGPSReadThread> m_pGpsThread; // the running reader thread, null while stopped
    platform::AutoResetEvent m_hStarted{true};
    platform::AutoResetEvent m_hFinished{true};
    std::shared_ptr<platform::PortMap> m_portMap;

    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbBaud = nullptr;
    QPushButton* m_btnScan = nullptr;
    QPushButton* m_btnStartStop = nullptr;
    QPushButton* m_btnColdStart = nullptr;
    QPlainTextEdit* m_editLog = nullptr;
    QString m_strLogShown;   // the text the log control was given last
    QString m_strLogPending; // the newest text for the log control
    QTimer m_logRefresh;     // runs for kLogRefreshMs after the log control was given a text

    std::unique_ptr<ReceiverSearch> m_search; // the automatic search while it runs
    std::optional<platform::ui::CWaitCursor> m_searchCursor;
    std::array<bool, 4> m_enabledBeforeSearch{};
    bool m_bStartAfterSearch = false; // the start timer fired during the search
};
