#include "ui/setup/ReceiverSearch.h"

#include "gps/nmea/GnssSystems.h"
#include "gps/source/SerialCom.h"
#include "ui/setup/SetupSettings.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>

bool HasReceiverSignature(std::string_view bytes, bool allSystems)
{
    const auto holds = [bytes](char first, char second) {
        const char start[] = {'$', first, second};
        return bytes.find(std::string_view(start, sizeof start)) != std::string_view::npos;
    };
    const TalkerEntry& gps = kTalkers[static_cast<int>(Talker::GP)];
    if (holds(gps.first, gps.second) || holds('P', 'S'))
        return true;
    return allSystems && std::any_of(std::begin(kTalkers), std::end(kTalkers),
                                     [&holds](const TalkerEntry& t) { return holds(t.first, t.second); });
}

ReceiverSearch::ReceiverSearch(EntrySource entries, const SetupSettings& settings)
    : m_entries(std::move(entries)), m_bAllSystems(settings.AllSystems())
{}

ReceiverSearch::~ReceiverSearch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bCancel = true;
    }
    m_cancelled.notify_all();
    JoinWorker();
}

void ReceiverSearch::Start()
{
    Next();
}

void ReceiverSearch::Next()
{
    for (; m_nRate < kBaudRates.size(); ++m_nRate, m_nEntry = 0) {
        for (; const std::optional<Entry> entry = m_entries(m_nEntry); ++m_nEntry) {
            if (entry->candidate) {
                Probe(*entry, kBaudRates[m_nRate]);
                return;
            }
        }
    }
    emit Finished(Outcome{});
}

void ReceiverSearch::Probe(const Entry& entry, int baudRate)
{
    m_strProbedEntry = entry.text;
    const QString portName = PortNameOf(entry.text);
    emit Probing(portName, baudRate);
    m_worker = std::thread([this, name = portName.toStdU16String(), baudRate, allSystems = m_bAllSystems] {
        bool found = false;
        CSerialCom probe;
        if (probe.Open(name, static_cast<std::uint32_t>(baudRate), kFraming8N1)) {
            if (!Listen())
                return;
            std::vector<char> buffer(kReadSize);
            std::uint32_t count = 0;
            probe.Read(buffer.data(), kReadSize, &count);
            probe.Close();
            found = HasReceiverSignature(std::string_view(buffer.data(), count), allSystems);
        }
        // Queued to this object: dropped with it if the search is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, found] { OnProbeDone(found); }, Qt::QueuedConnection);
    });
}

bool ReceiverSearch::Listen()
{
    std::unique_lock lock(m_mutex);
    return !m_cancelled.wait_for(lock, std::chrono::milliseconds(kListenMs), [this] { return m_bCancel.load(); });
}

void ReceiverSearch::OnProbeDone(bool found)
{
    JoinWorker();
    if (found) {
        emit Finished(Outcome{true, m_strProbedEntry, kBaudRates[m_nRate]});
        return;
    }
    ++m_nEntry;
    Next();
}

void ReceiverSearch::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}
