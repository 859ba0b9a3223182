#include "ui/setup/ReceiverLink.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/GPSReadThread.h"
#include "platform/core/AutoResetEvent.h"
#include "ui/setup/PortTask.h"

#include <utility>

namespace {

constexpr int kReaderBufferSize = 1024;

// Passes a reader's messages on to the page with the reader's id, so that the page can tell the
// messages of a reader stopped since.
class ReaderRelay : public platform::MessageTarget {
public:
    ReaderRelay(platform::MessageTarget* page, std::intptr_t id) : m_page(page), m_id(id) {}
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override
    {
        m_page->Post(message, wParam, m_id);
    }

private:
    platform::MessageTarget* m_page;
    std::intptr_t m_id;
};

} // namespace

// A reader with what must outlive it.
struct ReceiverLink::RunningReader {
    RunningReader(platform::MessageTarget* page, std::intptr_t id, CSerialCom* com)
        : relay(page, id), thread(&relay, com, kReaderBufferSize, &started, &finished)
    {}
    ReaderRelay relay;
    platform::AutoResetEvent started{true};
    platform::AutoResetEvent finished{true};
    CGPSReadThread thread;
};

ReceiverLink::ReceiverLink(platform::MessageTarget* page) : m_page(page)
{
    m_com.SetCancel([this] { return m_nRunningId.load() < m_nCancelBelow.load(); });
}

ReceiverLink::~ReceiverLink()
{
    Close();
    m_work.reset();
}

std::intptr_t ReceiverLink::Queue(std::uint32_t message, std::function<bool()> work)
{
    const std::intptr_t id = ++m_nLastId;
    m_work = std::make_unique<PortTask>(
        m_page, message, id,
        [this, id, work = std::move(work)] {
            m_nRunningId = id;
            return work();
        },
        std::move(m_work));
    return id;
}

void ReceiverLink::Open(const std::u16string& portName, std::uint32_t baudRate)
{
    m_nOpeningId =
        Queue(kMsgOpened, [this, portName, baudRate] { return m_com.Open(portName, baudRate, kFraming8N1); });
}

bool ReceiverLink::TakeOpened(std::intptr_t id, bool opened)
{
    if (m_nOpeningId == 0 || id != m_nOpeningId)
        return false; // an opening given up since
    m_nOpeningId = 0;
    // The opening has posted its outcome and is ending: joining it now costs nothing, and makes
    // what it did to the port visible to the reader about to start, also to ThreadSanitizer.
    if (m_nLastId == id)
        m_work.reset();
    m_bOpen = opened;
    return true;
}

bool ReceiverLink::StartReader(const std::function<void(CGPSReadThread&)>& prepare)
{
    m_nReaderId = ++m_nLastId;
    m_reader = std::make_shared<RunningReader>(m_page, m_nReaderId, &m_com);
    prepare(m_reader->thread);
    return m_reader->thread.Start();
}

CGPSReadThread* ReceiverLink::Reader() const
{
    return m_reader ? &m_reader->thread : nullptr;
}

std::string ReceiverLink::TakeNotice()
{
    // While the reader runs no other piece of work touches the port, and taking the notice is
    // safe from any thread.
    return m_reader ? m_com.TakeNotice() : std::string();
}

bool ReceiverLink::ColdStart()
{
    if (!m_bOpen && m_nOpeningId == 0)
        return false;
    ++m_nColdStartsPending;
    Queue(kMsgColdStartSent, [this] {
        const auto size = static_cast<std::uint32_t>(ColdStartSentence.size());
        m_nColdStartWritten = 0;
        return m_com.Write(ColdStartSentence.data(), size, &m_nColdStartWritten) && m_nColdStartWritten == size;
    });
    return true;
}

bool ReceiverLink::TakeColdStartSent(std::intptr_t id)
{
    if (id < m_nGivenUpBelow || m_nColdStartsPending == 0)
        return false; // given up by a closing since
    --m_nColdStartsPending;
    return true;
}

void ReceiverLink::Close(std::function<void()> afterReader)
{
    if (!m_reader && !m_bOpen && m_nOpeningId == 0 && m_nColdStartsPending == 0)
        return;
    m_nOpeningId = 0;
    m_nColdStartsPending = 0;
    m_bOpen = false;
    std::shared_ptr<RunningReader> reader = std::exchange(m_reader, nullptr);
    m_nReaderId = 0;
    if (reader)
        reader->thread.RequestStop();
    // Pieces queued before this one give up their network waits; this one and later ones do not.
    m_nGivenUpBelow = m_nLastId + 1;
    m_nCancelBelow = m_nGivenUpBelow;
    m_nClosingId =
        Queue(kMsgClosed, [this, reader = std::move(reader), afterReader = std::move(afterReader)]() mutable {
            const bool hadReader = reader != nullptr;
            if (reader) {
                reader->thread.Stop();
                reader.reset();
            }
            if (afterReader)
                afterReader();
            if (m_com.m_hCom != CSerialCom::kInvalidHandle)
                m_com.Close();
            return hadReader;
        });
}

void ReceiverLink::TakeClosed(std::intptr_t id)
{
    if (id == m_nClosingId)
        m_nClosingId = 0;
}
