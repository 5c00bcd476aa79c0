// What the realtime GI manager feeds the kit each frame: the GI settings (pushed only when they
// change), the environment (sent when its hash changes, replaced by given texels) and the realtime
// lights (sent when their hash changes, never when their bounce intensity is 0), with the light
// colour, the spot's inner angle and the shared falloff table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "GIKit/SolverMath.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/Lights/GILights.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/Manager/Tests/GIModuleRestart.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// The module is shut down around each test: the lights made here take no falloff table from it.
class GIManagerFeeds : public enginetests::EngineTest
{
protected:
    // Shuts the module down first, then remembers the two managers in context and puts fresh ones
    // in their place. The flat ambient lets the environment be computed without drawing a sky.
    void SetUp() override
    {
        EngineTest::SetUp();
        CleanupRealtimeGIModule();
        // Kept so that TearDown can put back what was in context, since later tests share that
        // context.
        m_PreviousLightmaps = GetLightmapSettings();
        LightmapSettings* settings = NewManagerObject<LightmapSettings>();
        SetManagerInContext(kManagerLightmapSettings, settings);
        m_PreviousRender = GetRenderSettingsPtr();
        m_Render = NewManagerObject<RenderSettings>();
        ASSERT_NE(m_Render, nullptr);
        SetManagerInContext(kManagerRenderSettings, m_Render);
        m_Render->m_AmbientMode = 3;
        m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    }
    // The old managers go back before the module restarts, so it starts up with the settings it
    // had before the test.
    void TearDown() override
    {
        SetManagerInContext(kManagerLightmapSettings, m_PreviousLightmaps);
        SetManagerInContext(kManagerRenderSettings, m_PreviousRender);
        gitests::RestartRealtimeGIModule();
        EngineTest::TearDown();
    }
    Light* NewLight(const char* name, LightType type)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        // Not fatal, because the helper returns a value. Callers have to check for null
        // themselves.
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light != nullptr)
            light->SetType(type);
        return light;
    }

    RenderSettings* m_Render = nullptr;

private:
    LightmapSettings* m_PreviousLightmaps = nullptr;
    RenderSettings* m_PreviousRender = nullptr;
};

TEST_F(GIManagerFeeds, SettingsArePushedWhenForcedOrChangedOnly)
{
    EnlightenRuntimeManager manager(1);
    // A reference to the manager's own copy, so the checks after each push see the new values
    // without fetching it again.
    const UpdateManagerWorkerProperties& p = manager.GetWorkerProperties();
    // What the properties hold before the kit's manager exists. The forced push below moves the
    // state from 1 to 2 and the fifth value from 0.0625 to 0.2.
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.bounceScale, 0.9f);
    EXPECT_EQ(p.fifthValue, 0.0625f);
    EXPECT_EQ(p.flags, 60);

    GISettings* gi = GetCurrentGISettings();
    ASSERT_NE(gi, nullptr);
    // Set before the kit's manager is made, so its first push already has to carry these values.
    gi->m_BounceScale = 0.5f;
    gi->m_IndirectOutputScale = 2.0f;
    gi->m_TemporalCoherenceThreshold = 3.0f;
    manager.CreateUpdateManager(); // forced
    EXPECT_EQ(p.state, 2);
    EXPECT_EQ(p.fifthValue, 0.2f);
    EXPECT_EQ(p.sixthValue, 1.0f);
    EXPECT_EQ(p.bounceScale, 0.5f);
    EXPECT_EQ(p.indirectOutputScale, 2.0f);
    EXPECT_EQ(p.temporalCoherenceThreshold, 3.0f);
    // The same three values as they arrived in the kit, where the temporal coherence threshold is
    // called the convergence threshold.
    const GIKit::SolverSettings& kit = manager.GetUpdateManager()->GetSettings();
    EXPECT_EQ(kit.bounceScale, 0.5f);
    EXPECT_EQ(kit.indirectScale, 2.0f);
    EXPECT_EQ(kit.convergenceThreshold, 3.0f);
    // The count starts from here, so the test does not depend on how many pushes the set-up
    // needed.
    const uint32_t pushed = manager.GetSettingsPushCount();
    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetSettingsPushCount(), pushed) << "unchanged frames push nothing";
    // Zero is a real setting and has to arrive as 0, not be taken for "unset" and swapped for a
    // default.
    gi->m_BounceScale = 0.0f;
    manager.Update();
    EXPECT_EQ(manager.GetSettingsPushCount(), pushed + 1);
    EXPECT_EQ(manager.GetUpdateManager()->GetSettings().bounceScale, 0.0f);
}

