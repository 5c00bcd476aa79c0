// The light probes object: its stored form, the checks a loaded object's data goes through, the
// lighting settings' probe counts and the render loops' current probes it answers, the probe-set
// records and their look-up, and the GI output it takes as realtime SH.
#include "Runtime/Camera/Component/LightProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Tests/LightProbeTestCells.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Has static storage because CountChanged is registered as a plain function without user data. It
// outlives a test, so SetUp sets it back to 0.
int s_ChangedCalls = 0;
void CountChanged()
{
    ++s_ChangedCalls;
}

// Makes a distinct hash from a small number: the word goes first, its complement last and the
// middle stays zero. HashOf(7) and HashOf(8) therefore differ in two places, and even HashOf(0)
// would not be all zero.
Hash128 HashOf(uint32_t word)
{
    Hash128 hash{};
    hash.u32[0] = word;
    hash.u32[3] = ~word;
    return hash;
}

class LightProbesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_PreviousSettings = GetLightmapSettings();
        s_ChangedCalls = 0;
        // The callback table is global, so TearDown has to unregister the same function, or the
        // tests that follow would go on counting.
        GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].RegisterWith(&CountChanged);
    }
    void TearDown() override
    {
        GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].UnregisterWith(&CountChanged);
        // MakeCurrent replaces the settings in the context without putting the old ones back. That
        // happens here, before the base class tears the environment down.
        SetManagerInContext(kManagerLightmapSettings, m_PreviousSettings);
        EngineTest::TearDown();
    }

    LightProbes* NewProbes() { return NewManagerObject<LightProbes>(); }

    // A 2 × 1 × 1 grid of cells (12 probes), each probe's baked SH coefficient i of channel c being
    // probe + c + i / 10, occlusion as asked.
    void Fill(LightProbes& probes, bool occlusion, const std::vector<LightProbeSetRecord>& sets)
    {
        // Two cells in a row with one in the other directions have 3 x 2 x 2 = 12 corners, which
        // is where the literal 12 in the tests comes from.
        m_Cells = lightprobetest::MakeGrid(2, 1, 1, 1.0f, 1000);
        m_Coefficients.assign(m_Cells.positions.size(), SphericalHarmonicsL2{});
        for (size_t p = 0; p < m_Coefficients.size(); ++p)
            for (size_t c = 0; c < kSHChannelCount; ++c)
                for (size_t i = 0; i < kSHCoefficientCount; ++i)
                    m_Coefficients[p].sh[c][i] = float(p) + float(c) + float(i) / 10.0f;
        // The values are made in either case; only the pointer set below decides whether the
        // object gets them. A null pointer stands for probes without occlusion.
        m_Occlusion.assign(m_Cells.positions.size(), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
        LightProbeSetData data;
        data.positions = m_Cells.positions.data();
        data.coefficients = m_Coefficients.data();
        data.occlusion = occlusion ? m_Occlusion.data() : nullptr;
        data.probeCount = m_Cells.positions.size();
        data.tetrahedra = m_Cells.tetrahedra.data();
        data.tetrahedronCount = m_Cells.tetrahedra.size();
        // What data() returns for an empty vector is unspecified, so having no rays is passed as
        // an explicit null with a count of 0.
        data.hullRays = m_Cells.hullRays.empty() ? nullptr : m_Cells.hullRays.data();
        data.hullRayCount = m_Cells.hullRays.size();
        // Success is expected here, so pass only records that lie inside the 12 probes. Tests that
        // want a refusal call SetData themselves.
        EXPECT_TRUE(probes.SetData(data, sets.data(), sets.size()));
    }

    // The probes become the current lighting settings' probes.
    void MakeCurrent(LightProbes* probes)
    {
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(settings, nullptr);
        settings->SetLightProbes(PPtr<Object>(probes));
        SetManagerInContext(kManagerLightmapSettings, settings);
    }

    // The source arrays of the last Fill, kept so that tests can compare against them or hand them
    // to SetData again. Another Fill overwrites them, so they describe only the object filled
    // last.
    lightprobetest::Cells m_Cells;
    std::vector<SphericalHarmonicsL2> m_Coefficients;
    std::vector<Vector4f> m_Occlusion;
    LogCapture m_Log;

private:
    LightmapSettings* m_PreviousSettings = nullptr;
};

