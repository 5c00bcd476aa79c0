// The realtime GI manager over data our precompute wrote: a closed unit box of six systems packed
// into one 64 × 64 atlas, loaded from its GI folder like a scene's, stepped through the per-frame
// update, and its irradiance atlas texels decoded and checked against the analytic
// point-to-rectangle form factor in double precision, at one and at eight workers; and the box's
// probe set placed in the light probes' output, its SH checked against the box's uniform radiance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GIPrecompute.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kWall = 16;
constexpr int32_t kAtlas = 64;

Hash128 HashOf(const GIKit::GeoGuid& id)
{
    Hash128 hash{};
    std::memcpy(hash.u32, &id, sizeof(hash.u32));
    return hash;
}

// Form factor from a point to an a × b rectangle in a parallel plane at distance c, the point
// below one corner.
double CornerFormFactor(double a, double b, double c)
{
    const double A = a / c, B = b / c;
    const double sa = std::sqrt(1 + A * A), sb = std::sqrt(1 + B * B);
    return (A / sa * std::atan(B / sa) + B / sb * std::atan(A / sb)) / (2 * kPi);
}

double CeilingFormFactor(double x, double z)
{
    return CornerFormFactor(x, z, 1) + CornerFormFactor(1 - x, z, 1) + CornerFormFactor(x, 1 - z, 1) +
           CornerFormFactor(1 - x, 1 - z, 1);
}

// The shared-exponent word decoded by hand.
void DecodeRGB9E5(uint32_t v, double rgb[3])
{
    const int exponent = int(v >> 27) - 15 - 9;
    for (int c = 0; c < 3; ++c)
        rgb[c] = double((v >> (9 * c)) & 511u) * std::ldexp(1.0, exponent);
}

// The closed unit box, one system a wall (floor first, ceiling second), each kWall² texels.
std::vector<GIKit::PrecomputeSystemDesc> UnitBox()
{
    struct Face
    {
        GIKit::GeoVec3 origin, u, v;
    };
    const Face faces[6] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
    };
    std::vector<GIKit::PrecomputeSystemDesc> out;
    for (uint32_t f = 0; f < 6; ++f)
    {
        GIKit::PrecomputeSystemDesc s;
        s.id = GIKit::GeoGuid{f + 1, 0xB0C50000u + f, ~f, 11};
        s.width = kWall;
        s.height = kWall;
        s.rectangles.push_back(
            GIKit::PrecomputeRectangle{faces[f].origin, faces[f].u, faces[f].v, kWall, kWall, 0, 0});
        out.push_back(s);
    }
    return out;
}

