#include "SkyModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr double kEarthRadius = 6371000.0;
constexpr double kMinUsableElevation = 10.0;
// The SNR a satellite has on a band: weaker on the second and third frequency, as with a small antenna.
constexpr int kBandLoss[kBandCount] = {0, 6, 3};
// A jammed signal below this is lost: near where receivers lose track under interference.
constexpr int kTrackingThreshold = 25;

bool During(double now, double start, double seconds)
{
    return now >= start && now < start + seconds;
}

bool InSector(double azimuth, double from, double to)
{
    if (to - from >= 360)
        return true;
    return from <= to ? azimuth >= from && azimuth <= to : azimuth >= from || azimuth <= to;
}

double WrapDegrees(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

SkyModel::SkyModel(std::uint64_t seed, int ttffEpochs, double epochSeconds, const std::vector<Constellation>& systems)
    : m_random(seed), m_systems(systems), m_ttffEpochs(std::max(0, ttffEpochs)), m_acquisitionEpochs(m_ttffEpochs),
      m_epochSeconds(epochSeconds)
{
    const auto has = [&](Constellation c) { return std::find(systems.begin(), systems.end(), c) != systems.end(); };
    if (has(Constellation::Gps))
        AddSatellites(Constellation::Gps, 8, 12, 32);
    ColdStart();

    m_latitude = m_random.Uniform(-55, 60);
    m_longitude = m_random.Uniform(-179, 179);
    m_altitude = m_random.Uniform(0, 800);
    const bool driving = m_random.Unit() < 0.5;
    m_speed = driving ? m_random.Uniform(8, 25) : m_random.Uniform(1.0, 1.7);
    m_course = m_random.Uniform(0, 360);

    if (has(Constellation::Glonass))
        AddSatellites(Constellation::Glonass, 5, 8, 24);
    if (has(Constellation::Galileo))
        AddSatellites(Constellation::Galileo, 4, 7, 36);
    if (has(Constellation::BeiDou))
        AddSatellites(Constellation::BeiDou, 3, 8, 37);
    if (m_systems != std::vector{Constellation::Gps})
        ColdStart();
}

void SkyModel::AddSatellites(Constellation system, int minCount, int maxCount, int maxPrn)
{
    const int count = m_random.Between(minCount, maxCount);
    std::vector<int> prns;
    while (static_cast<int>(prns.size()) < count) {
        const int prn = m_random.Between(1, maxPrn);
        if (std::find(prns.begin(), prns.end(), prn) == prns.end())
            prns.push_back(prn);
    }
    std::sort(prns.begin(), prns.end());
    const int obstructed = m_random.Between(1, 2);
    for (int i = 0; i < count; ++i) {
        Satellite s{};
        s.system = system;
        s.prn = prns[static_cast<std::size_t>(i)];
        // The first two sit low on the horizon, so some satellites are always in view but not used.
        s.elevation = i < 2 ? m_random.Uniform(2, 9) : m_random.Uniform(12, 85);
        s.azimuth = m_random.Uniform(0, 360);
        s.elevationRate = m_random.Uniform(-0.01, 0.01);
        s.azimuthRate = m_random.Uniform(-0.02, 0.02);
        s.snrBase = m_random.Uniform(-3, 3);
        s.obstructed = i >= 2 && i < 2 + obstructed;
        m_satellites.push_back(s);
    }
}

void SkyModel::ColdStart()
{
    Restart(m_ttffEpochs);
}

void SkyModel::Restart(int ttffEpochs)
{
    m_acquisitionStart = m_epoch;
    m_acquisitionEpochs = std::max(0, ttffEpochs);
    const int n = static_cast<int>(m_satellites.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    for (int i = n - 1; i > 0; --i)
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(m_random.Between(0, i))]);
    for (int i = 0; i < n; ++i)
        m_satellites[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].acquireOrder = i;
}

