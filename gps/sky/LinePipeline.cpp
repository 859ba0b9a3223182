#include "gps/sky/LinePipeline.h"

ReceivedLine LinePipeline::Received(const ParsedLine& line, int code, const GpsData& record) const
{
    if (m_bOwnSky)
        return {line, code, record, m_skyRecord.gnssSatellites, m_sky.SatellitesChanged(), m_bAllSystems};
    return {line, code, record, record.gnssSatellites, m_record.SatellitesChanged(), m_bAllSystems};
}
