#include "ui/setup/FieldFeed.h"

#include "gps/stats/FieldEpochQueue.h"
#include "ui/field/FieldPpg.h"

#include <utility>

FieldFeed::FieldFeed() = default;
FieldFeed::~FieldFeed() = default;

CGPSReadObserver* FieldFeed::Started(CFieldPpg* page, std::uint32_t tickMs)
{
    m_running.reset();
    if (!page)
        return nullptr;
    page->LinkStarted(tickMs);
    m_running = std::make_shared<FieldEpochQueue>();
    return m_running.get();
}

void FieldFeed::Pass(CFieldPpg* page)
{
    if (m_running && page)
        PassFrom(*m_running, *page);
}

void FieldFeed::Interrupted(CFieldPpg* page, std::uint32_t tickMs)
{
    if (!m_running || !page)
        return;
    PassFrom(*m_running, *page);
    page->LinkStopped(tickMs);
}

void FieldFeed::Resumed(CFieldPpg* page, std::uint32_t tickMs)
{
    if (m_running && page)
        page->LinkStarted(tickMs);
}

std::function<void()> FieldFeed::Stopping(std::uint32_t tickMs)
{
    std::shared_ptr<FieldEpochQueue> epochs = std::exchange(m_running, nullptr);
    m_stopping.push_back({epochs, tickMs});
    if (!epochs)
        return {};
    // The queue outlives the reader: the work holds it until the reader has ended.
    return [epochs] { epochs->Flush(); };
}

void FieldFeed::Stopped(CFieldPpg* page)
{
    if (m_stopping.empty())
        return;
    const Stop stop = m_stopping.front();
    m_stopping.pop_front();
    if (!page)
        return;
    if (stop.epochs)
        PassFrom(*stop.epochs, *page);
    page->LinkStopped(stop.tickMs);
}

void FieldFeed::PassFrom(FieldEpochQueue& epochs, CFieldPpg& page)
{
    for (const FieldEpochQueue::Epoch& epoch : epochs.Take())
        page.AddEpoch(epoch.View());
}