// The kit manager's properties follow the output format and the lightmaps mode, and the manager
// the GI manager makes carries them on its thread group; a rebuilt one takes the mode now set.
TEST_F(GIManagerFeeds, TheKitManagersPropertiesFollowTheFormatAndTheLightmapsMode)
{
    struct Case
    {
        int32_t format;
        int32_t mode;
        int32_t irradiance;
        int32_t solve;
    };
    // The RGB9e5 format gives irradiance format 5 and the two others tried give 6. Mode 1 alone
    // gives solve type 1; modes 0, 2 and -1 give 0, so an unknown mode falls back to the plain
    // solve.
    const Case cases[] = {
        {kGIOutputFormatRGB9e5, 0, 5, 0}, {kGIOutputFormatRGB9e5, 1, 5, 1},  {17, 0, 6, 0}, {4, 1, 6, 1},
        {kGIOutputFormatRGB9e5, 2, 5, 0}, {kGIOutputFormatRGB9e5, -1, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", mode " << c.mode);
        const GIKit::UpdateManagerProperties p =
            EnlightenRuntimeManager::MakeUpdateManagerProperties(c.format, c.mode, nullptr);
        EXPECT_EQ(p.m_IrradianceOutputFormat, c.irradiance);
        EXPECT_EQ(p.m_SolveType, c.solve);
        // From here on the values are the same for each case and depend on neither the format nor
        // the mode.
        EXPECT_EQ(p.m_CubemapOutputFormat, 0);
        EXPECT_EQ(p.m_OutputFormatByteOrder, 1);
        EXPECT_EQ(p.m_SolveOptions, 4);
        EXPECT_EQ(p.m_StatsProfile, 0);
        // The null thread group handed in comes out unchanged; the loop below shows a real manager
        // supplying one.
        EXPECT_EQ(p.m_ThreadGroup, nullptr);
        EXPECT_EQ(p.m_Limiter, nullptr);
        EXPECT_EQ(p.m_ThreadCreationCommand, nullptr);
        // All 64 bits set: no core is ruled out for the worker thread.
        EXPECT_EQ(p.m_WorkerThreadAffinity, ~uint64_t(0));
        EXPECT_EQ(p.m_InputLightingPrecisionHint, 0);
        EXPECT_FALSE(p.m_UseEntireProbeSetSolver);
        EXPECT_FALSE(p.m_UseProbeSetLod);
    }

    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << "lightmaps mode " << mode);
        // Written before the manager is made, because the mode is read when the kit's manager is
        // created.
        GetOrCreateSharedLightmapData(*GetLightmapSettings())->m_LightmapsMode = mode;
        // A new manager for each mode, so its properties cannot be left over from the mode before.
        EnlightenRuntimeManager manager(1);
        manager.CreateUpdateManager();
        ASSERT_NE(manager.GetUpdateManager(), nullptr);
        const GIKit::UpdateManagerProperties& held = manager.GetUpdateManager()->GetProperties();
        EXPECT_EQ(held.m_SolveType, mode);
        EXPECT_EQ(held.m_IrradianceOutputFormat, GIOutputTextureFormat == kGIOutputFormatRGB9e5 ? 5 : 6);
        EXPECT_NE(held.m_ThreadGroup, nullptr) << "the GI manager's own worker group";
    }
}