class GIManagerEndToEnd : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_PreviousSettings = GetLightmapSettings();
        m_SavedFormat = GIOutputTextureFormat;
        m_SavedCaps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat] |= kFormatUsageSample;
        SelectGIOutputFormat();
        ASSERT_EQ(GIOutputTextureFormat, kGIOutputFormatRGB9e5);
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));

        GIKit::PrecomputeOptions options;
        options.maxGather = 1024;
        GIKit::PrecomputeProbeSetDesc probes;
        probes.id = GIKit::GeoGuid{0x9A0BE5u, 1, 2, 3};
        probes.positions = {GIKit::GeoVec3{0.5f, 0.5f, 0.5f}, GIKit::GeoVec3{0.25f, 0.3f, 0.6f}};
        ASSERT_TRUE(GIKit::RunGIPrecompute(UnitBox(), {probes}, options, m_Result));
        ASSERT_EQ(m_Result.probeSets.size(), 1u);
        m_ProbeHash = HashOf(probes.id);
        ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, m_ProbeHash, "rpc"),
                                    GIKit::WriteRadProbeSetCoreFile(m_Result.probeSets[0])));
        ASSERT_TRUE(WriteMemoryFile(
            GIFilePath(kGITestFolder, m_ProbeHash, "pos"),
            GIKit::WritePositionsFile({{0.5f, 0.5f, 0.5f, 1.0f}, {0.25f, 0.3f, 0.6f, 1.0f}})));
        // The store wants every file of a system; the material, RGBX and emission images are not
        // what this test looks at, so a sample system's serve.
        const GIKit::SampleSystemFiles sample = GIKit::MakeSampleSystem(GIKit::SampleSystemOptions{});
        for (const GIKit::PrecomputedSystem& system : m_Result.systems)
        {
            const Hash128 hash = HashOf(system.id);
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "iws"),
                                        GIKit::WriteInputWorkspaceFile(system)));
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "rsc"),
                                        GIKit::WriteRadSystemCoreFile(system)));
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "vis"),
                                        GIKit::WriteVisibilityFile(system.visibility)));
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "caw"), sample.caw));
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "rgb"), sample.rgb));
            ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, hash, "ecm"), sample.ecm));
        }
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = kAtlas;
        atlas.atlasHash = MakeTestHash(200);
        atlas.firstSystemId = 0;
        mapping.m_SystemAtlases.push_back(atlas);
        for (size_t i = 0; i < m_Result.systems.size(); ++i)
        {
            EnlightenSystemInformation system;
            system.inputSystemHash = HashOf(m_Result.systems[i].id);
            system.radiositySystemHash = system.inputSystemHash;
            system.atlasIndex = 0;
            system.atlasOffsetX = int32_t(i % 4) * kWall;
            system.atlasOffsetY = int32_t(i / 4) * kWall;
            mapping.m_Systems.push_back(system);
        }
        mapping.m_Probesets.push_back(m_ProbeHash);
        SetManagerInContext(kManagerLightmapSettings, settings);
        // Bounce 0 and no sky: the floor shows the ceiling's emission times its form factor.
        GISettings* gi = GetCurrentGISettings();
        gi->m_BounceScale = 0.0f;
        gi->m_EnvironmentLightingMode = 1;
        gi->m_EnableBakedLightmaps = true;
    }
    void TearDown() override
    {
        GIOutputTextureFormat = m_SavedFormat;
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat] = m_SavedCaps;
        SetManagerInContext(kManagerLightmapSettings, m_PreviousSettings);
        GetFileSystem().UnmountHandler(&m_Memory);
        EngineTest::TearDown();
    }

    // Loads the box, lights the ceiling with emission e (every wall of the given albedo) and runs
    // frames: the atlas's irradiance texels as they stand after the frames.
    std::vector<uint8_t> Run(int32_t processors, double e, float albedo, int32_t frames,
                             int32_t* workers = nullptr)
    {
        EnlightenRuntimeManager manager(processors);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        EXPECT_EQ(manager.GetKitSystemCount(), 6u);
        EXPECT_EQ(manager.GetAtlasCount(), 1u);
        if (workers != nullptr)
            *workers = manager.GetWorkerThreadCount();
        for (size_t i = 0; i < m_Result.systems.size(); ++i)
        {
            GIKit::CpuSystem* system = manager.GetUpdateManager()->FindSystem(m_Result.systems[i].id);
            if (system == nullptr)
            {
                ADD_FAILURE() << "system " << i << " is not in the kit";
                return {};
            }
            std::vector<float> emission(size_t(system->GetClusterCount()) * 4, i == 1 ? float(e) : 0.0f);
            EXPECT_TRUE(system->SetEmission(emission.data(), system->GetClusterCount()));
            std::vector<float> reflectance(size_t(system->GetClusterCount()) * 4, albedo);
            EXPECT_TRUE(system->SetAlbedo(reflectance.data(), system->GetClusterCount()));
        }
        for (int32_t frame = 0; frame < frames; ++frame)
            manager.Update();
        manager.BuildRealtimeLightmapTable();
        Texture2D* irradiance = manager.GetSystemAtlasTexture(HashOf(m_Result.systems[0].id), 0);
        if (irradiance == nullptr || irradiance->GetSharedData() == nullptr)
        {
            ADD_FAILURE() << "no irradiance atlas";
            return {};
        }
        const SharedLightmapSettingsData* shared = GetOrCreateSharedLightmapData(*GetLightmapSettings());
        EXPECT_EQ(shared->realtimeLightmapTextureCount, 1u);
        EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap, irradiance->GetTextureID());
        const dynamic_array<uint8_t>& bytes = irradiance->GetSharedData()->imageData;
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // Every wall of the box emits e.
    static void EmitEverywhere(EnlightenRuntimeManager& manager, const GIKit::PrecomputeResult& result,
                               float e)
    {
        for (const GIKit::PrecomputedSystem& s : result.systems)
        {
            GIKit::CpuSystem* system = manager.GetUpdateManager()->FindSystem(s.id);
            ASSERT_NE(system, nullptr);
            std::vector<float> emission(size_t(system->GetClusterCount()) * 4, e);
            ASSERT_TRUE(system->SetEmission(emission.data(), system->GetClusterCount()));
        }
    }

    // The engine's light probes of the current settings: count probes placing the given probe sets.
    LightProbes* PlaceProbes(LightProbes* probes, uint32_t count, std::vector<LightProbeSetRecord> records)
    {
        if (probes == nullptr)
            probes = NewManagerObject<LightProbes>();
        std::vector<Vector3f> positions(count, Vector3f(0.5f, 0.5f, 0.5f));
        std::vector<SphericalHarmonicsL2> baked(count);
        LightProbeSetData data;
        data.positions = positions.data();
        data.coefficients = baked.data();
        data.probeCount = count;
        EXPECT_TRUE(probes->SetData(data, records.data(), records.size()));
        GetLightmapSettings()->SetLightProbes(PPtr<Object>(probes));
        return probes;
    }

    GIKit::PrecomputeResult m_Result;
    Hash128 m_ProbeHash{};
    LogCapture m_Log;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
    LightmapSettings* m_PreviousSettings = nullptr;
    int32_t m_SavedFormat = kGIOutputFormatRGB9e5;
    uint32_t m_SavedCaps = 0;
};

