#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "SurveyStore.h"
#include "gps/receiver/ReceiverFamilies.h"
#include "gps/stats/SiteSurvey.h"

// satlook-monitor --survey: a site survey kept in a store. It is begun, or goes on, at the run's first
// fix: the store must be new or have been begun with this receiver at this place. The survey is
// saved every `saveEvery` seconds of arrival time and at the end.
//
// The same receiver: both said what they are and it is the same, or else both were read from the
// same source. The same place: within kSamePlace metres.
class SurveyKeeper {
public:
    // A receiver standing still drifts by metres; a survey from 500 m away sees another horizon.
    static constexpr double kSamePlace = 500.0;
    static constexpr double kDefaultSaveSeconds = 60.0;

    SurveyKeeper(std::string path, std::string source, double saveEvery = kDefaultSaveSeconds);

    // Opens the store and loads its survey; false when it is not one (Error()).
    bool Open();

    enum class Outcome { Going, Refused, Failed };
    // A line the reader cut: what the receiver says of itself.
    void Line(const ParsedLine& line) { m_recogniser.Line(line); }
    // A closed epoch with the satellites in view. Refused: the store is another receiver's or
    // place's; Failed: it could not be written. Either way Error() says why and the survey stops.
    Outcome Epoch(const FieldEpoch& epoch, const GnssSatelliteList& sky);
    // Saves what is not saved yet; false when it could not be written. Nothing to do once stopped.
    bool Finish();

    const SiteSurvey& Survey() const { return m_survey; }
    const std::string& Error() const { return m_error; }

private:
    Outcome Begin(const GeoPoint& place);
    bool Save();

    std::string m_path, m_source;
    std::uint32_t m_saveEveryMs;
    SurveyStore m_store;
    SiteSurvey m_survey;
    FamilyRecogniser m_recogniser;
    std::optional<GeoPoint> m_place; // the run's first fix, once the store took it
    std::optional<std::uint32_t> m_savedAt;
    bool m_stopped = false;
    std::string m_error;
};
