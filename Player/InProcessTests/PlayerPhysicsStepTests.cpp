// The 3D physics module in the player, run in this process: data whose description carries a physics
// block (gravity, a region broad phase over the world bounds) is built by the data builder and
// started; the first scene's load replaces the empty start-up physics scene with one of the
// project's settings, and the fixed update steps it. The scene holds no physics component, so the
// test puts one kit body into the player's physics scene from the frame listener (on the main
// thread, between frames), lets the player step it and takes it out again before the run ends.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitScene.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
using namespace playerframes;

constexpr float kGravity = -4.0f;
constexpr float kFixedStep = 0.02f;
constexpr int kBodyFrames = 30;

constexpr char kDescription[] = R"({
    "bootConfig": { "max-num-loops-no-job-before-going-idle": 20 },
    "player": { "companyName": "Player Tests", "productName": "Physics Step" },
    "physics": { "gravity": [0, -4, 0], "broadphaseType": 1, "worldSubdivisions": 3,
                 "worldBounds": { "center": [0, 0, 0], "extent": [30, 30, 30] } },
    "scene": { "path": "Assets/Scenes/Physics.durez", "objects": [
        { "name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "class": "Camera", "fields": { "m_ClearFlags": 2,
              "m_BackGroundColor": [0, 0, 0, 1] } } ] } ] }
})";

struct PhysicsWatch
{
    int frames = 0;
    int addedAt = 0;
    int removedAt = 0;
    uint32_t regions = 0;
    float gravity = 0.0f;
    int32_t broadphaseType = -1;
    float velocity = 0.0f;
    float height = 0.0f;
    PhysicsKit::KitRigidDynamic* body = nullptr;
};

void WatchPhysics(const FrameSink&, void* user)
{
    auto& watch = *static_cast<PhysicsWatch*>(user);
    ++watch.frames;
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (scene == nullptr || GetPhysicsSDK() == nullptr)
        return;
    // The scene the first scene's unload made: the project's regions.
    if (watch.addedAt == 0 && scene->getNbBroadPhaseRegions() != 0)
    {
        watch.regions = scene->getNbBroadPhaseRegions();
        watch.gravity = scene->getGravity().y;
        if (PhysicsManager* manager = GetPhysicsManager())
            watch.broadphaseType = manager->m_BroadphaseType;
        watch.body = GetPhysicsSDK()->createRigidDynamic({});
        scene->addActor(*watch.body);
        watch.addedAt = watch.frames;
    }
    else if (watch.body != nullptr && watch.frames >= watch.addedAt + kBodyFrames)
    {
        watch.velocity = watch.body->getLinearVelocity().y;
        watch.height = watch.body->getGlobalPose().p.y;
        watch.body->release();
        watch.body = nullptr;
        watch.removedAt = watch.frames;
    }
}

TEST(PlayerPhysicsStep, TheProjectSettingsReachTheSceneAndTheFixedUpdateStepsIt)
{
    TemporaryDirectory built("player-physics-step");
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, kDescription), "");
    const std::string script = built.Write("wait.input", "wait frames 60\n");
    const int64_t physicsBlocks = GetMemoryManager().GetLiveAllocationCount(kMemPhysics);
    PhysicsWatch watch;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--input-script", script}, &WatchPhysics, &watch);

    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* failure : {"Couldn't load physics", "PxInitExtensions failed!", "[Physics"})
        EXPECT_EQ(run.out.find(failure), std::string::npos) << failure << "\n" << run.out;
    ASSERT_GT(watch.addedAt, 0) << "no frame showed the project's physics scene\n" << run.out;
    EXPECT_EQ(watch.regions, 9u) << "three by three regions over the world bounds";
    EXPECT_EQ(watch.broadphaseType, 1);
    EXPECT_FLOAT_EQ(watch.gravity, kGravity);
    ASSERT_GT(watch.removedAt, 0) << "the run ended before the body's frames: " << watch.frames;
    // Each fixed step adds gravity x step to the velocity: some whole number of steps ran, at least
    // one and at most one per frame and a half of the virtual clock's 1/60 s.
    const float steps = watch.velocity / (kGravity * kFixedStep);
    EXPECT_GE(steps, 0.99f) << watch.velocity;
    EXPECT_LE(steps, float(kBodyFrames) + 0.01f) << watch.velocity;
    EXPECT_NEAR(steps, std::round(steps), 0.01f) << watch.velocity;
    EXPECT_LT(watch.height, 0.0f);
    EXPECT_EQ(GetPhysicsSDK(), nullptr) << "the kit stops with the player";
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), physicsBlocks)
        << "the Physics label holds blocks after the player shut down";
}
} // namespace