TEST_F(GIManagerEndToEnd, FloorTexelsInTheAtlasMatchTheAnalyticFormFactorOfAnEmissiveCeiling)
{
    const double e = 3.0;
    const std::vector<uint8_t> atlas = Run(1, e, 0.0f, 2);
    ASSERT_GE(atlas.size(), size_t(kAtlas) * kAtlas * 4);
    double worst = 0.0;
    for (int32_t j = 0; j < kWall; ++j)
        for (int32_t i = 0; i < kWall; ++i)
        {
            // Floor texel (i, j) lies at z = (i + 0.5) / 16, x = (j + 0.5) / 16; the floor sits at
            // the atlas's top-left corner.
            const double expected = e * CeilingFormFactor((j + 0.5) / kWall, (i + 0.5) / kWall);
            uint32_t word = 0;
            std::memcpy(&word, &atlas[(size_t(j) * kAtlas + size_t(i)) * 4], 4);
            double rgb[3];
            DecodeRGB9E5(word, rgb);
            for (double v : rgb)
                worst = std::max(worst, std::fabs(v - expected) / expected);
        }
    EXPECT_LT(worst, 0.03);
    // The ceiling itself gathers nothing (bounce 0, no sky), and the atlas past the six walls stays 0.
    const auto zero = [&](size_t x0, size_t y0, size_t x1, size_t y1)
    {
        for (size_t row = y0; row < y1; ++row)
            for (size_t x = x0; x < x1; ++x)
                for (size_t b = 0; b < 4; ++b)
                    if (atlas[(row * kAtlas + x) * 4 + b] != 0)
                        return false;
        return true;
    };
    EXPECT_TRUE(zero(kWall, 0, 2 * kWall, kWall)) << "the ceiling";
    EXPECT_TRUE(zero(2 * kWall, kWall, kAtlas, kAtlas)) << "the atlas past the walls";
    EXPECT_TRUE(zero(0, 2 * kWall, kAtlas, kAtlas));
    EXPECT_EQ(m_Log.Count("Error adding Enlighten system"), 0u);
    EXPECT_EQ(m_Log.Count("Failed loading Enlighten system data"), 0u);
}

