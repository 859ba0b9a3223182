#include "SanityChecks.h"

#include "gps/stats/Geodesy.h"

#include <cmath>
#include <string>

namespace {

std::string Metres(double metres)
{
    return std::to_string(static_cast<long long>(std::llround(metres))) + " m";
}

std::string StepName(const BenchStep& step)
{
    if (!step.start)
        return "the hold after the connection";
    return "the hold of run " + std::to_string(step.run) + " " + std::string(StartKindName(*step.start));
}

} // namespace

std::vector<BenchProblem> SanityProblems(const CampaignSettings& campaign, const ReceiverTrack& track)
{
    std::vector<BenchProblem> problems;
    const auto accuracy = track.AllHolds().Accuracy();
    if (campaign.reference && accuracy) {
        const LocalTangentPlane plane({campaign.reference->latitude, campaign.reference->longitude, 0.0});
        const Enu offset = plane.ToEnu({accuracy->mean.latitude, accuracy->mean.longitude, 0.0});
        const double distance = std::hypot(offset.east, offset.north);
        if (distance > kFarReferenceMetres)
            problems.push_back({0, "the reference is " + Metres(distance) + " from the mean of the fixes (more than " +
                                       Metres(kFarReferenceMetres) +
                                       "): check --reference; the accuracy figures measure that distance"});
    }
    // The same note the Field page and the monitor's summary give: the speeds say it moved.
    if (accuracy && track.AllHolds().Moving())
        problems.push_back({0, "moving: accuracy figures describe the track, not the receiver (most fixes reported "
                               "more than a walking pace)"});
    const std::vector<BenchStepOutcome>& steps = track.Steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const BenchStepOutcome& s = steps[i];
        // A receiver timed from the connection and not held has no hold to check.
        if (!s.firstFixMs || track.HoldMs() <= 0 || (s.step.run == 0 && s.hold.Fixes() == 0))
            continue;
        const double atS = static_cast<double>(*s.firstFixMs) / 1000.0;
        if (const auto moved = s.hold.MovedMetres())
            problems.push_back({atS, StepName(s.step) + ": the receiver moved " + Metres(*moved) +
                                         " while held; its accuracy figures include the movement"});
        // The campaign's last hold, cut short by an interruption, is not counted short.
        const bool cut = campaign.interrupted && i + 1 == steps.size();
        if (!cut && s.hold.Fixes() < kFewestHoldFixes)
            problems.push_back({atS, StepName(s.step) + ": " + std::to_string(s.hold.Fixes()) + " fixes (fewer than " +
                                         std::to_string(kFewestHoldFixes) +
                                         "); a longer --hold gives figures that mean more"});
    }
    return problems;
}

int AddSanityProblems(const CampaignSettings& campaign, std::vector<ReceiverResult>& receivers)
{
    int count = 0;
    for (ReceiverResult& receiver : receivers) {
        for (BenchProblem& problem : SanityProblems(campaign, *receiver.track)) {
            receiver.problems.push_back(std::move(problem));
            ++count;
        }
    }
    return count;
}