TEST_F(GIManagerFeeds, TheEnvironmentIsSentWhenItChangesAndGivenTexelsReplaceIt)
{
    EnlightenRuntimeManager manager(1);
    manager.CreateUpdateManager();
    // Creating the kit's manager is enough to compute the hash; a zero hash would mean that no
    // environment was worked out.
    EXPECT_NE(manager.GetEnvironmentHash(), Hash128{});
    manager.Update();
    // Counted over creation and the first update together: the environment goes out once in the
    // two.
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 1u);
    EXPECT_EQ(manager.GetSentEnvironmentHash(), manager.GetEnvironmentHash());
    // The flat ambient 0.5 (gamma) is a uniform linear radiance of 0.21404114.
    float rgb[3];
    // Light is the same from all sides, so the direction asked for does not matter. The checks
    // further down use other directions and expect the same uniform result.
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, 1, 0}, rgb);
    EXPECT_NEAR(rgb[0], 0.21404114f, 1e-4f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 1u) << "an unchanged environment is not sent again";

    // White is 1.0 in gamma and in linear, so the expected irradiance is 1 with no conversion to
    // work out.
    m_Render->m_AmbientSkyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 2u);
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{1, 0, 0}, rgb);
    EXPECT_NEAR(rgb[1], 1.0f, 1e-3f);

    const int32_t res = manager.GetEnvironmentResolution();
    // 24 floats for each res × res: six faces of four channels.
    std::vector<float> texels(size_t(res) * size_t(res) * 24u, 0.25f);
    // One float short is refused and nothing is sent, so the count has to match exactly.
    EXPECT_FALSE(manager.SetEnvironmentTexels(texels.data(), texels.size() - 1)) << "a wrong count";
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 2u);
    // Called through the interface, so the virtual entry point is covered too. The third send
    // happens in this call, without waiting for an update.
    EXPECT_TRUE(static_cast<IEnlighten&>(manager).SetEnvironmentTexels(texels.data(), texels.size()));
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, -1, 0}, rgb);
    EXPECT_NEAR(rgb[2], 0.25f, 1e-3f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 3u)
        << "given texels stay until the scene's environment changes";
    // Null with a count of 0 is a valid call and returns true, unlike the wrong count above.
    EXPECT_TRUE(manager.SetEnvironmentTexels(nullptr, 0));
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 4u) << "an empty array brings the computed one back";
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, -1, 0}, rgb);
    // The white ambient set earlier is back, which shows that the given texels did not overwrite
    // the scene's own environment.
    EXPECT_NEAR(rgb[2], 1.0f, 1e-3f);

    // Environment lighting taken from baked data: the kit's environment is cleared.
    GISettings* gi = GetCurrentGISettings();
    // Both settings are made here: the lighting mode chooses baked data and the baked lightmaps
    // are switched on.
    gi->m_EnvironmentLightingMode = 1;
    gi->m_EnableBakedLightmaps = true;
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 5u);
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, 1, 0}, rgb);
    // Exactly zero, as a cleared environment has nothing left to integrate. Clearing counts as a
    // send of its own.
    EXPECT_EQ(rgb[0], 0.0f);
}

TEST_F(GIManagerFeeds, LightsAreSentWhenTheyChangeAndNotWithoutBounce)
{
    EnlightenRuntimeManager manager(1);
    manager.CreateUpdateManager();
    Light* bulb = NewLight("bulb", LightType::kPoint);
    Light* dark = NewLight("dark", LightType::kSpot);
    ASSERT_NE(bulb, nullptr);
    ASSERT_NE(dark, nullptr);
    dark->GetWritableLightData().m_BounceIntensity = 0.0f;
    // The light data was written directly, so the light has to be told that it changed.
    dark->LightChanged();
    manager.Update();
    EXPECT_EQ(manager.GetLightSetSize(), 2u) << "both are listed";
    EXPECT_EQ(manager.GetSentLightCount(), 1u) << "bounce 0 is not sent";
    ASSERT_EQ(manager.GetUpdateManager()->GetLightCount(), 1u);
    // Refers into the kit's own list, so it is read here, before the next update can change that
    // list.
    const GIKit::SolverLight& sent = manager.GetUpdateManager()->GetLights()[0];
    EXPECT_EQ(sent.type, GIKit::kSolverLightPoint);
    EXPECT_EQ(sent.range, bulb->GetLightData().m_Range);
    ASSERT_NE(sent.falloff, nullptr);
    // The table runs from full strength in its first sample to nothing in its last, so the light
    // ends at its range without a step.
    EXPECT_EQ(sent.falloff[0], 1.0f);
    EXPECT_EQ(sent.falloff[kGIKitFalloffSampleCount - 1], 0.0f);

    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetSentLightCount(), 1u) << "two unchanged frames send nothing";

    dark->GetWritableLightData().m_BounceIntensity = 1.0f;
    dark->LightChanged();
    manager.Update();
    EXPECT_EQ(manager.GetSentLightCount(), 2u) << "raising the bounce changes the hash and sends it";
    // The record found under the old hash has to go when the new one is added, or the spot would
    // be listed twice and the size would be 3.
    EXPECT_EQ(manager.GetLightSetSize(), 2u) << "the old record left";
    EXPECT_EQ(manager.GetUpdateManager()->GetLightCount(), 2u);

    // Destroying the game object takes the light with it. The next update notices that it is gone
    // and removes it from the kit.
    DestroyObjectImmediately(bulb->GetGameObjectPtr());
    manager.Update();
    EXPECT_EQ(manager.GetLightSetSize(), 1u);
    ASSERT_EQ(manager.GetUpdateManager()->GetLightCount(), 1u);
    // The spot is the one left, which shows that the right record was removed and not merely that
    // one was.
    EXPECT_EQ(manager.GetUpdateManager()->GetLights()[0].type, GIKit::kSolverLightSpot);

    GetCurrentGISettings()->m_EnableRealtimeLightmaps = false;
    // With realtime GI off the per-frame update does nothing at all; the light selection itself
    // then lists no light.
    const uint64_t steps = manager.GetUpdateCount();
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), steps) << "no realtime GI: no kit step";
    EXPECT_EQ(manager.GetLightSetSize(), 1u) << "and the lights are left as they were";
    // Called directly, because the update returns before it gets to the lights while realtime GI
    // is off.
    manager.UpdateLights();
    EXPECT_EQ(manager.GetLightSetSize(), 0u) << "no realtime GI: no light";
    EXPECT_EQ(manager.GetUpdateManager()->GetLightCount(), 0u);
}