TEST_F(GIManagerEndToEnd, OneAndEightWorkersWriteTheSameAtlasBytes)
{
    GISettings* gi = GetCurrentGISettings();
    gi->m_BounceScale = 1.0f;
    GraphicsSettings* previous = GetGraphicsSettingsPtr();
    auto* graphics = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(graphics, nullptr);
    graphics->m_TierSettings_Tier1.realtimeGICPUUsage = 100;
    graphics->m_TierSettings_Tier2.realtimeGICPUUsage = 100;
    graphics->m_TierSettings_Tier3.realtimeGICPUUsage = 100;
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    int32_t workersOne = 0, workersEight = 0;
    const std::vector<uint8_t> one = Run(1, 1.5, 0.5f, 30, &workersOne);
    const std::vector<uint8_t> eight = Run(8, 1.5, 0.5f, 30, &workersEight);
    SetManagerInContext(kManagerGraphicsSettings, previous);
    EXPECT_EQ(workersOne, 1);
    EXPECT_EQ(workersEight, 8);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == eight);
    size_t lit = 0;
    for (size_t i = 0; i < one.size(); i += 4)
        lit += (one[i] | one[i + 1] | one[i + 2]) != 0 ? 1 : 0;
    EXPECT_EQ(lit, size_t(6 * kWall * kWall)) << "with bounces the ceiling is lit too";
}
TEST_F(GIManagerEndToEnd, ProbeSetsWriteTheirProbesSHIntoTheirPlaceOfTheOutput)
{
    // Inside a box of uniform radiance e every probe sees e in every direction: band 0 holds
    // e · √(4π), the other bands nothing.
    const float e = 0.8f;
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_NE(manager.GetDataStore().FindProbeSetData(m_ProbeHash), nullptr);
    EXPECT_EQ(manager.GetKitProbeSetCount(), 0u) << "no light probe places it yet";
    EXPECT_FALSE(manager.IsProbeSetInKit(m_ProbeHash));

    const LightProbeSetRecord placed[] = {{MakeTestHash(77), 0, 2}, {m_ProbeHash, 2, 2}};
    manager.SyncLightProbes(placed, 2, 5);
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
    ASSERT_EQ(manager.GetProbeOutput().size(), 5u * 27u);
    EmitEverywhere(manager, m_Result, e);
    manager.Update();
    manager.Update();
    const auto band0 = [&](size_t probe, int channel)
    { return manager.GetProbeOutput()[probe * 27 + size_t(channel)]; };
    const float expected = e * std::sqrt(4.0f * float(kPi));
    for (size_t probe : {2u, 3u})
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(band0(probe, c), expected, 0.02f * expected) << probe;
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(manager.GetProbeOutput()[probe * 27 + size_t(k) * 3 + size_t(c)], 0.0f,
                            0.02f * expected)
                    << probe << " k " << k;
        }
    for (size_t probe : {0u, 1u, 4u})
        EXPECT_EQ(band0(probe, 0), 0.0f) << "probes of no kit probe set stay 0";

    // The light probes grow: every probe set leaves, the output is sized again and the set comes
    // back at its new place.
    const LightProbeSetRecord moved[] = {{m_ProbeHash, 4, 2}};
    manager.SyncLightProbes(moved, 1, 7);
    ASSERT_EQ(manager.GetProbeOutput().size(), 7u * 27u);
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
    EXPECT_EQ(band0(2, 0), 0.0f) << "the new output starts at 0";
    manager.Update();
    EXPECT_NEAR(band0(4, 0), expected, 0.02f * expected);
    EXPECT_NEAR(band0(5, 1), expected, 0.02f * expected);
    EXPECT_EQ(band0(2, 0), 0.0f);

    // A place the output cannot hold is refused, not written past.
    const LightProbeSetRecord outside[] = {{m_ProbeHash, 6, 2}};
    manager.SyncLightProbes(outside, 1, 7);
    EXPECT_FALSE(manager.IsProbeSetInKit(m_ProbeHash));
    EXPECT_EQ(m_Log.Count("do not fit the 7 light probes."), 1u);

    // No light probes: no probe set, its data still loaded for when they come back.
    manager.SyncLightProbes(nullptr, 0, 0);
    EXPECT_EQ(manager.GetKitProbeSetCount(), 0u);
    EXPECT_TRUE(manager.GetProbeOutput().empty());
    EXPECT_NE(manager.GetDataStore().FindProbeSetData(m_ProbeHash), nullptr);
    manager.SyncLightProbes(placed, 2, 5);
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
    PlaceProbes(nullptr, 5, {placed[0], placed[1]});
    manager.CreateUpdateManager();
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash)) << "a new kit manager takes the probe sets again";
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash)) << "loading the same scene again keeps it";
    GetEnlightenSceneMapping(*GetLightmapSettings())->m_Probesets.clear();
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    EXPECT_FALSE(manager.IsProbeSetInKit(m_ProbeHash)) << "a probe set the mapping dropped leaves the kit";
    EXPECT_EQ(manager.GetDataStore().FindProbeSetData(m_ProbeHash), nullptr);
    GetEnlightenSceneMapping(*GetLightmapSettings())->m_Probesets.push_back(m_ProbeHash);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash)) << "and comes back with its scene";
    manager.ClearAllGI();
    EXPECT_EQ(manager.GetKitProbeSetCount(), 0u);
    EXPECT_EQ(manager.GetDataStore().FindProbeSetData(m_ProbeHash), nullptr);
}

