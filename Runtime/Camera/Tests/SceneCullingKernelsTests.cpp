#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Math/Random.h"

namespace
{
// A small seeded generator over the engine's random state.
struct Random
{
    explicit Random(uint32_t seed) { RandomSeed(state, seed); }
    float GetFloat() { return RandomFloat01(state); }
    float GetSignedFloat() { return RandomRangeFloat(state, -1.0f, 1.0f); }
    RandomState state;
};

BaseRenderer* const kLive = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

struct Scene
{
    std::vector<RendererCullRecord> records;
    std::vector<AABB> bounds;
    std::vector<uint32_t> storage;
    VisibleIndexList list;

    void Add(const AABB& box, uint32_t layer = 0)
    {
        RendererCullRecord record;
        record.renderer = kLive;
        record.layer = layer;
        records.push_back(record);
        bounds.push_back(box);
    }
    VisibleIndexList& Cull(const SceneCullingParameters& parameters)
    {
        ResetList();
        CullRecords(list, parameters, records.data(), bounds.data(), 0, records.size());
        return list;
    }
    void ResetList()
    {
        storage.assign(records.size() + 1, 0xFFFFFFFFu);
        list = VisibleIndexList{storage.data(), 0, storage.size()};
    }
    std::vector<uint32_t> Visible() const
    {
        return std::vector<uint32_t>(list.indices, list.indices + list.count);
    }
};

SceneCullingParameters OnePlane(const Plane& plane)
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = plane;
    parameters.cullingPlaneCount = 1;
    return parameters;
}

// The reference: base test, layer distance, then each plane one by one.
std::vector<uint32_t> Reference(const Scene& scene, const SceneCullingParameters& parameters)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < scene.records.size(); ++i)
        if (IsRecordVisibleBase(scene.records[i], parameters) &&
            PassesLayerDistance(scene.records[i], scene.bounds[i], parameters) &&
            IntersectAABBPlanes(scene.bounds[i], parameters.cullingPlanes, parameters.cullingPlaneCount))
            out.push_back(uint32_t(i));
    return out;
}

TEST(SceneCullingKernels, ABoxTouchingAPlaneFromInsideIsVisible)
{
    Scene scene;
    scene.Add(AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)));     // s + r = 0: touching
    scene.Add(AABB(Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1))); // just outside
    scene.Add(AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(scene.Cull(OnePlane(Plane(1, 0, 0, 0))).count, 2u);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2}));
}

// Every plane count (one to three groups, padded) and every layer mode gives the plane-by-plane result.
TEST(SceneCullingKernels, EveryVariantMatchesThePlaneByPlaneTest)
{
    Random random(7);
    Scene scene;
    for (int i = 0; i < 400; ++i)
    {
        const Vector3f c(random.GetSignedFloat() * 20, random.GetSignedFloat() * 20,
                         random.GetSignedFloat() * 20);
        const Vector3f e(random.GetFloat() * 3, random.GetFloat() * 3, random.GetFloat() * 3);
        scene.Add(AABB(c, e), uint32_t(i % 32));
    }
    scene.records[5].renderer = nullptr;
    for (int planes = 1; planes <= kMaxSceneCullingPlanes; ++planes)
        for (LayerCullMode mode : {LayerCullMode::kNone, LayerCullMode::kPlanar, LayerCullMode::kSpherical})
        {
            SCOPED_TRACE(testing::Message() << planes << " planes, mode " << int(mode));
            SceneCullingParameters parameters;
            parameters.cullingPlaneCount = planes;
            for (int p = 0; p < planes; ++p)
            {
                Vector3f n(random.GetSignedFloat(), random.GetSignedFloat(), random.GetSignedFloat());
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) + 1e-3f;
                parameters.cullingPlanes[p] = Plane(n.x / length, n.y / length, n.z / length, 12.0f);
            }
            parameters.layerCullMode = mode;
            for (int l = 0; l < kSceneCullingLayerCount; ++l)
                parameters.layerCullDistances[l] = l % 3 == 0 ? 0.0f : 6.0f + float(l);
            parameters.cullingMask = 0xFFFF7FFFu;
            const std::vector<uint32_t> expected = Reference(scene, parameters);
            scene.Cull(parameters);
            EXPECT_EQ(scene.Visible(), expected);
            EXPECT_GT(expected.size(), 0u);
            EXPECT_LT(expected.size(), scene.records.size());
        }
}

TEST(SceneCullingKernels, FivePlanesAreTwoGroupsWithTheLastPlaneRepeated)
{
    Plane planes[5] = {Plane(1, 0, 0, 5), Plane(-1, 0, 0, 5), Plane(0, 1, 0, 5), Plane(0, -1, 0, 5),
                       Plane(0, 0, 1, 5)};
    PlanesSoA soa;
    ASSERT_EQ(PreparePlanesSoA(planes, 5, soa), 8);
    for (int lane = 1; lane < 4; ++lane)
        EXPECT_EQ(soa.blocks[1][8 + lane], 1.0f); // normal z of plane 4 in every lane
    Scene scene;
    for (float z : {-7.0f, -5.5f, 0.0f, 6.0f})
        scene.Add(AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1)));
    SceneCullingParameters parameters;
    std::copy(planes, planes + 5, parameters.cullingPlanes);
    parameters.cullingPlaneCount = 5;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), Reference(scene, parameters));
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(SceneCullingKernels, SphericalLayerDistances)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 100), Vector3f(0, 0, 0)), 1); // layer 1: no limit
    scene.Add(AABB(Vector3f(0, 0, 10), Vector3f(0, 0, 0)), 2);  // exactly at the distance: kept
    scene.Add(AABB(Vector3f(0, 0, 10.5f), Vector3f(5, 5, 5)), 2);
    SceneCullingParameters parameters = OnePlane(Plane(0, 0, 1, 1000));
    parameters.layerCullMode = LayerCullMode::kSpherical;
    parameters.layerCullDistances[2] = 10.0f;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1}));
}

