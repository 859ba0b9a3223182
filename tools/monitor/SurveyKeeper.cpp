/*
 * Ties one run's epochs to a stored survey. Epochs go into m_survey even before a position is
 * known, but nothing is saved until the first fix passes Begin's check against the stored site;
 * from then on Epoch saves at intervals and Finish once more. Open has to come first, since it
 * loads the survey the epochs add to. A refusal or a failed save sets m_stopped, after which Epoch
 * and Finish do nothing.
 */
#include "SurveyKeeper.h"

#include <cmath>
#include <sstream>

#include "gps/stats/Geodesy.h"

namespace {

// Both altitudes are set to zero, so a difference in height does not count towards kSamePlace.
double Metres(const GeoPoint& a, const GeoPoint& b)
{
    const LocalTangentPlane plane({a.latitude, a.longitude, 0});
    const Enu enu = plane.ToEnu({b.latitude, b.longitude, 0});
    return std::hypot(enu.east, enu.north);
}

std::string Described(const SurveyStore::Site& site)
{
    std::ostringstream text;
    text.precision(9);
    text << (site.receiver.empty() ? "an unnamed receiver" : "receiver \"" + site.receiver + "\"") << " on "
         << site.source << " at " << site.place.latitude << "," << site.place.longitude;
    return text.str();
}

} // namespace

SurveyKeeper::SurveyKeeper(std::string path, std::string source, double saveEvery)
    : m_path(std::move(path)), m_source(std::move(source)),
      m_saveEveryMs(static_cast<std::uint32_t>(std::lround(saveEvery * 1000)))
{}

bool SurveyKeeper::Open()
{
    if (!m_store.Open(m_path) || !m_store.Load(m_survey)) {
        m_error = m_store.Error();
        return false;
    }
    return true;
}

SurveyKeeper::Outcome SurveyKeeper::Epoch(const FieldEpoch& epoch, const GnssSatelliteList& sky)
{
    if (m_stopped)
        return Outcome::Going;
    if (!m_place && epoch.position) {
        if (const Outcome begun = Begin(*epoch.position); begun != Outcome::Going)
            return begun;
    }
    m_survey.Epoch(epoch, sky);
    if (!m_place)
        return Outcome::Going;
    // The interval counts from the first epoch with a place: with 60 s and a first tick of 1000,
    // the next save comes at the first epoch with a tick of 61000 or more.
    if (!m_savedAt)
        m_savedAt = epoch.tickMs;
    if (epoch.tickMs - *m_savedAt >= m_saveEveryMs) {
        m_savedAt = epoch.tickMs;
        if (!Save())
            return Outcome::Failed;
    }
    return Outcome::Going;
}

SurveyKeeper::Outcome SurveyKeeper::Begin(const GeoPoint& place)
{
    const SurveyStore::Site here{m_recogniser.Identity(), m_source, place};
    if (const auto& stored = m_store.StoredSite()) {
        const bool named = !stored->receiver.empty() && !here.receiver.empty();
        const bool sameReceiver = named ? stored->receiver == here.receiver : stored->source == here.source;
        if (!sameReceiver || Metres(stored->place, place) > kSamePlace) {
            m_error = m_path + " holds the survey of " + Described(*stored) + ", not of " + Described(here) +
                      "; name another file to survey this one";
            m_stopped = true;
            return Outcome::Refused;
        }
    }
    m_place = place;
    // Saving at once records the site and shows at the first fix, not an interval later, whether
    // the store can be written.
    return Save() ? Outcome::Going : Outcome::Failed;
}

bool SurveyKeeper::Save()
{
    if (m_store.Save({m_recogniser.Identity(), m_source, *m_place}, m_survey))
        return true;
    m_error = m_store.Error();
    m_stopped = true;
    return false;
}

bool SurveyKeeper::Finish()
{
    // A stopped keeper returns true, because Epoch has already returned the refusal or failure.
    return m_stopped || !m_place || Save();
}