// Two probe-set hashes whose cores carry one probe set id: the kit takes one and refuses the
// other, which leaves no entry behind and writes nothing at its place.
TEST_F(GIManagerEndToEnd, ASecondHashOfAKnownProbeSetIsRefusedByTheKit)
{
    const Hash128 copy = MakeTestHash(78);
    ASSERT_TRUE(WriteMemoryFile(GIFilePath(kGITestFolder, copy, "rpc"),
                                GIKit::WriteRadProbeSetCoreFile(m_Result.probeSets[0])));
    ASSERT_TRUE(
        WriteMemoryFile(GIFilePath(kGITestFolder, copy, "pos"),
                        GIKit::WritePositionsFile({{0.5f, 0.5f, 0.5f, 1.0f}, {0.25f, 0.3f, 0.6f, 1.0f}})));
    GetEnlightenSceneMapping(*GetLightmapSettings())->m_Probesets.push_back(copy);
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_NE(manager.GetDataStore().FindProbeSetData(copy), nullptr);
    const LightProbeSetRecord placed[] = {{m_ProbeHash, 0, 2}, {copy, 2, 2}};
    manager.SyncLightProbes(placed, 2, 4);
    const bool originalWins = manager.IsProbeSetInKit(m_ProbeHash);
    EXPECT_NE(originalWins, manager.IsProbeSetInKit(copy)) << "exactly one of the two joins";
    EXPECT_EQ(manager.GetKitProbeSetCount(), 1u);
    const core::string error = core::string("Error adding Enlighten probe set: Failed to add probe set ") +
                               Hash128ToString(originalWins ? copy : m_ProbeHash) + " to update manager.";
    EXPECT_EQ(m_Log.Count(error.c_str()), 1u);
    EmitEverywhere(manager, m_Result, 0.8f);
    manager.Update();
    const size_t refusedFirst = originalWins ? 2 : 0, joinedFirst = originalWins ? 0 : 2;
    EXPECT_EQ(manager.GetProbeOutput()[refusedFirst * 27], 0.0f) << "the refused set writes nothing";
    EXPECT_GT(manager.GetProbeOutput()[joinedFirst * 27], 0.0f);
}