// A kit that runs its worker on a thread of its own takes every change through its command queue,
// applied when its worker runs (its next step, or when the manager waits for it).
TEST_F(GIManagerFeeds, AThreadedKitTakesChangesThroughItsQueueAndUnchangedFramesQueueNothing)
{
    EnlightenRuntimeManager manager(1);
    manager.CreateUpdateManager();
    HLRTManager* kit = manager.GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    kit->SetRunsThreaded(true);
    // Drops what creation logged, so the counts below belong to the frames made here.
    kit->ClearCommandLog();
    // Counts the log entries of one kind. The log holds C strings, so they are compared by
    // content; comparing the pointers would compare addresses.
    const auto logged = [&](const char* kind)
    {
        size_t count = 0;
        for (const char* entry : kit->GetCommandLog())
            count += std::strcmp(entry, kind) == 0 ? 1 : 0;
        return count;
    };
    Light* bulb = NewLight("bulb", LightType::kPoint);
    ASSERT_NE(bulb, nullptr);
    manager.Update();
    EXPECT_EQ(logged("UpdateLightCommandGeneric<Enlighten::PointLight>"), 1u);
    EXPECT_GE(logged("WorkerFunctionCommand"), 1u) << "a flush follows the light";
    // An update ends with the kit's step, and that step empties the queue. The checks for waiting
    // commands below therefore avoid a full update.
    EXPECT_EQ(kit->GetQueuedCommandCount(), 0u) << "the kit's step ran its queue";
    EXPECT_EQ(kit->GetLightCount(), 1u);

    kit->ClearCommandLog();
    manager.Update();
    manager.Update();
    // Not even a flush is queued, so a still scene costs the worker nothing.
    EXPECT_TRUE(kit->GetCommandLog().empty()) << "two unchanged frames send nothing";

    // A change waits in the queue until the worker runs it.
    DestroyObjectImmediately(bulb->GetGameObjectPtr());
    // Only the light part of the frame, with no kit step after it, so the commands stay in the
    // queue and can be looked at.
    manager.UpdateLights();
    EXPECT_EQ(logged("RemoveLight"), 1u);
    EXPECT_EQ(kit->GetQueuedCommandCount(), 2u) << "the removal and its flush";
    EXPECT_EQ(kit->GetLightCount(), 1u) << "queued, not yet applied";
    // The full update steps the kit, which runs the waiting removal.
    manager.Update();
    EXPECT_EQ(kit->GetLightCount(), 0u);

    // Forced settings: the worker properties, then the counters restart.
    kit->ClearCommandLog();
    manager.UpdateGISettings(true);
    // Exactly two entries, so this push adds no flush of its own. Fatal, because both entries are
    // read by index next.
    ASSERT_EQ(kit->GetCommandLog().size(), 2u);
    EXPECT_STREQ(kit->GetCommandLog()[0], "UpdateManagerWorkerProperties");
    EXPECT_STREQ(kit->GetCommandLog()[1], "WorkerFunctionParameterCommand<int>");

    // Given texels are queued with the buffer they sit in; a second call waits for the kit to
    // have read the first before it writes the buffer again.
    const size_t count =
        size_t(manager.GetEnvironmentResolution()) * size_t(manager.GetEnvironmentResolution()) * 24u;
    // One buffer is pure red and the other pure blue, so the first coefficient tells which was
    // read: it is above zero for red and 0 for blue.
    std::vector<float> red(count, 0.0f), blue(count, 0.0f);
    // Steps a whole RGBA texel at a time: red is channel 0, blue channel 2, and alpha is 1 in both
    // buffers.
    for (size_t i = 0; i < count; i += 4)
    {
        red[i] = 1.0f;
        blue[i + 2] = 1.0f;
        red[i + 3] = blue[i + 3] = 1.0f;
    }
    EXPECT_EQ(kit->GetQueuedCommandCount(), 2u) << "the settings wait for the worker";
    // Taken before any texels are given, to show later that the queued environment has not been
    // applied yet.
    const float sceneBand0 = kit->GetEnvironment().coefficients[0];
    ASSERT_TRUE(manager.SetEnvironmentTexels(red.data(), count));
    EXPECT_EQ(logged("UpdateEnvironmentInfo"), 1u);
    EXPECT_EQ(kit->GetQueuedCommandCount(), 2u)
        << "the kit ran the settings first: the environment and its flush";
    // The expected value, projected directly from the same texels without going through the queue.
    const float redBand0 =
        GIKit::ProjectEnvironmentCube(red.data(), manager.GetEnvironmentResolution()).coefficients[0];
    // These two guards make the checks below worth something: the red result has to differ from
    // the blue one, which is 0, and from the scene's.
    ASSERT_GT(redBand0, 0.0f);
    ASSERT_NE(redBand0, sceneBand0);
    EXPECT_EQ(kit->GetEnvironment().coefficients[0], sceneBand0) << "not yet read";
    // The second call writes the same buffer, so it first waits for the worker. Had it written
    // straight away, the waiting red command would have read blue texels and the coefficient would
    // be 0.
    ASSERT_TRUE(manager.SetEnvironmentTexels(blue.data(), count));
    EXPECT_EQ(kit->GetQueuedCommandCount(), 2u) << "the first was run before the buffer was written";
    EXPECT_NEAR(kit->GetEnvironment().coefficients[0], redBand0, 1e-6f) << "the kit read the red texels";
    kit->WaitForIdle();
    EXPECT_NEAR(kit->GetEnvironment().coefficients[0], 0.0f, 1e-6f) << "and then the blue ones";
    // Back to running without a worker thread before the manager goes out of scope.
    kit->SetRunsThreaded(false);
}

