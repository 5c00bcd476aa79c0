// The trail renderer: its defaults and consistency rule, the point ring (recording, the distance
// rule, expiry with the sliding tail, growth of a full ring, auto-destruction), its vertex count, the
// strip points against a double-precision model, the geometry pass and the node, the transform
// update recording points as the transform moves, and the stored form with version-1 data.
#include "Runtime/Graphics/Renderers/TrailRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Drives trail renderers through the steps of a frame, mostly by calling the free functions
// directly with chosen times instead of running the player loop. Points enter a ring, old ones are
// dropped by a pass given the current time, and the geometry pass turns the rest plus a head at
// the transform into a strip of vertices. The ring and the parameters are reference counted and
// shared with geometry jobs, so several tests check the counts as well as the contents. Tests that
// install a global device or manager take it out again, and those that schedule geometry wait on
// its fence before the local device goes away.
class TrailRendererTest : public enginetests::EngineTest
{
protected:
    // Adds the component through AddComponent on a fresh game object. On failure it records the
    // error text and returns null, so callers assert on the result before using it.
    TrailRenderer* NewTrail(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* trail = static_cast<TrailRenderer*>(
            AddComponent(*gameObject, TrailRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(trail, nullptr) << error.c_str();
        return trail;
    }
    // Collects the times from the oldest live point to the newest. GetLivePoint hides where the
    // ring wraps, so the result can be compared with a plain ascending list.
    static std::vector<float> LiveTimes(const TrailRenderer& trail)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < trail.GetPointCount(); ++i)
            out.push_back(trail.GetLivePoint(i).time);
        return out;
    }
};

void ExpectNear(const Vector3f& got, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(got.x, x, 1e-5) << what;
    EXPECT_NEAR(got.y, y, 1e-5) << what;
    EXPECT_NEAR(got.z, z, 1e-5) << what;
}
} // namespace

TEST_F(TrailRendererTest, ANewTrailHasNoPointsAndResetGivesTheLifetimeAndDistance)
{
    TrailRenderer* trail = NewTrail("Trail");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(TrailRenderer::GetClassRuntimeType()->persistentTypeID, kTrailRendererClassID);
    EXPECT_EQ(trail->GetRendererType(), RendererType::kTrailRenderer);
    EXPECT_EQ(trail->GetPointCount(), 0);
    // The empty box is inside out, with its minimum at plus infinity and its maximum at minus
    // infinity. Folding in a first point then gives exactly that point, with no special case for
    // an empty ring.
    EXPECT_EQ(trail->GetPointsBoxMin().x, INFINITY);
    EXPECT_EQ(trail->GetPointsBoxMax().z, -INFINITY);
    EXPECT_TRUE(trail->GetEmitting());
    EXPECT_FALSE(trail->GetAutodestruct());
    EXPECT_EQ(trail->GetLightProbeUsage(), 0u);
    EXPECT_EQ(trail->GetReflectionProbeUsage(), 0u);
    EXPECT_GE(GetTrailRendererPointSystem(), 0);

    // Moves the state away from its defaults first, so that what Reset restores can be told from
    // what it leaves alone.
    TrailRendererAddPoint(*trail, 0.0f, Vector3f(1, 2, 3));
    trail->SetEmitting(false);
    trail->SetAutodestruct(true);
    trail->GetWritableParameters().numCornerVertices = 7;
    trail->Reset();
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(trail->GetPointCount(), 0);
    // The storage itself has to be empty, not just the count of live points.
    EXPECT_EQ(trail->GetPoints().points.size(), 0u);
    EXPECT_EQ(trail->GetParameters().numCornerVertices, 0);
    EXPECT_FALSE(trail->GetEmitting()) << "Reset keeps the emitting flag";
    EXPECT_TRUE(trail->GetAutodestruct());
}

TEST_F(TrailRendererTest, ConsistencyClampsTheParameters)
{
    TrailRenderer* trail = NewTrail("Trail");
    ASSERT_NE(trail, nullptr);
    LineParameters& params = trail->GetWritableParameters();
    // Each value lies outside its range: the multiplier and the cap count are raised to 0, and the
    // corner count is lowered from 100 to its limit of 90.
    params.widthMultiplier = -2.0f;
    params.numCornerVertices = 100;
    params.numCapVertices = -1;
    trail->CheckConsistency();
    EXPECT_EQ(trail->GetParameters().widthMultiplier, 0.0f);
    EXPECT_EQ(trail->GetParameters().numCornerVertices, 90);
    EXPECT_EQ(trail->GetParameters().numCapVertices, 0);
}

