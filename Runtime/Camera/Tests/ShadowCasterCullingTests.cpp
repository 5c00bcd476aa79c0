// Shadow-caster culling: the per-record caster test, the light sphere and spot frustum refinements,
// the shadow range, the caster bounds and the caster culling planes of a light.
#include "Runtime/Camera/ShadowCasterCulling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
RendererCullRecord Record(uint32_t castShadows, uint32_t layer = 0, BaseRenderer* renderer = nullptr)
{
    RendererCullRecord record;
    record.renderer = renderer;
    record.layer = layer;
    record.flags = castShadows << kRegistryNodeCastShadowsShift;
    return record;
}

// A camera at the origin looking down -z: the far plane's normal points back at it, and the shadow
// range plane lies 50 ahead.
ShadowCullContext CameraContext(bool spherical)
{
    ShadowCullContext context;
    context.camera.cullingPlanes[kShadowCullFarPlane] = Plane(0, 0, 1, 1000);
    context.camera.shadowCullingPlanes[kShadowCullFarPlane] = Plane(0, 0, 1, 50);
    context.camera.layerCullSpherical = spherical;
    return context;
}

// The list of every index of a scene of n records.
struct IndexList
{
    explicit IndexList(size_t n) : storage(n)
    {
        for (size_t i = 0; i < n; ++i)
            storage[i] = uint32_t(i);
        list.indices = storage.data();
        list.count = n;
        list.capacity = n;
    }
    std::vector<uint32_t> Kept() const
    {
        return std::vector<uint32_t>(list.indices, list.indices + list.count);
    }
    std::vector<uint32_t> storage;
    VisibleIndexList list;
};
} // namespace

