// Per-light shadow-caster culling jobs: the lists and bounds match a plain loop over the same tests
// with and without workers, empty scenes schedule nothing, and the light-side helpers (bake filter,
// merged layer distances, the spot light's planes).
#include "Runtime/Camera/ShadowCasterCullJobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Math/Random.h"
#include "Tests/LogCapture.h"

namespace
{
// Each clip plane is the matrix's last row plus or minus the row of one axis, stored at axis * 2 +
// side. Index 5, for example, is row 3 minus row 2, the far plane. The normals point inwards, so a
// point inside has a distance of at least 0 to all six.
void ExtractPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? 1.0f : -1.0f;
            Vector3f n(m.Get(3, 0) + s * m.Get(axis, 0), m.Get(3, 1) + s * m.Get(axis, 1),
                       m.Get(3, 2) + s * m.Get(axis, 2));
            const float d = m.Get(3, 3) + s * m.Get(axis, 3);
            // Dividing normal and distance by this length turns plane distances into world units,
            // which Camera relies on when it moves the far plane by 60.
            const float length = Magnitude(n);
            planes[axis * 2 + side] = Plane(n / length, d / length);
        }
}

// A perspective camera at (0, 5, 20) looking down -z, 60 degrees, far 100, shadow range 40.
struct Camera
{
    Camera()
    {
        ShadowCullCameraValues values;
        Matrix4x4SetTranslate(values.cameraToWorld, position);
        Matrix4x4f worldToCamera, projection;
        // The camera has no rotation, so translating by the negated position is the full inverse
        // of cameraToWorld.
        Matrix4x4SetTranslate(worldToCamera, -position);
        Matrix4x4SetPerspective(projection, 60.0f, 1.0f, 0.3f, 100.0f);
        Matrix4x4fMultiply(projection, worldToCamera, values.cullingWorldToClip);
        values.worldToClip = values.cullingWorldToClip;
        values.position = position;
        values.fieldOfView = 60.0f;
        values.projectionFar = 100.0f;
        values.cameraFar = 100.0f;
        ExtractPlanes(values.cullingWorldToClip, values.cullingPlanes);
        std::copy(values.cullingPlanes, values.cullingPlanes + 6, values.shadowCullingPlanes);
        // Brings the far plane of the shadow planes from 100 to the shadow range of 40. Before the
        // step it keeps z + 80 >= 0, which ends at z = -80; afterwards it keeps z + 20 >= 0, which
        // ends at z = -20, 40 units ahead of the camera at z = 20.
        values.shadowCullingPlanes[kShadowCullFarPlane].distance -= 60.0f;
        // Light() limits layer 3 as well, to 30, so this layer has a limit on both sides, while
        // layer 2 has one only on the light.
        values.layerCullDistances[3] = 15.0f;
        // A fatal ASSERT cannot be used in a constructor, so this is an EXPECT. Context()
        // dereferences the result and needs this build to have succeeded. The last argument
        // selects the close fit, which has no cull sphere.
        EXPECT_TRUE(BuildShadowCullContext(nullptr, values, {}, results, 40.0f, false));
    }
    const ShadowCullContext& Context() const { return *results.m_ShadowCullContext; }
    Vector3f position{0, 5, 20};
    CullResults results;
};

