// Lights edited on the main thread while culling jobs hold their records: moved, switched off and on,
// and given new ranges between the cull's scheduling and its fence. The records the cull gathered stay
// as they were (an edit writes into a private copy of a held record), so the jobs give exactly the
// lists a cull of the gathered records on the main thread gives, and the lights carry their edits.
// Run under ThreadSanitizer too: the jobs' reads and the main thread's writes never meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraCulling.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
constexpr int kLightCount = 64;
constexpr int kRounds = 24;

template <class T>
std::vector<T> Vec(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

// What a cull read of one gathered record.
struct RecordValues
{
    float range;
    Vector3f position;
    int32_t type;
};

class LightCullStress : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(GetJobQueue(), nullptr) << "the test chooses the worker count";
        JobSystemCreateWithWorkers(4);
        ASSERT_NE(GetJobQueue(), nullptr);
    }
    void TearDown() override
    {
        JobSystemStop();
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        JobSystemDestroy();
        EngineTest::TearDown();
    }
    Light* NewLight(int index)
    {
        GameObject* gameObject = NewGameObject(("Light " + std::to_string(index)).c_str());
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light == nullptr)
            return nullptr;
        light->SetType(index % 4 == 0 ? LightType::kSpot : LightType::kPoint);
        light->SetRange(1.5f + float(index % 3));
        TransformOf(*light).SetPosition(Place(index, 0));
        return light;
    }
    static Transform& TransformOf(Light& light)
    {
        return *static_cast<Transform*>(
            GameObjectQueryComponent(*light.GetGameObjectPtr(), Transform::GetClassRuntimeType()));
    }
    // A ring around the view, drifting with the round, so lights cross the frustum's edges.
    static Vector3f Place(int index, int round)
    {
        const float angle = float(index) * 2.0f * 3.14159265f / float(kLightCount) + 0.05f * float(round);
        const float radius = 4.0f + float((index + round) % 5) * 4.0f;
        return Vector3f(radius * std::cos(angle), radius * std::sin(angle), 6.0f + float(index % 7));
    }
};

TEST_F(LightCullStress, EditsOnTheMainThreadLeaveTheRecordsTheJobsHoldUnchanged)
{
    Camera* camera = cameratests::AddTestCamera(NewGameObject("Main Camera"));
    ASSERT_NE(camera, nullptr);
    std::vector<Light*> lights;
    for (int i = 0; i < kLightCount; ++i)
    {
        lights.push_back(NewLight(i));
        ASSERT_NE(lights.back(), nullptr);
    }
    LightManager* manager = GetLightManagerPtr();
    ASSERT_NE(manager, nullptr);
    LightGatherFunction gather = GetLightGatherFunction();
    ASSERT_NE(gather, nullptr);
    size_t seenVisible = 0, seenFading = 0;
    for (int round = 1; round <= kRounds; ++round)
    {
        manager->UpdateAllChangedLights();
        CullingParameters parameters;
        PrepareCameraCullingParameters(*camera, parameters);
        // The light cull's input as the camera's cull makes it: its planes, matrix and masks.
        LightCullingInput input = parameters.lights;
        input.planeCount = std::min(parameters.scene.cullingPlaneCount, kMaxLightCullingPlanes);
        std::copy(parameters.scene.cullingPlanes, parameters.scene.cullingPlanes + input.planeCount,
                  input.planes);
        input.viewProjection[0] = parameters.cullingMatrix;
        input.layerMask = parameters.scene.cullingMask;
        input.sceneCullingMask = parameters.scene.sceneCullingMask;
        ASSERT_GT(input.planeCount, 0);
        GatheredLights gathered;
        gather(input, gathered);
        ASSERT_FALSE(gathered.local.empty()) << round;
        std::vector<RecordValues> before;
        for (const SharedLightData* record : gathered.local)
            before.push_back({record->m_Range, record->m_LocalToWorld.GetPosition(), record->m_Type});
        LocalLightCullOutput expected;
        CullLocalLights(gathered, input, expected);
        seenVisible += expected.visible.size();
        seenFading += expected.fading.size();

        JobFence fence;
        LocalLightCullOutput output;
        ScheduleLocalLightCulling(fence, gathered, input, output);
        // While the jobs run: every light is edited one way or another.
        for (int i = 0; i < kLightCount; ++i)
        {
            Light& light = *lights[size_t(i)];
            switch ((i + round) % 3)
            {
                case 0:
                    TransformOf(light).SetPosition(Place(i, round));
                    break;
                case 1:
                    // Odd lights go off and come back on their next turn; even ones move.
                    if (i % 2 == 1)
                        light.SetEnabled(!light.GetEnabled());
                    else
                        TransformOf(light).SetPosition(Place(i, round));
                    break;
                default:
                    light.SetRange(1.5f + float((i + round) % 4));
                    break;
            }
        }
        manager->UpdateAllChangedLights();
        SyncFence(fence);

        EXPECT_EQ(Vec(output.visible), Vec(expected.visible)) << round;
        EXPECT_EQ(Vec(output.fading), Vec(expected.fading)) << round;
        EXPECT_EQ(Vec(output.fadeWeights), Vec(expected.fadeWeights)) << round;
        EXPECT_EQ(Vec(output.eyeMasks), Vec(expected.eyeMasks)) << round;
        ASSERT_EQ(gathered.local.size(), before.size());
        for (size_t k = 0; k < before.size(); ++k)
        {
            const SharedLightData& record = *gathered.local[k];
            EXPECT_EQ(record.m_Range, before[k].range) << round << " " << k;
            EXPECT_EQ(record.m_LocalToWorld.GetPosition(), before[k].position) << round << " " << k;
            EXPECT_EQ(record.m_Type, before[k].type) << round << " " << k;
        }
        // The lights themselves carry their edits.
        for (int i = 0; i < kLightCount; ++i)
            if ((i + round) % 3 == 2)
            {
                EXPECT_EQ(lights[size_t(i)]->GetLightData().m_Range, 1.5f + float((i + round) % 4)) << round;
            }
        gathered.Clear();
    }
    // The layout keeps lights in view and on the edges.
    EXPECT_GT(seenVisible, 0u);
    EXPECT_GT(seenFading, 0u) << seenVisible;
}
} // namespace
