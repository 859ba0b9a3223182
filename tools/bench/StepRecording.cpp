#include "StepRecording.h"

bool StepRecording::Open(const std::string& path, const StepHeader& header, std::string& error)
{
    if (!m_bytes.Open(path)) {
        error = m_bytes.Error();
        return false;
    }
    if (!m_times.Open(TimesPath(path))) {
        error = m_times.Error();
        m_bytes.Close();
        return false;
    }
    m_times.Append(StepHeaderJson(header) + "\n");
    return true;
}

void StepRecording::Opened(std::int64_t ms)
{
    m_times.Append("O " + std::to_string(ms) + "\n");
}

void StepRecording::Bytes(std::string_view bytes, std::int64_t ms)
{
    m_bytes.Append(bytes);
    m_offset += bytes.size();
    m_times.Append("B " + std::to_string(m_offset) + " " + std::to_string(ms) + "\n");
}

bool StepRecording::Close(std::string& error)
{
    const bool bytesClosed = m_bytes.Close();
    const bool timesClosed = m_times.Close();
    if (!bytesClosed)
        error = m_bytes.Error();
    else if (!timesClosed)
        error = m_times.Error();
    return bytesClosed && timesClosed;
}