// The player's path: the probe sets are placed by the engine's light probes object of the current
// lighting settings, which the load reads and the frames write their SH into.
TEST_F(GIManagerEndToEnd, TheEngineLightProbesPlaceTheProbeSetsAndTakeTheirSH)
{
    const float e = 0.8f;
    const float expected = e * std::sqrt(4.0f * float(kPi));
    LightProbes* probes = PlaceProbes(nullptr, 5, {{MakeTestHash(77), 0, 2}, {m_ProbeHash, 2, 2}});
    {
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
        ASSERT_EQ(manager.GetProbeOutput().size(), 5u * 27u);
        ASSERT_EQ(probes->GetData().GetRealtimeCoefficients().size(), 5u) << "the load hands the output over";
        EmitEverywhere(manager, m_Result, e);
        manager.Update();
        manager.Update();
        const dynamic_array<SphericalHarmonicsL2>& realtime = probes->GetData().GetRealtimeCoefficients();
        ASSERT_EQ(realtime.size(), 5u);
        for (size_t probe : {2u, 3u})
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(realtime[probe].sh[c][0], expected, 0.02f * expected) << probe;
                EXPECT_EQ(realtime[probe].sh[c][0], manager.GetProbeOutput()[probe * 27 + size_t(c)]);
            }
        for (size_t probe : {0u, 1u, 4u})
            EXPECT_EQ(realtime[probe].sh[0][0], 0.0f) << "probes of no kit probe set stay 0";

        // The probes grow and move the set: the next load follows them.
        PlaceProbes(probes, 7, {{m_ProbeHash, 4, 2}});
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        ASSERT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
        manager.Update();
        ASSERT_EQ(probes->GetData().GetRealtimeCoefficients().size(), 7u);
        EXPECT_NEAR(probes->GetData().GetRealtimeCoefficients()[5].sh[1][0], expected, 0.02f * expected);
        EXPECT_EQ(probes->GetData().GetRealtimeCoefficients()[2].sh[1][0], 0.0f);

        // Probes that no longer place it: it leaves the kit, its data stays loaded.
        PlaceProbes(probes, 7, {});
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        EXPECT_FALSE(manager.IsProbeSetInKit(m_ProbeHash));
        PlaceProbes(probes, 7, {{m_ProbeHash, 4, 2}});
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
        EXPECT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
        manager.Update();
        EXPECT_GT(probes->GetData().GetRealtimeCoefficients()[4].sh[0][0], 0.0f);
    }
    // The manager is gone: so is the lighting it wrote.
    for (const SphericalHarmonicsL2& sh : probes->GetData().GetRealtimeCoefficients())
        EXPECT_EQ(sh.sh[0][0], 0.0f);
    EXPECT_EQ(m_Log.Count("GI output for"), 0u);
}
} // namespace