// Points at 0, 1 and 2 living 1.5 s: the oldest stays until the point after it has expired.
TEST_F(TrailRendererTest, ExpiryDropsTheOldestOnlyOnceThePointAfterItExpired)
{
    struct Case
    {
        std::vector<float> recorded;
        float lifetime;
        float now;
        std::vector<float> left;
    };
    // A point has expired once its time is below now - lifetime. At 2.4 that limit is 0.9, so
    // point 1 is alive and point 0 stays as the tail. At 2.6 it is 1.1: point 0 goes, and point 1,
    // though expired, becomes the tail. At 3.6 it is 2.1 and nothing is left. The two single-point
    // rows show that a limit equal to the point's time does not expire it.
    const Case cases[] = {
        {{0, 1, 2}, 1.5f, 2.4f, {0, 1, 2}}, {{0, 1, 2}, 1.5f, 2.6f, {1, 2}}, {{0, 1, 2}, 1.5f, 3.4f, {1, 2}},
        {{0, 1, 2}, 1.5f, 3.6f, {}},        {{0}, 1.0f, 1.0f, {0}},          {{0}, 1.0f, 1.0001f, {}},
    };
    for (const Case& c : cases)
    {
        TrailRenderer* trail = NewTrail("Expiring");
        ASSERT_NE(trail, nullptr);
        trail->SetTime(c.lifetime);
        for (float t : c.recorded)
            TrailRendererAddPoint(*trail, t, Vector3f(t, 0, 0));
        TrailRendererRemoveExpiredPoints(*trail, c.now, false);
        EXPECT_EQ(LiveTimes(*trail), c.left) << "at " << c.now;
        // Recording a point does not set the flag; a pass that leaves points behind does. In the
        // fourth row three points were recorded, yet the first pass removed them all, so the flag
        // stays false.
        EXPECT_EQ(trail->GetHasHadPoints(), !c.left.empty()) << "at " << c.now;
    }
}

TEST_F(TrailRendererTest, APointExactlyTheMinimumDistanceAwayIsNotRecorded)
{
    TrailRenderer* trail = NewTrail("Distance");
    ASSERT_NE(trail, nullptr);
    trail->SetMinVertexDistance(0.1f);
    TrailRendererAddPointIfFarEnough(*trail, 0.0f, Vector3f(0, 0, 0));
    EXPECT_EQ(trail->GetPointCount(), 1) << "the first point is always recorded";
    // The distance must be greater than the minimum, not equal to it.
    TrailRendererAddPointIfFarEnough(*trail, 1.0f, Vector3f(0.1f, 0, 0));
    EXPECT_EQ(trail->GetPointCount(), 1);
    TrailRendererAddPointIfFarEnough(*trail, 2.0f, Vector3f(0, 0.1001f, 0));
    EXPECT_EQ(trail->GetPointCount(), 2);
    // The second live point carries time 2, so the attempt refused at time 1 left nothing in the
    // ring.
    EXPECT_EQ(trail->GetLivePoint(1).time, 2.0f);
}

// A full ring of four whose live points wrap past its end grows to five with the points in order
// from index 0 and the new point at index 4.
TEST_F(TrailRendererTest, AFullRingGrowsByOneInOrder)
{
    TrailRenderer* trail = NewTrail("Ring");
    ASSERT_NE(trail, nullptr);
    trail->SetTime(0.5f);
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f})
        TrailRendererAddPoint(*trail, t, Vector3f(t, 0, 0));
    // The limit is 2.6 - 0.5 = 2.1. Points 0 and 1 leave and free the first two slots; point 2 has
    // expired but stays as the tail, because point 3 after it has not.
    TrailRendererRemoveExpiredPoints(*trail, 2.6f, false);
    ASSERT_EQ(LiveTimes(*trail), (std::vector<float>{2, 3}));
    // These two reuse the freed slots 0 and 1, so the ring keeps its size of 4 and holds the times
    // 4, 5, 2, 3, with the oldest at index 2.
    TrailRendererAddPoint(*trail, 4.0f, Vector3f(4, 0, 0));
    TrailRendererAddPoint(*trail, 5.0f, Vector3f(5, 0, 0));
    ASSERT_EQ(trail->GetPoints().points.size(), 4u);
    EXPECT_EQ(trail->GetNewestIndex(), 1) << "the live points wrap past the end";
    // No slot is free now, so the ring has to grow. Adding a slot at the end without reordering
    // would put time 6 after time 3 in the ring, so the live points must be laid out again from
    // the oldest.
    TrailRendererAddPoint(*trail, 6.0f, Vector3f(6, 0, 0));
    const dynamic_array<TrailPoint>& ring = trail->GetPoints().points;
    ASSERT_EQ(ring.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ring[i].time, 2.0f + float(i)) << i;
    EXPECT_EQ(trail->GetOldestIndex(), 0);
    EXPECT_EQ(trail->GetNewestIndex(), 4);
    EXPECT_EQ(trail->GetPointCount(), 5);
}

