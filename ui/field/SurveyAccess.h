#pragma once

#include <functional>

class SiteSurvey;

// Where the run's site survey is read: runs the reader given on the survey, under its owner's lock
// (FieldEpochQueue::ReadSurvey).
using SurveyAccess = std::function<void(const std::function<void(const SiteSurvey&)>&)>;