TEST(ShadowCasterCulling, TheCasterTestReadsModeLightmapLayerAndDistance)
{
    TestRenderer lightmapped(RendererType::kMeshRenderer);
    lightmapped.m_RendererData.lightmapIndex = 3;
    TestRenderer dynamic(RendererType::kMeshRenderer);
    dynamic.m_RendererData.lightmapIndex = kRendererNoLightmap;

    float distances[kSceneCullingLayerCount] = {};
    distances[4] = 10.0f;
    const struct
    {
        const char* name;
        RendererCullRecord record;
        AABB box;
        bool skipLightmapped;
        uint32_t layerMask;
        bool spherical;
        bool expected;
    } kCases[] = {
        {"mode 0 never casts", Record(0), AABB(), false, ~0u, false, false},
        {"mode 1", Record(1), AABB(), false, ~0u, false, true},
        {"mode 3 (shadows only) casts", Record(3), AABB(), false, ~0u, false, true},
        {"lightmapped, skipped", Record(1, 0, &lightmapped), AABB(), true, ~0u, false, false},
        {"dynamic, skip set", Record(1, 0, &dynamic), AABB(), true, ~0u, false, true},
        {"lightmapped, not skipped", Record(1, 0, &lightmapped), AABB(), false, ~0u, false, true},
        {"layer outside the mask", Record(1, 2), AABB(), false, ~(1u << 2), false, false},
        {"layer 31 in the mask", Record(1, 31), AABB(), false, 1u << 31, false, true},
        // Layer 4 reaches 10 ahead along the far plane's normal, or 10 around the camera.
        {"planar, reaching in", Record(1, 4), AABB({0, 0, -10.5f}, {1, 1, 1}), false, ~0u, false, true},
        {"planar, touching", Record(1, 4), AABB({0, 0, -11}, {1, 1, 1}), false, ~0u, false, true},
        {"planar, beyond", Record(1, 4), AABB({0, 0, -12}, {1, 1, 1}), false, ~0u, false, false},
        {"planar, behind the camera", Record(1, 4), AABB({0, 0, 40}, {1, 1, 1}), false, ~0u, false, true},
        {"spherical, centre at 10", Record(1, 4), AABB({0, 10, 0}, {5, 5, 5}), false, ~0u, true, true},
        {"spherical, centre beyond", Record(1, 4), AABB({0, 0, 10.01f}, {5, 5, 5}), false, ~0u, true, false},
        {"no distance for layer 5", Record(1, 5), AABB({0, 0, -900}, {1, 1, 1}), false, ~0u, false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const ShadowCullContext camera = CameraContext(c.spherical);
        ShadowCasterCullingContext context;
        context.cullingContext = &camera;
        context.layerDistances = distances;
        context.layerMask = c.layerMask;
        context.skipLightmappedCasters = c.skipLightmapped ? 1 : 0;
        EXPECT_EQ(IsShadowCaster(context, c.record, c.box), c.expected);
    }
}

TEST(ShadowCasterCulling, TheLightSphereKeepsBoxesReachingIntoIt)
{
    // Light at (10, 0, 0), range 5; each box's face lies at the given distance from the centre.
    const struct
    {
        const char* name;
        AABB box;
        uint32_t castShadows;
        bool kept;
    } kCases[] = {
        {"touching the sphere", AABB({16, 0, 0}, {1, 1, 1}), 1, false},
        {"overlapping by a little", AABB({15.999f, 0, 0}, {1, 1, 1}), 1, true},
        {"centre inside", AABB({11, 1, 0}, {0, 0, 0}), 1, true},
        {"light inside a large box", AABB({0, 0, 0}, {50, 50, 50}), 1, true},
        {"beside it on a diagonal", AABB({14, 4.5f, 0}, {0.5f, 0.5f, 0.5f}), 1, false},
        {"inside but not a caster", AABB({10, 0, 0}, {1, 1, 1}), 0, false},
    };
    std::vector<RendererCullRecord> records;
    std::vector<AABB> bounds;
    for (const auto& c : kCases)
    {
        records.push_back(Record(c.castShadows));
        bounds.push_back(c.box);
    }
    const ShadowCullContext camera = CameraContext(false);
    ShadowCasterCullingContext context;
    context.cullingContext = &camera;
    context.lightSphereCenter = Vector3f(10, 0, 0);
    context.lightSphereRadius = 5.0f;
    IndexList list(records.size());
    CullCasterListBySphere(list.list, records.data(), bounds.data(), context);

    std::vector<uint32_t> expected;
    for (size_t i = 0; i < std::size(kCases); ++i)
        if (kCases[i].kept)
            expected.push_back(uint32_t(i));
    EXPECT_EQ(list.Kept(), expected);
}

TEST(ShadowCasterCulling, TheSpotFrustumDropsARotatedRodOutsideItsPlanes)
{
    // A wide region cut by the diagonal plane x + y >= 0.
    const float h = std::sqrt(0.5f);
    ShadowCasterCullingContext context;
    const ShadowCullContext camera = CameraContext(false);
    context.cullingContext = &camera;
    context.lightPlanes[0] = Plane(h, h, 0, 0);
    context.lightPlanes[1] = Plane(-1, 0, 0, 100);
    context.lightPlanes[2] = Plane(0, 1, 0, 100);
    context.lightPlanes[3] = Plane(0, -1, 0, 100);
    context.lightPlanes[4] = Plane(0, 0, 1, 100);
    context.lightPlanes[5] = Plane(0, 0, -1, 100);

    // Rods 4 long and 0.1 thick turned about z; a turn of -45 degrees lays them along x - y.
    const struct
    {
        const char* name;
        Vector3f position;
        float degrees;
        bool kept;
    } kCases[] = {
        {"turned rod beside the plane, its world box across it", {-1, -1, 0}, -45.0f, false},
        {"the same rod across the plane", {0.2f, 0.2f, 0}, -45.0f, true},
        {"rod along the plane's normal reaching across it", {-1, -1, 0}, 45.0f, true},
        {"rod wholly behind the plane", {-5, -5, 0}, -45.0f, false},
        {"rod outside the far plane", {0, 0, 110}, 0.0f, false},
    };
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererCullRecord> records;
    std::vector<AABB> bounds;
    for (const auto& c : kCases)
    {
        auto renderer = std::make_unique<TestRenderer>(RendererType::kMeshRenderer);
        const float radians = c.degrees * 3.14159265f / 180.0f;
        Matrix4x4f& m = renderer->m_TransformInfo.worldMatrix;
        Matrix4x4fSetIdentity(m);
        m.Get(0, 0) = std::cos(radians);
        m.Get(1, 0) = std::sin(radians);
        m.Get(0, 1) = -std::sin(radians);
        m.Get(1, 1) = std::cos(radians);
        m.Get(0, 3) = c.position.x;
        m.Get(1, 3) = c.position.y;
        m.Get(2, 3) = c.position.z;
        renderer->m_TransformInfo.localAABB = AABB({0, 0, 0}, {2, 0.05f, 0.05f});
        TransformAABB(renderer->m_TransformInfo.localAABB, m, renderer->m_TransformInfo.worldAABB);
        bounds.push_back(renderer->m_TransformInfo.worldAABB);
        records.push_back(Record(1, 0, renderer.get()));
        renderers.push_back(std::move(renderer));
    }
    // The first rod's world box does reach across the plane: only the oriented box drops it.
    EXPECT_GT(Dot(context.lightPlanes[0].normal, bounds[0].m_Center) +
                  h * (bounds[0].m_Extent.x + bounds[0].m_Extent.y),
              0.0f);

    IndexList list(records.size());
    CullCasterListBySpotFrustum(list.list, records.data(), bounds.data(), context);
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < std::size(kCases); ++i)
        if (kCases[i].kept)
            expected.push_back(uint32_t(i));
    EXPECT_EQ(list.Kept(), expected);
}

