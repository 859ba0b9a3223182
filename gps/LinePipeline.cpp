#include "gps/LinePipeline.h"

int LinePipeline::Decode(const ParsedLine& line, GpsData& record, const DemoSentences* demo, Mode mode)
{
    // The record's satellites in view of every talker are the received ones only in the
    // all-systems mode without demonstration sentences.
    m_bOwnSky = mode.keepSky && (!mode.allSystems || demo);
    if (m_bOwnSky)
        m_sky.Decode(line, m_skyRecord, nullptr);
    return mode.allSystems ? m_record.Decode(line, record, demo) : DecodeSentence(line, record, demo);
}

ReceivedLine LinePipeline::Received(const ParsedLine& line, int code, const GpsData& record) const
{
    if (m_bOwnSky)
        return {line, code, record, m_skyRecord.gnssSatellites, m_sky.SatellitesChanged()};
    return {line, code, record, record.gnssSatellites, m_record.SatellitesChanged()};
}
