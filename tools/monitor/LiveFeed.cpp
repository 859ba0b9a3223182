/*
 * Collects what the two threads deliver and, when a publication is due, builds one JSON text for
 * the page and one metrics text from it. The reader's part is guarded by m_readerMutex; the record
 * and link state are used without a lock and so must stay on the monitor's thread.
 */
#include "LiveFeed.h"

#include "MetricsText.h"

#include "platform/core/CodePage.h"
#include "tools/RecordJson.h"

void LiveFeed::Bytes(std::string_view bytes)
{
    std::lock_guard lock(m_readerMutex);
    m_recogniser.Bytes(bytes);
}

void LiveFeed::Line(const ParsedLine& line)
{
    std::lock_guard lock(m_readerMutex);
    m_recogniser.Line(line);
}

void LiveFeed::FirstFix(std::uint32_t ttffMs)
{
    std::lock_guard lock(m_readerMutex);
    m_ttffSeconds = ttffMs / 1000.0;
}

void LiveFeed::Record(const GpsData& record, bool allSystems)
{
    m_record = record;
    m_allSystems = allSystems;
    m_sourceUp = true;
}

void LiveFeed::SourceOpened()
{
    // The first opening is no reconnection: three openings count as two.
    if (m_opened)
        ++m_reconnects;
    m_opened = true;
}

void LiveFeed::SourceDown()
{
    m_sourceUp = false;
}

void LiveFeed::PublishWhenDue(const FieldReport& report, const std::function<std::string()>& summary)
{
    const auto now = Clock::now();
    if (now < m_nextPublish)
        return;
    // Counted from now, so a late call does not lead to a burst of catching up.
    m_nextPublish = now + kPublishEvery;

    std::string json = R"({"record":)";
    if (m_record)
        AppendRecordJson(json, *m_record, m_allSystems);
    else
        json += "null";
    json += R"(,"summary":)" + summary();
    LinkFigures link{m_record ? &*m_record : nullptr, m_sourceUp, m_reconnects, std::nullopt};
    {
        std::lock_guard lock(m_readerMutex);
        json += R"(,"identity":)";
        if (m_recogniser.Identity().empty())
            json += "null";
        else
            AppendJsonString(json, platform::Utf8ToWide(m_recogniser.Identity()));
        link.ttffSeconds = m_ttffSeconds;
    }
    json += R"(,"source_up":)";
    json += m_sourceUp ? "true}" : "false}";
    std::string metrics;
    // The report takes its own lock here, after m_readerMutex was released, so the two are not
    // held together.
    report.ReadFigures([&](const FieldReport::Figures& figures) { metrics = MetricsText(figures, link); });
    m_snapshot.Publish(std::move(json), std::move(metrics));
}