// Random casters over two lists, each with its own renderer (world box = local box).
struct Scene
{
    // The seed is fixed so that runs repeat. Expectations are computed from the stored nodes and
    // bounds instead of being written down as numbers, so the count or the ranges can change as
    // long as some casters are kept and some culled.
    explicit Scene(size_t count)
    {
        RandomState random;
        RandomSeed(random, 109);
        for (int l = 0; l < 2; ++l)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f center(RandomRangeFloat(random, -80, 80), RandomRangeFloat(random, -10, 30),
                                      RandomRangeFloat(random, -90, 30));
                const float e = RandomRangeFloat(random, 0.1f, 3.0f);
                auto renderer = std::make_unique<TestRenderer>(RendererType::kMeshRenderer);
                renderer->m_TransformInfo.localAABB = AABB(center, Vector3f(e, e, e));
                renderer->m_TransformInfo.worldAABB = renderer->m_TransformInfo.localAABB;
                RegistryNode node;
                node.renderer = renderer.get();
                // The cast truncates, so layers run from 0 to 5. That includes layer 5, which the
                // culling mask in Light() leaves out.
                node.layer = uint32_t(RandomRangeFloat(random, 0, 5.99f));
                // Truncates to 0 to 3, so nodes with different cast-shadows values are mixed in
                // both lists.
                node.flags = uint32_t(RandomRangeFloat(random, 0, 3.99f)) << kRegistryNodeCastShadowsShift;
                nodes[l].push_back(node);
                bounds[l].push_back(renderer->m_TransformInfo.worldAABB);
                // The node keeps a raw pointer. Moving the unique_ptr leaves the renderer at its
                // address, and this vector keeps it alive as long as the scene.
                renderers.push_back(std::move(renderer));
            }
        // The lists point into the vectors, so they are filled in only after the last push_back,
        // which could have moved the storage. The scene's two lists become lists 0 and 3; the
        // others stay empty.
        for (int l = 0; l < 2; ++l)
            input.lists[l * 3] = CullingNodeList{nodes[l].data(), bounds[l].data(), nodes[l].size()};
    }
    std::vector<RegistryNode> nodes[2];
    std::vector<AABB> bounds[2];
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    SceneCullingInput input;
};

// The plain loop: the plane test of the record's parameters, then the caster test of its type.
std::vector<uint32_t> Reference(const LightCasterCullRecord& record, const CullingNodeList& list,
                                MinMaxAABB& box)
{
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < list.count; ++i)
    {
        const RegistryNode& node = list.nodes[i];
        const AABB& b = list.bounds[i];
        // The parameters and caster context come from the record under test, so this loop checks
        // how the jobs walk, filter and merge the nodes, not how the setup derived its planes.
        if (!IsRecordVisibleBase(node, record.parameters) ||
            !IntersectAABBPlanes(b, record.parameters.cullingPlanes, record.parameters.cullingPlaneCount) ||
            !IsShadowCaster(record.casterContext, node, b))
            continue;
        // The comparison is strict: with a range of 25, a box at a squared distance of exactly 625
        // is dropped. Written as a negated less-than, it also drops a distance that is not a
        // number.
        if (record.light.type == ShadowCasterLightType::kPoint &&
            !(CalculateSqrDistancePointAABB(record.light.position, b) <
              record.light.range * record.light.range))
            continue;
        if (record.light.type == ShadowCasterLightType::kSpot &&
            !IntersectAABBPlanes(b, record.casterContext.lightPlanes, kShadowLightPlaneCount))
            continue;
        kept.push_back(uint32_t(i));
        // Only kept casters grow the box, so it stays empty when nothing passes.
        box.Encapsulate(b.GetMin());
        box.Encapsulate(b.GetMax());
    }
    return kept;
}

// The same values serve all three types, so the type is the only difference between the lights
// compared in a test.
ShadowCasterLight Light(ShadowCasterLightType type)
{
    ShadowCasterLight light;
    light.type = type;
    light.direction = Normalize(Vector3f(0.3f, -1.0f, -0.2f));
    light.position = Vector3f(5, 12, -10);
    light.range = 25.0f;
    light.spotCotangent = 1.0f;
    // Looking straight down: light +z is world -y.
    Matrix4x4fSetIdentity(light.worldToLight);
    light.worldToLight.Get(1, 1) = 0.0f;
    light.worldToLight.Get(1, 2) = 1.0f;
    light.worldToLight.Get(2, 1) = -1.0f;
    light.worldToLight.Get(2, 2) = 0.0f;
    // These offsets put the light's own position at the origin of light space: (5, 12, -10) gives
    // x' = 5 - 5 = 0, y' = -10 + 10 = 0 and z' = 12 - 12 = 0. A point 10 below it, at y = 2, gets
    // z' = 10.
    light.worldToLight.Get(1, 3) = 10.0f; // y' = z + 10
    light.worldToLight.Get(2, 3) = 12.0f; // z' = 12 - y
    light.worldToLight.Get(0, 3) = -5.0f; // x' = x - 5
    light.cullingMask = ~(1u << 5);
    light.layerCullDistances[2] = 20.0f;
    light.layerCullDistances[3] = 30.0f;
    light.wantsCasterBounds = true;
    return light;
}