TEST_F(TrailRendererTest, AWriterCopiesTheRingAJobStillHolds)
{
    TrailRenderer* trail = NewTrail("Shared");
    ASSERT_NE(trail, nullptr);
    TrailRendererAddPoint(*trail, 0.0f, Vector3f(1, 0, 0));
    TrailPoints* held = trail->PointsReference();
    // Stands in for a scheduled job. The second reference is what makes the next write go to a
    // copy instead of changing the ring under its reader.
    held->Retain();
    TrailRendererAddPoint(*trail, 1.0f, Vector3f(2, 0, 0));
    EXPECT_NE(trail->PointsReference(), held);
    EXPECT_EQ(held->points.size(), 1u) << "the held ring never sees the new point";
    EXPECT_EQ(trail->GetPointCount(), 2);
    // The trail gave up its own reference when it moved to the copy, so only the one taken above
    // remains, and releasing it below ends the old ring's life.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

// Auto-destruction: an empty trail destroys its game object (delayed) only when it had points, only
// from the pass that allows it, and asks once.
TEST_F(TrailRendererTest, AutoDestructionOnlyAfterTheTrailHadPoints)
{
    auto* calls = NewManagerObject<DelayedCallManager>();
    ASSERT_NE(calls, nullptr);
    // The destruction goes through the delayed call manager in the context, so one is installed
    // for the test and its pending calls are counted.
    SetManagerInContext(kManagerDelayedCallManager, calls);
    TrailRenderer* trail = NewTrail("Destroyed");
    ASSERT_NE(trail, nullptr);
    trail->SetAutodestruct(true);
    trail->SetTime(1.0f);
    const size_t before = calls->GetPendingCallCount();
    TrailRendererRemoveExpiredPoints(*trail, 10.0f, true);
    EXPECT_EQ(calls->GetPendingCallCount(), before) << "it never had points";
    TrailRendererAddPoint(*trail, 0.0f, Vector3f(0, 0, 0));
    // The limit is 0.5 - 1 = -0.5, so the point survives and this pass marks the trail as having
    // had points. Without this step the trail would still look like one that never started, and
    // nothing would be destroyed.
    TrailRendererRemoveExpiredPoints(*trail, 0.5f, true);
    EXPECT_TRUE(trail->GetHasHadPoints());
    // At 2 the limit is 1 and the point at time 0 goes. The last argument is false, so the trail
    // becomes empty without asking for destruction, and the mark must survive until a pass that
    // may ask.
    TrailRendererRemoveExpiredPoints(*trail, 2.0f, false);
    EXPECT_EQ(trail->GetPointCount(), 0);
    EXPECT_EQ(calls->GetPendingCallCount(), before) << "the transform update does not destroy";
    TrailRendererRemoveExpiredPoints(*trail, 2.0f, true);
    EXPECT_EQ(calls->GetPendingCallCount(), before + 1);
    TrailRendererRemoveExpiredPoints(*trail, 3.0f, true);
    EXPECT_EQ(calls->GetPendingCallCount(), before + 1) << "asked once";
    // The id is saved first because the calls run by the next line destroy the game object, after
    // which the trail pointer must not be used.
    const int32_t id = trail->GetGameObjectPtr()->GetInstanceID();
    calls->ClearAllDelayedCalls();
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr) << "the delayed destroy ran";
    SetManagerInContext(kManagerDelayedCallManager, nullptr);
}

TEST_F(TrailRendererTest, VertexCountsAreThoseOfAnOpenLineWithTheHead)
{
    struct Case
    {
        int points;
        int corners;
        int caps;
        uint64_t positions;
        uint64_t vertices;
    };
    // A trail with points has one position more than points, for the head, and two vertices per
    // position. Each inner position adds 2 * corners, and caps add 4 * caps + 8 in total. For 2
    // points, 2 corners and 1 cap that is 3 positions and 6 + 4 + 12 = 22 vertices. A corner count
    // of -5 counts as 0, and without points there is no head either.
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 2, 4}, {2, 2, 1, 3, 6 + 4 + 12}, {4, -5, 0, 5, 10}, {3, 0, 2, 4, 8 + 16},
    };
    for (const Case& c : cases)
    {
        TrailRenderer* trail = NewTrail("Counted");
        ASSERT_NE(trail, nullptr);
        trail->GetWritableParameters().numCornerVertices = c.corners;
        trail->GetWritableParameters().numCapVertices = c.caps;
        for (int i = 0; i < c.points; ++i)
            TrailRendererAddPoint(*trail, float(i), Vector3f(float(i), 0, 0));
        const TrailVertexCount count = TrailRendererGetVertexCount(*trail);
        EXPECT_EQ(count.positionCount, c.positions) << c.points;
        EXPECT_EQ(count.vertexCount, c.vertices) << c.points << " points, " << c.corners << " corners";
    }
}