TEST_F(LightProbesTest, KeepsProbesCellsAndProbeSetsThroughItsStoredForm)
{
    for (const bool occlusion : {false, true})
    {
        SCOPED_TRACE(occlusion ? "with occlusion" : "without occlusion");
        LightProbes* probes = NewProbes();
        ASSERT_NE(probes, nullptr);
        EXPECT_EQ(probes->GetProbeCount(), 0u) << "a new object has no probes";
        // The first set covers probes 0 and 1, the second probes 2 to 5. Probes 6 to 11 belong to
        // no set, which is allowed.
        Fill(*probes, occlusion, {{HashOf(7), 0, 2}, {HashOf(9), 2, 4}});
        ASSERT_EQ(probes->GetProbeCount(), m_Cells.positions.size());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*probes, bytes, 0));

        LightProbes* copy = NewProbes();
        ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
        copy->AwakeFromLoad(kAwakeAfterLoading);
        ASSERT_EQ(copy->GetProbeCount(), m_Cells.positions.size());
        EXPECT_EQ(copy->GetOcclusionCount(), occlusion ? m_Cells.positions.size() : 0u);
        const LightProbeTetrahedralization view = copy->GetData().GetTetrahedralization();
        ASSERT_EQ(view.tetrahedronCount, m_Cells.tetrahedra.size());
        for (size_t t = 0; t < m_Cells.tetrahedra.size(); ++t)
            for (int v = 0; v < 4; ++v)
            {
                EXPECT_EQ(view.tetrahedra[t].indices[v], m_Cells.tetrahedra[t].indices[v]);
                EXPECT_EQ(view.tetrahedra[t].neighbors[v], m_Cells.tetrahedra[t].neighbors[v]);
            }
        // Floats are compared exactly here and below, because storing and reading back must return
        // the same values without rounding.
        EXPECT_EQ(view.tetrahedra[1].matrix[5], m_Cells.tetrahedra[1].matrix[5]);
        for (size_t p = 0; p < m_Cells.positions.size(); ++p)
        {
            EXPECT_EQ(view.positions[p].x, m_Cells.positions[p].x);
            EXPECT_EQ(view.positions[p].z, m_Cells.positions[p].z);
            // Fill gives probe p the value p + 2.8 here and p + 1.3 on the next line, so a shifted
            // coefficient within a channel would show.
            EXPECT_EQ(copy->GetData().GetBakedCoefficients()[p].sh[2][8], m_Coefficients[p].sh[2][8]);
            EXPECT_EQ(copy->GetData().GetBakedCoefficients()[p].sh[1][3], m_Coefficients[p].sh[1][3]);
        }
        dynamic_array<LightProbeSetRecord> records(kMemTempAlloc);
        LightProbesCollectProbeSets(*copy, records);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].hash, HashOf(9));
        EXPECT_EQ(records[1].firstProbe, 2);
        EXPECT_EQ(records[1].probeCount, 4);
        // The look-up answers with the set's first probe, not with the record's index: HashOf(9)
        // is in record 1 but gives 2. An unknown hash gives -1, since 0 is a valid first probe.
        EXPECT_EQ(LightProbesFindProbeSet(records, HashOf(9)), 2);
        EXPECT_EQ(LightProbesFindProbeSet(records, HashOf(7)), 0);
        EXPECT_EQ(LightProbesFindProbeSet(records, HashOf(8)), -1);

        // A cut stream reads what it can and refuses the rest: never more probes than were stored.
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        cut.assign(bytes.begin(), bytes.begin() + bytes.size() / 2);
        LightProbes* partial = NewProbes();
        EXPECT_FALSE(ReadObjectFromMemory(*partial, cut, 0));
        // The awake step runs even after a failed read and has to cope with arrays of unequal
        // length. How many probes are left depends on where the cut fell, hence an upper limit and
        // no exact count.
        partial->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_LE(partial->GetProbeCount(), m_Cells.positions.size());
        EXPECT_TRUE(partial->GetProbeSets().empty()) << "the records come last and were cut away";
    }
}