void SkyModel::Step()
{
    ++m_epoch;
    const double dt = m_epochSeconds;
    for (Satellite& s : m_satellites) {
        s.azimuth = WrapDegrees(s.azimuth + s.azimuthRate * dt);
        s.elevation += s.elevationRate * dt;
        if (s.elevation < 1 || s.elevation > 89) {
            s.elevationRate = -s.elevationRate;
            s.elevation = std::clamp(s.elevation, 1.0, 89.0);
        }
    }
    if (m_noiseMetres > 0)
        DrawNoise();
    if (m_static)
        return;
    // Wander: the turn rate changes a little each epoch and stays within a gentle bend.
    m_turnRate = std::clamp(m_turnRate + m_random.Uniform(-1, 1), -4.0, 4.0);
    m_course = WrapDegrees(m_course + m_turnRate * dt);
    const double heading = m_course * std::numbers::pi / 180.0;
    const double distance = m_speed * dt;
    const double lat = m_latitude * std::numbers::pi / 180.0;
    m_latitude += distance * std::cos(heading) / kEarthRadius * 180.0 / std::numbers::pi;
    m_longitude += distance * std::sin(heading) / (kEarthRadius * std::cos(lat)) * 180.0 / std::numbers::pi;
    if (m_longitude > 180)
        m_longitude -= 360;
    else if (m_longitude < -180)
        m_longitude += 360;
    m_latitude = std::clamp(m_latitude, -89.0, 89.0);
    m_altitude += m_random.Uniform(-0.3, 0.3);
}

void SkyModel::SetStatic()
{
    m_static = true;
    m_speed = 0;
}

void SkyModel::SetPositionNoise(double metres, std::uint64_t seed)
{
    m_noiseMetres = metres;
    m_noiseRandom = RandomSource(seed ^ 0x6E6F697365ull);
    DrawNoise();
}

void SkyModel::SetSpeed(double metresPerSecond)
{
    m_static = false;
    m_speed = metresPerSecond;
}

void SkyModel::SetPosition(double latitude, double longitude, double altitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_altitude = altitude;
}

double SkyModel::Longitude() const
{
    const double lon = m_longitude + m_noise.longitude;
    return lon > 180 ? lon - 360 : lon < -180 ? lon + 360 : lon;
}

double SkyModel::Gaussian()
{
    // Box-Muller; 1 - Unit() is never 0.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - m_noiseRandom.Unit()));
    return radius * std::cos(2.0 * std::numbers::pi * m_noiseRandom.Unit());
}

void SkyModel::DrawNoise()
{
    // Metres to degrees with the WGS-84 radii of curvature at the true latitude.
    constexpr double a = 6378137.0, e2 = 6.69437999014e-3;
    const double lat = m_latitude * std::numbers::pi / 180.0;
    const double w = 1.0 - e2 * std::sin(lat) * std::sin(lat);
    const double meridian = a * (1.0 - e2) / (w * std::sqrt(w)), primeVertical = a / std::sqrt(w);
    const double east = Gaussian() * m_noiseMetres, north = Gaussian() * m_noiseMetres;
    m_noise.altitude = Gaussian() * 1.5 * m_noiseMetres;
    m_noise.latitude = north / meridian * 180.0 / std::numbers::pi;
    m_noise.longitude = east / (primeVertical * std::cos(lat)) * 180.0 / std::numbers::pi;
}

bool SkyModel::HasFix() const
{
    return EpochsSinceAcquisition() >= m_acquisitionEpochs && UsedCount() >= 4;
}

int SkyModel::SnrOf(const Satellite& s) const
{
    const int n = static_cast<int>(m_satellites.size());
    // Satellites are found one after another across the time to first fix.
    const int found = m_acquisitionEpochs * s.acquireOrder / (n + 1);
    const int tracked = EpochsSinceAcquisition() - found;
    if (tracked < 0)
        return -1;
    const double full = s.obstructed ? 14 + s.snrBase : 22 + 0.3 * s.elevation + s.snrBase;
    const int ramp = std::max(1, m_acquisitionEpochs / 3);
    const double share = std::min(1.0, 0.5 + 0.5 * tracked / ramp);
    return std::clamp(static_cast<int>(std::lround(full * share + m_cn0Offset)), 0, 99);
}