// The strip points against a double model: the head, the points newest first, the tail slid by
// ((time - lifetime) - t0) / (t1 - t0) towards the point before it, and the emitting widths.
TEST_F(TrailRendererTest, StripPointsFollowTheHeadTheRingAndTheSlidingTail)
{
    TrailRenderer* trail = NewTrail("Strip");
    ASSERT_NE(trail, nullptr);
    trail->SetTime(1.5f);
    TrailRendererAddPoint(*trail, 0.0f, Vector3f(0, 0, 0));
    TrailRendererAddPoint(*trail, 1.0f, Vector3f(2, 0, 0));
    // Each point keeps the emitting state it was recorded with, so this last one gets width 0
    // while the two before it keep width 1.
    trail->SetEmitting(false);
    TrailRendererAddPoint(*trail, 2.0f, Vector3f(2, 3, 0));
    struct Case
    {
        float time;
        double slide;
    };
    // The three times cover the slide between its ends and at both of them. At 2.4 it is (2.4 -
    // 1.5) / 1 = 0.9, putting the tail at x = 1.8. At 1.0 the value is -0.5 and is held at 0. At
    // 2.5 it is 1 and the tail meets the middle point at x = 2.
    for (const Case& c : {Case{2.4f, 0.9}, Case{1.0f, 0.0}, Case{2.5f, 1.0}})
    {
        TrailGeometryJobData job;
        job.points = trail->PointsReference();
        // One more than the live points, for the head in front; the position and width arrays must
        // have room for this many entries.
        job.positionCount = trail->GetPointCount() + 1;
        job.oldest = trail->GetOldestIndex();
        job.head = Vector3f(5, 5, 0);
        job.time = c.time;
        job.lifetime = trail->GetTime();
        job.emitting = 1;
        Vector3f positions[4];
        float widths[4];
        TrailFillStripPoints(positions, widths, job);
        ExpectNear(positions[0], 5, 5, 0, "head");
        ExpectNear(positions[1], 2, 3, 0, "newest");
        ExpectNear(positions[2], 2, 0, 0, "middle");
        const double f = std::clamp((double(c.time) - 1.5 - 0.0) / (1.0 - 0.0), 0.0, 1.0);
        EXPECT_NEAR(f, c.slide, 1e-6);
        ExpectNear(positions[3], 0 + f * 2, 0, 0, "tail");
        // The order is head, newest, middle, tail. The head takes its width from the job's own
        // emitting flag, not from the trail, whose flag is off at this point.
        const float want[4] = {1, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(widths[i], want[i]) << i;
    }
}

// The trail list: expired points dropped, then the trails with points scheduled in the chunk of
// their layout; the vertices are the line builder's over the strip points, the references given
// back; the nodes carry the trail flags.
TEST_F(TrailRendererTest, TheTrailListSchedulesTheStripAndTheNodeDrawsIt)
{
    TrailRenderer* plain = NewTrail("Plain");
    TrailRenderer* lit = NewTrail("Lit");
    TrailRenderer* empty = NewTrail("Empty");
    ASSERT_TRUE(plain && lit && empty);
    for (TrailRenderer* t : {plain, lit})
    {
        t->SetTime(1.5f);
        t->GetWritableParameters().alignment = LineAlignment::kView;
        TrailRendererAddPoint(*t, 0.0f, Vector3f(-2, 0, 0));
        TrailRendererAddPoint(*t, 1.0f, Vector3f(0, 0, 0));
        t->UpdateTransformInfo();
    }
    lit->GetWritableParameters().generateLightingData = true;
    // The corners give the two trails different vertex counts, 6 and 10, so the results cannot be
    // mistaken for each other.
    lit->GetWritableParameters().numCornerVertices = 2;

    MemoryGfxDevice device;
    GfxDevice* previous = GetGfxDevicePtr();
    // The pass is handed only the renderers and the camera context, so the recording device is
    // installed globally, and the previous one is put back once the pass has been called.
    SetGfxDevice(&device);
    RendererGeometryContext context;
    Matrix4x4fSetIdentity(context.worldToCamera);
    context.worldToCamera.Get(2, 3) = -10.0f;
    BaseRenderer* visible[3] = {plain, empty, lit};
    // Calls the pass through the global callback instead of by name, which also checks that it was
    // registered exactly once. The empty trail sits between the others to show that it is passed
    // over without ending the loop.
    CallbackArray& trails = GlobalCallbacksGet()[kGlobalCallbackTrailGeometry];
    EXPECT_EQ(trails.Count(), 1u);
    // The time manager is absent or at 0 here: nothing expires.
    trails.InvokeAllWith<BaseRenderer* const*, size_t, const RendererGeometryContext*>(visible, 3, &context);
    SetGfxDevice(previous);
    const LineGeometryState& a = plain->GetGeometryState();
    const LineGeometryState& b = lit->GetGeometryState();
    // Two points and the head make 3 positions and 6 vertices. The lit trail adds 2 * 2 for its
    // single inner position.
    EXPECT_EQ(a.vertexCount, 6u);
    EXPECT_EQ(b.vertexCount, 6u + 4u);
    EXPECT_EQ(b.lit, 1);
    EXPECT_EQ(empty->GetGeometryState().vertexCount, 0u);
    JobFence fence = b.geometryFence;
    // The reference counts may be read only after this wait, since the jobs hold references until
    // they finish. The wait on the lit trail's fence has to cover the plain trail too, whose count
    // is checked next.
    SyncFence(fence);
    EXPECT_EQ(plain->GetPoints().GetRefCount(), 1);
    EXPECT_EQ(lit->GetParameters().GetRefCount(), 1);

    // The same strip straight from the builder: head at the origin, then (0, 0, 0) and (-2, 0, 0).
    DrawDynamicVBOGeometryJobChunk(device, b.chunk, kLitLineVertexChannels, nullptr, 0);
    // One chunk for each of the two vertex layouts. The plain trail's vertices are read from the
    // first.
    ASSERT_EQ(device.chunks.size(), 2u);
    const std::vector<uint8_t> got = device.Vertices<uint8_t>(0);
    ASSERT_GE(got.size(), 6u * kLineVertexBytes);
    // The transform was never moved, so the head coincides with the newest point at the origin,
    // and the strip starts with a segment of length zero.
    const Vector3f strip[3] = {{0, 0, 0}, {0, 0, 0}, {-2, 0, 0}};
    const float widths[3] = {1, 1, 1};
    Matrix4x4f fromCamera;
    Matrix4x4fSetIdentity(fromCamera);
    // The inverse of the camera matrix above: that one moves z by -10, this one by +10. The two
    // must match for the expected strip to end up in the same space as the pass's output.
    fromCamera.Get(2, 3) = 10.0f;
    std::vector<uint8_t> want(6 * kLineVertexBytes);
    uint8_t* cursor = want.data();
    ASSERT_EQ(BuildLineGeometry(cursor, want.size(), plain->GetParameters(), context.worldToCamera,
                                fromCamera, strip, widths, 3, false),
              6u);
    // Compares the first three floats of each vertex, its position. They are copied out with
    // memcpy because the buffers are plain bytes, and the rest of the vertex is not checked.
    for (size_t v = 0; v < 6; ++v)
        for (size_t c = 0; c < 3; ++c)
        {
            float x, y;
            std::memcpy(&x, got.data() + v * kLineVertexBytes + c * 4, 4);
            std::memcpy(&y, want.data() + v * kLineVertexBytes + c * 4, 4);
            EXPECT_NEAR(x, y, 1e-5f) << v << "." << c;
        }

    RenderNodeQueue queue(kMemRenderer);
    PagedBuffer pages;
    pages.m_Allocator = &queue.m_PageAllocator;
    RenderNodeSetup setup;
    setup.pages = &pages;
    queue.m_Nodes.push_back(RenderNode());
    // A trail without vertices adds no node and reports -1, so callers must test the result before
    // using it as an index.
    EXPECT_EQ(empty->AddAsRenderNode(queue, setup), -1);
    const int32_t index = lit->AddAsRenderNode(queue, setup);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(size_t(index));
    EXPECT_EQ(node.flags, 13u);
    EXPECT_EQ(node.draw, &LineTrailDrawNode);
    // Clears what was logged before, so that the log below holds the node's own draw alone.
    device.log.clear();
    node.draw(device, node, 0, 0);
    EXPECT_EQ(device.log, std::vector<std::string>{"DrawRanges(2, decl, 1)"});
    RenderNodeQueueClear(queue, false);
    device.EndGeometryJobFrame();
}

TEST_F(TrailRendererTest, ATrailPastTheLineBudgetIsSkippedWithTheLineMessage)
{
    TrailRenderer* huge = NewTrail("Huge");
    TrailRenderer* small = NewTrail("Small");
    ASSERT_TRUE(huge && small);
    // 24,100 points with 90 corner vertices a join: past 100 MiB of 24-byte vertices.
    huge->GetWritableParameters().numCornerVertices = 90;
    huge->SetTime(1e9f);
    // With the head there are 24,101 positions, giving 2 * 24,101 + 180 * 24,099 = 4,386,022
    // vertices. At 24 bytes each that is 105,264,528 bytes, just over the 104,857,600 of 100 MiB,
    // so fewer points or corners could fall back under the limit.
    for (int i = 0; i < 24100; ++i)
        TrailRendererAddPoint(*huge, 0.0f, Vector3f(float(i), 0, 0));
    TrailRendererAddPoint(*small, 0.0f, Vector3f(0, 0, 0));
    small->SetTime(1e9f);
    MemoryGfxDevice device;
    Matrix4x4f camera;
    Matrix4x4fSetIdentity(camera);
    LogCapture capture;
    TrailRenderer* list[2] = {huge, small};
    // The result is the number of trails scheduled. The oversized one comes first, so this also
    // shows that skipping it does not stop the ones after it.
    EXPECT_EQ(TrailRendererPrepareGeometry(list, 2, 0.0f, camera, device), 1u);
    EXPECT_EQ(capture.Count(kLineRendererTooManyVerticesMessage), 1u);
    EXPECT_EQ(huge->GetGeometryState().vertexCount, 0u);
    // A single point and the head: two positions, four vertices.
    EXPECT_EQ(small->GetGeometryState().vertexCount, 4u);
    JobFence fence = small->GetGeometryState().geometryFence;
    // The job may still be writing into the local device's memory, so it has to finish before the
    // frame ends and the device goes out of scope.
    SyncFence(fence);
    device.EndGeometryJobFrame();
}

// Moving the transform reaches the kind's update through the point system: a trail that was updated
// before and has no points records where it was and where it is now.
TEST_F(TrailRendererTest, TheFirstMoveRecordsThePreviousAndTheNewPosition)
{
    RendererTypeUpdateTable* table = GetRendererUpdateTable();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->IsRegistered(RendererType::kTrailRenderer));
    TrailRenderer* trail = NewTrail("Moving");
    ASSERT_NE(trail, nullptr);
    ASSERT_TRUE(trail->IsInScene());
    Transform* transform = trail->GetTransformToDrawWith();
    ASSERT_NE(transform, nullptr);
    transform->SetPosition(Vector3f(1, 0, 0));
    // Setting a position only marks the change; the point is recorded when the update table runs,
    // so each move below is followed by this call.
    table->UpdateAll();
    EXPECT_EQ(trail->GetPointCount(), 1) << "never updated before: only the new position";
    transform->SetPosition(Vector3f(1.05f, 0, 0));
    table->UpdateAll();
    EXPECT_EQ(trail->GetPointCount(), 1) << "closer than the minimum distance";
    transform->SetPosition(Vector3f(3, 0, 0));
    table->UpdateAll();
    ASSERT_EQ(trail->GetPointCount(), 2);
    ExpectNear(trail->GetLivePoint(1).position, 3, 0, 0, "newest");
    ExpectNear(trail->GetPointsBoxMin(), 1, 0, 0, "box minimum");
    ExpectNear(trail->GetPointsBoxMax(), 3, 0, 0, "box maximum");
    // The box runs from x = 1 to x = 3, so its centre is 2. Its half size of 1 grows by 0.5, half
    // of a line width of 1, to 1.5.
    EXPECT_NEAR(trail->m_TransformInfo.worldAABB.m_Center.x, 2.0f, 1e-5f);
    EXPECT_NEAR(trail->m_TransformInfo.worldAABB.m_Extent.x, 1.5f, 1e-5f) << "half the width added";

    TrailRenderer* second = NewTrail("Second");
    ASSERT_NE(second, nullptr);
    second->GetTransformToDrawWith()->SetPosition(Vector3f(0, 4, 0));
    table->UpdateAll();
    // Reset empties the ring but not the remembered position of the last update. That is why the
    // next move records two points here, where the first trail's first move recorded one.
    second->Reset();
    EXPECT_EQ(second->GetPointCount(), 0);
    second->GetTransformToDrawWith()->SetPosition(Vector3f(0, 6, 0));
    table->UpdateAll();
    ASSERT_EQ(second->GetPointCount(), 2) << "the ring was empty: the previous position first";
    ExpectNear(second->GetLivePoint(0).position, 0, 4, 0, "previous");
    ExpectNear(second->GetLivePoint(1).position, 0, 6, 0, "new");
}

