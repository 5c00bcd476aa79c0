// What the realtime GI manager feeds the kit each frame: the GI settings (pushed only when they
// change), the environment (sent when its hash changes, replaced by given texels) and the realtime
// lights (sent when their hash changes, never when their bounce intensity is 0), with the light
// colour, the spot's inner angle and the shared falloff table.

#include <gtest/gtest.h>

#include <cmath>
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
    void SetUp() override
    {
        EngineTest::SetUp();
        CleanupRealtimeGIModule();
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
    void TearDown() override
    {
        SetManagerInContext(kManagerLightmapSettings, m_PreviousLightmaps);
        SetManagerInContext(kManagerRenderSettings, m_PreviousRender);
        InitializeRealtimeGIModule();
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
    const UpdateManagerWorkerProperties& p = manager.GetWorkerProperties();
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.bounceScale, 0.9f);
    EXPECT_EQ(p.fifthValue, 0.0625f);
    EXPECT_EQ(p.flags, 60);

    GISettings* gi = GetCurrentGISettings();
    ASSERT_NE(gi, nullptr);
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
    const GIKit::SolverSettings& kit = manager.GetUpdateManager()->GetSettings();
    EXPECT_EQ(kit.bounceScale, 0.5f);
    EXPECT_EQ(kit.indirectScale, 2.0f);
    EXPECT_EQ(kit.convergenceThreshold, 3.0f);
    const uint32_t pushed = manager.GetSettingsPushCount();
    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetSettingsPushCount(), pushed) << "unchanged frames push nothing";
    gi->m_BounceScale = 0.0f;
    manager.Update();
    EXPECT_EQ(manager.GetSettingsPushCount(), pushed + 1);
    EXPECT_EQ(manager.GetUpdateManager()->GetSettings().bounceScale, 0.0f);
}

TEST_F(GIManagerFeeds, TheEnvironmentIsSentWhenItChangesAndGivenTexelsReplaceIt)
{
    EnlightenRuntimeManager manager(1);
    manager.CreateUpdateManager();
    EXPECT_NE(manager.GetEnvironmentHash(), Hash128{});
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 1u);
    EXPECT_EQ(manager.GetSentEnvironmentHash(), manager.GetEnvironmentHash());
    // The flat ambient 0.5 (gamma) is a uniform linear radiance of 0.21404114.
    float rgb[3];
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, 1, 0}, rgb);
    EXPECT_NEAR(rgb[0], 0.21404114f, 1e-4f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 1u) << "an unchanged environment is not sent again";

    m_Render->m_AmbientSkyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 2u);
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{1, 0, 0}, rgb);
    EXPECT_NEAR(rgb[1], 1.0f, 1e-3f);

    const int32_t res = manager.GetEnvironmentResolution();
    std::vector<float> texels(size_t(res) * size_t(res) * 24u, 0.25f);
    EXPECT_FALSE(manager.SetEnvironmentTexels(texels.data(), texels.size() - 1)) << "a wrong count";
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 2u);
    EXPECT_TRUE(static_cast<IEnlighten&>(manager).SetEnvironmentTexels(texels.data(), texels.size()));
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, -1, 0}, rgb);
    EXPECT_NEAR(rgb[2], 0.25f, 1e-3f);
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 3u)
        << "given texels stay until the scene's environment changes";
    EXPECT_TRUE(manager.SetEnvironmentTexels(nullptr, 0));
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 4u) << "an empty array brings the computed one back";
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, -1, 0}, rgb);
    EXPECT_NEAR(rgb[2], 1.0f, 1e-3f);

    // Environment lighting taken from baked data: the kit's environment is cleared.
    GISettings* gi = GetCurrentGISettings();
    gi->m_EnvironmentLightingMode = 1;
    gi->m_EnableBakedLightmaps = true;
    manager.Update();
    EXPECT_EQ(manager.GetEnvironmentSendCount(), 5u);
    GIKit::EnvironmentIrradiance(manager.GetUpdateManager()->GetEnvironment(), GIKit::GeoVec3{0, 1, 0}, rgb);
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
    dark->LightChanged();
    manager.Update();
    EXPECT_EQ(manager.GetLightSetSize(), 2u) << "both are listed";
    EXPECT_EQ(manager.GetSentLightCount(), 1u) << "bounce 0 is not sent";
    ASSERT_EQ(manager.GetUpdateManager()->GetLightCount(), 1u);
    const GIKit::SolverLight& sent = manager.GetUpdateManager()->GetLights()[0];
    EXPECT_EQ(sent.type, GIKit::kSolverLightPoint);
    EXPECT_EQ(sent.range, bulb->GetLightData().m_Range);
    ASSERT_NE(sent.falloff, nullptr);
    EXPECT_EQ(sent.falloff[0], 1.0f);
    EXPECT_EQ(sent.falloff[kGIKitFalloffSampleCount - 1], 0.0f);

    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.GetSentLightCount(), 1u) << "two unchanged frames send nothing";

    dark->GetWritableLightData().m_BounceIntensity = 1.0f;
    dark->LightChanged();
    manager.Update();
    EXPECT_EQ(manager.GetSentLightCount(), 2u) << "raising the bounce changes the hash and sends it";
    EXPECT_EQ(manager.GetLightSetSize(), 2u) << "the old record left";
    EXPECT_EQ(manager.GetUpdateManager()->GetLightCount(), 2u);

    DestroyObjectImmediately(bulb->GetGameObjectPtr());
    manager.Update();
    EXPECT_EQ(manager.GetLightSetSize(), 1u);
    ASSERT_EQ(manager.GetUpdateManager()->GetLightCount(), 1u);
    EXPECT_EQ(manager.GetUpdateManager()->GetLights()[0].type, GIKit::kSolverLightSpot);

    GetCurrentGISettings()->m_EnableRealtimeLightmaps = false;
    // With realtime GI off the per-frame update does nothing at all; the light selection itself
    // then lists no light.
    const uint64_t steps = manager.GetUpdateCount();
    manager.Update();
    EXPECT_EQ(manager.GetUpdateCount(), steps) << "no realtime GI: no kit step";
    EXPECT_EQ(manager.GetLightSetSize(), 1u) << "and the lights are left as they were";
    manager.UpdateLights();
    EXPECT_EQ(manager.GetLightSetSize(), 0u) << "no realtime GI: no light";
    EXPECT_EQ(manager.GetUpdateManager()->GetLightCount(), 0u);
}