// Exact equality is intended. Both boxes take minimum and maximum over the same floats, and the
// result does not depend on the order in which batches are merged.
void ExpectSameBox(const MinMaxAABB& a, const MinMaxAABB& b)
{
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
}
} // namespace

TEST(ShadowCasterCullJobs, ListsAndBoundsMatchAPlainLoopWithAndWithoutWorkers)
{
    Camera camera;
    // More than two batches of the minimum size in each list.
    Scene scene(3 * kShadowCasterMinBatch + 17);
    for (const ShadowCasterLightType type :
         {ShadowCasterLightType::kDirectional, ShadowCasterLightType::kPoint, ShadowCasterLightType::kSpot})
    {
        SCOPED_TRACE(int(type));
        const ShadowCasterLight light = Light(type);
        // Culled before any JobSystemScope exists and read below without a SyncFence, so the lists
        // must be complete when the call returns.
        LightCasterCullRecord inline_;
        CullShadowCastersForLights(&inline_, &light, 1, camera.Context(), scene.input);
        ASSERT_GT(inline_.parameters.cullingPlaneCount, 0);
        for (const int workers : {1, 4})
        {
            SCOPED_TRACE(workers);
            // Declared before the record, so the record is destroyed first, while the workers
            // still exist.
            JobSystemScope jobs(workers);
            LightCasterCullRecord jobbed;
            CullShadowCastersForLights(&jobbed, &light, 1, camera.Context(), scene.input);
            // The lists and bounds may still be being written until this returns.
            SyncFence(jobbed.cullingFence);
            MinMaxAABB all;
            size_t total = 0;
            for (int l = 0; l < kCullingNodeListCount; ++l)
            {
                SCOPED_TRACE(l);
                MinMaxAABB box;
                const std::vector<uint32_t> expected = Reference(jobbed, scene.input.lists[l], box);
                const VisibleIndexList& got = jobbed.visible[l];
                // Comparing whole vectors checks the order too: the indices must come out
                // ascending, so joining the batches must keep their order.
                EXPECT_EQ(std::vector<uint32_t>(got.indices, got.indices + got.count), expected);
                const VisibleIndexList& same = inline_.visible[l];
                EXPECT_EQ(std::vector<uint32_t>(same.indices, same.indices + same.count), expected);
                ExpectSameBox(jobbed.groupBounds[l], box);
                // Lists without kept casters have an empty box, whose corners must not enter the
                // union.
                if (!box.IsEmpty())
                {
                    all.Encapsulate(box.min);
                    all.Encapsulate(box.max);
                }
                total += expected.size();
            }
            // Something is culled and something kept, or the comparison proves little.
            EXPECT_GT(total, 0u);
            // The total must stay below the node count, so a culling that keeps everything fails
            // here.
            EXPECT_LT(total, scene.nodes[0].size() + scene.nodes[1].size());
            ExpectSameBox(jobbed.casterBounds, all);
            ExpectSameBox(inline_.casterBounds, all);
        }
    }
}

