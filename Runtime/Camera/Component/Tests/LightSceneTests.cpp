// A fixed layout of lights seen by one camera: the main light, the directional records and the visible
// spot and point lights with their fading weights, culled in jobs at 1 and at 4 workers. Both runs give
// the same records in the same order; the summary line is printed for the run's log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraCulling.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
class LightSceneTest : public enginetests::EngineTest
{
protected:
    Light* NewLight(const char* name, LightType type, const Vector3f& position, float range)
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
        light->SetRange(range);
        return light;
    }

    // The records of one cull, as text: kind, visibility and fade weight of each, in order.
    std::string Cull(Camera& camera, std::string& summary)
    {
        CullingParameters parameters;
        PrepareCameraCullingParameters(camera, parameters);
        CullResults results;
        CullLights(parameters, results);
        const CulledLights& culled = results.m_CulledLights;
        std::string records;
        char line[160];
        for (const CulledLight& light : culled.lights)
        {
            std::snprintf(line, sizeof(line), "%d %s %.4f %.3f %.3f %.3f|", light.type,
                          light.offScreen ? "off" : "on", light.fadeWeight, light.positionAndRange.x,
                          light.positionAndRange.y, light.positionAndRange.z);
            records += line;
        }
        std::string fading;
        for (const CulledLight& light : culled.lights)
            if (light.fadeWeight < 1.0f)
            {
                std::snprintf(line, sizeof(line), " %.4f", light.fadeWeight);
                fading += line;
            }
        std::snprintf(line, sizeof(line), "main %s, directional %d, visible spot %d, point %d, fading",
                      culled.hasMainLight ? "yes" : "no", culled.directionalCount, culled.visibleSpotCount,
                      culled.visiblePointCount);
        summary = line + (fading.empty() ? std::string(" none") : fading);
        return records;
    }
};

TEST_F(LightSceneTest, AFixedLayoutGivesTheSameRecordsAtOneAndFourWorkers)
{
    ASSERT_EQ(GetJobQueue(), nullptr) << "the test chooses the worker count";
    Camera* camera = cameratests::AddTestCamera(NewGameObject("Main Camera"));
    ASSERT_NE(camera, nullptr);
    Light* sun = NewLight("Sun", LightType::kDirectional, Vector3f(0, 10, 0), 10.0f);
    Light* moon = NewLight("Moon", LightType::kDirectional, Vector3f(0, 10, 0), 10.0f);
    ASSERT_TRUE(sun != nullptr && moon != nullptr);
    moon->SetIntensity(0.5f);
    // Spots: one ahead, one behind the camera, one far to the side.
    NewLight("Spot Ahead", LightType::kSpot, Vector3f(0, 0, 10), 6.0f);
    NewLight("Spot Behind", LightType::kSpot, Vector3f(0, 0, -20), 5.0f);
    NewLight("Spot Aside", LightType::kSpot, Vector3f(60, 0, 10), 3.0f);
    // A ring of points around the view's edge, more than a batch, some inside, some straddling, some out.
    for (int i = 0; i < 48; ++i)
    {
        const float angle = float(i) * 2.0f * 3.14159265f / 48.0f;
        const float radius = 4.0f + float(i % 4) * 3.0f;
        const std::string name = "Point " + std::to_string(i);
        NewLight(name.c_str(), LightType::kPoint,
                 Vector3f(radius * std::cos(angle), radius * std::sin(angle), 8.0f + float(i % 6)),
                 1.5f + float(i % 3));
    }

    std::string records[2], summaries[2];
    const int workers[2] = {1, 4};
    for (int run = 0; run < 2; ++run)
    {
        JobSystemCreateWithWorkers(workers[run]);
        ASSERT_NE(GetJobQueue(), nullptr);
        records[run] = Cull(*camera, summaries[run]);
        JobSystemStop();
        RunMainThreadCallbacks(GetBackgroundJobQueue());
        JobSystemDestroy();
        std::printf("lights at %d workers: %s\n", workers[run], summaries[run].c_str());
    }
    EXPECT_EQ(records[0], records[1]) << "the same records in the same order";
    EXPECT_EQ(summaries[0], summaries[1]);
    EXPECT_NE(summaries[0].find("main yes, directional 2, visible spot 1,"), std::string::npos)
        << summaries[0];
    EXPECT_EQ(summaries[0].find("point 0,"), std::string::npos) << "points in view";
}
} // namespace
