/*
 * Checks how a particle system turns particles into lights for cameras. Emission marks the lit
 * particles with a bit, an update builds nodes for the marked ones from a template of the prefab
 * light, and a camera cull takes nodes of the wanted light type up to the module's maximum. A
 * record in a camera's list holds a reference to its node, and recycling moves only nodes that no
 * camera holds to the free list for later steps. The template has to be renewed before an update
 * when the prefab light changes, and a pending job has to end before a camera reads the nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemSpawn.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/LightsModule.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
class LightsModuleTest : public ParticleSystemTestWorld
{
protected:
    bool RegisterMoreClasses() override
    {
        return Behaviour::RegisterClass("Core") && Light::RegisterLightClass("Core");
    }

    void TearDown() override
    {
        // The callback is global and would outlive this world, so it is taken out before the base
        // class clears the world away. Tests that did not register it come through here as well.
        UnregisterParticleLightsCallback();
        ParticleSystemTestWorld::TearDown();
    }

    Light* MakeLight(LightType type, float intensity = 1.0f, float range = 10.0f)
    {
        Transform* transform = MakeTransform();
        Light* light = Make<Light>();
        EXPECT_TRUE(GameObjectAddComponentInternal(*transform->GetGameObjectPtr(), light));
        light->Reset();
        light->SetType(type);
        light->SetIntensity(intensity);
        light->SetRange(range);
        return light;
    }

    // A system whose lights module uses `light`, holding `count` particles at (i, 0, 0), resting,
    // white, of size 1, with every light bit set when `lit`.
    ParticleSystem* MakeLit(Light* light, size_t count, bool lit = true, Transform** transform = nullptr)
    {
        ParticleSystem* system = MakeSystem(transform);
        LightsModule& lights = system->GetModules().lights;
        lights.enabled = true;
        lights.light = light;
        ParticleStorage& s = system->GetParticles();
        // The light bits are switched on before the resize, so that the bit array gets its size
        // along with the others.
        EnableLightBits(s);
        EXPECT_TRUE(ParticleStorageResize(s, count));
        for (size_t i = 0; i < count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                s.position[axis][i] = axis == 0 ? float(i) : 0.0f;
                s.velocity[axis][i] = 0.0f;
                s.animatedVelocity[axis][i] = 0.0f;
            }
            s.startSize[0][i] = 1.0f;
            s.color[i] = ColorRGBA32(255, 255, 255, 255);
            s.randomSeed[i] = uint32_t(i) * 7919u + 1u;
            s.agePercent[i] = 0.0f;
            s.invStartLifetime[i] = 1.0f;
            s.lightBits.Set(i, lit);
        }
        return system;
    }

    // The template renewed, then one step of the module inside a job record of the system.
    static void Step(ParticleSystem& system)
    {
        // The order matters: a test may have turned the transform just before, so the transforms
        // are refreshed first, and the template is renewed before the update builds nodes from it.
        ParticleSystemRefreshTransforms(system);
        LightsModuleUpdateTemplate(system.GetModules().lights, system);
        RunUpdate(system);
    }

    // Runs the update alone, with the template left from the last renewal. The job record only
    // points at the system's data, so the system has to outlive the call.
    static void RunUpdate(ParticleSystem& system)
    {
        ParticleUpdateJob job;
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
        LightsModuleUpdate(system.GetModules().lights, job, system.GetParticles());
    }

    // A camera that sees everything in clip space [-1, 1]: no planes, identity view-projection.
    static LightCullingInput OpenCamera()
    {
        LightCullingInput input;
        input.planeCount = 0;
        Matrix4x4fSetIdentity(input.viewProjection[0]);
        // A diagonal of 0.01 puts x = 49 at 0.49 in clip space, so the particles of these tests
        // lie well inside the visible range.
        input.viewProjection[0].Get(0, 0) = 0.01f;
        input.viewProjection[0].Get(1, 1) = 0.01f;
        input.viewProjection[0].Get(2, 2) = 0.01f;
        return input;
    }

    // The records live only inside this call, so their hold on the nodes ends when it returns. The
    // x positions keep the order in which the lights were offered; as particle i sits at x = i,
    // they tell which particles were picked.
    static std::vector<float> OfferedX(LightsModule& module, LightType type, int32_t* added = nullptr)
    {
        dynamic_array<CulledLight> records(kMemTempAlloc);
        int32_t count = 0;
        LightsModuleAddVisibleLights(module, OpenCamera(), records, count, type);
        if (added != nullptr)
            *added = count;
        std::vector<float> xs;
        for (const CulledLight& record : records)
            xs.push_back(record.positionAndRange.x);
        return xs;
    }
};

TEST_F(LightsModuleTest, RandomDistributionDrawsOnlyWithARatio)
{
    const struct
    {
        float ratio;
        size_t expectedLit;
        bool draws;
    } cases[] = {{0.0f, 0, false}, {1.0f, 12, true}};
    // At ratios 0 and 1 the outcome is certain, so exact counts can be expected from a random
    // choice. At 0 the generator must not move at all.
    for (const auto& c : cases)
    {
        LightsModule module;
        LightsModuleResetSeed(module, 5);
        module.ratio = c.ratio;
        ParticleStorage storage(kMemParticles);
        EnableLightBits(storage);
        ASSERT_TRUE(ParticleStorageResize(storage, 12));
        const XorshiftRandom before = module.random;
        LightsModuleStart(module, storage, 0, 12);
        size_t lit = 0;
        for (size_t i = 0; i < 12; ++i)
            lit += storage.lightBits.Get(i) ? 1 : 0;
        EXPECT_EQ(lit, c.expectedLit) << "ratio " << c.ratio;
        EXPECT_EQ(before.x != module.random.x, c.draws) << "ratio " << c.ratio;
    }
}

TEST_F(LightsModuleTest, AccumulatorLightsTheFourthSeventhAndTenthAcrossEmissions)
{
    LightsModule module;
    module.randomDistribution = false;
    // A particle adds 0.3 and gets a light when the sum reaches 1, which is then taken off: 0.3,
    // 0.6, 0.9, 1.2 lights the fourth and carries 0.2; 0.5, 0.8, 1.1 lights the seventh and
    // carries 0.1; 0.4, 0.7, 1.0 lights the tenth.
    module.ratio = 0.3f;
    ParticleStorage storage(kMemParticles);
    EnableLightBits(storage);
    // Emissions of 4, 1 and 5 particles.
    const size_t emissions[] = {4, 1, 5};
    size_t count = 0;
    for (size_t n : emissions)
    {
        // The sum is kept in the module between calls, so ten particles split into 4, 1 and 5 get
        // the same lights as in one emission.
        ASSERT_TRUE(ParticleStorageResize(storage, count + n));
        LightsModuleStart(module, storage, count, n);
        count += n;
    }
    std::vector<size_t> lit;
    for (size_t i = 0; i < count; ++i)
        if (storage.lightBits.Get(i))
            lit.push_back(i + 1);
    EXPECT_EQ(lit, (std::vector<size_t>{4, 7, 10}));

    // Particles past the new ones get no light and move the accumulator on no further.
    const float carry = module.ratioAccumulator;
    ASSERT_TRUE(ParticleStorageResize(storage, count + 4));
    for (size_t i = count; i < count + 4; ++i)
        storage.lightBits.Set(i, true);
    // Only one of the four slots is new, so the sum grows by 0.3 and not by 1.2. The bits were set
    // beforehand, which shows that the start also clears stale bits behind the new particle.
    LightsModuleStart(module, storage, count, 1);
    for (size_t i = count; i < count + 4; ++i)
        EXPECT_FALSE(storage.lightBits.Get(i)) << i;
    EXPECT_FLOAT_EQ(module.ratioAccumulator, carry + 0.3f);
}

TEST_F(LightsModuleTest, CamerasReceiveAtMostMaxLightsFromTheHighestIndices)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 50);
    Step(*system);
    LightsModule& lights = system->GetModules().lights;
    EXPECT_EQ(lights.activeNodes.count, 50u);
    int32_t added = 0;
    const std::vector<float> xs = OfferedX(lights, LightType::kPoint, &added);
    // All 50 particles have nodes, but the default maximum is 20. The nodes are offered from the
    // last particle down, so the camera gets those at 49 to 30.
    ASSERT_EQ(xs.size(), 20u);
    EXPECT_EQ(added, 20);
    for (size_t k = 0; k < xs.size(); ++k)
        EXPECT_EQ(xs[k], float(49 - k));
    EXPECT_TRUE(OfferedX(lights, LightType::kSpot).empty()) << "only the template's type is offered";
}

TEST_F(LightsModuleTest, ParticleColourAndAlphaGiveTheLightsColourAndIntensity)
{
    Light* light = MakeLight(LightType::kPoint, 2.0f);
    ParticleSystem* system = MakeLit(light, 1);
    system->GetParticles().color[0] = ColorRGBA32(255, 0, 0, 128);
    Step(*system);
    const ParticleLightNode* node = system->GetModules().lights.activeNodes.head;
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(node->m_Color.g, 0.0f);
    EXPECT_FLOAT_EQ(node->m_Color.b, 0.0f);
    // Alpha 128 / 255 = 0.502 scales the light's intensity: 2 × 0.502 = 1.004.
    EXPECT_NEAR(node->m_Color.a, 0.502f, 1e-3f);
    EXPECT_NEAR(node->m_Intensity, 1.004f, 1e-3f);
    EXPECT_FLOAT_EQ(node->m_Range, 10.0f) << "range curve 1 × light range × size 1";
    EXPECT_NE(node->m_LightInstanceID, light->GetInstanceID()) << "a node has its own identity";

    // Without either switch the template's colour and intensity stay.
    LightsModule& lights = system->GetModules().lights;
    lights.useParticleColor = false;
    lights.alphaAffectsIntensity = false;
    RunUpdate(*system);
    node = lights.activeNodes.head;
    EXPECT_FLOAT_EQ(node->m_Color.g, light->GetColor().g);
    EXPECT_FLOAT_EQ(node->m_Intensity, 2.0f);
}

TEST_F(LightsModuleTest, ARestingSpotPointsAlongXOfTheSimulationSpace)
{
    const struct
    {
        // A resting particle has no velocity to point along, so +x of the simulation space is
        // used. In world space the transform's turn plays no part; in local space it carries +x to
        // -z.
        int32_t space;
        Vector3f expectedForward;
    } cases[] = {{kParticleSimulationSpaceWorld, {1, 0, 0}}, {kParticleSimulationSpaceLocal, {0, 0, -1}}};
    for (const auto& c : cases)
    {
        Light* light = MakeLight(LightType::kSpot);
        Transform* transform = nullptr;
        ParticleSystem* system = MakeLit(light, 2, true, &transform);
        system->GetParameters().moveWithTransform = c.space;
        // Turned a quarter about +y: local +x becomes world -z.
        transform->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
        Step(*system);
        const ParticleLightNode* node = system->GetModules().lights.activeNodes.head;
        ASSERT_NE(node, nullptr);
        const Vector3f forward = node->m_LocalToWorld.GetAxisZ();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(forward[axis], c.expectedForward[axis], 1e-5f) << "space " << c.space;
        Matrix4x4f product;
        // The node stores a matrix and its inverse, so their product has to be the identity. Two
        // elements are sampled, one from the rotation part and one from the translation.
        Matrix4x4fMultiply(node->m_LocalToWorld, node->m_WorldToLocal, product);
        EXPECT_NEAR(product.Get(0, 0), 1.0f, 1e-5f);
        EXPECT_NEAR(product.Get(0, 3), 0.0f, 1e-5f);
    }
}

TEST_F(LightsModuleTest, AChangedPrefabLetsEveryNodeGoAndRebuildsFromTheNewLight)
{
    Light* first = MakeLight(LightType::kPoint, 1.0f, 4.0f);
    Light* second = MakeLight(LightType::kPoint, 1.0f, 9.0f);
    ParticleSystem* system = MakeLit(first, 3);
    LightsModule& lights = system->GetModules().lights;
    Step(*system);
    Step(*system);
    // The second step takes back the three nodes of the first instead of making three more, so the
    // total stays at 3.
    EXPECT_EQ(lights.activeNodes.count + lights.freeNodes.count, 3u) << "the free list feeds later steps";
    const int32_t oldID = lights.activeNodes.head->m_LightInstanceID;

    lights.light = second;
    // The renewal empties the free list as well as the active one, since a node reused from it
    // would have been made for the old light.
    LightsModuleUpdateTemplate(lights, *system);
    EXPECT_EQ(lights.activeNodes.count + lights.freeNodes.count, 0u);
    EXPECT_EQ(lights.templateLightID, second->GetInstanceID());
    RunUpdate(*system);
    ASSERT_EQ(lights.activeNodes.count, 3u);
    EXPECT_NE(lights.activeNodes.head->m_LightInstanceID, oldID);
    EXPECT_FLOAT_EQ(lights.activeNodes.head->m_Range, 9.0f);
}

TEST_F(LightsModuleTest, AMissingPrefabGivesNoTemplateAndNoLights)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 4);
    LightsModule& lights = system->GetModules().lights;
    lights.light = PPtr<Light>();
    Step(*system);
    EXPECT_EQ(lights.lightTemplate, nullptr);
    EXPECT_EQ(lights.activeNodes.count, 0u);
    EXPECT_TRUE(OfferedX(lights, LightType::kPoint).empty());

    // A light that no longer exists resolves to nothing as well.
    lights.light = light;
    Step(*system);
    ASSERT_NE(lights.lightTemplate, nullptr);
    // The module refers to the light through a PPtr, which resolves to null once the object is
    // deleted; the next step then has to drop the template.
    DeleteObjectInternal(light);
    Step(*system);
    EXPECT_EQ(lights.lightTemplate, nullptr);
}

TEST_F(LightsModuleTest, StoredNegativeMaxLightsReadsAsZeroAndOffersNothing)
{
    LightsModule stored;
    stored.maxLights = -3;
    stored.ratio = 1.5f;
    MinMaxCurveInit(stored.rangeCurve, kCurveModeConstant, -2.0f);
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 5);
    LightsModule& lights = system->GetModules().lights;
    // The read replaces the module's settings, so the switch, the light and a range of 1 are set
    // again below. Had the range stayed at its clamped 0, that alone could keep the lights from
    // being offered, and the maximum of 0 would not be tested.
    CheckedRead(stored, lights);
    EXPECT_EQ(lights.maxLights, 0);
    EXPECT_EQ(lights.ratio, 1.0f);
    EXPECT_EQ(lights.rangeCurve.scalar, 0.0f);
    lights.enabled = true;
    lights.light = light;
    MinMaxCurveInit(lights.rangeCurve, kCurveModeConstant, 1.0f);
    Step(*system);
    // The maximum limits what a camera is offered, not how many nodes an update makes.
    EXPECT_EQ(lights.activeNodes.count, 5u);
    EXPECT_TRUE(OfferedX(lights, LightType::kPoint).empty());
}

TEST_F(LightsModuleTest, DimOrRangelessNodesAreSkippedButCounted)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 4);
    LightsModule& lights = system->GetModules().lights;
    lights.maxLights = 3;
    ParticleStorage& s = system->GetParticles();
    s.color[3] = ColorRGBA32(255, 255, 255, 0); // no alpha: no intensity
    Step(*system);
    // The walk begins at particle 3, which is skipped for its zero intensity but uses up one of
    // the three tries. Particles 2 and 1 are offered, and particle 0 is not reached.
    EXPECT_EQ(OfferedX(lights, LightType::kPoint), (std::vector<float>{2.0f, 1.0f}));
}

TEST_F(LightsModuleTest, NodesACameraHoldsAreNotReusedUntilLetGo)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 30);
    LightsModule& lights = system->GetModules().lights;
    lights.maxLights = 30;
    Step(*system);
    dynamic_array<CulledLight> held(kMemTempAlloc);
    int32_t added = 0;
    LightsModuleAddVisibleLights(lights, OpenCamera(), held, added, LightType::kPoint);
    ASSERT_EQ(held.size(), 30u);

    // The next step runs on another thread while the camera still holds every node, and lets half
    // of them go meanwhile.
    std::thread worker([&] { RunUpdate(*system); });
    dynamic_array<CulledLight> kept(kMemTempAlloc);
    // The first 15 records are copied before the list is cleared, so their nodes stay held without
    // a gap while the camera lets go of the other 15.
    for (size_t i = 0; i < 15; ++i)
        kept.push_back(held[i]);
    held.clear();
    worker.join();
    // 30 new nodes, and behind them those the camera still held when the step recycled.
    EXPECT_GE(lights.activeNodes.count, 30u);
    // The upper bound is the 30 nodes of this step plus all 30 of the last one. The value in
    // between depends on how far the clearing had got when the other thread recycled, so no exact
    // count can be expected.
    EXPECT_LE(lights.activeNodes.count, 60u);
    const size_t made = lights.activeNodes.count + lights.freeNodes.count;

    // Once recycled, only the 15 still held stay active; nothing is lost.
    LightsModuleRecycleNodes(lights);
    EXPECT_EQ(lights.activeNodes.count, 15u);
    EXPECT_EQ(lights.activeNodes.count + lights.freeNodes.count, made);
    kept.clear();
    LightsModuleRecycleNodes(lights);
    EXPECT_EQ(lights.activeNodes.count, 0u);
    EXPECT_EQ(lights.freeNodes.count, made);
    RunUpdate(*system);
    EXPECT_EQ(lights.activeNodes.count + lights.freeNodes.count, made) << "later steps reuse, not make";
}

TEST_F(LightsModuleTest, ACameraCullTakesTheParticleLightsThroughTheExtraLightStage)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 12);
    LightsModule& lights = system->GetModules().lights;
    lights.maxLights = 8;
    Step(*system);
    GetParticleSystemManagerPtr()->Add(*system);
    RegisterParticleLightsCallback();
    RegisterParticleLightsCallback();
    CullingParameters parameters;
    parameters.cullingMatrix = OpenCamera().viewProjection[0];
    CullResults results;
    CullLights(parameters, results);
    // The prefab light is a light of the scene itself: gathered first, then the particles' lights.
    const CulledLights& culled = results.m_CulledLights;
    // One prefab light and 8 of the 12 particles make 9. The particle lights follow in falling
    // order, from x = 11 at k = 1 down to x = 4 at k = 8.
    ASSERT_EQ(culled.visiblePointCount, 9);
    ASSERT_EQ(culled.lights.size(), 9u);
    EXPECT_EQ(culled.lights[0].lightData.get(), light->GetSharedLightData());
    for (size_t k = 1; k < culled.lights.size(); ++k)
    {
        EXPECT_NE(culled.lights[k].lightData.get(), light->GetSharedLightData());
        EXPECT_EQ(culled.lights[k].positionAndRange.x, float(12 - k)) << "registered once: each offered once";
        EXPECT_TRUE(culled.lights[k].visible);
    }
    EXPECT_EQ(results.m_VisibleLightIndices.size(), 9u);
    EXPECT_TRUE(results.m_ExtraPointLights.empty()) << "the records hold the references";
}

TEST_F(LightsModuleTest, ACameraDuringTheFramesJobsWaitsForTheSystemsJob)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeSystem();
    LightsModule& lights = system->GetModules().lights;
    lights.enabled = true;
    lights.light = light;
    lights.ratio = 1.0f;
    ParticleEmitParameters emit;
    system->EmitWithParameters(emit, 5);
    system->Play();
    RegisterParticleLightsCallback();
    ScheduleAll(*GetParticleSystemManagerPtr(), ParticleTestFrameTime(0.02f), 1.0f);
    // The job must still be pending here, or the check after the cull would pass without having
    // shown a wait.
    ASSERT_TRUE(system->jobPending);
    CullingParameters parameters;
    parameters.cullingMatrix = OpenCamera().viewProjection[0];
    CullResults results;
    CullLights(parameters, results);
    EXPECT_FALSE(system->jobPending) << "the cull completed the job before reading its nodes";
    EXPECT_EQ(results.m_CulledLights.visiblePointCount, 1 + 5) << "the prefab light and five particles";
}

TEST_F(LightsModuleTest, TheSystemsEmissionDecidesTheBitsAndItsUpdateMakesTheNodes)
{
    const struct
    {
        float ratio;
        bool expectLit;
    } cases[] = {{1.0f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        Light* light = MakeLight(LightType::kPoint);
        ParticleSystem* system = MakeSystem();
        LightsModule& lights = system->GetModules().lights;
        lights.enabled = true;
        lights.light = light;
        lights.ratio = c.ratio;
        ParticleEmitParameters parameters;
        system->EmitWithParameters(parameters, 6);
        system->Play();
        UpdateImmediate(*system, 0.5f, 0, 0, ParticleTestFrameTime(0.5f));
        const ParticleStorage& s = system->GetParticles();
        // The playing system may emit particles beyond the six asked for, so the lit count is
        // compared with the number really there.
        ASSERT_GE(s.GetParticleCount(), 6u);
        ASSERT_TRUE(s.usesLightBits);
        size_t lit = 0;
        for (size_t i = 0; i < s.GetParticleCount(); ++i)
            lit += s.lightBits.Get(i) ? 1 : 0;
        EXPECT_EQ(lit, c.expectLit ? s.GetParticleCount() : 0u) << "ratio " << c.ratio;
        EXPECT_EQ(lights.activeNodes.count, lit) << "ratio " << c.ratio;
        // Clearing a stopped system drops its lights.
        system->Stop(kParticleStopEmittingAndClear);
        EXPECT_EQ(lights.activeNodes.count, 0u);
        // Unlike a reset, a clearing stop keeps the nodes: they move to the free list, ready for
        // later steps.
        EXPECT_EQ(lights.freeNodes.count, lit);
    }
}

TEST_F(LightsModuleTest, ResetRestoresTheDefaultsAndLetsTheTemplateAndNodesGo)
{
    Light* light = MakeLight(LightType::kPoint);
    ParticleSystem* system = MakeLit(light, 3);
    LightsModule& lights = system->GetModules().lights;
    lights.ratio = 0.5f;
    lights.maxLights = 2;
    lights.useParticleColor = false;
    lights.ratioAccumulator = 0.7f;
    Step(*system);
    SharedLightData* source = light->GetSharedLightData();
    // The count is taken while the template still holds its reference to the light's data, so the
    // reset has to lower it by exactly one.
    const int32_t heldBefore = source->GetRefCount();
    dynamic_array<CulledLight> held(kMemTempAlloc);
    int32_t added = 0;
    LightsModuleAddVisibleLights(lights, OpenCamera(), held, added, LightType::kPoint);
    ASSERT_EQ(held.size(), 2u);
    LightsModuleReset(lights);
    EXPECT_FALSE(lights.enabled);
    EXPECT_EQ(lights.ratio, 0.0f);
    EXPECT_TRUE(lights.useParticleColor && lights.randomDistribution && lights.sizeAffectsRange &&
                lights.alphaAffectsIntensity);
    EXPECT_EQ(lights.maxLights, 20);
    EXPECT_EQ(lights.ratioAccumulator, 0.0f);
    EXPECT_EQ(lights.lightTemplate, nullptr);
    EXPECT_EQ(lights.templateLightID, 0);
    EXPECT_EQ(source->GetRefCount(), heldBefore - 1) << "the template's reference is given back";
    EXPECT_EQ(lights.activeNodes.count + lights.freeNodes.count, 0u);
    EXPECT_EQ(held[0].lightData->GetRefCount(), 1) << "a node a camera holds lives on with the camera";

    LightsModuleResetSeed(lights, 1234u);
    XorshiftRandom expected;
    RandomSeed(expected, 1234u);
    EXPECT_EQ(lights.random.x, expected.x);
    EXPECT_EQ(lights.random.w, expected.w);
    EXPECT_EQ(lights.ratioAccumulator, 0.0f);
}

TEST_F(LightsModuleTest, PropertiesReadAndClampAsStored)
{
    LightsModule module;
    // Index 1 is held between 0 and 1, so 3 becomes 1. At index 3 a value of -1 reads as on, while
    // 0.0005 at index 2 reads as off. Indices 6 and 9 turn negative values into 0, but index 8 has
    // no limit at 1 and keeps 4. Index 10 is past the end, so a get gives 0 even after a set.
    const struct
    {
        int index;
        float value;
        float expected;
    } cases[] = {{0, 1.0f, 1.0f},   {1, -0.5f, 0.0f}, {1, 3.0f, 1.0f},  {2, 0.0005f, 0.0f},
                 {3, -1.0f, 1.0f},  {4, 0.0f, 0.0f},  {5, 2.0f, 1.0f},  {6, -2.0f, 0.0f},
                 {7, 0.25f, 0.25f}, {8, 4.0f, 4.0f},  {9, -1.0f, 0.0f}, {10, 5.0f, 0.0f}};
    for (const auto& c : cases)
    {
        LightsModulePropertySet(module, c.index, c.value);
        EXPECT_EQ(LightsModulePropertyGet(module, c.index), c.expected) << "index " << c.index;
    }
    EXPECT_STREQ(LightsModulePropertyName(9), "LightsModule.intensityCurve.minScalar");
    EXPECT_EQ(LightsModulePropertyName(10), nullptr);
}
} // namespace