namespace
{
// Listing the systems the kit already holds changes nothing, so their update counts run on; a
// list that drops one takes it out and restarts the others' counts.
TEST_F(GIManagerEndToEnd, AListTheKitHoldsRestartsNoCountsAndAChangedOneDoes)
{
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    ASSERT_EQ(manager.GetKitSystemCount(), 6u);
    EmitEverywhere(manager, m_Result, 1.0f);
    manager.Update();
    manager.Update();
    const auto counts = [&]
    {
        std::vector<uint32_t> out;
        for (const GIKit::PrecomputedSystem& s : m_Result.systems)
        {
            const GIKit::CpuSystem* system = manager.GetUpdateManager()->FindSystem(s.id);
            out.push_back(system != nullptr ? system->GetUpdateCount() : ~0u);
        }
        return out;
    };
    const std::vector<uint32_t> before = counts();
    for (uint32_t count : before)
        ASSERT_GT(count, 0u);

    Hash128SortedSet same;
    for (const GIKit::PrecomputedSystem& s : m_Result.systems)
        same.Insert(HashOf(s.id));
    manager.SyncSystems(same, false);
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(manager.GetKitSystemCount(), 6u);

    Hash128SortedSet fewer;
    for (size_t i = 1; i < m_Result.systems.size(); ++i)
        fewer.Insert(HashOf(m_Result.systems[i].id));
    manager.SyncSystems(fewer, false);
    EXPECT_EQ(manager.GetKitSystemCount(), 5u);
    EXPECT_FALSE(manager.IsSystemInKit(HashOf(m_Result.systems[0].id)));
    const std::vector<uint32_t> after = counts();
    EXPECT_EQ(after[0], ~0u) << "the floor left the kit";
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i], 0u) << "system " << i;
    // Not full: the floor's data stays loaded and comes back with the rest.
    EXPECT_NE(manager.GetDataStore().FindSystemData(HashOf(m_Result.systems[0].id)), nullptr);
    manager.ReaddAllLoaded();
    EXPECT_EQ(manager.GetKitSystemCount(), 6u);
}
} // namespace

namespace
{
struct CountingOutputListener final : IGIOutputListener
{
    int32_t changes = 0;
    void OnGIOutputChanged() override { ++changes; }
};

int32_t g_LightProbesChangedCalls = 0;
void CountLightProbesChanged()
{
    ++g_LightProbesChangedCalls;
}
} // namespace

// Uploads and new probe output tell the GI output listener and the light-probes-changed callbacks;
// with applyOutputs off the atlas stays pending and nobody is told.
TEST_F(GIManagerEndToEnd, NewOutputIsAnnouncedOnlyWhileOutputsAreApplied)
{
    CountingOutputListener listener;
    IGIOutputListener* previous = GetGIOutputListener();
    SetGIOutputListener(&listener);
    g_LightProbesChangedCalls = 0;
    ASSERT_TRUE(
        GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].RegisterWith(&CountLightProbesChanged));

    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    AtlasRecord* atlas = manager.FindAtlasRecord(MakeTestHash(200));
    ASSERT_NE(atlas, nullptr);
    EmitEverywhere(manager, m_Result, 0.5f);

    // Outputs off: the kit writes, the upload waits, nothing is announced.
    manager.SetApplyOutputs(false);
    manager.Update();
    EXPECT_NE(atlas->pendingApply[0].load(), 0) << "left pending";
    EXPECT_EQ(manager.GetOutputUpdateCount(), 0u);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_EQ(g_LightProbesChangedCalls, 0);

    // On again: the upload counts and is announced; no probe set yet, so no probe callback.
    manager.SetApplyOutputs(true);
    manager.Update();
    EXPECT_EQ(atlas->pendingApply[0].load(), 0);
    EXPECT_EQ(manager.GetOutputUpdateCount(), 1u);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(g_LightProbesChangedCalls, 0);

    // A probe set whose first poll finds output counts as changed; one whose count stands still
    // does not.
    const LightProbeSetRecord placed[] = {{m_ProbeHash, 0, 2}};
    manager.SyncLightProbes(placed, 1, 2);
    ASSERT_TRUE(manager.IsProbeSetInKit(m_ProbeHash));
    manager.Update();
    EXPECT_EQ(g_LightProbesChangedCalls, 1);
    EXPECT_GE(listener.changes, 2);
    manager.SetSynchronousUpdate(true);
    manager.Update();
    const int32_t calls = g_LightProbesChangedCalls;
    const int32_t changes = listener.changes;
    manager.SetSynchronousUpdate(false);
    manager.Update(); // converged: the kit writes nothing
    EXPECT_EQ(g_LightProbesChangedCalls, calls);
    EXPECT_EQ(listener.changes, changes);

    GlobalCallbacksGet()[kGlobalCallbackLightProbesChanged].UnregisterWith(&CountLightProbesChanged);
    SetGIOutputListener(previous);
}

