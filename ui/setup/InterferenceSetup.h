#pragma once

#include "gps/stats/InterferenceThresholds.h"

// The interference watch's thresholds in the per-user store: group "Interference", one key per
// threshold named as InterferenceSettingNames() gives them ("drop_warning=8"). Like AllSystems and
// FieldPage, the user sets them in the file; the window only reads them.
// A missing key or a value SetInterferenceSetting refuses leaves that threshold at its default; a
// store that cannot be read cleanly gives every default.
InterferenceThresholds LoadInterferenceThresholds();
