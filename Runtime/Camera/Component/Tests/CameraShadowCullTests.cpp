// The camera cull's shadow-caster culling: with shadows on the quality level, each visible light that
// casts shadows gets a caster-culling record (its shadow index) over the camera's shadow-culling
// context, and its culling completes; lights without shadows get none, and nothing is culled with
// shadows off. The local lights' records come from the light-culling job, so the same records come
// out with and without workers, and lights added by the extra-light callbacks get theirs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
class CameraShadowCullTest : public cameratests::CameraRenderFixture
{
protected:
    Light* NewLight(const char* name, LightType type, const Vector3f& position, int32_t shadows)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light == nullptr)
            return nullptr;
        static_cast<Transform*>(GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()))
            ->SetPosition(position);
        light->SetType(type);
        light->SetRange(30.0f);
        light->SetShadows(shadows);
        return light;
    }
    // The culled record of a light, or null.
    static const CulledLight* Find(const CameraCullResults& results, const Light* light)
    {
        for (const CulledLight& culled : results.m_CulledLights.lights)
            if (culled.lightData == light->GetSharedLightData())
                return &culled;
        return nullptr;
    }
    // A shadow-casting renderer filling the box around (0, 0, 8), in front of the camera.
    static int32_t AddCaster(TestRenderer& renderer)
    {
        RendererRegistry& registry = GetRendererRegistry();
        const int32_t handle = registry.AddRenderer(&renderer);
        if (handle < 0)
            return handle;
        RegistryNode& node = registry.GetNode(size_t(handle));
        node.flags =
            (node.flags & ~(3u << kRegistryNodeCastShadowsShift)) | (1u << kRegistryNodeCastShadowsShift);
        registry.SetBounds(handle, AABB(Vector3f(0.0f, 0.0f, 8.0f), Vector3f(6.0f, 6.0f, 6.0f)));
        return handle;
    }
    // Each record must belong to the shadowed light whose shadow index names it, and its culling must
    // complete keeping only nodes of the scene. Answers (light, type, record) for each such light.
    static std::set<std::tuple<const SharedLightData*, int32_t, int32_t>>
    CheckRecords(CameraCullResults& results)
    {
        std::set<std::tuple<const SharedLightData*, int32_t, int32_t>> seen;
        for (size_t i = 0; i < results.m_CulledLights.lights.size(); ++i)
        {
            const CulledLight& light = results.m_CulledLights.lights[i];
            if (light.shadowIndex < 0)
                continue;
            EXPECT_LT(size_t(light.shadowIndex), results.m_ShadowCasterRecordCount);
            if (size_t(light.shadowIndex) >= results.m_ShadowCasterRecordCount)
                continue;
            LightCasterCullRecord& record = results.m_ShadowCasterRecords[size_t(light.shadowIndex)];
            EXPECT_EQ(record.visibleLightIndex, int32_t(i));
            EXPECT_TRUE(record.light.wantsCasterBounds);
            EXPECT_EQ(int32_t(record.light.type), light.type);
            SyncFence(record.cullingFence);
            for (size_t list = 0; list < kCullingNodeListCount; ++list)
                for (size_t k = 0; k < record.visible[list].count; ++k)
                    EXPECT_LT(record.visible[list].indices[k], results.m_SceneInput.lists[list].count);
            seen.emplace(light.lightData.get(), light.type, light.shadowIndex);
        }
        EXPECT_EQ(seen.size(), results.m_ShadowCasterRecordCount) << "one record per shadowed light";
        return seen;
    }
};

// An extra-light callback offering a light the gathering does not see (a disabled one), as particle
// lights are offered.
Light* g_ExtraLight = nullptr;
void AddExtraLight(const CullingParameters*, CullResults* results)
{
    CulledLight record;
    if (g_ExtraLight != nullptr &&
        CullExtraLight(*g_ExtraLight->GetSharedLightData(), results->m_LightInput, record))
    {
        record.shadowIndex = 7; // stale: the cull gives it its own
        results->m_ExtraPointLights.push_back(record);
    }
}
} // namespace

