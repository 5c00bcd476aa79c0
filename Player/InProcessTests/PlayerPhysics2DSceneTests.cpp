// The 2D physics module in the player, run in this process: data whose scene holds a static box
// (a collider without a rigidbody) and three 2D bodies above it, with the description's 2D settings,
// is built by the data builder and started. The settings class makes the 2D world when the engine
// starts; the player loop's fixed update steps it, and the boxes fall, stack and come to rest, their
// transforms following their bodies. A body frozen in x falls straight down beside the stack.
//
// The drawn 2D scene (Tools/Scenes/physics2d.json, the physics sample's 2D part with meshes) played
// the same way steps its bodies exactly as physics-run steps the sample: after a frame, every body's
// solved pose matches the pose2d line of the same step in Tools/Physics/sample.run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/BuildPaths.h"
#include "Tests/ChildProcess.h"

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

// A 2D body's pose as physics-run prints it.
struct Pose2D
{
    float x = NAN, y = NAN, angle = NAN;
    bool awake = false;
};

// A frame while the bullet is still falling: every step moves it, so a step out of line shows.
constexpr int kComparedFrame = 60;

struct DrawnSceneWatch
{
    int frames = 0;
    int step = -1;
    std::map<std::string, Pose2D> poses;
    std::map<std::string, float> transformGap; // non-interpolated bodies: transform to body distance
};

void WatchDrawnScene(const FrameSink&, void* user)
{
    auto& watch = *static_cast<DrawnSceneWatch*>(user);
    if (++watch.frames != kComparedFrame)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr)
        return;
    watch.step = manager->GetStepCounter();
    dynamic_array<Object*> found(kMemTempAlloc);
    FindAllObjectsOfType(Rigidbody2D::GetClassRuntimeType(), found, ObjectSortMode::kByInstanceID);
    for (Object* object : found)
    {
        auto* body = static_cast<Rigidbody2D*>(object);
        GameObject* gameObject = body->GetGameObjectPtr();
        const Solver2D::b2RigidBody* solved = body->GetBody();
        if (gameObject == nullptr || solved == nullptr)
            continue;
        Pose2D& pose = watch.poses[gameObject->GetName()];
        pose.x = solved->pose.position.x;
        pose.y = solved->pose.position.y;
        pose.angle = solved->sweep.endAngle * kRad2Deg;
        pose.awake = solved->IsAwake();
        if (body->GetInterpolate() == 0)
            if (Transform* transform = body->GetTransformPtr())
            {
                const Vector3f p = transform->GetPosition();
                watch.transformGap[gameObject->GetName()] = std::hypot(p.x - pose.x, p.y - pose.y);
            }
    }
}

// The pose2d lines printed after step `step` of a physics-run output.
std::map<std::string, Pose2D> PosesAtStep(const std::string& run, int step)
{
    std::map<std::string, Pose2D> poses;
    std::istringstream lines(run);
    std::string line;
    const std::string wanted = "step " + std::to_string(step) + " ";
    bool inStep = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("step ", 0) == 0)
        {
            if (inStep)
                break;
            inStep = line.rfind(wanted, 0) == 0;
            continue;
        }
        if (!inStep || line.rfind("pose2d ", 0) != 0)
            continue;
        char name[128] = {};
        char state[16] = {};
        Pose2D pose;
        if (std::sscanf(line.c_str(), "pose2d %127s (%f, %f) %f %15s", name, &pose.x, &pose.y, &pose.angle,
                        state) == 5)
        {
            pose.awake = std::string(state) == "awake";
            poses[name] = pose;
        }
    }
    return poses;
}

TEST(PlayerPhysics2DScene, TheDrawnSceneStepsItsBodiesAsPhysicsRunPrintsTheSample)
{
    TemporaryDirectory built("player-physics2d-drawn-scene");
    const ChildProcessResult result = RunChildProcess(
        PLAYER_DATA_BUILDER_PATH, {EngineBuildPath("PHYSICS2D_SCENE_DESCRIPTION"), built.Path()},
        kPlayerDataBuilderDeadlineSeconds);
    ASSERT_TRUE(result.started && !result.timedOut && result.exitCode == 0) << result.out << result.err;
    const std::string script =
        built.Write("wait.input", "wait frames " + std::to_string(kComparedFrame + 10) + "\n");
    DrawnSceneWatch watch;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--virtual-clock", "--input-script", script},
        &WatchDrawnScene, &watch);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_GE(watch.frames, kComparedFrame) << run.out;
    ASSERT_GT(watch.step, 0) << "the fixed update stepped the 2D world";
    const std::map<std::string, Pose2D> golden =
        PosesAtStep(ReadFileBytes(EngineBuildPath("PHYSICS_SAMPLE_RUN")), watch.step);
    ASSERT_FALSE(golden.empty()) << "the sample run has no pose2d lines at step " << watch.step;
    ASSERT_TRUE(golden.count("Bullet2D") == 1 && golden.at("Bullet2D").awake)
        << "compared while the bullet falls";
    // The scene holds the sample's 2D bodies and its own composite ledge with the box dropped onto it.
    const std::set<std::string> sceneOwn = {"CompositeLedge2D", "CompositeLander2D"};
    EXPECT_EQ(watch.poses.size(), golden.size() + sceneOwn.size());
    for (const auto& [name, pose] : watch.poses)
        EXPECT_TRUE(golden.count(name) == 1 || sceneOwn.count(name) == 1) << name;
    ASSERT_EQ(watch.poses.count("CompositeLander2D"), 1u);
    // The ledge's merged outline tops out at 10: the dropped box (half a unit high) stays above it.
    EXPECT_GT(watch.poses.at("CompositeLander2D").y, 10.45f) << "the box does not pass through the outline";
    // Five decimals printed: within a rounding step and a float's last bits.
    constexpr float kPrinted = 2e-5f;
    for (const auto& [name, expected] : golden)
    {
        const auto found = watch.poses.find(name);
        ASSERT_NE(found, watch.poses.end()) << name;
        const Pose2D& pose = found->second;
        EXPECT_NEAR(pose.x, expected.x, kPrinted) << name << " at step " << watch.step;
        EXPECT_NEAR(pose.y, expected.y, kPrinted) << name;
        EXPECT_NEAR(pose.angle, expected.angle, kPrinted * 10.0f) << name;
        EXPECT_EQ(pose.awake, expected.awake) << name;
    }
    for (const auto& [name, gap] : watch.transformGap)
        EXPECT_LT(gap, 1e-3f) << name << ": the transform follows its body";
    EXPECT_EQ(run.out.find("Physics2D.Simulate"), std::string::npos) << run.out;
}
} // namespace