TEST(ShadowCasterCulling, AListKeepsItsCastersInOrderAndTheirBounds)
{
    const std::vector<RendererCullRecord> records = {Record(1), Record(0), Record(3), Record(2, 7),
                                                     Record(1)};
    const std::vector<AABB> bounds = {AABB({1, 2, 3}, {1, 1, 1}), AABB({100, 0, 0}, {1, 1, 1}),
                                      AABB({-4, 0, 0}, {0.5f, 2, 0.5f}), AABB({0, 50, 0}, {1, 1, 1}),
                                      AABB({0, 0, 9}, {1, 1, 1})};
    const ShadowCullContext camera = CameraContext(false);
    ShadowCasterCullingContext context;
    context.cullingContext = &camera;
    context.layerMask = ~(1u << 7);
    IndexList list(records.size());
    CullCasterList(list.list, records.data(), bounds.data(), context);
    EXPECT_EQ(list.Kept(), (std::vector<uint32_t>{0, 2, 4}));

    MinMaxAABB box;
    ComputeCasterBounds(box, bounds.data(), list.list);
    EXPECT_EQ(box.min, Vector3f(-4.5f, -2, -0.5f));
    EXPECT_EQ(box.max, Vector3f(2, 3, 10));

    // One box gives its own corners; none gives the inverted empty box.
    uint32_t one[] = {2};
    ComputeCasterBounds(box, bounds.data(), VisibleIndexList{one, 1, 1});
    EXPECT_EQ(box.min, bounds[2].GetMin());
    EXPECT_EQ(box.max, bounds[2].GetMax());
    ComputeCasterBounds(box, bounds.data(), VisibleIndexList{one, 0, 1});
    EXPECT_EQ(box.min.x, INFINITY);
    EXPECT_EQ(box.max.z, -INFINITY);
    EXPECT_TRUE(box.IsEmpty());
}

TEST(ShadowCasterCulling, TheShadowRangeIsThePlaneOrTheStableFitSphere)
{
    // A camera at the origin looking down -z with a 90 degree field of view and a range of 50: the
    // stable-fit sphere lies 10 ahead with radius 40.
    ShadowCullCameraValues values;
    Matrix4x4fSetIdentity(values.cameraToWorld);
    Matrix4x4SetPerspective(values.cullingWorldToClip, 90.0f, 1.0f, 0.3f, 100.0f);
    values.fieldOfView = 90.0f;
    values.shadowCullingPlanes[kShadowCullFarPlane] = Plane(0, 0, 1, 50);
    CullResults stable;
    ASSERT_TRUE(BuildShadowCullContext(nullptr, values, {}, stable, 50.0f, true));
    CullResults close;
    ASSERT_TRUE(BuildShadowCullContext(nullptr, values, {}, close, 50.0f, false));
    ASSERT_NEAR(stable.m_ShadowCullContext->cullSphereCenter.z, -10.0f, 1e-5f);
    ASSERT_NEAR(stable.m_ShadowCullContext->cullSphereRadius, 40.0f, 1e-5f);

    const struct
    {
        const char* name;
        AABB box;
        bool inSphere;
        bool inPlane;
    } kCases[] = {
        {"centre in the sphere", AABB({0, 0, -49}, {0.5f, 0.5f, 0.5f}), true, true},
        {"touching the sphere's far side, the plane from inside", AABB({0, 0, -51}, {1, 1, 1}), false, true},
        {"reaching into the sphere", AABB({0, 0, -51}, {1.01f, 1.01f, 1.01f}), true, true},
        {"touching both from inside", AABB({0, 0, -50.5f}, {0.5f, 0.5f, 0.5f}), false, true},
        {"beyond the plane", AABB({0, 0, -51.5f}, {0.5f, 0.5f, 0.5f}), false, false},
        {"behind the camera, in the sphere", AABB({0, 0, 29}, {0.5f, 0.5f, 0.5f}), true, true},
        {"behind the camera, past the sphere", AABB({0, 0, 31}, {0.5f, 0.5f, 0.5f}), false, true},
        {"beside the view", AABB({45, 0, -10}, {1, 1, 1}), false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithinShadowRange(*stable.m_ShadowCullContext, c.box), c.inSphere);
        EXPECT_EQ(WithinShadowRange(*close.m_ShadowCullContext, c.box), c.inPlane);
    }
    FreeShadowCullContext(stable);
    FreeShadowCullContext(close);
}