// Out of the scene the trail's transform no longer reaches the point system: moves record nothing
// until it is back.
TEST_F(TrailRendererTest, ATrailOutOfTheSceneRecordsNoPoints)
{
    RendererTypeUpdateTable* table = GetRendererUpdateTable();
    ASSERT_NE(table, nullptr);
    TrailRenderer* trail = NewTrail("Hidden");
    ASSERT_NE(trail, nullptr);
    Transform* transform = trail->GetTransformToDrawWith();
    ASSERT_NE(transform, nullptr);
    // Works off whatever creating the trail has queued, so the moves below are the only changes
    // left to see.
    table->UpdateAll();
    GameObjectSetActive(*trail->GetGameObjectPtr(), false);
    ASSERT_FALSE(trail->IsInScene());
    transform->SetPosition(Vector3f(5, 0, 0));
    table->UpdateAll();
    EXPECT_EQ(trail->GetPointCount(), 0);
    GameObjectSetActive(*trail->GetGameObjectPtr(), true);
    ASSERT_TRUE(trail->IsInScene());
    transform->SetPosition(Vector3f(7, 0, 0));
    table->UpdateAll();
    // The count is left open, since the return to the scene may record more than one point; only
    // the newest has to lie at the new position.
    EXPECT_GE(trail->GetPointCount(), 1);
    ExpectNear(trail->GetLivePoint(trail->GetPointCount() - 1).position, 7, 0, 0, "back in the scene");
}