TEST_F(GIManagerFeeds, LightColourSpotAnglesAndTheFalloffTable)
{
    Light* spot = NewLight("spot", LightType::kSpot);
    ASSERT_NE(spot, nullptr);
    SharedLightData& data = spot->GetWritableLightData();
    data.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    data.m_Intensity = 0.5f;
    data.m_BounceIntensity = 2.0f;
    data.m_FinalColor = ColorRGBAf(3.0f, 2.0f, 1.0f, 1.0f);
    float colour[4];
    EnlightenRuntimeManager::ComputeGILightColor(data, false, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_NEAR(colour[1], 0.21404114f, 1e-6f);
    EXPECT_NEAR(colour[2], GammaToLinear(0.25f), 1e-7f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EnlightenRuntimeManager::ComputeGILightColor(data, true, colour);
    EXPECT_FLOAT_EQ(colour[0], 6.0f);
    EXPECT_FLOAT_EQ(colour[2], 2.0f);

    EXPECT_NEAR(EnlightenRuntimeManager::ComputeSpotInnerAngle(90.0f), 2.0 * std::atan(0.71875), 1e-6);
    EXPECT_NEAR(EnlightenRuntimeManager::ComputeSpotInnerAngle(0.0f), 0.0, 1e-7);

    EnlightenRuntimeManager manager(1);
    SharedLightData::DurezInputLightFalloffTable* table = manager.GetLightFalloffTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(manager.GetLightFalloffTable(), table) << "made once";
    ASSERT_EQ(table->GetSamples().size(), size_t(kGILightFalloffSampleCount));
    EXPECT_EQ(table->GetSamples()[0], 0.0f);
    EXPECT_EQ(table->GetSamples()[1], 0.0f);
    EXPECT_EQ(table->GetSamples()[2], LightAttenuationForSquaredDistance(0.68138516f * 0.68138516f));
    EXPECT_EQ(table->GetSamples()[8], LightAttenuationForSquaredDistance(0.25f * 0.25f));
    EXPECT_EQ(table->GetSamples()[15], 0.0f);
}

TEST_F(GIManagerFeeds, AFalloffTableALightStillHoldsOutlivesTheManager)
{
    const int64_t giAtStart = GetMemoryManager().GetLiveAllocationCount(kMemGI);
    SharedLightData::DurezInputLightFalloffTable* table = nullptr;
    {
        EnlightenRuntimeManager manager(1);
        table = manager.GetLightFalloffTable();
        ASSERT_NE(table, nullptr);
        LightFalloffTableAddRef(table); // as a light's data takes it
        EXPECT_EQ(table->GetRefCount(), 2);
    }
    EXPECT_EQ(table->GetRefCount(), 1) << "the manager dropped its own reference only";
    ASSERT_EQ(table->GetSamples().size(), size_t(kGILightFalloffSampleCount));
    EXPECT_EQ(table->GetSamples()[8], LightAttenuationForSquaredDistance(0.25f * 0.25f));
    LightFalloffTableRelease(table);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), giAtStart);
}
} // namespace