// One frame's changes reach a threaded kit in the update's order: the environment, then the
// lights, then the GI settings.
TEST_F(GIManagerFeeds, AFramesEnvironmentLightsAndSettingsReachTheKitInThatOrder)
{
    EnlightenRuntimeManager manager(1);
    manager.CreateUpdateManager();
    HLRTManager* kit = manager.GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    kit->SetRunsThreaded(true);
    // Runs one frame first, so that what was pending from creation is done and the log then holds
    // a single frame.
    manager.Update();
    kit->ClearCommandLog();
    GISettings* gi = GetCurrentGISettings();
    ASSERT_NE(gi, nullptr);
    // Added to the current value, so it is a change whatever the default may be.
    gi->m_BounceScale = gi->m_BounceScale + 0.25f;
    ASSERT_NE(NewLight("bulb", LightType::kPoint), nullptr);
    // The ambient colour stays the same, so without this call the hash would match and no
    // environment would be sent.
    manager.InvalidateEnvironment();
    manager.Update();
    // Gives the position of the first log entry that matches one of the names, or the size of the
    // log if there is none.
    const auto first = [&](std::initializer_list<const char*> kinds)
    {
        const auto& log = kit->GetCommandLog();
        for (size_t i = 0; i < log.size(); ++i)
            for (const char* kind : kinds)
                if (std::strcmp(log[i], kind) == 0)
                    return i;
        return log.size();
    };
    // Two names are accepted here, and whichever comes first in the log counts as the environment.
    const size_t environment = first({"UpdateEnvironmentInfo", "Geo::GeoGuid"});
    const size_t light = first({"UpdateLightCommandGeneric<Enlighten::PointLight>"});
    const size_t settings = first({"UpdateManagerWorkerProperties"});
    // A kind that is missing gives the log size. With the settings known to be found, the two
    // comparisons below also prove that the light and the environment were found.
    ASSERT_LT(settings, kit->GetCommandLog().size()) << "the changed bounce scale was pushed";
    EXPECT_LT(environment, light);
    EXPECT_LT(light, settings);
    EXPECT_EQ(kit->GetQueuedCommandCount(), 0u) << "the kit's step ran them";
    kit->SetRunsThreaded(false);
}