TEST_F(LightProbesTest, UnsoundStoredDataLeavesNoProbesAndNamesTheProblem)
{
    struct Case
    {
        const char* name;
        // Edits the stored arrays of a sound object directly, so that one rule is broken at a
        // time.
        std::function<void(LightProbes&)> spoil;
        const char* message;
        bool probesKept;
    };
    // With 12 probes the first case writes index 12, the smallest that is out of range. The last
    // two leave 11 coefficients and 1 occlusion value for 12 positions; occlusion has to be given
    // for all probes or for none.
    const Case cases[] = {
        {"a cell names a probe past the probes",
         [](LightProbes& p) { p.m_Tetrahedra[0].indices[2] = int32_t(p.m_Positions.size()); }, "names probe",
         false},
        {"a neighbour past the cells",
         [](LightProbes& p) { p.m_Tetrahedra[0].neighbors[0] = int32_t(p.m_Tetrahedra.size()) + 3; },
         "names neighbour", false},
        {"fewer coefficients than positions", [](LightProbes& p) { p.m_BakedCoefficients.pop_back(); },
         "baked coefficients", false},
        {"occlusion for some probes only", [](LightProbes& p) { p.m_BakedOcclusion.resize(1); },
         "occlusion values", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.Clear();
        LightProbes* probes = NewProbes();
        // Filled with occlusion, so that the last case has 12 values to cut down to one.
        Fill(*probes, true, {{HashOf(1), 0, 2}});
        c.spoil(*probes);
        probes->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_EQ(m_Log.Count(c.message), 1u);
        EXPECT_EQ(probes->GetProbeCount(), 0u);
        EXPECT_TRUE(probes->m_Positions.empty()) << "the stored arrays follow the refused data";
        EXPECT_TRUE(probes->GetProbeSets().empty()) << "no probe set can be placed among no probes";
    }

    // Probe-set records outside the probes are dropped one by one; the probes stay.
    struct Placement
    {
        int32_t first, count;
        bool kept;
    };
    // A record may end exactly at the last probe (11 + 1 = 12) but not past it (11 + 2 = 13). An
    // empty record at 12 is still kept. INT32_MAX + 2 does not fit into 32 bits, so the range
    // check must not rely on a plain int32_t sum.
    const Placement placements[] = {{0, 12, true},  {11, 1, true}, {11, 2, false},       {-1, 1, false},
                                    {0, -1, false}, {12, 0, true}, {INT32_MAX, 2, false}};
    for (const Placement& place : placements)
    {
        SCOPED_TRACE(testing::Message() << place.first << " + " << place.count);
        m_Log.Clear();
        LightProbes* probes = NewProbes();
        probes->AwakeFromLoad(kAwakeAfterLoading);
        Fill(*probes, false, {});
        ASSERT_EQ(probes->GetProbeCount(), 12u);
        // The first record is sound in every case, so a size of 1 or 2 afterwards shows that only
        // the second was judged.
        const LightProbeSetRecord records[] = {{HashOf(2), 0, 1}, {HashOf(3), place.first, place.count}};
        LightProbeSetData data;
        data.positions = m_Cells.positions.data();
        data.coefficients = m_Coefficients.data();
        data.probeCount = m_Cells.positions.size();
        data.tetrahedra = m_Cells.tetrahedra.data();
        data.tetrahedronCount = m_Cells.tetrahedra.size();
        // False means here that a record was dropped, not that the call did nothing: the probes
        // and the sound record are in place afterwards.
        EXPECT_EQ(probes->SetData(data, records, 2), place.kept);
        EXPECT_EQ(probes->GetProbeCount(), 12u);
        EXPECT_EQ(probes->GetProbeSets().size(), place.kept ? 2u : 1u);
        EXPECT_EQ(m_Log.Count("it is not kept."), place.kept ? 0u : 1u);
    }
}

TEST_F(LightProbesTest, TheCurrentSettingsProbesAnswerTheCountsAndTheRenderLoopsProbes)
{
    EXPECT_EQ(GetLightProbes(), nullptr);
    MakeCurrent(nullptr);
    EXPECT_EQ(GetLightProbes(), nullptr);
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    EXPECT_FALSE(HasLightProbeData(*GetLightmapSettings()));

    for (const bool occlusion : {false, true})
    {
        LightProbes* probes = NewProbes();
        MakeCurrent(probes);
        EXPECT_EQ(GetLightProbes(), probes);
        // The addresses are compared: the render loops get the object's own data and not a copy,
        // so the pointer must not be used after the object is gone.
        EXPECT_EQ(GetCurrentLightProbes(), &probes->GetData());
        EXPECT_FALSE(HasLightProbeData(*GetLightmapSettings())) << "no probes yet";
        // Filled after it became current: the settings refer to the object, so new data counts
        // without setting the probes again.
        Fill(*probes, occlusion, {});
        EXPECT_TRUE(HasLightProbeData(*GetLightmapSettings()));
        EXPECT_EQ(HasLightProbeSecondaryData(*GetLightmapSettings()), occlusion);
        EXPECT_EQ(GetLightProbesProbeCount(*probes), 12u);
    }
    // Another kind of object named as the probes counts as none.
    LightmapSettings* settings = GetLightmapSettings();
    // The reference is typed as a plain Object and accepts anything, here the settings themselves.
    // The look-up has to check the class, or a cast would treat the wrong object as probes.
    settings->SetLightProbes(PPtr<Object>(settings));
    EXPECT_EQ(GetLightProbes(), nullptr);
    EXPECT_FALSE(HasLightProbeData(*settings));
}

TEST_F(LightProbesTest, GIOutputBecomesTheRealtimeSHOnlyForTheProbeCount)
{
    LightProbes* probes = NewProbes();
    Fill(*probes, false, {});
    const size_t n = probes->GetProbeCount();
    // Each of the 12 probes takes 27 floats, 9 coefficients times 3 channels. The values are all
    // different and exact in a float, so a swapped index shows and no tolerance is needed.
    std::vector<float> output(n * kLightProbeGIOutputFloats);
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = float(i) * 0.5f;
    ASSERT_TRUE(LightProbesSetGIOutput(*probes, output.data(), n));
    EXPECT_EQ(s_ChangedCalls, 1);
    // Keeps a reference, so the loop over the refused calls can look at the same array and see
    // that it was left alone.
    const dynamic_array<SphericalHarmonicsL2>& realtime = probes->GetData().GetRealtimeCoefficients();
    ASSERT_EQ(realtime.size(), n);
    // Coefficient k of channel c is float k * 3 + c of the probe's record.
    for (size_t p = 0; p < n; ++p)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            for (size_t c = 0; c < kSHChannelCount; ++c)
                ASSERT_EQ(realtime[p].sh[c][k], output[p * 27 + k * 3 + c]) << p << " " << k << " " << c;

    struct Refused
    {
        const float* output;
        size_t count;
    };
    // One probe too few, one too many, and a count without data. A null pointer is accepted only
    // together with a count of 0, which clears the values.
    const Refused refused[] = {{output.data(), n - 1}, {output.data(), n + 1}, {nullptr, n}};
    for (const Refused& r : refused)
    {
        m_Log.Clear();
        EXPECT_FALSE(LightProbesSetGIOutput(*probes, r.output, r.count));
        EXPECT_EQ(m_Log.Count("GI output for"), 1u);
        // Float 27 is the first one of probe 1, with the value 13.5.
        EXPECT_EQ(realtime[1].sh[0][0], output[27]) << "nothing changed";
    }
    EXPECT_EQ(s_ChangedCalls, 1) << "no callback for a refusal";

    // No output: the realtime SH is taken away.
    ASSERT_TRUE(LightProbesSetGIOutput(*probes, nullptr, 0));
    // Taking the values away is a change too and runs the callback.
    EXPECT_EQ(s_ChangedCalls, 2);
    for (size_t p = 0; p < n; ++p)
        EXPECT_EQ(probes->GetData().GetRealtimeCoefficients()[p].sh[2][4], 0.0f);
    LightProbes* empty = NewProbes();
    // With no probes a count of 0 is also the matching count, so the call succeeds and has nothing
    // to clear.
    EXPECT_TRUE(LightProbesSetGIOutput(*empty, nullptr, 0));
}
} // namespace
