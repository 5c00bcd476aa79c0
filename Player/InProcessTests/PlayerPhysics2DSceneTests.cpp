// The 2D physics module in the player, run in this process: data whose scene holds a static box
// (a collider without a rigidbody) and three 2D bodies above it, with the description's 2D settings,
// is built by the data builder and started. The settings class makes the 2D world when the engine
// starts; the player loop's fixed update steps it, and the boxes fall, stack and come to rest, their
// transforms following their bodies. A body frozen in x falls straight down beside the stack.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace playerframes;

constexpr int kWatchedFrames = 240;

constexpr char kDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Physics 2D Scene" },
    "physics2d": { "gravity": [0, -9.81], "velocityIterations": 8, "positionIterations": 3,
                   "m_JobOptions": { "useMultithreading": false, "useConsistencySorting": true } },
    "scene": { "path": "Assets/Scenes/Physics2D.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1] } } ] },
        { "name": "Ground", "position": [0, -0.5, 0],
          "components": [ { "class": "BoxCollider2D", "fields": { "m_Size": [20, 1] } } ] },
        { "name": "Lower", "position": [0, 1.5, 0],
          "components": [ { "class": "Rigidbody2D", "fields": { "m_Mass": 2 } },
                          { "class": "BoxCollider2D", "fields": { "m_Size": [1, 1] } } ] },
        { "name": "Upper", "position": [0.1, 3.5, 0],
          "components": [ { "class": "Rigidbody2D" },
                          { "class": "BoxCollider2D", "fields": { "m_Size": [1, 1] } } ] },
        { "name": "Frozen", "position": [5, 6, 0],
          "components": [ { "class": "Rigidbody2D", "fields": { "m_Constraints": 5 } },
                          { "class": "BoxCollider2D", "fields": { "m_Size": [1, 1], "m_Offset": [0, 0.25] } } ] } ] }
})";

struct BodyWatch
{
    const char* name;
    float x = NAN, y = NAN;
    float bodyX = NAN, bodyY = NAN;
    bool asleep = false;
};

struct SceneWatch
{
    int frames = 0;
    int steps = 0;
    bool settingsFound = false;
    bool multithreading = true;
    bool consistency = false;
    BodyWatch bodies[3] = {{"Lower"}, {"Upper"}, {"Frozen"}};
};

void Watch(const FrameSink&, void* user)
{
    auto& watch = *static_cast<SceneWatch*>(user);
    if (++watch.frames != kWatchedFrames)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        watch.settingsFound = true;
        watch.multithreading = settings->m_JobOptions.useMultithreading;
        watch.consistency = settings->m_JobOptions.useConsistencySorting;
    }
    if (manager == nullptr)
        return;
    watch.steps = manager->GetStepCounter();
    dynamic_array<Object*> found(kMemTempAlloc);
    FindAllObjectsOfType(Rigidbody2D::GetClassRuntimeType(), found, ObjectSortMode::kByInstanceID);
    for (Object* object : found)
    {
        auto* body = static_cast<Rigidbody2D*>(object);
        Transform* transform = body->GetTransformPtr();
        GameObject* gameObject = body->GetGameObjectPtr();
        if (transform == nullptr || gameObject == nullptr || body->GetBody() == nullptr)
            continue;
        for (BodyWatch& b : watch.bodies)
            if (std::string(gameObject->GetName()) == b.name)
            {
                const Vector3f p = transform->GetPosition();
                b.x = p.x;
                b.y = p.y;
                b.bodyX = body->GetBody()->pose.position.x;
                b.bodyY = body->GetBody()->pose.position.y;
                b.asleep = body->IsSleeping();
            }
    }
}

TEST(PlayerPhysics2DScene, BoxesFallAndStackOnAStaticBoxInThePlayerLoop)
{
    TemporaryDirectory built("player-physics2d-scene");
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 260\n");
    SceneWatch watch;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, &Watch, &watch);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_GE(watch.frames, kWatchedFrames) << run.out;
    EXPECT_TRUE(watch.settingsFound) << "the data carries the 2D settings";
    EXPECT_FALSE(watch.multithreading);
    EXPECT_TRUE(watch.consistency);
    // The fixed update stepped the world: some steps, at most one and a half a frame of 1/60 s.
    EXPECT_GT(watch.steps, 60);
    EXPECT_LE(watch.steps, kWatchedFrames * 2);
    const BodyWatch& lower = watch.bodies[0];
    const BodyWatch& upper = watch.bodies[1];
    const BodyWatch& frozen = watch.bodies[2];
    EXPECT_NEAR(lower.y, 0.5f, 0.05f) << "resting on the ground box";
    EXPECT_NEAR(upper.y, 1.5f, 0.05f) << "resting on the lower box";
    EXPECT_NEAR(upper.x, 0.1f, 0.05f);
    EXPECT_TRUE(lower.asleep);
    EXPECT_TRUE(upper.asleep);
    for (const BodyWatch* b : {&lower, &upper, &frozen})
    {
        EXPECT_NEAR(b->x, b->bodyX, 1e-3f) << b->name << ": the transform follows the body";
        EXPECT_NEAR(b->y, b->bodyY, 1e-3f) << b->name;
    }
    EXPECT_NEAR(frozen.x, 5.0f, 1e-3f) << "frozen in x";
    // The frozen body's box (offset 0.25 up) rests on the ground: its centre 0.25 below the box's.
    EXPECT_NEAR(frozen.y, 0.25f, 0.05f);
    EXPECT_EQ(run.out.find("Physics2D.Simulate"), std::string::npos) << run.out;
}
} // namespace
