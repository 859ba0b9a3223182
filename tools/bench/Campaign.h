#pragma once

#include "BenchOptions.h"

// A start campaign over the sources of the command line; see the usage text. Writes the results,
// the report and the recordings into the output folder, and its progress to standard error.
// Returns the exit status: 0 when every receiver fixed in every run, 1 when one did not, the
// campaign was interrupted or could not begin, 3 when results or recorded bytes were lost.
int RunCampaign(const BenchOptions& options);