// The lights the light culling adds are culled by range: exactly the records of the range are set up
// and get the lists a culling of their light alone gives; the others stay untouched. An empty or
// reversed range does nothing, and a range past the records is cut to them with an error.
TEST(ShadowCasterCullJobs, ALightRangeCullsExactlyItsRecords)
{
    Camera camera;
    Scene scene(kShadowCasterMinBatch);
    // Lights and records go together by index: record i is set up from light i.
    const ShadowCasterLight lights[3] = {Light(ShadowCasterLightType::kDirectional),
                                         Light(ShadowCasterLightType::kPoint),
                                         Light(ShadowCasterLightType::kSpot)};
    // What each light's records hold when culled alone.
    std::vector<uint32_t> alone[3][kCullingNodeListCount];
    for (int i = 0; i < 3; ++i)
    {
        LightCasterCullRecord record;
        CullShadowCastersForLights(&record, &lights[i], 1, camera.Context(), scene.input);
        SyncFence(record.cullingFence);
        size_t total = 0;
        for (int l = 0; l < kCullingNodeListCount; ++l)
        {
            // Copied out because the record and its index lists end with this iteration.
            alone[i][l].assign(record.visible[l].indices,
                               record.visible[l].indices + record.visible[l].count);
            total += alone[i][l].size();
        }
        // Each light culls some casters, or the records' lists prove little.
        ASSERT_GT(total, 0u) << i;
    }
    const struct
    {
        // The range is half open: {1, 2} culls light 1 only. {1, 7} is cut to {1, 3}, so lights 1
        // and 2 are culled and one error is logged, while the reversed {2, 1} culls nothing and
        // logs none.
        size_t first, end;
        bool culled[3];
        size_t errors;
    } kCases[] = {
        {0, 3, {true, true, true}, 0},    {1, 3, {false, true, true}, 0},   {1, 2, {false, true, false}, 0},
        {2, 2, {false, false, false}, 0}, {2, 1, {false, false, false}, 0}, {1, 7, {false, true, true}, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.end);
        LogCapture capture;
        // New records for each case, because an untouched record is recognised by its plane count
        // still being 0.
        auto records = std::make_unique<LightCasterCullRecord[]>(3);
        CullShadowCastersForLightRange(c.first, c.end, records.get(), lights, 3, camera.Context(),
                                       scene.input);
        EXPECT_EQ(capture.Count("Shadow caster culling: lights"), c.errors);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            LightCasterCullRecord& record = records[size_t(i)];
            SyncFence(record.cullingFence);
            EXPECT_EQ(record.parameters.cullingPlaneCount > 0, c.culled[i]);
            size_t total = 0;
            for (int l = 0; l < kCullingNodeListCount; ++l)
            {
                const VisibleIndexList& got = record.visible[l];
                total += got.count;
                if (c.culled[i])
                {
                    EXPECT_EQ(std::vector<uint32_t>(got.indices, got.indices + got.count), alone[i][l]);
                }
            }
            if (!c.culled[i])
            {
                EXPECT_EQ(total, 0u);
                EXPECT_TRUE(record.casterBounds.IsEmpty());
            }
            else
                EXPECT_GT(total, 0u);
        }
    }
    // Without any node nothing is set up.
    auto records = std::make_unique<LightCasterCullRecord[]>(3);
    // The default input has no nodes, and here even the setup is skipped, which the plane counts
    // of 0 show.
    CullShadowCastersForLightRange(0, 3, records.get(), lights, 3, camera.Context(), SceneCullingInput());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[size_t(i)].parameters.cullingPlaneCount, 0);
}