void SkyModel::SetInterference(std::vector<Jam> jams, std::vector<Block> blocks, std::vector<Spoof> spoofs)
{
    m_jams = std::move(jams);
    m_blocks = std::move(blocks);
    m_spoofs = std::move(spoofs);
}

const Spoof* SkyModel::ActiveSpoof(SpoofKind kind) const
{
    for (const Spoof& spoof : m_spoofs)
        if (spoof.kind == kind && During(Seconds(), spoof.start, spoof.seconds))
            return &spoof;
    return nullptr;
}

double SkyModel::TimeOffset() const
{
    const Spoof* spoof = ActiveSpoof(SpoofKind::Time);
    return spoof ? spoof->value : 0.0;
}

double SkyModel::SpoofedNorth() const
{
    double north = 0;
    if (const Spoof* shift = ActiveSpoof(SpoofKind::Shift))
        north += shift->value;
    if (const Spoof* drift = ActiveSpoof(SpoofKind::Drift))
        north += drift->value * (Seconds() - drift->start);
    return north;
}

void SkyModel::BandSignals(const Satellite& s, int snr, SatelliteView& view) const
{
    const double now = Seconds();
    for (int b = 0; b < kBandCount; ++b)
        view.bandSnr[b] = snr > 0 ? std::max(snr - kBandLoss[b], 1) : 0;
    for (const Block& block : m_blocks)
        if (During(now, block.start, block.seconds) && s.elevation <= block.maxElevation &&
            InSector(s.azimuth, block.azimuthFrom, block.azimuthTo))
            for (int& band : view.bandSnr)
                band = 0;
    for (const Jam& jam : m_jams) {
        if (!During(now, jam.start, jam.seconds))
            continue;
        for (int b = 0; b < kBandCount; ++b) {
            const bool jammed = jam.bands.empty() ||
                                std::find(jam.bands.begin(), jam.bands.end(), static_cast<Band>(b)) != jam.bands.end();
            if (jammed && view.bandSnr[b] > 0) {
                const int left = static_cast<int>(std::lround(view.bandSnr[b] - jam.db));
                view.bandSnr[b] = left < kTrackingThreshold ? 0 : left;
            }
        }
    }
    if (const Spoof* flat = ActiveSpoof(SpoofKind::Flat))
        for (int& band : view.bandSnr)
            if (band > 0)
                band = static_cast<int>(std::lround(flat->value));
    if (const Spoof* l1 = ActiveSpoof(SpoofKind::L1Only)) {
        if (view.bandSnr[0] > 0)
            view.bandSnr[0] = std::clamp(static_cast<int>(std::lround(view.bandSnr[0] + l1->value)), 1, 99);
        view.bandSnr[1] = view.bandSnr[2] = 0;
    }
    view.snr = view.bandSnr[0];
}

std::vector<SatelliteView> SkyModel::Satellites() const
{
    const bool fixed = EpochsSinceAcquisition() >= m_acquisitionEpochs;
    std::vector<SatelliteView> out;
    for (const Satellite& s : m_satellites) {
        const int snr = SnrOf(s);
        if (snr < 0)
            continue;
        SatelliteView v;
        v.system = s.system;
        v.prn = s.prn;
        v.elevation = static_cast<int>(std::lround(s.elevation));
        v.azimuth = static_cast<int>(std::lround(s.azimuth)) % 360;
        BandSignals(s, snr, v);
        v.used = fixed && !s.obstructed && s.elevation >= kMinUsableElevation && (snr == 0 || v.snr > 0);
        out.push_back(v);
    }
    return out;
}

int SkyModel::UsedCount() const
{
    const auto sats = Satellites();
    return static_cast<int>(std::count_if(sats.begin(), sats.end(), [](const SatelliteView& v) { return v.used; }));
}

double SkyModel::Pdop() const
{
    const int used = UsedCount();
    return used == 0 ? 0.0 : 1.1 + 8.0 / used;
}

double SkyModel::Hdop() const
{
    return Pdop() * 0.8;
}

double SkyModel::Vdop() const
{
    const double p = Pdop(), h = Hdop();
    return std::sqrt(std::max(0.0, p * p - h * h));
}

} // namespace sim