// The floor system's irradiance as a texture of its own: the atlas block at its offset, keyed by
// the output count; 2 × 2 terrain chunks share their edges.
TEST_F(GIManagerEndToEnd, AnIrradianceTextureCopiesTheSystemsAtlasBlock)
{
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, kGITestFolder);
    EmitEverywhere(manager, m_Result, 0.5f);
    const Hash128 floor = HashOf(m_Result.systems[0].id);
    const Hash128 keyBefore = manager.MakeGITextureContentKey(floor, GITextureIrradiance);
    manager.Update();
    EXPECT_NE(manager.MakeGITextureContentKey(floor, GITextureIrradiance), keyBefore) << "the output moved";
    EXPECT_EQ(manager.MakeGITextureContentKey(floor, GITextureCharting),
              manager.MakeGITextureContentKey(floor, GITextureCharting));
    EXPECT_NE(manager.MakeGITextureContentKey(floor, GITextureCharting),
              manager.MakeGITextureContentKey(floor, GITextureIrradiance));
    EXPECT_NE(manager.MakeGITextureContentKey(floor, GITextureIrradiance),
              manager.MakeGITextureContentKey(HashOf(m_Result.systems[1].id), GITextureIrradiance));

    Texture2D* atlas = manager.GetSystemAtlasTexture(floor, 0);
    ASSERT_NE(atlas, nullptr);
    const int32_t id = manager.GetGISystemTexture(floor, GITextureIrradiance);
    ASSERT_NE(id, 0);
    Texture2D* texture = dynamic_cast<Texture2D*>(ObjectFromInstanceID(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), kWall);
    EXPECT_EQ(texture->GetDataHeight(), kWall);
    std::vector<ColorRGBA32> expected(size_t(kWall) * kWall), got(size_t(kWall) * kWall);
    ASSERT_TRUE(Texture2DGetPixels32Block(*atlas, 0, 0, kWall, kWall, 0, expected.data(), 0));
    ASSERT_TRUE(Texture2DGetPixels32(*texture, 0, got.data(), int64_t(got.size())));
    EXPECT_TRUE(expected == got);
    EXPECT_NE(std::count_if(got.begin(), got.end(), [](const ColorRGBA32& c) { return c.r != 0; }), 0)
        << "the floor is lit";
    DeleteObjectInternal(texture);

    // A system of 2 × 2 chunks of 16 texels: 31 × 31 texels of irradiance.
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 2;
    GetEnlightenSceneMapping(*GetLightmapSettings())->m_TerrainChunks.push_back(chunks);
    const int32_t chunked = manager.GetGISystemTexture(floor, GITextureIrradiance);
    ASSERT_NE(chunked, 0);
    Texture2D* chunkTexture = dynamic_cast<Texture2D*>(ObjectFromInstanceID(chunked));
    ASSERT_NE(chunkTexture, nullptr);
    EXPECT_EQ(chunkTexture->GetDataWidth(), 2 * (kWall - 1) + 1);
    EXPECT_EQ(chunkTexture->GetDataHeight(), 2 * (kWall - 1) + 1);
    DeleteObjectInternal(chunkTexture);
    GetEnlightenSceneMapping(*GetLightmapSettings())->m_TerrainChunks.clear();

    // Kinds without a texture here, and systems outside the mapping, give none.
    EXPECT_EQ(manager.GetGISystemTexture(floor, GITextureBaked), 0);
    EXPECT_EQ(manager.GetGISystemTexture(floor, GITextureInputWorkspace), 0);
    EXPECT_EQ(manager.GetGISystemTexture(MakeTestHash(99), GITextureIrradiance), 0);
}
