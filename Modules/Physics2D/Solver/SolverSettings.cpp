/*
 * Holds the process-wide settings record and hands it out by mutable reference, so a write shows
 * in the next read. Job options are also offered as a clamped copy, which leaves the stored values
 * as written.
 */
#include "Modules/Physics2D/Solver/SolverSettings.h"

#include <algorithm>

namespace Solver2D
{

namespace
{
constinit b2SolverSettings s_SolverSettings{};
}

b2SolverSettings& GetSolverSettings()
{
    return s_SolverSettings;
}

b2SolverJobOptions b2SolverJobOptions::Clamped() const
{
    b2SolverJobOptions out = *this;
    // The pointers lead into the copy, so the stored options stay untouched. An integer option
    // missing from this list would not be clamped; a listed 0 becomes 1.
    int32_t* const values[] = {&out.interpolationPosesPerJob,     &out.newContactsPerJob,
                               &out.collideContactsPerJob,        &out.clearFlagsPerJob,
                               &out.clearBodyForcesPerJob,        &out.syncDiscreteFixturesPerJob,
                               &out.syncContinuousFixturesPerJob, &out.findNearestContactsPerJob,
                               &out.updateTriggerContactsPerJob,  &out.islandSolverCostThreshold,
                               &out.islandSolverBodyCostScale,    &out.islandSolverContactCostScale,
                               &out.islandSolverJointCostScale,   &out.islandSolverBodiesPerJob,
                               &out.islandSolverContactsPerJob};
    for (int32_t* value : values)
        *value = std::clamp(*value, kJobOptionMinimum, kJobOptionMaximum);
    return out;
}

b2SolverJobOptions ReadJobOptions()
{
    return s_SolverSettings.jobOptions.Clamped();
}

} // namespace Solver2D