TEST_F(TrailRendererTest, StoredFormKeepsEveryFieldAndClearsTheFlagWithoutAutoDestruction)
{
    TrailRenderer* source = NewTrail("Stored");
    ASSERT_NE(source, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "TrailRenderer");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::vector<std::string> fields;
    bool own = false;
    // Walks the stored fields in order and starts collecting at m_Time, so the inherited renderer
    // fields before it are left out and can change without touching this list.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        own = own || std::string(it.Name()) == "m_Time";
        if (own)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    }
    const std::vector<std::string> expected = {"m_Time float", "m_Parameters LineParameters",
                                               "m_MinVertexDistance float", "m_Autodestruct bool",
                                               "m_Emitting bool"};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(root.FindChild("m_Emitting").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    // None of these values is the default, so a field that was not stored or not read back would
    // show up in the comparison.
    source->SetTime(2.5f);
    source->SetMinVertexDistance(0.25f);
    source->SetEmitting(false);
    source->GetWritableParameters().numCapVertices = 3;
    for (const bool autodestruct : {false, true})
    {
        source->SetAutodestruct(autodestruct);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        TrailRenderer* read = NewTrail("Read");
        // Set before reading because the flag is not among the stored fields. Reading must clear
        // it when auto-destruction is off and leave it alone when it is on.
        read->SetHasHadPoints(true);
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        EXPECT_EQ(read->GetTime(), 2.5f);
        EXPECT_EQ(read->GetMinVertexDistance(), 0.25f);
        EXPECT_FALSE(read->GetEmitting());
        EXPECT_EQ(read->GetAutodestruct(), autodestruct);
        EXPECT_EQ(read->GetParameters().numCapVertices, 3);
        EXPECT_EQ(read->GetHasHadPoints(), autodestruct);
    }
}

