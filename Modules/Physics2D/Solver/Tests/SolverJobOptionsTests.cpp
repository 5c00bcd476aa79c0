// The task-parallel step's job options: the values the solver holds before the settings write them,
// the 1..1,000,000 clamp every task's read goes through, and reads that follow the settings' copy.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

#include "Modules/Physics2D/Solver/SolverSettings.h"

using namespace Solver2D;

namespace
{
// Drives every integer option through one table of member pointers, so the same loops check
// initial values and clamping without a test per field. The first two tests work on local objects.
// The last one writes through the reference from GetSolverSettings, so it changes state shared
// with other tests and has to put it back before it ends. An integer option is covered by the
// loops only if it has a row in the table.
struct OptionField
{
    const char* name;
    // Applied as options.*(f.field). It also identifies the row when the clamp test skips the
    // field it has just written.
    int32_t b2SolverJobOptions::*field;
    // Has to lie within 1..1,000,000, because the clamp test expects untouched fields to leave
    // Clamped() with this same value.
    int32_t initial;
};

const OptionField kFields[] = {
    {"interpolationPosesPerJob", &b2SolverJobOptions::interpolationPosesPerJob, 100},
    {"newContactsPerJob", &b2SolverJobOptions::newContactsPerJob, 10},
    {"collideContactsPerJob", &b2SolverJobOptions::collideContactsPerJob, 100},
    {"clearFlagsPerJob", &b2SolverJobOptions::clearFlagsPerJob, 250},
    {"clearBodyForcesPerJob", &b2SolverJobOptions::clearBodyForcesPerJob, 250},
    {"syncDiscreteFixturesPerJob", &b2SolverJobOptions::syncDiscreteFixturesPerJob, 50},
    {"syncContinuousFixturesPerJob", &b2SolverJobOptions::syncContinuousFixturesPerJob, 50},
    {"findNearestContactsPerJob", &b2SolverJobOptions::findNearestContactsPerJob, 100},
    {"updateTriggerContactsPerJob", &b2SolverJobOptions::updateTriggerContactsPerJob, 100},
    {"islandSolverCostThreshold", &b2SolverJobOptions::islandSolverCostThreshold, 100},
    {"islandSolverBodyCostScale", &b2SolverJobOptions::islandSolverBodyCostScale, 1},
    {"islandSolverContactCostScale", &b2SolverJobOptions::islandSolverContactCostScale, 10},
    {"islandSolverJointCostScale", &b2SolverJobOptions::islandSolverJointCostScale, 10},
    {"islandSolverBodiesPerJob", &b2SolverJobOptions::islandSolverBodiesPerJob, 50},
    {"islandSolverContactsPerJob", &b2SolverJobOptions::islandSolverContactsPerJob, 50},
};

TEST(World2DParallel, JobOptionsStartAtTheSolversInitialValues)
{
    const b2SolverJobOptions options;
    EXPECT_FALSE(options.useMultithreading);
    EXPECT_FALSE(options.useConsistencySorting);
    for (const OptionField& f : kFields)
        EXPECT_EQ(options.*(f.field), f.initial) << f.name;
}

TEST(World2DParallel, JobOptionsAreClampedIntoOneToAMillion)
{
    struct Case
    {
        int32_t stored, read;
    };
    // Values on both sides of each bound, such as 0 to 1 and 1000001 to 1000000, plus the two int
    // extremes, where a clamp that subtracts could overflow.
    const Case cases[] = {{0, 1},
                          {-5, 1},
                          {INT_MIN, 1},
                          {1, 1},
                          {77, 77},
                          {1000000, 1000000},
                          {1000001, 1000000},
                          {INT_MAX, 1000000}};
    for (const OptionField& f : kFields)
    {
        for (const Case& c : cases)
        {
            // A fresh object for each case keeps just one field away from its initial value, which
            // the check of the other fields relies on.
            b2SolverJobOptions options;
            // The flag starts false, so only a true value can show that Clamped() carries it over.
            options.useMultithreading = true;
            options.*(f.field) = c.stored;
            const b2SolverJobOptions clamped = options.Clamped();
            EXPECT_EQ(clamped.*(f.field), c.read) << f.name << " " << c.stored;
            EXPECT_TRUE(clamped.useMultithreading);
            // The other fields keep their values.
            for (const OptionField& other : kFields)
                if (other.field != f.field)
                {
                    EXPECT_EQ(clamped.*(other.field), other.initial) << f.name << " / " << other.name;
                }
        }
    }
}

TEST(World2DParallel, EachReadFollowsTheSettingsCopy)
{
    b2SolverJobOptions& stored = GetSolverSettings().jobOptions;
    // A copy by value, taken before the first write. The EXPECT checks carry on after a failure,
    // so the restore below still runs; an ASSERT would return early and leave the changed values
    // to later tests.
    const b2SolverJobOptions saved = stored;
    stored.collideContactsPerJob = 0;
    stored.useConsistencySorting = true;
    EXPECT_EQ(ReadJobOptions().collideContactsPerJob, 1);
    EXPECT_TRUE(ReadJobOptions().useConsistencySorting);
    stored.collideContactsPerJob = 4000000;
    EXPECT_EQ(ReadJobOptions().collideContactsPerJob, 1000000);
    EXPECT_EQ(stored.collideContactsPerJob, 4000000); // the stored copy is left as written
    stored = saved;
    // Also needs the shared settings to have held the initial 100 when this test began.
    EXPECT_EQ(ReadJobOptions().collideContactsPerJob, 100);
}
} // namespace