namespace
{
// The unit cube as a frustum in clip space (clip-to-world the identity), planes facing inward.
struct CubeFrustum
{
    CubeFrustum()
    {
        Matrix4x4fSetIdentity(clipToWorld);
        planes[0] = Plane(1, 0, 0, 1);  // left
        planes[1] = Plane(-1, 0, 0, 1); // right
        planes[2] = Plane(0, 1, 0, 1);  // bottom
        planes[3] = Plane(0, -1, 0, 1); // top
        planes[4] = Plane(0, 0, 1, 1);  // near
        planes[5] = Plane(0, 0, -1, 1); // far
    }
    ShadowCasterPlaneInput Input(bool directional, const Vector3f& light, const bool* skip = nullptr) const
    {
        ShadowCasterPlaneInput input;
        input.frustumPlanes = planes;
        input.clipToWorld = &clipToWorld;
        input.isDirectional = directional;
        input.lightDirectionOrPosition = light;
        input.skipPlane = skip;
        return input;
    }
    Matrix4x4f clipToWorld;
    Plane planes[6];
};

bool SamePlane(const Plane& a, const Plane& b)
{
    return std::fabs(a.normal.x - b.normal.x) < 1e-5f && std::fabs(a.normal.y - b.normal.y) < 1e-5f &&
           std::fabs(a.normal.z - b.normal.z) < 1e-5f && std::fabs(a.distance - b.distance) < 1e-5f;
}
} // namespace

TEST(ShadowCasterCulling, CasterPlanesFollowTheLightsSideOfEachFrustumPlane)
{
    CubeFrustum cube;
    const struct
    {
        const char* name;
        bool directional;
        Vector3f light;
        int count;
        int firstPlane;    // the frustum plane expected first, -1 for none
        int frustumPlanes; // how many of the planes are frustum planes (positional lights)
    } kCases[] = {
        // Straight down the left and right planes (s = 0): they do not face away; only the bottom
        // does, with its four edges.
        {"directional along the side planes", true, {0, -1, 0}, 5, 2, 5},
        // Tilted a little: the right plane faces away too.
        {"directional slightly tilted", true, {0.1f, -1, 0}, 8, 1, 2},
        {"point light inside", false, {0, 0.5f, 0}, 6, 0, 6},
        // Within 0.01 of the top plane: facing, not usable, so no edge is built on it.
        {"point light on the top plane", false, {0, 0.995f, 0}, 5, 0, 5},
        {"point light above the top plane", false, {0, 1.5f, 0}, 9, 0, 5},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Plane out[kMaxShadowCasterCullPlanes];
        const int count = ComputeShadowCasterCullPlanes(cube.Input(c.directional, c.light), out);
        ASSERT_EQ(count, c.count);
        if (c.directional)
        {
            EXPECT_TRUE(SamePlane(out[0], cube.planes[c.firstPlane]));
            continue;
        }
        // The frustum planes the light lies inside stay as they are (the left one first); the
        // silhouette planes after them pass through the light.
        EXPECT_TRUE(SamePlane(out[0], cube.planes[0]));
        for (int i = 0; i < count; ++i)
        {
            const bool frustumPlane = i < c.frustumPlanes;
            if (frustumPlane)
                EXPECT_GT(out[i].GetDistanceToPoint(c.light), 0.0f) << i;
            else
                EXPECT_NEAR(out[i].GetDistanceToPoint(c.light), 0.0f, 1e-5f) << i;
            EXPECT_NEAR(Magnitude(out[i].normal), 1.0f, 1e-5f) << i;
        }
    }
}