TEST(SceneCullingKernels, PlanarLayerDistanceUsesTheFarPlaneNormal)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 3);
    scene.Add(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), 3);
    scene.Add(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), 4); // another layer's term
    SceneCullingParameters parameters;
    parameters.cullingPlaneCount = 6;
    for (int p = 0; p < 6; ++p)
        parameters.cullingPlanes[p] = Plane(0, 0, 1, 100);
    parameters.cullingPlanes[kLayerDistancePlane] = Plane(0, 0, -1, 100);
    parameters.layerCullMode = LayerCullMode::kPlanar;
    parameters.layerCullDistances[3] = 8.0f; // -z + 8 >= 0 up to z = 8 (+ the box's reach)
    parameters.layerCullDistances[4] = 50.0f;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2}));
}

TEST(SceneCullingKernels, TheBaseTestComesBeforeGeometry)
{
    Scene scene;
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (int i = 0; i < 7; ++i)
        scene.Add(box);
    scene.records[0].layer = 31; // bit 31 set in the mask: passes
    scene.records[1].layer = 32; // no bit
    scene.records[2].renderer = nullptr;
    scene.records[3].flags |= kRegistryNodeNoRenderNode;
    scene.records[4].sceneCullingMask = 1;
    uint8_t lodMasks[3] = {0, 0x2, 0x4};
    LODVisibilitySet lodSets[2] = {{nullptr}, {lodMasks}};
    scene.records[5].flags |= 2; // LOD group 2 shows level mask 0x4
    scene.records[5].lodGroupIndex = 1;
    scene.records[5].lodFadeMode = 0x3;
    scene.records[6].flags |= 1; // LOD group 1 shows 0x2
    scene.records[6].lodGroupIndex = 1;
    scene.records[6].lodFadeMode = 0x2;
    SceneCullingParameters parameters = OnePlane(Plane(1, 0, 0, 10));
    parameters.lodVisibility = lodSets;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 6}));
    parameters.cullingMask = 0x7FFFFFFFu;
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{6}));
}

TEST(SceneCullingKernels, NoPlanesOrAnUnknownModeLeaveTheListUntouched)
{
    Scene scene;
    scene.Add(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    SceneCullingParameters parameters;
    EXPECT_EQ(scene.Cull(parameters).count, 0u);
    EXPECT_EQ(scene.storage[0], 0xFFFFFFFFu);
    parameters = OnePlane(Plane(1, 0, 0, 10));
    parameters.layerCullMode = LayerCullMode(3);
    EXPECT_EQ(scene.Cull(parameters).count, 0u);
    EXPECT_EQ(scene.storage[0], 0xFFFFFFFFu);
}

TEST(SceneCullingKernels, ListFiltersAndPartition)
{
    Scene scene;
    for (int i = 0; i < 6; ++i)
        scene.Add(AABB(Vector3f(float(i) * 10, 0, 0), Vector3f(1, 1, 1)), uint32_t(i));
    scene.records[1].flags |= kShadowCastingShadowsOnly << kRegistryNodeCastShadowsShift;
    scene.records[2].occlusionTest = 0;
    scene.records[4].occlusionTest = 0;
    SceneCullingParameters parameters = OnePlane(Plane(-1, 0, 0, 35)); // x <= 35 (+1)
    parameters.layerCullMode = LayerCullMode::kSpherical;
    parameters.layerCullDistances[3] = 5.0f; // node 3 at 30 is too far from the origin
    auto all = [&]()
    {
        scene.ResetList();
        for (uint32_t i = 0; i < 6; ++i)
            scene.list.indices[scene.list.count++] = i;
    };
    // Shadow-only nodes count for the plain cull, not for the shadow-only filter.
    scene.Cull(parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2}));
    all();
    CullRecordsWithoutShadowOnly(parameters, scene.records.data(), scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 2, 4, 5}));
    all();
    CullListByLayerDistance(parameters, scene.records.data(), scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 4, 5}));
    all();
    CullListByPlanes(parameters, scene.bounds.data(), scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 3}));
    all();
    FilterListByLayerDistance(scene.list, scene.records.data(), scene.bounds.data(), parameters);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 2, 4, 5}));
    scene.ResetList();
    CollectRecordsInRange(parameters, scene.records.data(), 1, 5, scene.list);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{2, 3, 4}));

    all();
    std::vector<uint32_t> secondStorage(6);
    VisibleIndexList second{secondStorage.data(), 0, 6};
    PartitionByFlag(scene.records.data(), scene.list, second);
    EXPECT_EQ(scene.Visible(), (std::vector<uint32_t>{0, 1, 3, 5}));
    EXPECT_EQ(std::vector<uint32_t>(second.indices, second.indices + second.count),
              (std::vector<uint32_t>{2, 4}));

    // Without an occlusion module the list is handed over to nothing and stays.
    all();
    CullListByOcclusion(scene.records.data(), scene.records.size(), scene.list);
    EXPECT_EQ(scene.list.count, 6u);
}
} // namespace
