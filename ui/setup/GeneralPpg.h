#pragma once

#include "platform/ui/PropertyPage.h"
#include "platform/ui/WaitCursor.h"
#include "ui/setup/FieldFeed.h"
#include "ui/setup/LogView.h"
#include "ui/setup/ReceiverLink.h"
#include "ui/setup/ReceiverSearch.h"
#include "ui/setup/SetupLargeLayout.h"
#include "ui/setup/SetupSettings.h"

#include <QString>

#include <array>
#include <cstdint>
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
// the receiver, the cold-start command and the raw-sentence log. The receiver's life (opening,
// reader, restarts, cold start) is a ReceiverSession's; the page receives its events and the
// reader's notifications and hands the record to the GPS Info page and the epochs to the Field page.
class CGeneralPpg : public platform::ui::CPropertyPage, private SetupSettings {
    Q_OBJECT
public:
    static constexpr int TIMER_REFRESH_PORTS = 1;
    static constexpr int TIMER_START_GPS = 2;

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
    using SetupSettings::m_bAllSystemsForRun;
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
    void ShowOpenLook();
    void OnSessionEvent(const ReceiverSession::Event& event);
    void OnSourceOpened();
    void OnOpenFailed(const ReceiverSession::Event& event);
    void OnReadFailed(const ReceiverSession::Event& event);
    void OnColdStartOutcome(const ReceiverSession::Event& event);
    void OnSessionClosed(std::intptr_t id);
    // The reader has stopped (silence, a failed read, a restart under way): the page lets go of
    // it, keeping the lines received and its running look.
    void LetGoOfReader();
    // Hands the session to closing, leaving the controls as they are.
    void StopReceiver();
    bool IsRunning() const;
    void SetStartStopCaption();
    void TakeReaderLog(); // hands the reader's log to SetLogText
    void BeginSearch();
    void OnSearchFinished(const ReceiverSearch::Outcome& outcome);
    // The controls that could disturb a search: Scan, Start/Stop and both lists.
    std::array<QWidget*, 4> SearchLockedControls() const;

    ReceiverLink m_link;
    std::shared_ptr<CGPSReadThread> m_reader; // the session's running reader, as the GPS Info page reads it
    bool m_bFirstOpening = false;             // the session's first opening is under way
    bool m_bReadFailureShown = false;         // the log's notice is a failed read's reason
    std::optional<platform::ui::CWaitCursor> m_openCursor; // while the first opening is under way
    FieldFeed m_fieldFeed;
    LogView m_log;
    SetupLargeLayout m_largeLayout;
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
