/*
 * Moves epochs from a reader's queue to the two pages, with one queue and number for each run that
 * has a taker. Started makes the queue and Pass empties it into the pages while the reader runs.
 * Stopping shifts the run to a first-in, first-out list that Stopped drains, so a new run can
 * begin while earlier ones are still ending.
 */
#include "ui/setup/FieldFeed.h"

#include "gps/stats/FieldEpochQueue.h"
#include "ui/field/FieldPpg.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/InterferenceSetup.h"

#include <utility>

FieldFeed::FieldFeed() = default;
FieldFeed::~FieldFeed() = default;

CGPSReadObserver* FieldFeed::Started(CFieldPpg* page, bool allSystems, std::uint32_t tickMs)
{
    m_running = {};
    if (!page && !allSystems)
        return nullptr;
    // The site survey is for the Field page's Sky view: a run of its own with each start.
    m_running = {std::make_shared<FieldEpochQueue>(LoadInterferenceThresholds(), page != nullptr), ++m_runs};
    if (page) {
        page->LinkStarted(tickMs);
        // The page's callback shares ownership of the queue, so the survey stays readable after
        // m_running has moved on.
        page->SetSurvey([epochs = m_running.epochs](const std::function<void(const SiteSurvey&)>& read) {
            epochs->ReadSurvey(read);
        });
    }
    return m_running.epochs.get();
}

void FieldFeed::Pass(CFieldPpg* page, CStatusPpg* info)
{
    if (m_running.epochs)
        PassFrom(m_running, page, info);
}

void FieldFeed::ColdStartSent()
{
    if (m_running.epochs)
        m_running.epochs->ColdStarted();
}

void FieldFeed::Interrupted(CFieldPpg* page, std::uint32_t tickMs)
{
    if (!m_running.epochs || !page)
        return;
    // Epochs go before the stop, so the page gets them while the link still counts as started.
    PassFrom(m_running, page, nullptr);
    page->LinkStopped(tickMs);
}

void FieldFeed::Resumed(CFieldPpg* page, std::uint32_t tickMs)
{
    if (m_running.epochs && page)
        page->LinkStarted(tickMs);
}

std::function<void()> FieldFeed::Stopping(std::uint32_t tickMs)
{
    const Run run = std::exchange(m_running, {});
    // Queued even without epochs, since Stopped pops one entry per ended reader and a gap would
    // pair it with another run's stop.
    m_stopping.push_back({run, tickMs});
    if (!run.epochs)
        return {};
    // The queue outlives the reader: the work holds it until the reader has ended.
    return [epochs = run.epochs] { epochs->Flush(); };
}

void FieldFeed::Stopped(CFieldPpg* page, CStatusPpg* info)
{
    if (m_stopping.empty())
        return;
    const Stop stop = m_stopping.front();
    m_stopping.pop_front();
    if (info)
        info->ShowInterference({});
    if (!page)
        return;
    if (stop.run.epochs)
        PassFrom(stop.run, page, nullptr);
    page->LinkStopped(stop.tickMs);
}

void FieldFeed::PassFrom(const Run& run, CFieldPpg* page, CStatusPpg* info)
{
    const std::vector<FieldEpochQueue::Epoch> epochs = run.epochs->Take();
    // Points into the local vector. With readings in epochs 1 and 2 of 3, info shows those of 2.
    const InterferenceReading* latest = nullptr;
    for (const FieldEpochQueue::Epoch& epoch : epochs) {
        if (page)
            page->AddEpoch(epoch.View());
        if (!epoch.interference)
            continue;
        latest = &*epoch.interference;
        if (page)
            page->AddInterference(run.number, epoch.epoch.tickMs, *latest);
    }
    if (info && latest)
        info->ShowInterference(latest->open);
}
