/*
 * Checks that a light probe set is taken or refused as a whole, that realtime coefficients fit the
 * probes they belong to, that the sorted index finds a set by its hash, and that the walk over the
 * cells stays in range. The set tests mostly start from SetInputs, which owns a small grid and
 * hands out pointers into it; SetProbes takes that view and the tests read the outcome back.
 * Refusals show in the return value, the captured log and the data that stayed. The changed
 * callback is counted in a file-wide integer, so a ChangedCounter must be alive while calls are
 * counted.
 */
#include "Runtime/Camera/LightProbeData.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

using lightprobetest::Cells;

namespace
{
Cells Grid()
{
    // Two unit cubes in a row: 3 x 2 x 2 = 12 probes, and six tetrahedra per cube make 12 cells.
    // The counts, messages and cell numbers expected below rest on these figures.
    return lightprobetest::MakeGrid(2, 1, 1, 1.0f, 1000);
}

struct SetInputs
{
    Cells cells = Grid();
    // Sized from cells, so cells must stay declared above it: members are initialized in
    // declaration order.
    std::vector<SphericalHarmonicsL2> coefficients =
        std::vector<SphericalHarmonicsL2>(cells.positions.size());

    // The result only points into this object. Elements changed in place afterwards show through
    // it, but a vector that reallocates leaves its pointer stale, and the SetInputs must outlive
    // every use of the result.
    LightProbeSetData Data() const
    {
        LightProbeSetData data;
        data.positions = cells.positions.data();
        data.coefficients = coefficients.data();
        data.probeCount = cells.positions.size();
        data.tetrahedra = cells.tetrahedra.data();
        data.tetrahedronCount = cells.tetrahedra.size();
        // An empty vector's data() need not be null, so the absence of hull rays is spelled out as
        // a null pointer.
        data.hullRays = cells.hullRays.empty() ? nullptr : cells.hullRays.data();
        data.hullRayCount = cells.hullRays.size();
        return data;
    }
};

int s_ChangedCalls = 0;
void CountChanged()
{
    ++s_ChangedCalls;
}

// Keeps CountChanged registered for one scope. The count is zeroed first, so calls from an earlier
// test don't carry over, and the destructor unregisters even when an ASSERT leaves the test early.
struct ChangedCounter
{
    ChangedCounter()
    {
        s_ChangedCalls = 0;
        EXPECT_TRUE(GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].RegisterWith(&CountChanged));
    }
    ~ChangedCounter()
    {
        GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].UnregisterWith(&CountChanged);
    }
};

// The words are given in storage order: w0 and w1 form the first 64-bit half, w2 and w3 the
// second.
Hash128 Key(uint32_t w0, uint32_t w1, uint32_t w2 = 0, uint32_t w3 = 0)
{
    Hash128 h;
    h.u32[0] = w0, h.u32[1] = w1, h.u32[2] = w2, h.u32[3] = w3;
    return h;
}
} // namespace

TEST(LightProbeData, ASoundSetIsTakenWhole)
{
    SetInputs inputs;
    LightProbeData data;
    ASSERT_TRUE(data.SetProbes(inputs.Data()));
    const LightProbeTetrahedralization view = data.GetTetrahedralization();
    EXPECT_EQ(LightProbeCount(view), 12u);
    EXPECT_EQ(view.tetrahedronCount, 12u);
    EXPECT_EQ(view.hullRays, nullptr);
    int32_t cell = -1;
    // x = 1.5 lies in the second cube, whose cells are numbered 6 to 11. No negative weight means
    // that the point is inside the cell found, not merely near it.
    const Vector4f w = data.Interpolate(Vector3f(1.5f, 0.5f, 0.25f), cell);
    EXPECT_GE(cell, 6); // the second cube
    EXPECT_GE(std::min({w.x, w.y, w.z, w.w}), 0.0f);
}