TEST(ShadowCasterCullJobs, AnEmptySceneSchedulesNothing)
{
    Camera camera;
    SceneCullingInput empty;
    JobSystemScope jobs(1);
    // The job does nothing; it only supplies a real fence that can be recognised afterwards.
    JobFence dependency = ScheduleJobAndReturnFence([](void*) {}, nullptr);
    LightCasterCullRecord record;
    // Setup comes before scheduling, since it fills the parameters and caster context that the
    // culling tests read.
    SetupLightCasterCulling(record, camera.Context(), Light(ShadowCasterLightType::kPoint));
    ScheduleLightCasterCulling(record, empty, dependency);
    // With nothing to schedule, the dependency itself becomes the culling fence, so a caller that
    // waits on the record still waits for the earlier work.
    EXPECT_EQ(record.cullingFence, dependency);
    SyncFence(record.cullingFence);
    for (const VisibleIndexList& list : record.visible)
        EXPECT_EQ(list.count, 0u);
    EXPECT_TRUE(record.casterBounds.IsEmpty());

    // A list that claims nodes without records is refused with an error and culls nothing.
    LogCapture capture;
    SceneCullingInput broken;
    // Only the count is set; the pointers to nodes and bounds stay at their defaults.
    broken.lists[2].count = 5;
    // The same record is scheduled again without a new setup, and its lists and bounds must again
    // end up empty.
    ScheduleLightCasterCulling(record, broken);
    SyncFence(record.cullingFence);
    EXPECT_EQ(capture.Count("list 2 has 5 nodes but no records or bounds"), 1u);
    for (const VisibleIndexList& list : record.visible)
        EXPECT_EQ(list.count, 0u);
    EXPECT_TRUE(record.casterBounds.IsEmpty());
}

