#pragma once

#include "ResultsJson.h"

#include <vector>

// What makes a receiver's figures doubtful, each a problem of its own in the results:
// - a reference farther than kFarReferenceMetres from the mean of the fixes (a typo, or the wrong
//   place): its accuracy figures measure that distance;
// - a receiver that reported speeds above a walking pace over most of its fixes (IsMovingTrack);
// - a hold in which the receiver moved (HoldMotion tells how that is decided);
// - a hold with fewer than kFewestHoldFixes fixes, too few for its figures to mean much.
inline constexpr double kFarReferenceMetres = 1000.0;
inline constexpr int kFewestHoldFixes = 3;

std::vector<BenchProblem> SanityProblems(const CampaignSettings& campaign, const ReceiverTrack& track);

// Adds each receiver's problems to it; returns how many there are in all.
int AddSanityProblems(const CampaignSettings& campaign, std::vector<ReceiverResult>& receivers);