// The planes of a positional light bound the frustum joined with the light: every point of the view
// (on either side of a light inside it) and every point between the view and a light outside it can
// cast into the view; points beyond the view, away from the light, cannot.
TEST(ShadowCasterCulling, PositionalCasterPlanesKeepTheViewAndTheWayToTheLight)
{
    CubeFrustum cube;
    const struct
    {
        const char* name;
        Vector3f light;
        Vector3f point;
        bool kept;
    } kCases[] = {
        {"inside: left of the light", {0.3f, 0.5f, 0}, {-0.9f, 0, 0}, true},
        {"inside: below the light", {0.3f, 0.5f, 0}, {0.3f, -0.9f, 0.2f}, true},
        {"inside: a far corner", {0.3f, 0.5f, 0}, {-0.95f, -0.95f, 0.95f}, true},
        {"inside: a near corner", {0.3f, 0.5f, 0}, {0.95f, 0.95f, -0.95f}, true},
        {"inside: beyond the view", {0.3f, 0.5f, 0}, {0, -1.5f, 0}, false},
        {"above: between the view and the light", {0, 1.5f, 0}, {0, 1.2f, 0}, true},
        {"above: the view's bottom corner", {0, 1.5f, 0}, {-0.95f, -0.95f, -0.95f}, true},
        {"above: beyond the view", {0, 1.5f, 0}, {0, -1.5f, 0}, false},
        {"above: beside the light, off the way", {0, 1.5f, 0}, {1.5f, 1.4f, 0}, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Plane out[kMaxShadowCasterCullPlanes];
        const int count = ComputeShadowCasterCullPlanes(cube.Input(false, c.light), out);
        ASSERT_GT(count, 0);
        bool inside = true;
        for (int i = 0; i < count; ++i)
            inside = inside && out[i].GetDistanceToPoint(c.point) >= -1e-5f;
        EXPECT_EQ(inside, c.kept);
    }
}

TEST(ShadowCasterCulling, OnlyTheFirstTenCasterPlanesAreKept)
{
    // Planes chosen so the light at the origin lies outside both side planes of x and inside the
    // other four: four frustum planes and eight silhouette edges, twelve candidates.
    CubeFrustum cube;
    cube.planes[0] = Plane(1, 0, 0, -2);
    cube.planes[1] = Plane(-1, 0, 0, -2);
    const Vector3f light(0, 0, 0);
    Plane out[kMaxShadowCasterCullPlanes];
    ASSERT_EQ(ComputeShadowCasterCullPlanes(cube.Input(false, light), out), kMaxShadowCasterCullPlanes);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePlane(out[i], cube.planes[2 + i])) << i;
    for (int i = 4; i < kMaxShadowCasterCullPlanes; ++i)
        EXPECT_NEAR(out[i].GetDistanceToPoint(light), 0.0f, 1e-5f) << i;

    // Skipping near and far leaves bottom, top and the four side edges.
    const bool skip[6] = {false, false, false, false, true, true};
    ASSERT_EQ(ComputeShadowCasterCullPlanes(cube.Input(false, light, skip), out), 6);
    EXPECT_TRUE(SamePlane(out[0], Plane(0, 1, 0, 1)));
    EXPECT_TRUE(SamePlane(out[1], Plane(0, -1, 0, 1)));
}