TEST(ShadowCasterCullJobs, TheBakeFilterAndMergedLayerDistances)
{
    const struct
    {
        // The first row passes with bakeKind 1. The others have bakeKind 0: channel -1 fails even
        // with the flag set, mode 0 follows the flag, mode 1 with channel 2 passes without it, and
        // mode 2 with channel 2 fails despite it.
        int32_t bakeKind, channel, mode;
        bool resultsFlag, expected;
    } kCases[] = {
        {1, -1, 2, false, true}, {0, -1, 1, true, false}, {0, 0, 0, true, true},
        {0, 0, 0, false, false}, {0, 2, 1, false, true},  {0, 2, 2, true, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ShadowCasterBakeFilter(c.bakeKind, c.channel, c.mode, c.resultsFlag), c.expected)
            << c.bakeKind << " " << c.channel << " " << c.mode << " " << c.resultsFlag;

    float a[kSceneCullingLayerCount] = {}, b[kSceneCullingLayerCount] = {}, out[kSceneCullingLayerCount];
    // A distance of 0 means no limit, so the merge cannot be a plain minimum: layer 1 would give
    // min(10, 0) = 0 and lose its limit. Only where both sides are set, as on layer 3, does the
    // smaller one win: min(30, 5) = 5.
    a[1] = 10.0f;
    b[2] = 20.0f;
    a[3] = 30.0f;
    b[3] = 5.0f;
    MergeShadowLayerDistances(a, b, out);
    EXPECT_EQ(out[0], 0.0f); // no limit on either side stays no limit
    EXPECT_EQ(out[1], 10.0f);
    EXPECT_EQ(out[2], 20.0f);
    EXPECT_EQ(out[3], 5.0f);
}

TEST(ShadowCasterCullJobs, TheSpotLightsPlanesBoundItsCone)
{
    ShadowCasterLight light;
    light.type = ShadowCasterLightType::kSpot;
    light.spotCotangent = 1.0f; // 90 degrees
    light.range = 10.0f;
    // With the identity the light sits at the origin and looks along +z, so the points below are
    // already in light space.
    Matrix4x4fSetIdentity(light.worldToLight);
    Plane planes[kShadowLightPlaneCount];
    BuildSpotLightCasterPlanes(light, planes);
    // A cotangent of 1 makes the half-width equal to the depth. At z = 5 it is 5, so x = 4 and y =
    // -4.9 are inside and 6 is outside. The point at z = 11 lies past the range of 10, and the one
    // at z = -1 is behind the light.
    const struct
    {
        Vector3f point;
        bool inside;
    } kCases[] = {
        {{0, 0, 5}, true},   {{4, 0, 5}, true},   {{0, -4.9f, 5}, true}, {{6, 0, 5}, false},
        {{0, 0, 11}, false}, {{0, 0, -1}, false}, {{0, 6, 5}, false},
    };
    for (const auto& c : kCases)
    {
        bool inside = true;
        // A point is inside only when no plane gives it a negative distance, so this also checks
        // that the normals point inwards.
        for (const Plane& p : planes)
            inside = inside && p.GetDistanceToPoint(c.point) >= 0.0f;
        EXPECT_EQ(inside, c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

namespace
{
// An occlusion module that finds every odd node occluded, once its query has been asked.
struct FakeCasterOcclusion
{
    struct Query
    {
        bool asked = false;
    };
    // The callbacks capture nothing and reach the counters through this pointer, so only one fake
    // can be in use at a time.
    static FakeCasterOcclusion* s_Current;
    // A test sets this to the address it puts in the input's occlusionQueryContext; creating a
    // query checks that the same pointer arrives.
    void* context = nullptr;
    int created = 0, released = 0;
    size_t boxes = 0;
    Vector3f firstMin, firstMax;
    uint32_t firstList = 0;
    bool answerOutside = false;
    SceneOcclusionInterface table;

    FakeCasterOcclusion()
    {
        s_Current = this;
        table.newShadowCasterQuery = [](void* ctx) -> void*
        {
            EXPECT_EQ(ctx, s_Current->context);
            ++s_Current->created;
            // The handle belongs to the culling until it is passed to releaseShadowCasterQuery,
            // which deletes it.
            return new Query();
        };
        table.queryShadowCasters = [](void* query, const SceneCullingParameters&, const uint32_t* lists,
                                      const uint32_t*, const Vector3f* corners, size_t boxCount)
        {
            static_cast<Query*>(query)->asked = true;
            s_Current->boxes = boxCount;
            if (boxCount > 0)
            {
                // The first box has its list number in lists[0] and its minimum and maximum in
                // corners[0] and corners[1]. The test compares them with the first caster of the
                // scene's second list.
                s_Current->firstList = lists[0];
                s_Current->firstMin = corners[0];
                s_Current->firstMax = corners[1];
            }
        };
        table.visibleShadowCasters = [](void* query, int, size_t start, size_t end, VisibleIndexList& out)
        {
            // If a batch reads its answer before the query was asked, it gets no casters, so a
            // wrong job order shows up as missing indices.
            if (!static_cast<Query*>(query)->asked)
                return;
            // Indices count from the start of the list, not of the batch, and are appended until
            // the capacity is reached.
            for (size_t i = start; i < end && out.count < out.capacity; ++i)
                if (i % 2 == 0)
                    out.indices[out.count++] = uint32_t(i);
            // An index past the batch's end, used to check that the culling drops answers it did
            // not ask for.
            if (s_Current->answerOutside && out.count < out.capacity)
                out.indices[out.count++] = uint32_t(end + 5);
        };
        table.releaseShadowCasterQuery = [](void* query)
        {
            ++s_Current->released;
            delete static_cast<Query*>(query);
        };
        // The module is registered by the address of this member, so the fake must stay in place
        // until its destructor unregisters it.
        SetSceneOcclusionInterface(&table);
    }
    ~FakeCasterOcclusion()
    {
        SetSceneOcclusionInterface(nullptr);
        s_Current = nullptr;
    }
};
FakeCasterOcclusion* FakeCasterOcclusion::s_Current = nullptr;
} // namespace

// With occlusion culling the casters' boxes (lists 1 to 4) go to one query per light, whose visible
// casters replace the plane test before the caster test; the handle is released with the record.
// Answers outside a batch's range are dropped with an error; without occlusion the module is never
// asked.
TEST(ShadowCasterCullJobs, OcclusionQueriesChooseTheCastersOfEachLight)
{
    Camera camera;
    Scene scene(2 * kShadowCasterMinBatch + 9);
    // Only the address matters; the value is never read.
    int token = 0;
    scene.input.occlusionQueryContext = &token;
    const ShadowCasterLight light = Light(ShadowCasterLightType::kDirectional);
    FakeCasterOcclusion fake;
    fake.context = &token;

    // Without occlusion on the input, the plain culling and no query.
    {
        // Declared before the record and so destroyed after it. The blocks below keep the same
        // order.
        ShadowCasterOcclusion occlusion;
        LightCasterCullRecord record;
        CullShadowCastersForLights(&record, &light, 1, camera.Context(), scene.input, JobFence(), &occlusion);
        EXPECT_EQ(fake.created, 0);
        MinMaxAABB box;
        const VisibleIndexList& got = record.visible[0];
        EXPECT_EQ(std::vector<uint32_t>(got.indices, got.indices + got.count),
                  Reference(record, scene.input.lists[0], box));
    }

    scene.input.useOcclusion = true;
    for (const int workers : {0, 1, 4})
    {
        SCOPED_TRACE(workers);
        // Held by pointer so that the pass with 0 workers runs without a job system scope.
        std::unique_ptr<JobSystemScope> jobs;
        if (workers > 0)
            jobs = std::make_unique<JobSystemScope>(workers);
        // The fake outlives the passes, so its counters start again at 0 for each one.
        fake.created = fake.released = 0;
        {
            ShadowCasterOcclusion occlusion;
            LightCasterCullRecord record;
            CullShadowCastersForLights(&record, &light, 1, camera.Context(), scene.input, JobFence(),
                                       &occlusion);
            SyncFence(record.cullingFence);
            EXPECT_EQ(fake.created, 1);
            // List 3 holds the second list's casters; list 0 is the static scene's, which the module
            // answers from its own data.
            EXPECT_EQ(fake.boxes, scene.nodes[1].size());
            EXPECT_EQ(fake.firstList, 3u);
            EXPECT_EQ(fake.firstMin, scene.bounds[1][0].GetMin());
            EXPECT_EQ(fake.firstMax, scene.bounds[1][0].GetMax());
            size_t kept = 0;
            for (const int l : {0, 3})
            {
                const CullingNodeList& list = scene.input.lists[l];
                std::vector<uint32_t> expected;
                // Stepping by 2 mirrors the fake, which hides odd nodes. Unlike Reference, there
                // is no plane test, so an even node outside the culling planes is still expected
                // if it passes the two remaining tests.
                for (size_t i = 0; i < list.count; i += 2)
                    if (IsRecordVisibleBase(list.nodes[i], record.parameters) &&
                        IsShadowCaster(record.casterContext, list.nodes[i], list.bounds[i]))
                        expected.push_back(uint32_t(i));
                const VisibleIndexList& got = record.visible[l];
                EXPECT_EQ(std::vector<uint32_t>(got.indices, got.indices + got.count), expected) << l;
                kept += expected.size();
            }
            EXPECT_GT(kept, 0u);
            // The query must stay alive as long as the record; the release is expected only once
            // the block has ended.
            EXPECT_EQ(fake.released, 0);
        }
        EXPECT_EQ(fake.released, 1) << "the record releases its query";
    }

    // An answer outside the batch is dropped, with an error per batch.
    fake.answerOutside = true;
    LogCapture capture;
    {
        ShadowCasterOcclusion occlusion;
        LightCasterCullRecord record;
        // The job system scopes of the loop are gone, so this culling runs without workers and its
        // lists are read straight away.
        CullShadowCastersForLights(&record, &light, 1, camera.Context(), scene.input, JobFence(), &occlusion);
        for (const int l : {0, 3})
            for (size_t k = 0; k < record.visible[l].count; ++k)
                EXPECT_LT(record.visible[l].indices[k], scene.input.lists[l].count);
    }
    // Lists 0 and 3 both have nodes, so each has at least one batch that logs. The exact number
    // depends on how the lists are split, hence a lower bound.
    EXPECT_GE(capture.Count("the occlusion query answered casters outside nodes"), 2u);
}
