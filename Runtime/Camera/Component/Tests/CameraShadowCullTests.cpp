// The camera cull's shadow-caster culling: with shadows on the quality level, each visible light that
// casts shadows gets a caster-culling record (its shadow index) over the camera's shadow-culling
// context, and its culling completes; lights without shadows get none, and nothing is culled with
// shadows off.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Transform/Transform.h"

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
};
} // namespace

TEST_F(CameraShadowCullTest, ShadowedVisibleLightsGetACasterCullingRecord)
{
    Camera* camera = NewCamera("Main Camera");
    ASSERT_NE(camera, nullptr);
    TestRenderer renderer(RendererType::kMeshRenderer);
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = registry.AddRenderer(&renderer);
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
        if (culledSpot != nullptr && culledSpot->visible && culledSpot->needsShadows)
            EXPECT_GE(culledSpot->shadowIndex, 0) << "the shadowed spot";
        // Culling again into the same results (the culled lights above go) renews the records.
        const size_t count = results.m_ShadowCasterRecordCount;
        ASSERT_TRUE(CameraCull(*camera, results, 0));
        EXPECT_EQ(results.m_ShadowCasterRecordCount, count);
        EXPECT_NE(results.m_ShadowCullContext, nullptr);
    }
    registry.RemoveRenderer(handle);
}
