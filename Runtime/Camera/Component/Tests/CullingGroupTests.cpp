/*
 * Checks culling groups from sphere input to reported events. A fixture installs a null graphics
 * device and an event sender that copies each delivery into a vector. Tests then attach sphere
 * arrays to groups, run a cull for one camera and read back the states and deliveries. Further
 * tests cover the shared group list, destruction from a finalizer thread, refused input and the
 * split into jobs. The group list and the sender are global, so each fixture test has to leave
 * both as it found them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// One call of the event sender. A cull by a group's own camera makes two calls, the first with
// spheres that came into view and the second with spheres that left it, so tests index these in
// pairs.
struct SentPass
{
    CullingGroup* group;
    std::vector<CullingGroupEvent> events;
};
// The sender is a plain function and can't reach the fixture, so it finds the current test's
// vector here. Null outside a fixture test, when deliveries are dropped.
std::vector<SentPass>* g_Sent = nullptr;

void RecordEvents(CullingGroup& group, ScriptingObjectPtr, const CullingGroupEvent* events, int32_t count)
{
    // The events are copied because tests read them after the cull has returned. A count of zero
    // still adds an entry, which lets tests tell an empty delivery from none.
    if (g_Sent != nullptr)
        g_Sent->push_back({&group, std::vector<CullingGroupEvent>(events, events + count)});
}

// Planes of a box -10..10 on every axis.
SceneCullingParameters BoxView()
{
    SceneCullingParameters parameters;
    // Normals point inwards: a point is inside when normal · point + distance is not negative. For
    // x = 12 the second plane gives -12 + 10 = -2, outside by 2.
    const Plane planes[6] = {Plane(1, 0, 0, 10),  Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                             Plane(0, -1, 0, 10), Plane(0, 0, 1, 10),  Plane(0, 0, -1, 10)};
    std::copy(planes, planes + 6, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    return parameters;
}

class CullingGroupTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
        g_Sent = &sent;
        SetCullingGroupEventSender(&RecordEvents);
        cameraA = cameratests::AddTestCamera(NewGameObject("A"));
        cameraB = cameratests::AddTestCamera(NewGameObject("B"));
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(cameraA, nullptr);
        ASSERT_NE(cameraB, nullptr);
    }
    void TearDown() override
    {
        // A group left in the global list would change the list sizes and delivery counts that the
        // next test expects.
        for (CullingGroup* group : owned)
            DisposeCullingGroup(group);
        SetCullingGroupEventSender(nullptr);
        g_Sent = nullptr;
        EngineTest::TearDown();
        // The device is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed. This comes after the base teardown, which still has a device.
        SetGfxDevice(nullptr);
    }
    // The group keeps reading the caller's array instead of a copy: tests move a centre and cull
    // again without another SetBoundingSpheres. The vector must therefore outlive the last cull
    // and must not reallocate. An empty vector is accepted.
    CullingGroup* NewGroup(std::vector<Sphere>& spheres, Camera* target)
    {
        CullingGroup* group = CreateCullingGroup();
        owned.push_back(group);
        group->SetTargetCamera(target);
        EXPECT_TRUE(group->SetBoundingSpheres(spheres.data(), int32_t(spheres.size())));
        return group;
    }
    // Call this before a test destroys a group itself, or TearDown would dispose it a second time.
    // The group must still be in the list, since erasing the end iterator is undefined.
    void Forget(CullingGroup* group) { owned.erase(std::find(owned.begin(), owned.end(), group)); }
    void Cull(Camera& camera, const SceneCullingParameters& parameters = BoxView())
    {
        CullGroupsForCamera(GetCullingGroups(), JobFence(), camera, parameters, nullptr);
    }

    GfxDeviceNull device;
    Camera* cameraA = nullptr;
    Camera* cameraB = nullptr;
    std::vector<CullingGroup*> owned;
    std::vector<SentPass> sent;
};

// Bands count the thresholds the value (squared distance less squared radius) is strictly above; a
// value exactly at a threshold stays below it. Seven spheres: one group of four and a padded three.
TEST_F(CullingGroupTest, BandsCountTheThresholdsStrictlyExceeded)
{
    std::vector<Sphere> spheres = {
        Sphere(Vector3f(0, 0, 0), 0),    Sphere(Vector3f(2, 0, 0), 0), Sphere(Vector3f(0, 2.5f, 0), 0),
        Sphere(Vector3f(0, 0, 4), 0),    Sphere(Vector3f(5, 0, 0), 3), Sphere(Vector3f(0, 0, 8), 0),
        Sphere(Vector3f(9, 0, 0), 0.5f),
    };
    CullingGroup* group = NewGroup(spheres, cameraA);
    // Given as plain distances but compared as squares: 4, 16 and 36.
    const float distances[3] = {2, 4, 6};
    ASSERT_TRUE(group->SetBoundingDistances(distances, 3));
    // Spheres 5 and 6 lie past the last threshold and would otherwise fail the visibility check
    // below.
    group->SetKeepLastBandVisible(true);
    Cull(*cameraA);
    // 0; 4 = 4 (band 0); 6.25; 16 = 16 (band 1); 25 - 9 = 16 (band 1); 64; 81 - 0.25.
    const int expected[7] = {0, 0, 1, 1, 1, 3, 3};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(group->GetDistanceBand(i), expected[i]) << i;
        EXPECT_TRUE(group->IsVisible(i)) << i;
    }
    // Seen from here sphere 5 is at distance 0, and sphere 0 at squared distance 64, above 36.
    group->SetDistanceReferencePoint(Vector3f(0, 0, 8));
    Cull(*cameraA);
    EXPECT_EQ(group->GetDistanceBand(5), 0);
    EXPECT_EQ(group->GetDistanceBand(0), 3);
}

TEST_F(CullingGroupTest, BeyondTheLastBandIsInvisibleUnlessKept)
{
    // Squared distances are 1, 81 and 900 against thresholds 4, 16 and 36, so the last two spheres
    // both land in band 3. Only the second of them is inside the box, which separates the band
    // rule from the plane test.
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 1), 0), Sphere(Vector3f(0, 0, 9), 0),
                                   Sphere(Vector3f(0, 0, 30), 0)};
    CullingGroup* group = NewGroup(spheres, cameraA);
    const float distances[3] = {2, 4, 6};
    ASSERT_TRUE(group->SetBoundingDistances(distances, 3));
    Cull(*cameraA);
    // A state is one byte holding the band number plus a visibility bit.
    EXPECT_EQ(group->GetState(0), kCullingGroupVisibleBit | 0);
    EXPECT_EQ(group->GetState(1), 3); // inside the view, in band 3 of 3
    EXPECT_EQ(group->GetState(2), 3); // outside the view
    group->SetKeepLastBandVisible(true);
    Cull(*cameraA);
    EXPECT_EQ(group->GetState(1), kCullingGroupVisibleBit | 3);
    EXPECT_EQ(group->GetState(2), 3);
}

TEST_F(CullingGroupTest, SpheresThatBecameVisibleAreReportedFirst)
{
    // Sphere 3 is a boundary case: against the top plane it gives -11 + 10 = -1, exactly minus its
    // radius, and touching counts as visible.
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(0, 0, 5), 1),
                                   Sphere(Vector3f(40, 0, 0), 1), Sphere(Vector3f(0, 11, 0), 1)};
    CullingGroup* group = NewGroup(spheres, cameraA);
    Cull(*cameraA);
    // Sphere 3 reaches the top plane by its radius; sphere 2 is out.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0].events.size(), 3u);
    EXPECT_EQ(sent[0].events[0].index, 0);
    EXPECT_EQ(sent[0].events[2].index, 3);
    EXPECT_EQ(sent[0].events[1].prevState, 0);
    EXPECT_EQ(sent[0].events[1].thisState, kCullingGroupVisibleBit);
    // Sphere 2 started at state 0 and stayed there, so it is no change and appears in neither
    // delivery.
    EXPECT_TRUE(sent[1].events.empty());

    sent.clear();
    spheres[0].center = Vector3f(0, -50, 0); // leaves the view
    spheres[2].center = Vector3f(0, 0, -3);  // enters it
    Cull(*cameraA);
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[0].events.size(), 1u);
    EXPECT_EQ(sent[0].events[0].index, 2);
    ASSERT_EQ(sent[1].events.size(), 1u);
    EXPECT_EQ(sent[1].events[0].index, 0);
    EXPECT_EQ(sent[1].events[0].prevState, kCullingGroupVisibleBit);
    EXPECT_EQ(sent[1].events[0].thisState, 0);
    // The event carried the old state, but once it is delivered the previous state has caught up
    // with the current one.
    EXPECT_EQ(group->GetPreviousState(0), 0);

    sent.clear();
    Cull(*cameraA); // nothing changed: two empty deliveries
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].events.empty() && sent[1].events.empty());
}

// A group of another camera: bands when it has them, no visibility test and no events; without
// bands its visibility is cleared, and its own camera sets it again.
TEST_F(CullingGroupTest, AnotherCamerasCullUpdatesBandsOrClearsVisibility)
{
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 1), 0), Sphere(Vector3f(0, 0, 5), 0)};
    // A separate copy, so moving a sphere of the banded group below leaves the unbanded group
    // alone.
    std::vector<Sphere> plain = spheres;
    CullingGroup* banded = NewGroup(spheres, cameraB);
    CullingGroup* unbanded = NewGroup(plain, cameraB);
    const float distances[1] = {3};
    ASSERT_TRUE(banded->SetBoundingDistances(distances, 1));
    banded->SetKeepLastBandVisible(true);
    Cull(*cameraB);
    EXPECT_EQ(banded->GetState(1), kCullingGroupVisibleBit | 1);
    EXPECT_EQ(unbanded->GetState(0), kCullingGroupVisibleBit);
    sent.clear();

    // Squared distance goes from 1 to 16, past the threshold of 9, while the sphere stays inside
    // the box.
    spheres[0].center = Vector3f(0, 0, 4);
    Cull(*cameraA);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(banded->GetState(0), kCullingGroupVisibleBit | 1); // band moved, visibility kept
    EXPECT_EQ(unbanded->GetState(0), 0);
    EXPECT_EQ(unbanded->GetState(1), 0);
    Cull(*cameraB);
    EXPECT_EQ(unbanded->GetState(0), kCullingGroupVisibleBit);
    // Only the banded group's sphere 0 changed since its last events (band 0 to 1); the unbanded
    // group's states came back to what it last reported.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].group, banded);
    // The first delivery also carries a sphere that stayed visible and only changed its band.
    ASSERT_EQ(sent[0].events.size(), 1u);
    EXPECT_EQ(sent[0].events[0].index, 0);
    EXPECT_TRUE(sent[2].events.empty() && sent[3].events.empty());
}

TEST_F(CullingGroupTest, DestroyingMovesTheLastGroupIntoTheSlot)
{
    std::vector<Sphere> none;
    CullingGroup* a = NewGroup(none, cameraA);
    CullingGroup* b = NewGroup(none, cameraA);
    CullingGroup* c = NewGroup(none, cameraA);
    // A reference to the live list, so the sizes below follow each removal.
    dynamic_array<CullingGroup*>& groups = GetCullingGroups();
    ASSERT_EQ(groups.size(), 3u);
    Forget(b);
    DisposeCullingGroup(b);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1], c);
    EXPECT_EQ(c->GetListIndex(), 1);
    // This group now holds the last slot, so nothing has to move.
    Forget(c);
    DisposeCullingGroup(c);
    Forget(a);
    DestroyCullingGroup(*a);
    EXPECT_TRUE(groups.empty());
    // Destroying only takes the group off the list. The object can still be read, and disposing of
    // it afterwards is allowed.
    EXPECT_EQ(a->GetListIndex(), -1);
    DestroyCullingGroup(*a); // not listed: nothing more
    DisposeCullingGroup(a);
}

// The finalizer thread logs and queues; the list changes only when the main thread runs its
// end-of-frame callbacks. Meanwhile the group takes no part in culling.
TEST_F(CullingGroupTest, FinalizerFailureQueuesTheDestructionToTheMainThread)
{
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1)};
    CullingGroup* kept = NewGroup(spheres, cameraA);
    CullingGroup* leaked = NewGroup(spheres, cameraA);
    // The queued destruction takes care of this group, so TearDown must not.
    Forget(leaked);
    LogCapture capture;
    std::thread finalizer([leaked] { CullingGroupFinalizerFailure(leaked); });
    // Joining first makes the log and the queued flag settled before this thread reads them.
    finalizer.join();
    EXPECT_EQ(capture.Count("Culling group was not disposed. You have to call Dispose explicitly from the "
                            "main thread. This will likely result in a crash."),
              1u);
    dynamic_array<CullingGroup*>& groups = GetCullingGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1], leaked);
    EXPECT_TRUE(leaked->IsDestructionQueued());
    // Both groups share the same visible sphere and camera. Two deliveries instead of four, and a
    // state still at 0, show that the queued group was skipped.
    Cull(*cameraA);
    EXPECT_EQ(leaked->GetState(0), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].group, kept);

    EXPECT_GE(TriggerEndOfFrameCallbacks(), 1u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], kept);
    EXPECT_EQ(kept->GetListIndex(), 0);
}

TEST_F(CullingGroupTest, BadSphereAndBandInputsAreRefused)
{
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1)};
    CullingGroup* group = NewGroup(spheres, cameraA);
    LogCapture capture;
    EXPECT_FALSE(group->SetBoundingSpheres(nullptr, 3));
    EXPECT_FALSE(group->SetBoundingSpheres(spheres.data(), -1));
    // A refused call leaves the earlier spheres in place.
    EXPECT_EQ(group->GetBoundingSphereCount(), 1);
    std::vector<float> many(kCullingGroupMaxBands + 1, 1.0f);
    EXPECT_FALSE(group->SetBoundingDistances(many.data(), int32_t(many.size())));
    // The maximum itself is accepted, and so are equal thresholds.
    EXPECT_TRUE(group->SetBoundingDistances(many.data(), kCullingGroupMaxBands));
    EXPECT_FALSE(group->SetBoundingDistances(nullptr, 2));
    EXPECT_EQ(group->GetBandCount(), kCullingGroupMaxBands);
    // One message for each of the four refused calls. The accepted one logs nothing.
    EXPECT_EQ(capture.Count("CullingGroup:"), 4u);
    // An index outside the array reads as 0, the same value as an invisible sphere in band 0.
    EXPECT_EQ(group->GetState(-1), 0);
    EXPECT_EQ(group->GetState(5), 0);
}

TEST(CullingGroupJobs, JobCountFollowsTheSpheresAndWorkers)
{
    struct Case
    {
        size_t spheres;
        int workers;
        int jobs;
    };
    // The small cases fit 256 spheres per job, rounded up: 257 needs 2 and 1000 needs 4. For
    // 100000 that would be 391, but the count is capped at 10 with 4 workers and at 16 with 12.
    // Without workers any spheres make one job.
    const Case cases[] = {{0, 4, 0},   {10, 0, 1},   {100000, 0, 1},  {256, 4, 1},
                          {257, 4, 2}, {1000, 4, 4}, {100000, 4, 10}, {100000, 12, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(CullingGroupJobCount(c.spheres, c.workers), c.jobs) << c.spheres << " / " << c.workers;
}

// Groups split over several jobs give the states one thread gives.
TEST_F(CullingGroupTest, StatesAreTheSameWithAndWithoutWorkers)
{
    // The sets hold 700, 1001 and 1302 spheres. Each is larger than one job's share, and the last
    // two don't divide by four, so padded ends are covered too.
    std::vector<std::vector<Sphere>> sets(3);
    uint32_t seed = 5;
    // The unsigned product wraps. The shift leaves 24 bits, which a float holds exactly, so the
    // result runs from 0 up to but not including 1.
    auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (size_t g = 0; g < sets.size(); ++g)
        for (size_t i = 0; i < 700 + g * 301; ++i)
            sets[g].push_back(
                Sphere(Vector3f(next() * 40 - 20, next() * 40 - 20, next() * 40 - 20), next() * 2));
    const float distances[4] = {3, 8, 12, 15};
    std::vector<CullingGroup*> groups;
    for (size_t g = 0; g < sets.size(); ++g)
    {
        // Group 0 gets bands and visibility, group 1 belongs to the other camera and gets bands
        // only, and group 2 has no bands and gets visibility only.
        groups.push_back(NewGroup(sets[g], g == 1 ? cameraB : cameraA));
        ASSERT_TRUE(groups.back()->SetBoundingDistances(distances, g == 2 ? 0 : 4));
        groups.back()->SetDistanceReferencePoint(Vector3f(1, 2, 3));
    }
    auto states = [&]
    {
        std::vector<uint8_t> all;
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t i = 0; i < sets[g].size(); ++i)
                all.push_back(groups[g]->GetState(int32_t(i)));
        return all;
    };
    // With a queue already running, the first cull might not be the single-threaded reference.
    ASSERT_EQ(GetJobQueue(), nullptr);
    Cull(*cameraA);
    const std::vector<uint8_t> inline_ = states();
    size_t visible = 0;
    for (uint8_t s : inline_)
        visible += (s & kCullingGroupVisibleBit) != 0 ? 1 : 0;
    // Some spheres must be in view and some out, or two uniform results would match without
    // proving anything.
    EXPECT_GT(visible, 0u);
    EXPECT_LT(visible, inline_.size());

    JobSystemCreateWithWorkers(4);
    Cull(*cameraA);
    const std::vector<uint8_t> jobs = states();
    // The queue has to be gone again before another test relies on there being none.
    JobSystemStop();
    JobSystemDestroy();
    EXPECT_EQ(jobs, inline_);
}

// Camera culling culls the camera's groups with the camera's own planes.
TEST_F(CullingGroupTest, CameraCullingUpdatesItsGroups)
{
    // Both spheres touch or enter the box used elsewhere, so the differing results below can only
    // come from the camera's own planes.
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 10), 1), Sphere(Vector3f(0, 0, -10), 1)};
    CullingGroup* group = NewGroup(spheres, cameraA);
    CameraCullResults results;
    ASSERT_TRUE(CameraCull(*cameraA, results, 0));
    EXPECT_TRUE(group->IsVisible(0));
    EXPECT_FALSE(group->IsVisible(1));
    // One pair of deliveries shows that the camera cull handled the group exactly once.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].events.size(), 1u);
}
} // namespace
