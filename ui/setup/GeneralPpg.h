#pragma once

#include "platform/ui/PropertyPage.h"
#include "platform/ui/WaitCursor.h"
#include "ui/setup/FieldFeed.h"
#include "ui/setup/LogView.h"
#include "ui/setup/ReceiverLink.h"
#include "ui/setup/ReceiverSearch.h"
#include "ui/setup/SetupSettings.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class CFieldPpg;
class CStatusPpg;
class QComboBox;
class QPushButton;

namespace platform {
class PortMap;
}

// The Setup page: port and baud selection, the automatic receiver search, starting and stopping
// the receiver, the cold-start command and the raw-sentence log. Its receiver link owns the port
// and the reader thread; the page receives the thread's notifications and hands the record to the
// GPS Info page and the epochs to the Field page.
class CGeneralPpg : public platform::ui::CPropertyPage, private SetupSettings {
    Q_OBJECT
public:
    static constexpr int TIMER_REFRESH_PORTS = 1;
    static constexpr int TIMER_START_GPS = 2;
    // A network source that does not open is tried again after this long, then after twice as
    // long each time, up to kLongestRetryMs.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 30000;

    // The page over the port map the program installs for its serial ports; without one the page
    // makes its own over the system's devices, with the user's pinned names.
    explicit CGeneralPpg(const platform::ui::ResourceModule& module, std::shared_ptr<platform::PortMap> portMap = {});
    ~CGeneralPpg() override;

    // Stops the reader thread, closes the port (both off the window's thread) and gives the page
    // its stopped look.
    void StopGps();
    // Shows text in the log, scrolled so that its end is visible; an unchanged text is left alone.
    // What a network source's far end reported during the run, if anything, follows the text.
    // A shown log takes a new text at most every kLogRefreshMs, the newest one (an empty text at
    // once); a hidden log takes the newest text when the page is shown again.
    void SetLogText(const QString& text);
    static constexpr int kLogRefreshMs = LogView::kRefreshMs;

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
    void OnPortClosed(bool hadReader, std::intptr_t id);
    // Keeps what the running source's far end reported since the last call for the log; true when it did.
    bool TakeSourceNotice();
    // Hands the reader and the port to closing, leaving the controls as they are.
    void StopReceiver();
    bool IsRunning() const;
    void SetStartStopCaption();
    void TakeReaderLog(); // hands the reader's log to SetLogText
    void BeginSearch();
    void OnSearchFinished(const ReceiverSearch::Outcome& outcome);
    // The controls that could disturb a search: Scan, Start/Stop and both lists.
    std::array<QWidget*, 4> SearchLockedControls() const;

    ReceiverLink m_link;
    int m_nRetryMs = kFirstRetryMs; // the delay before a network source is tried again
    bool m_bSerialSource = false;   // the port started last is a serial device, not a network source
    std::optional<platform::ui::CWaitCursor> m_openCursor; // while a serial port opens
    FieldFeed m_fieldFeed;
    LogView m_log;
    std::shared_ptr<platform::PortMap> m_portMap;

    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbBaud = nullptr;
    QPushButton* m_btnScan = nullptr;
    QPushButton* m_btnStartStop = nullptr;
    QPushButton* m_btnColdStart = nullptr;

    std::unique_ptr<ReceiverSearch> m_search; // the automatic search while it runs
    std::optional<platform::ui::CWaitCursor> m_searchCursor;
    std::array<bool, 4> m_enabledBeforeSearch{};
    bool m_bStartAfterSearch = false; // the start timer fired during the search
    bool m_bSearchAfterClose = false; // Scan was pressed while the port was still closing
};
