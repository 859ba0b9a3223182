// The Setup page's side of the automatic receiver search: the controls it locks, the search line
// it keeps up to date, and what it does with the outcome.
#include "ui/setup/GeneralPpg.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ResourceModule.h"
#include "ui/ResourceIds.h"
#include "ui/setup/PortDirectory.h"

#include <QComboBox>
#include <QPushButton>

#include <utility>

using namespace platform::ui;
using namespace resource_ids;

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
        static_cast<const SetupSettings&>(*this));
    connect(m_search.get(), &ReceiverSearch::Probing, this,
            [this](const QString& port, int baud) { m_largeLayout.ShowProbing(port, baud); });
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
        m_largeLayout.ShowFound(outcome.entryText, outcome.baudRate);
        m_strPortName = outcome.entryText;
        m_strBaudRate = QString::number(outcome.baudRate);
        UpdateData(false);
    } else {
        m_largeLayout.ShowNothingFound();
        ShowMessageBox(this, Module().String(strings::kGpsNotFound), MessageIcon::Exclamation, MessageButtons::Ok);
    }
    if (std::exchange(m_bStartAfterSearch, false))
        StartGps();
}