TEST_F(GIManagerFeeds, LightColourSpotAnglesAndTheFalloffTable)
{
    Light* spot = NewLight("spot", LightType::kSpot);
    ASSERT_NE(spot, nullptr);
    SharedLightData& data = spot->GetWritableLightData();
    data.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    // Intensity 0.5 times bounce 2 is 1, so the first result is just the colour turned linear. The
    // final colour is set to quite different numbers, which shows at once which of the two was
    // used.
    data.m_Intensity = 0.5f;
    data.m_BounceIntensity = 2.0f;
    data.m_FinalColor = ColorRGBAf(3.0f, 2.0f, 1.0f, 1.0f);
    float colour[4];
    EnlightenRuntimeManager::ComputeGILightColor(data, false, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_NEAR(colour[1], 0.21404114f, 1e-6f);
    EXPECT_NEAR(colour[2], GammaToLinear(0.25f), 1e-7f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    // With true the final colour is taken as it stands and only the bounce is applied: 3 × 2 = 6
    // and 1 × 2 = 2. Intensity is not applied again and there is no gamma conversion.
    EnlightenRuntimeManager::ComputeGILightColor(data, true, colour);
    EXPECT_FLOAT_EQ(colour[0], 6.0f);
    EXPECT_FLOAT_EQ(colour[2], 2.0f);

    // Takes degrees and gives radians. The tangent of the half angle is scaled by 0.71875: for 90
    // degrees that tangent is 1, so the result is 2 × atan(0.71875), about 1.246 radians or 71.4
    // degrees.
    EXPECT_NEAR(EnlightenRuntimeManager::ComputeSpotInnerAngle(90.0f), 2.0 * std::atan(0.71875), 1e-6);
    EXPECT_NEAR(EnlightenRuntimeManager::ComputeSpotInnerAngle(0.0f), 0.0, 1e-7);

    EnlightenRuntimeManager manager(1);
    SharedLightData::DurezInputLightFalloffTable* table = manager.GetLightFalloffTable();
    ASSERT_NE(table, nullptr);
    // The same pointer comes back, so lights can share one table.
    EXPECT_EQ(manager.GetLightFalloffTable(), table) << "made once";
    ASSERT_EQ(table->GetSamples().size(), size_t(kGILightFalloffSampleCount));
    EXPECT_EQ(table->GetSamples()[0], 0.0f);
    EXPECT_EQ(table->GetSamples()[1], 0.0f);
    // The attenuation function takes a squared distance, so the distance is multiplied by itself.
    // The comparison is exact because both sides come from the same function.
    EXPECT_EQ(table->GetSamples()[2], LightAttenuationForSquaredDistance(0.68138516f * 0.68138516f));
    EXPECT_EQ(table->GetSamples()[8], LightAttenuationForSquaredDistance(0.25f * 0.25f));
    EXPECT_EQ(table->GetSamples()[15], 0.0f);
}

TEST_F(GIManagerFeeds, AFalloffTableALightStillHoldsOutlivesTheManager)
{
    // Taken before the manager exists, so the count at the end covers the manager's own
    // allocations as well as the table.
    const int64_t giAtStart = GetMemoryManager().GetLiveAllocationCount(kMemGI);
    // Declared outside the block, because the table has to be used after the manager is gone.
    SharedLightData::DurezInputLightFalloffTable* table = nullptr;
    {
        EnlightenRuntimeManager manager(1);
        table = manager.GetLightFalloffTable();
        ASSERT_NE(table, nullptr);
        LightFalloffTableAddRef(table); // as a light's data takes it
        // One reference is the manager's and one is the one just taken.
        EXPECT_EQ(table->GetRefCount(), 2);
    }
    EXPECT_EQ(table->GetRefCount(), 1) << "the manager dropped its own reference only";
    ASSERT_EQ(table->GetSamples().size(), size_t(kGILightFalloffSampleCount));
    // Reads the samples after the manager is destroyed, so the table must own its data and not
    // point into the manager.
    EXPECT_EQ(table->GetSamples()[8], LightAttenuationForSquaredDistance(0.25f * 0.25f));
    // Drops the last reference, which frees the table. The pointer must not be used after this
    // line.
    LightFalloffTableRelease(table);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), giAtStart);
}
} // namespace