namespace
{
// Version-1 trail data: the trail's own fields with the legacy widths and five colours; a flag per
// legacy group says whether it is stored at all.
struct Version1Trail
{
    float time = 2.0f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    LineStoredColor32 colors[5];
    // Leaving a group out removes its fields from both the data and the type tree, which is how
    // the reader comes to see them as missing.
    bool storeWidths = true;
    bool storeColors = true;

    static const char* GetTypeString() { return "TrailRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Puts version 1 into the type tree, older than the trail's current 2, so the reader takes
        // the upgrade path for the old fields.
        transfer.SetVersion(1);
        transfer.Transfer(time, "m_Time");
        if (storeWidths)
        {
            transfer.Transfer(startWidth, "m_StartWidth");
            transfer.Transfer(endWidth, "m_EndWidth");
        }
        if (storeColors)
        {
            // Wraps the array so that the five colours are stored as named children of one
            // m_Colors field instead of as fields of the trail.
            ColorsField field{colors};
            transfer.Transfer(field, "m_Colors");
        }
    }
    struct ColorsField
    {
        // Borrowed from the trail being transferred, so a wrapper is good only for the duration of
        // that call.
        LineStoredColor32* colors;
        static const char* GetTypeString() { return "DeprecatedColors"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            const char* names[5] = {"m_Color0", "m_Color1", "m_Color2", "m_Color3", "m_Color4"};
            for (int i = 0; i < 5; ++i)
                transfer.Transfer(colors[i], names[i]);
        }
    };
};

// Writes the old layout to memory, describes it with a type tree built from the same object, and
// reads both into a real trail. The bytes alone carry no names, so tree and data must come from
// the same settings of the store flags.
void ReadVersion1(Version1Trail& stored, TrailRenderer& trail)
{
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.TransferWithTypeString(trail, "Base", "TrailRenderer", kNoTransferMetaFlags);
}

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Red goes into the lowest byte and alpha into the highest, so opaque red is 0xFF0000FF. The
    // channels are not masked, so each must be at most 255.
    return r | (g << 8) | (b << 16) | (a << 24);
}
} // namespace