// Every index of stored cells is checked when the set is given: one bad one refuses the whole set
// with one error, and the probes given before stay.
TEST(LightProbeData, BadIndicesRefuseTheWholeSet)
{
    struct Case
    {
        const char* name;
        // Gets both the owned arrays and the view of them, since some cases spoil an element and
        // others a pointer or a count.
        std::function<void(SetInputs&, LightProbeSetData&)> damage;
        const char* message;
    } cases[] = {
        {"probe past the probes",
         [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[5].indices[1] = 12; },
         "cell 5 names probe 12 of 12"},
        {"negative probe", [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[0].indices[0] = -1; },
         "cell 0 names probe -1"},
        {"fourth index neither a probe nor an outer kind",
         [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[3].indices[3] = -3; },
         "cell 3 names probe -3"},
        {"outer kind in a first three index",
         [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[3].indices[2] = kLightProbeOuterCubic; },
         "cell 3 names probe -1"},
        {"neighbour past the cells",
         [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[11].neighbors[2] = 12; },
         "cell 11 names neighbour 12 of 12 cells"},
        {"negative neighbour other than none",
         [](SetInputs& s, LightProbeSetData&) { s.cells.tetrahedra[2].neighbors[0] = -2; }, "neighbour -2"},
        {"outer cell without hull rays",
         [](SetInputs& s, LightProbeSetData&)
         { s.cells.tetrahedra[4].indices[3] = kLightProbeOuterQuadratic; },
         "cell 4 is an outer cell but there are no hull rays"},
        {"hull rays of another count",
         [](SetInputs& s, LightProbeSetData& d)
         {
             // The vector was empty when the view was made, so filling it has to be followed by
             // setting the view's pointer and count again.
             s.cells.hullRays.assign(3, Vector3f(0, 0, 1));
             d.hullRays = s.cells.hullRays.data();
             d.hullRayCount = 3;
         },
         "3 hull rays for 12 probes"},
        {"missing coefficients", [](SetInputs&, LightProbeSetData& d) { d.coefficients = nullptr; },
         "coefficients are missing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetInputs good;
        LightProbeData data;
        ASSERT_TRUE(data.SetProbes(good.Data()));
        SetInputs bad;
        // Taken before the damage: the cases that edit an index write into the storage this view
        // already points at.
        LightProbeSetData badData = bad.Data();
        c.damage(bad, badData);
        // Created after the good set was given, so the single entry expected belongs to the
        // refused call.
        LogCapture log;
        EXPECT_FALSE(data.SetProbes(badData));
        EXPECT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(data.GetProbeCount(), 12u);
        EXPECT_EQ(data.GetTetrahedralization().tetrahedronCount, 12u);
        // The kept cells are the sound ones.
        for (uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(data.GetTetrahedralization().tetrahedra[i].indices[1],
                      good.cells.tetrahedra[i].indices[1]);
    }
}

// Realtime coefficients are taken only at the probe count (or empty with no probes); a refused
// array changes nothing and runs no callback.
TEST(LightProbeData, RealtimeDataMustMatchTheProbeCount)
{
    SetInputs inputs;
    LightProbeData data;
    ASSERT_TRUE(data.SetProbes(inputs.Data()));
    ChangedCounter counter;
    std::vector<SphericalHarmonicsL2> realtime(12);
    // A value no other array here holds, which tells later whether this array was the one kept.
    realtime[3].sh[1][4] = 2.5f;
    struct Case
    {
        // One short, one over, none, then the exact count. The accepted case comes last so that
        // its array is the one examined after the loop.
        size_t count;
        bool accepted;
    } cases[] = {{11, false}, {13, false}, {0, false}, {12, true}};
    int expectedCalls = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        LogCapture log;
        std::vector<SphericalHarmonicsL2> array(c.count);
        if (c.count == 12)
            array = realtime;
        EXPECT_EQ(SetLightProbesRealtimeData(data, array.data(), c.count), c.accepted);
        expectedCalls += c.accepted ? 1 : 0;
        EXPECT_EQ(s_ChangedCalls, expectedCalls);
        EXPECT_EQ(log.Count("Realtime light probe data ignored"), c.accepted ? 0u : 1u);
    }
    ASSERT_EQ(data.GetRealtimeCoefficients().size(), 12u);
    EXPECT_EQ(data.GetRealtimeCoefficients()[3].sh[1][4], 2.5f);

    // A wrong count after a good one keeps the good one.
    EXPECT_FALSE(SetLightProbesRealtimeData(data, realtime.data(), 5));
    EXPECT_EQ(data.GetRealtimeCoefficients()[3].sh[1][4], 2.5f);

    // No probes: only the empty array is taken.
    LightProbeData empty;
    // Zero coefficients match zero probes, so this counts as accepted and runs the callback like
    // any other accepted array.
    EXPECT_TRUE(SetLightProbesRealtimeData(empty, nullptr, 0));
    EXPECT_EQ(s_ChangedCalls, expectedCalls + 1);
    EXPECT_FALSE(SetLightProbesRealtimeData(empty, realtime.data(), 12));
    EXPECT_EQ(s_ChangedCalls, expectedCalls + 1);
}

// A new probe count drops the realtime coefficients (they no longer match the probes).
TEST(LightProbeData, ANewProbeCountDropsTheRealtimeData)
{
    SetInputs inputs;
    LightProbeData data;
    ASSERT_TRUE(data.SetProbes(inputs.Data()));
    std::vector<SphericalHarmonicsL2> realtime(12);
    ASSERT_TRUE(SetLightProbesRealtimeData(data, realtime.data(), 12));
    // Giving 12 probes again leaves the count unchanged, and the realtime array survives.
    ASSERT_TRUE(data.SetProbes(inputs.Data()));
    EXPECT_EQ(data.GetRealtimeCoefficients().size(), 12u);
    // A single cube has 2 x 2 x 2 = 8 probes, so the 12 realtime coefficients no longer fit.
    Cells smaller = lightprobetest::MakeGrid(1, 1, 1, 1.0f, 1000);
    std::vector<SphericalHarmonicsL2> coefficients(smaller.positions.size());
    LightProbeSetData set;
    set.positions = smaller.positions.data();
    set.coefficients = coefficients.data();
    set.probeCount = smaller.positions.size();
    set.tetrahedra = smaller.tetrahedra.data();
    set.tetrahedronCount = smaller.tetrahedra.size();
    ASSERT_TRUE(data.SetProbes(set));
    EXPECT_TRUE(data.GetRealtimeCoefficients().empty());
}

TEST(LightProbeData, NoCurrentProbesWithoutTheLightingCode)
{
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    // Static, so the captureless lambda can return its address; the provider is reset below so
    // that nothing stays set for other tests.
    static LightProbeData probes;
    SetCurrentLightProbesProvider([]() -> LightProbeData* { return &probes; });
    EXPECT_EQ(GetCurrentLightProbes(), &probes);
    SetCurrentLightProbesProvider(nullptr);
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
}

// Keys sort as two native 64-bit halves, the first half first: in the first half the second word is
// the high one.
TEST(LightProbeSetIndex, SortedByTheTwoHalvesAndFoundByKey)
{
    const LightProbeSetRecord sets[] = {
        {Key(2, 0), 20, 1},        {Key(1, 1), 11, 2}, {Key(0, 0, 1, 0), 1, 3},
        {Key(0, 0, 0, 1), 100, 4}, {Key(2, 0), 21, 5}, {Key(0, 0, 5, 0), 5, 6},
    };
    dynamic_array<LightProbeSetIndexEntry> index(kMemDynamicArray);
    index.push_back(LightProbeSetIndexEntry{Key(9, 9), {Key(9, 9), 99, 0}}); // cleared first
    BuildLightProbeSetIndex(sets, std::size(sets), index);
    ASSERT_EQ(index.size(), 6u);
    // As (first half, second half) on a little-endian machine the keys are 1: (0, 1), 5: (0, 5),
    // 100: (0, 2^32), 20 and 21: (2, 0), 11: (2^32 + 1, 0). Comparing word by word would wrongly
    // put 11 before 20, and 100 before 1. The equal keys keep their input order.
    const int32_t order[] = {1, 5, 100, 20, 21, 11};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(index[i].record.firstProbe, order[i]) << i;
        EXPECT_TRUE(index[i].key == index[i].record.hash);
    }
    EXPECT_EQ(FindLightProbeSet(index, Key(1, 1)), 11);
    EXPECT_EQ(FindLightProbeSet(index, Key(2, 0)), 20); // the first of two equal keys
    EXPECT_EQ(FindLightProbeSet(index, Key(0, 0, 0, 1)), 100);
    EXPECT_EQ(FindLightProbeSet(index, Key(0, 0, 5, 0)), 5);
    // Absent keys: one that falls between stored ones, the leftover entry's key, and one beyond
    // the largest.
    EXPECT_EQ(FindLightProbeSet(index, Key(1, 0)), -1);
    EXPECT_EQ(FindLightProbeSet(index, Key(9, 9)), -1);
    EXPECT_EQ(FindLightProbeSet(index, Key(3, 3, 3, 3)), -1);
    BuildLightProbeSetIndex(sets, 0, index);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(FindLightProbeSet(index, Key(1, 1)), -1);
}