TEST(ShadowCasterCulling, DegenerateEdgesGiveNoPlane)
{
    const CubeFrustum good0;
    CubeFrustum cube;
    Plane plane(1, 2, 3, 4);
    // The left-bottom edge runs along z: a light direction along z gives no normal.
    EXPECT_FALSE(BuildShadowCasterEdgePlane(cube.Input(true, {0, 0, 1}), 0, 2, 2, plane));
    // A point light on the edge's line gives none either.
    EXPECT_FALSE(BuildShadowCasterEdgePlane(cube.Input(false, {-1, -1, 5}), 0, 2, 2, plane));
    EXPECT_TRUE(SamePlane(plane, Plane(1, 2, 3, 4)));
    // A clip-to-world matrix that sends every point to w = 0 collapses the edge to the origin.
    cube.clipToWorld.Get(3, 3) = 0.0f;
    EXPECT_FALSE(BuildShadowCasterEdgePlane(cube.Input(false, {3, 0, 0}), 0, 2, 2, plane));

    // Missing camera input is refused with an error, not read.
    {
        LogCapture capture;
        ShadowCasterPlaneInput missing = good0.Input(false, {3, 0, 0});
        missing.clipToWorld = nullptr;
        Plane out[kMaxShadowCasterCullPlanes];
        EXPECT_EQ(ComputeShadowCasterCullPlanes(missing, out), 0);
        missing = good0.Input(false, {3, 0, 0});
        missing.frustumPlanes = nullptr;
        EXPECT_EQ(ComputeShadowCasterCullPlanes(missing, out), 0);
        EXPECT_EQ(capture.Count("no frustum planes or clip-to-world matrix"), 2u);
    }

    // A usable edge faces like its two planes and passes through the edge and the light.
    CubeFrustum good;
    ASSERT_TRUE(BuildShadowCasterEdgePlane(good.Input(false, {-3, 1, 0}), 0, 2, 2, plane));
    EXPECT_NEAR(plane.GetDistanceToPoint({-3, 1, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(plane.GetDistanceToPoint({-1, -1, 0.5f}), 0.0f, 1e-5f);
    EXPECT_GT(plane.GetDistanceToPoint({0, 0, 0}), 0.0f);
}

TEST(ShadowCasterCulling, ALocalLightWithoutCastersInItsBoundsNeedsNoShadows)
{
    BaseRenderer* const live = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));
    // List 1: a caster at x = 10, a non-caster at x = 20, a caster on layer 3 at x = 30, and one at
    // x = 40 whose box only touches the light at x = 42.
    std::vector<RendererCullRecord> nodes = {Record(1, 0, live), Record(0, 0, live), Record(2, 3, live),
                                             Record(3, 0, live)};
    const std::vector<AABB> bounds = {AABB({10, 0, 0}, {1, 1, 1}), AABB({20, 0, 0}, {1, 1, 1}),
                                      AABB({30, 0, 0}, {1, 1, 1}), AABB({40, 0, 0}, {1, 1, 1})};
    SceneCullingInput input;
    input.lists[1] = CullingNodeList{nodes.data(), bounds.data(), nodes.size()};
    SceneCullingParameters parameters;

    const struct
    {
        const char* name;
        Vector3f center;
        uint32_t lightMask;
        bool needsShadows;
        bool expected;
    } kCases[] = {
        {"a caster inside", {10.5f, 0, 0}, ~0u, true, true},
        {"only a non-caster inside", {20, 0, 0}, ~0u, true, false},
        {"a caster on a layer the light leaves out", {30, 0, 0}, ~(1u << 3), true, false},
        {"the same caster on a layer it lights", {30, 0, 0}, ~0u, true, true},
        {"a caster only touching", {42, 0, 0}, ~0u, true, false},
        {"nothing asked", {10, 0, 0}, ~0u, false, false},
    };
    CulledLights lights;
    // A directional record first: it is left as it is.
    lights.lights.push_back(CulledLight());
    lights.lights[0].needsShadows = true;
    lights.directionalCount = 1;
    for (const auto& c : kCases)
    {
        CulledLight light;
        light.boundsCenter = c.center;
        light.boundsExtents = Vector3f(1, 1, 1);
        light.cullingMask = c.lightMask;
        light.needsShadows = c.needsShadows;
        lights.lights.push_back(light);
    }
    DropLocalShadowsWithoutCasters(parameters, input, lights);
    EXPECT_TRUE(lights.lights[0].needsShadows);
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(lights.lights[i + 1].needsShadows, kCases[i].expected) << kCases[i].name;

    // The camera's layer mask counts as well.
    parameters.cullingMask = ~1u;
    EXPECT_FALSE(LocalLightShadowCasterTest(parameters, ~0u, input, AABB({10, 0, 0}, {1, 1, 1})));
}