TEST_F(TrailRendererTest, Version1WidthsAndFiveColoursBecomeTheCurveAndGradient)
{
    struct Case
    {
        float start, end;
        bool storeWidths;
        float wantMultiplier, wantStart, wantEnd;
    };
    // The old widths become a multiplier and a curve from time 0 to 1. Widths 3 and 1.5 give a
    // multiplier of 3 and the values 3 / 3 = 1 and 1.5 / 3 = 0.5. Widths 0.5 and 0.25 keep the
    // multiplier at 1 and go into the curve unchanged.
    const Case cases[] = {
        {3.0f, 1.5f, true, 3.0f, 1.0f, 0.5f},
        {0.5f, 0.25f, true, 1.0f, 0.5f, 0.25f},
        {3.0f, 1.5f, false, 1.0f, 1.0f, 1.0f}, // missing widths read 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " stored " << c.storeWidths);
        TrailRenderer* trail = NewTrail("Old");
        ASSERT_NE(trail, nullptr);
        Version1Trail stored;
        stored.startWidth = c.start;
        stored.endWidth = c.end;
        stored.storeWidths = c.storeWidths;
        stored.colors[0].rgba = Rgba(255, 0, 0, 255);
        stored.colors[1].rgba = Rgba(0, 255, 0, 255);
        // Half-transparent on purpose, so that alpha is seen to travel with its colour: it must
        // come back as 128 / 255.
        stored.colors[2].rgba = Rgba(0, 0, 255, 128);
        stored.colors[3].rgba = Rgba(77, 77, 77, 77);
        stored.colors[4].rgba = Rgba(255, 255, 255, 0);
        ReadVersion1(stored, *trail);
        EXPECT_EQ(trail->GetTime(), 2.0f);
        const LineParameters& params = trail->GetParameters();
        EXPECT_EQ(params.widthMultiplier, c.wantMultiplier);
        ASSERT_EQ(params.widthCurve.m_Curve.size(), 2u);
        EXPECT_EQ(params.widthCurve.m_Curve[0].time, 0.0f);
        EXPECT_FLOAT_EQ(params.widthCurve.m_Curve[0].value, c.wantStart);
        EXPECT_EQ(params.widthCurve.m_Curve[1].time, 1.0f);
        EXPECT_FLOAT_EQ(params.widthCurve.m_Curve[1].value, c.wantEnd);
        const Gradient& g = params.colorGradient;
        ASSERT_EQ(g.m_NumColorKeys, 5);
        ASSERT_EQ(g.m_NumAlphaKeys, 5);
        EXPECT_EQ(g.m_Keys[0].r, 1.0f);
        EXPECT_EQ(g.m_Keys[0].g, 0.0f);
        EXPECT_EQ(g.m_Keys[0].a, 1.0f);
        EXPECT_EQ(g.m_Keys[2].b, 1.0f);
        EXPECT_EQ(g.m_Keys[2].a, 128.0f / 255.0f);
        EXPECT_EQ(g.m_Keys[3].r, 77.0f / 255.0f);
        EXPECT_EQ(g.m_Keys[4].g, 1.0f);
        EXPECT_EQ(g.m_Keys[4].a, 0.0f);
        for (int i = 0; i < 5; ++i)
        {
            // Key times are 16-bit fractions of 65535, so a quarter would be 16383.75 and cannot
            // be stored exactly. The tolerance leaves room for that rounding, and the five keys
            // must be evenly spaced from 0 to 1.
            EXPECT_NEAR(g.m_ColorTimes[i] / 65535.0, 0.25 * i, 1e-4) << i;
            EXPECT_NEAR(g.m_AlphaTimes[i] / 65535.0, 0.25 * i, 1e-4) << i;
        }
    }

    // Missing colours read white.
    TrailRenderer* trail = NewTrail("Colourless");
    ASSERT_NE(trail, nullptr);
    Version1Trail stored;
    // Only the colours are left out; the widths stay stored, so this case differs from the ones
    // above in that one group.
    stored.storeColors = false;
    ReadVersion1(stored, *trail);
    const Gradient& g = trail->GetParameters().colorGradient;
    // The five keys must exist even though nothing was stored for them: the defaults go through
    // the same conversion.
    ASSERT_EQ(g.m_NumColorKeys, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(g.m_Keys[i].r, 1.0f) << i;
        EXPECT_EQ(g.m_Keys[i].b, 1.0f) << i;
        EXPECT_EQ(g.m_Keys[i].a, 1.0f) << i;
    }
}