// Cells with indices drawn around and past the valid ranges (as damaged stored data has them): the
// walk over the raw cells stays inside them and ends at a cell of the set, and the set is accepted
// exactly when every index is usable.
TEST(LightProbeData, DamagedIndicesNeverLeadTheWalkOutside)
{
    // The fixed seed makes the rounds repeat from run to run, so a reported round number can be
    // reproduced.
    std::minstd_rand engine(3);
    // Both ends are included: pick(0, 2) gives 0, 1 or 2.
    auto pick = [&](int32_t from, int32_t to) { return from + int32_t(engine() % uint32_t(to - from + 1)); };
    for (int round = 0; round < 400; ++round)
    {
        Cells cells = Grid();
        const int32_t probes = int32_t(cells.positions.size());
        const int32_t count = int32_t(cells.tetrahedra.size());
        bool sound = true;
        const int damaged = pick(0, 2);
        for (int d = 0; d < damaged; ++d)
        {
            LightProbeTetrahedron& cell = cells.tetrahedra[size_t(pick(0, count - 1))];
            const int v = pick(0, 3);
            if (pick(0, 1) == 0)
            {
                // With 12 probes this draws -3 to 14: both outer kinds, one value below them, the
                // valid range and three past its end.
                cell.indices[v] = pick(-3, probes + 2);
                const bool outer = v == 3 && (cell.indices[v] == -1 || cell.indices[v] == -2);
                // No hull rays: an outer kind is unusable too.
                sound = sound && !outer && cell.indices[v] >= 0 && cell.indices[v] < probes;
            }
            else
            {
                cell.neighbors[v] = pick(-3, count + 2);
                // -1 stands for no neighbour and is valid. Only the range counts: a link to the
                // wrong cell is still accepted, so the walk has to end even when the links make no
                // geometric sense.
                sound = sound && cell.neighbors[v] >= -1 && cell.neighbors[v] < count;
            }
        }
        // The points reach well beyond the grid, so many walks head out through its hull.
        const Vector3f p(float(pick(-20, 40)) * 0.1f, float(pick(-20, 30)) * 0.1f,
                         float(pick(-20, 30)) * 0.1f);
        // The starting cell may itself be out of range, as a stale hint would be.
        int32_t cell = pick(-2, count + 2);
        // Runs on the raw cells before SetProbes has checked them, so the walk's own bounds are
        // what is tested.
        FindTetrahedronAndWeights(cells.View(), p, cell);
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, count);

        SetInputs inputs;
        // Only the cells are replaced. The coefficients still fit, because the damage never
        // changes the number of probes.
        inputs.cells = cells;
        LightProbeData data;
        LogCapture log;
        ASSERT_EQ(data.SetProbes(inputs.Data()), sound) << round;
        EXPECT_EQ(log.entries().size(), sound ? 0u : 1u);
        if (sound)
        {
            int32_t walked = -1;
            const Vector4f w = data.Interpolate(p, walked);
            // Asserted before the cell is used to evaluate; the resulting harmonics aren't
            // compared with anything.
            ASSERT_GE(walked, 0);
            SphericalHarmonicsL2 sh;
            data.EvaluateCombinedSH(walked, w, sh);
        }
    }
}