TEST_F(CameraShadowCullTest, ShadowedVisibleLightsGetACasterCullingRecord)
{
    Camera* camera = NewCamera("Main Camera");
    ASSERT_NE(camera, nullptr);
    TestRenderer renderer(RendererType::kMeshRenderer);
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = AddCaster(renderer);
    ASSERT_GE(handle, 0);
    Light* sun = NewLight("Sun", LightType::kDirectional, Vector3f(0, 10, 0), 2);
    Light* spot = NewLight("Spot", LightType::kSpot, Vector3f(0, 0, 5), 1);
    Light* plain = NewLight("Plain", LightType::kDirectional, Vector3f(0, 10, 0), 0);
    ASSERT_TRUE(sun != nullptr && spot != nullptr && plain != nullptr);

    for (int32_t shadows : {2, 0})
    {
        SCOPED_TRACE(testing::Message() << "quality shadows " << shadows);
        for (QualitySetting& level : quality->m_QualitySettings)
        {
            level.shadows = shadows;
            level.shadowDistance = 40.0f;
        }
        CameraCullResults results;
        ASSERT_TRUE(CameraCull(*camera, results, 0));
        const CulledLight* culledSun = Find(results, sun);
        const CulledLight* culledPlain = Find(results, plain);
        ASSERT_NE(culledSun, nullptr);
        ASSERT_NE(culledPlain, nullptr);
        EXPECT_EQ(culledPlain->shadowIndex, -1) << "a light without shadows";
        if (shadows == 0)
        {
            EXPECT_EQ(results.m_ShadowCasterRecordCount, 0u);
            EXPECT_EQ(results.m_ShadowCullContext, nullptr);
            EXPECT_EQ(culledSun->shadowIndex, -1);
            continue;
        }
        ASSERT_NE(results.m_ShadowCullContext, nullptr);
        // The shadow range is the quality level's distance within the far clip plane.
        EXPECT_FLOAT_EQ(results.m_ShadowCullContext->shadowRange, std::min(40.0f, camera->GetFar()));
        // Every record belongs to the shadowed light whose shadow index names it.
        size_t shadowed = 0;
        for (size_t i = 0; i < results.m_CulledLights.lights.size(); ++i)
        {
            const CulledLight& light = results.m_CulledLights.lights[i];
            if (light.shadowIndex < 0)
                continue;
            ++shadowed;
            ASSERT_LT(size_t(light.shadowIndex), results.m_ShadowCasterRecordCount);
            LightCasterCullRecord& record = results.m_ShadowCasterRecords[size_t(light.shadowIndex)];
            EXPECT_EQ(record.visibleLightIndex, int32_t(i));
            EXPECT_TRUE(record.light.wantsCasterBounds);
            EXPECT_EQ(int32_t(record.light.type), light.type);
            // The culling completes and keeps only nodes of the scene.
            SyncFence(record.cullingFence);
            for (size_t list = 0; list < kCullingNodeListCount; ++list)
                for (size_t k = 0; k < record.visible[list].count; ++k)
                    EXPECT_LT(record.visible[list].indices[k], results.m_SceneInput.lists[list].count);
        }
        EXPECT_EQ(shadowed, results.m_ShadowCasterRecordCount);
        EXPECT_GE(culledSun->shadowIndex, 0) << "the shadowed sun";
        const CulledLight* culledSpot = Find(results, spot);
        ASSERT_NE(culledSpot, nullptr);
        ASSERT_TRUE(culledSpot->visible && culledSpot->needsShadows);
        EXPECT_GE(culledSpot->shadowIndex, 0) << "the shadowed spot";
        // Culling again into the same results (the culled lights above go) renews the records.
        const size_t count = results.m_ShadowCasterRecordCount;
        ASSERT_TRUE(CameraCull(*camera, results, 0));
        EXPECT_EQ(results.m_ShadowCasterRecordCount, count);
        EXPECT_NE(results.m_ShadowCullContext, nullptr);
    }
    registry.RemoveRenderer(handle);
}

TEST_F(CameraShadowCullTest, LocalLightRecordsAreTheSameWithWorkersAndForCallbackLights)
{
    Camera* camera = NewCamera("Main Camera");
    ASSERT_NE(camera, nullptr);
    TestRenderer renderer(RendererType::kMeshRenderer);
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = AddCaster(renderer);
    ASSERT_GE(handle, 0);
    for (QualitySetting& level : quality->m_QualitySettings)
    {
        level.shadows = 2;
        level.shadowDistance = 60.0f;
    }
    ASSERT_NE(NewLight("Sun", LightType::kDirectional, Vector3f(0, 10, 0), 2), nullptr);
    // Local lights in front of the camera, every other one shadowed, and a shadowed one far behind.
    int shadowedLocal = 0;
    for (int i = 0; i < 8; ++i)
    {
        const LightType type = i % 4 < 2 ? LightType::kPoint : LightType::kSpot;
        const int32_t shadows = i % 2 == 0 ? 1 : 0;
        shadowedLocal += shadows != 0 ? 1 : 0;
        ASSERT_NE(NewLight("Local", type, Vector3f(float(i) - 4.0f, 0.0f, 4.0f + float(i)), shadows),
                  nullptr);
    }
    ASSERT_NE(NewLight("Behind", LightType::kPoint, Vector3f(0, 0, -500), 1), nullptr);

    std::set<std::tuple<const SharedLightData*, int32_t, int32_t>> expected;
    for (int workers : {0, 1, 3})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        std::unique_ptr<JobSystemScope> jobs;
        if (workers > 0)
            jobs = std::make_unique<JobSystemScope>(workers);
        CameraCullResults results;
        ASSERT_TRUE(CameraCull(*camera, results, 0));
        const auto seen = CheckRecords(results);
        size_t local = 0;
        for (const auto& entry : seen)
            local += std::get<1>(entry) != int32_t(LightType::kDirectional) ? 1 : 0;
        EXPECT_EQ(local, size_t(shadowedLocal)) << "every shadowed local light in view, none behind";
        if (workers == 0)
            expected = seen;
        else
            EXPECT_EQ(seen, expected);
    }

    // A light the extra-light callbacks add is known only after them; it still gets its record.
    Light* extra = NewLight("Extra", LightType::kPoint, Vector3f(1.0f, 0.0f, 8.0f), 1);
    ASSERT_NE(extra, nullptr);
    extra->SetEnabled(false);
    g_ExtraLight = extra;
    CallbackArray& extraLights = GlobalCallbacksGet()[kGlobalCallbackExtraLights];
    ASSERT_TRUE(extraLights.RegisterWith(&AddExtraLight));
    {
        JobSystemScope jobs(2);
        CameraCullResults results;
        const bool culled = CameraCull(*camera, results, 0);
        extraLights.UnregisterWith(&AddExtraLight);
        g_ExtraLight = nullptr;
        ASSERT_TRUE(culled);
        const auto seen = CheckRecords(results);
        EXPECT_EQ(seen.size(), expected.size() + 1);
        const CulledLight* offered = Find(results, extra);
        ASSERT_NE(offered, nullptr);
        EXPECT_TRUE(offered->needsShadows);
        EXPECT_GE(offered->shadowIndex, 0);
        EXPECT_NE(offered->shadowIndex, 7);
    }
    registry.RemoveRenderer(handle);
}
