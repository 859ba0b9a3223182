#include "gps/stats/FieldEpochQueue.h"

#include "gps/stats/SiteSurvey.h"

#include <iterator>

FieldEpochQueue::FieldEpochQueue() = default;

FieldEpochQueue::FieldEpochQueue(const InterferenceThresholds& thresholds, bool survey)
    : m_watch(std::make_unique<InterferenceWatch>(thresholds)),
      m_survey(survey ? std::make_unique<SiteSurvey>() : nullptr)
{}

FieldEpochQueue::~FieldEpochQueue() = default;

FieldEpoch FieldEpochQueue::Epoch::View() const
{
    FieldEpoch view = epoch;
    view.usedSignals = readings;
    return view;
}

void FieldEpochQueue::OnLine(const ReceivedLine& line, std::uint32_t tick)
{
    if (const auto closed = m_source.Line(line, tick))
        Queue(*closed);
}

void FieldEpochQueue::Flush()
{
    if (const auto closed = m_source.Flush())
        Queue(*closed);
}

void FieldEpochQueue::Queue(const FieldEpoch& epoch)
{
    Epoch copy{epoch, std::vector<SignalReading>(epoch.usedSignals.begin(), epoch.usedSignals.end()), std::nullopt};
    if (m_watch) {
        if (m_coldStarted.exchange(false))
            m_watch->Restart();
        copy.interference = ReadInterference(*m_watch, m_watch->Epoch(epoch, m_source.Sky()));
    }
    if (m_survey) {
        const std::lock_guard lock(m_surveyMutex);
        m_survey->Epoch(epoch, m_source.Sky());
    }
    copy.epoch.usedSignals = {};
    const std::lock_guard lock(m_mutex);
    if (m_queued.size() == kCapacity)
        m_queued.pop_front();
    m_queued.push_back(std::move(copy));
}

std::vector<FieldEpochQueue::Epoch> FieldEpochQueue::Take()
{
    const std::lock_guard lock(m_mutex);
    std::vector<Epoch> taken(std::make_move_iterator(m_queued.begin()), std::make_move_iterator(m_queued.end()));
    m_queued.clear();
    return taken;
}

void FieldEpochQueue::ReadSurvey(const std::function<void(const SiteSurvey&)>& read) const
{
    if (!m_survey)
        return;
    const std::lock_guard lock(m_surveyMutex);
    read(*m_survey);
}
