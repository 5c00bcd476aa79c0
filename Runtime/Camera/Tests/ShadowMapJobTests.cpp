/*
 * Checks the shadow-map job from the fit of one cascade up to complete runs. The fit tests pair a
 * camera with a light frame, fit a slice and judge the resulting matrices by projecting points
 * through them. The job tests put render nodes and a light into a header, run one step or the
 * whole job, and read the results back from that same header. Materials are told apart by their
 * sort ID through a test finder, so no shader has to be built. The closing test runs equal scenes
 * on one thread and on workers and compares the results byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/ShadowCasterCullContext.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJob.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/Camera/ShadowProjection.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/LogCapture.h"

namespace
{
// Multiplies the point, taken with w = 1, by the matrix and leaves the result undivided, so that a
// caller can compare x and y with w and recognise points behind the camera by their sign of w.
Vector4f Transform(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return out;
}

// The divide needs a w other than zero. Under an orthographic shadow matrix w is 1 and the divide
// changes nothing; a spot light's perspective matrix depends on it.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f h = Transform(m, p);
    return Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
}

// A camera at position looking along -z (no rotation), perspective or orthographic.
struct TestCamera
{
    ShadowCullContext context;
    Matrix4x4f projection;
    Matrix4x4f cameraToWorld;

    // Fills the camera part of a cull context by hand. The culling planes are not set here: tests
    // that run the job's culling call SetCameraPlanes afterwards.
    TestCamera(const Vector3f& position, float fieldOfView, float aspect, float zNear, float zFar,
               float shadowRange, bool orthographic = false, float orthoSize = 5.0f)
    {
        if (orthographic)
            Matrix4x4SetOrtho(projection, -orthoSize * aspect, orthoSize * aspect, -orthoSize, orthoSize,
                              zNear, zFar);
        else
            Matrix4x4SetPerspective(projection, fieldOfView, aspect, zNear, zFar);
        Matrix4x4SetTranslate(cameraToWorld, position);
        Matrix4x4f worldToCamera;
        // Without rotation the inverse of the camera's placement is just the opposite translation,
        // so no general inverse is needed.
        Matrix4x4SetTranslate(worldToCamera, -position);
        Matrix4x4f worldToClip;
        Matrix4x4fMultiply(projection, worldToCamera, worldToClip);
        // The context stores the way back from clip space to the world, from which the corners of
        // the view can be taken. Tests that need the forward matrix invert it again.
        Matrix4x4Invert(worldToClip, context.cullingClipToWorld);
        context.camera.cameraToWorld = cameraToWorld;
        context.camera.standardProjection = projection;
        context.camera.position = position;
        context.camera.orthographic = orthographic;
        context.camera.projectionNear = zNear;
        context.camera.projectionFar = zFar;
        context.camera.cameraNear = zNear;
        context.camera.cameraFar = zFar;
        context.camera.fieldOfView = fieldOfView;
        context.camera.aspect = aspect;
        context.shadowRange = shadowRange;
        // Must agree with the two values it is made from: a range of 40 with a far plane at 100
        // gives 0.4.
        context.shadowRangeOverProjectionFar = shadowRange / zFar;
    }
};

// A light looking down and a little forward.
void LightAxes(Vector3f& right, Vector3f& up, Vector3f& forward)
{
    // Normalized this is about (0, -0.894, -0.447). It has no x part, so the world x axis is
    // already perpendicular to it, and the cross product below comes out with unit length, about
    // (0, -0.447, 0.894).
    forward = Normalize(Vector3f(0.0f, -1.0f, -0.5f));
    right = Vector3f(1.0f, 0.0f, 0.0f);
    up = Cross(forward, right);
}

// The input keeps a pointer to the camera's context, so the camera must outlive it, and a test
// that changes the shadow range afterwards changes what the next fit sees. The fractions need one
// more entry than there are cascades.
ShadowCascadeFitInput FitInput(const TestCamera& camera, ShadowProjection mode, const MinMaxAABB& casters,
                               const float* fractions, int cascadeCount, int tile)
{
    ShadowCascadeFitInput input;
    input.camera = &camera.context;
    input.mode = mode;
    input.standardProjection = camera.projection;
    input.cameraToWorld = camera.cameraToWorld;
    input.casterBounds = casters;
    LightAxes(input.right, input.up, input.forward);
    input.splitFractions = fractions;
    input.cascadeCount = cascadeCount;
    input.tileWidth = tile;
    input.tileHeight = tile;
    return input;
}

// Cascade c spans entries c to c + 1, as fractions of the stretch from the near plane to the
// shadow range. With near 0.3 and range 40, the 0.25 of the two-cascade table puts the split at
// 0.3 + 39.7 * 0.25 = 10.225. The entries past the last cascade in use lie beyond 1.
constexpr float kOneCascade[5] = {0.0f, 1.0f, 1.01f, 1.0201f, 1.0201f};
constexpr float kTwoCascades[5] = {0.0f, 0.25f, 1.0f, 1.01f, 1.0201f};
constexpr float kFourCascades[5] = {0.0f, 0.067f, 0.2f, 0.467f, 1.0f};

// A finder that accepts the material records with an odd sort ID: the pass index is the sort ID.
bool OddSortIDFinder(const SharedMaterialData& material, const ReplacementShader&,
                     ShadowCasterMaterialEntry& out)
{
    if ((material.sortID & 1u) == 0)
        return false;
    // The sort ID doubles as the result, so a test can tell which slot an entry came from: slots
    // {1, 2, 3} yield the pass indices 1 and 3. The entry's other fields are left as they were.
    out.shaderPassIndex = material.sortID;
    return true;
}

// A header over a light and a camera, with render nodes the test adds. The nodes own one reference
// to each material record given to them.
struct JobFixture
{
    // Each array is held on the heap by its own pointer, so the raw pointer a node keeps into it
    // stays good while later nodes add more arrays.
    std::vector<std::unique_ptr<std::vector<RenderNodeMaterialEntry>>> slots;
    SharedLightData* light = nullptr;
    ShadowMapJobHeader* header = nullptr;
    MinMaxAABB cullBounds;

    JobFixture(const ShadowCullContext& context, LightType type)
    {
        light = NewSharedLightData(kMemTempJobAlloc);
        light->ResetToDefaults();
        light->m_Type = static_cast<int32_t>(type);
        // The header receives the address of a member of this fixture, which therefore has to
        // outlive it.
        header = ShadowMapJobHeader::Create(kMemTempJobAlloc, context, light, &cullBounds);
        header->m_Width = 1024;
        header->m_Height = 1024;
        header->m_CascadeCount = 1;
        // Five values: the bounds of the four cascades a header can hold. Tests with more cascades
        // overwrite them together with the cascade count.
        std::copy(kOneCascade, kOneCascade + 5, header->m_SplitFractions);
    }
    ~JobFixture()
    {
        // Released in the destructor's body, that is, before the members go away, so the nodes'
        // material arrays and the cull bounds still exist while the header is torn down.
        header->Release();
        light->Release();
    }
    // The light at position with the given forward axis (right stays horizontal).
    void Place(const Vector3f& position, const Vector3f& forward)
    {
        const Vector3f z = Normalize(forward);
        // The cross product vanishes when the light points straight up or down, and the fallback
        // then supplies the x axis. For forward (0, -2, 0), z is (0, -1, 0), x falls back to (1,
        // 0, 0) and y becomes (0, 0, 1).
        const Vector3f x = NormalizeSafe(Cross(Vector3f(0, 1, 0), z), Vector3f(1, 0, 0));
        const Vector3f y = Cross(z, x);
        Matrix4x4f localToWorld, worldToLocal;
        Matrix4x4fFromAxesAndPosition(localToWorld, position, x, y, z);
        Matrix4x4InvertAffine(localToWorld, worldToLocal);
        light->SetTransformMatrices(localToWorld, worldToLocal);
    }
    static SharedMaterialData* Material(uint16_t sortID)
    {
        // The new record is handed straight to a node, which takes over its reference; nothing in
        // the fixture releases it separately.
        SharedMaterialData* data = NEW_WITH_LABEL(SharedMaterialData, kMemMaterial)();
        data->sortID = sortID;
        return data;
    }
    // A node with one material slot per sort ID (0: an empty slot).
    RenderNode& AddNode(const AABB& bounds, const std::vector<uint16_t>& sortIDs)
    {
        RenderNode& node = *header->m_NodeQueue.m_Nodes.emplace_back();
        node.worldAABB = bounds;
        node.materialCount = int32_t(sortIDs.size());
        // A node has two layouts. One material is stored in the node itself, while any other
        // number goes through an external array, and then word0 is set to 1 as well. The tests use
        // both, since the job has to read either.
        if (sortIDs.size() == 1)
            node.materialEntry.material = sortIDs[0] != 0 ? Material(sortIDs[0]) : nullptr;
        else
        {
            auto& entries =
                *slots.emplace_back(std::make_unique<std::vector<RenderNodeMaterialEntry>>(sortIDs.size()));
            for (size_t i = 0; i < sortIDs.size(); ++i)
                entries[i].material = sortIDs[i] != 0 ? Material(sortIDs[i]) : nullptr;
            node.materialEntry.entries = entries.data();
            node.materialEntry.word0 = 1;
        }
        return node;
    }
};

// The planes of a world-to-clip matrix (left, right, bottom, top, near, far), facing inward.
void ExtractPlanes(const Matrix4x4f& m, Plane out[6])
{
    for (int i = 0; i < 6; ++i)
    {
        // Planes come in pairs per matrix row: the even ones add the row to the w row, the odd
        // ones subtract it. Plane 3, for example, uses row 1 with a minus and is the top. A point
        // inside has w + x >= 0 and w - x >= 0, which is why the normals face inward.
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                   m.Get(3, 2) + sign * m.Get(row, 2));
        float d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(n);
        // Normal and distance are divided by the same length. The plane stays where it was, and
        // its distance is now in world units, which the change of the far plane in SetCameraPlanes
        // relies on.
        out[i] = Plane(n / length, d / length);
    }
}

// The first set of culling planes of a test camera: its frustum, far plane at its far clip plane.
void SetCameraPlanes(TestCamera& camera)
{
    Matrix4x4f worldToClip;
    // The context holds the inverse only, so the world-to-clip matrix is recovered from it before
    // the planes can be read from its rows.
    Matrix4x4Invert(camera.context.cullingClipToWorld, worldToClip);
    ExtractPlanes(worldToClip, camera.context.frustumPlanesA);
    ExtractPlanes(worldToClip, camera.context.camera.cullingPlanes);
    // The second set ends at the shadow range.
    Plane& far = camera.context.camera.cullingPlanes[5];
    // The inward normal points back at the camera, so the plane through position - normal * range
    // has the distance -dot(normal, position) + range. With the camera at z = 10 and a range of 40
    // that is -10 + 40 = 30, which is the plane z = -30.
    far.distance = -Dot(far.normal, camera.context.camera.position) + camera.context.shadowRange;
}
} // namespace

TEST(ShadowCascadeFit, CascadeWithoutCastersOrRangeIsInvalid)
{
    TestCamera camera(Vector3f(0, 1, 10), 60.0f, 1.0f, 0.3f, 100.0f, 40.0f);
    ShadowCascadeRecord fit;
    // A default-constructed box is an empty one and stands for a light without casters.
    ShadowCascadeFitInput input =
        FitInput(camera, ShadowProjection::kCloseFit, MinMaxAABB(), kOneCascade, 1, 1024);
    EXPECT_FALSE(FitDirectionalShadowCascade(input, 0, fit));
    EXPECT_FALSE(fit.valid);
    Matrix4x4f identity, box;
    Matrix4x4fSetIdentity(identity);
    // A refused fit still leaves a fully defined record: identity matrices and this small box, not
    // leftovers of an earlier fit.
    Matrix4x4SetOrtho(box, -1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(fit.lightToWorld, identity, 0.0f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(fit.projection, box, 0.0f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(fit.worldToShadow, identity, 0.0f));
    EXPECT_EQ(fit.cullSphereRadius, kShadowCascadeUnsetRadius);

    // A shadow range at the camera's near plane leaves nothing to fit.
    input.casterBounds = MinMaxAABB(Vector3f(-5, 0, -5), Vector3f(5, 2, 5));
    for (const ShadowProjection mode : {ShadowProjection::kCloseFit, ShadowProjection::kStableFit})
    {
        // Equal to the near plane, so the slice has no depth. The input points at this same
        // context and sees the change without being rebuilt.
        camera.context.shadowRange = 0.3f;
        input.mode = mode;
        EXPECT_FALSE(FitDirectionalShadowCascade(input, 0, fit));
        camera.context.shadowRange = 40.0f;
        // Only the range differs from the refused call, so the success shows that the range was
        // the cause and that the record can be reused after a failure.
        EXPECT_TRUE(FitDirectionalShadowCascade(input, 0, fit));
    }
    LogCapture capture;
    input.camera = nullptr;
    EXPECT_FALSE(FitDirectionalShadowCascade(input, 0, fit));
    // The missing camera is reported once and refused, not dereferenced.
    EXPECT_EQ(capture.Count("FitDirectionalShadowCascade"), 1u);
}

TEST(ShadowCascadeFit, CloseFitHoldsTheCastersInTheSlice)
{
    TestCamera camera(Vector3f(0, 2, 10), 60.0f, 1.5f, 0.3f, 100.0f, 30.0f);
    struct Case
    {
        const char* name;
        MinMaxAABB casters;
    };
    // A box inside the slice, one crossing its side, a wide ground slab beneath the camera, and casters
    // reaching far above the view toward the light.
    const Case cases[] = {
        {"inside", MinMaxAABB(Vector3f(-1, 0, -4), Vector3f(1, 2, 0))},
        {"crossing", MinMaxAABB(Vector3f(3, -1, -10), Vector3f(30, 1, 0))},
        {"ground", MinMaxAABB(Vector3f(-200, -0.5f, -200), Vector3f(200, 0, 200))},
        {"towers above the view", MinMaxAABB(Vector3f(-10, 0, -20), Vector3f(10, 60, 0))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ShadowCascadeFitInput input =
            FitInput(camera, ShadowProjection::kCloseFit, c.casters, kOneCascade, 1, 1024);
        ShadowCascadeRecord fit;
        ASSERT_TRUE(FitDirectionalShadowCascade(input, 0, fit));
        // Every point of the slice that lies among the casters lands inside the map. Points are drawn
        // from the caster box (within reach of the camera) and kept when the camera sees them within
        // the shadow range.
        Matrix4x4f worldToClip;
        ASSERT_TRUE(Matrix4x4Invert(camera.context.cullingClipToWorld, worldToClip));
        // The fixed seed makes every run draw the same points, so a failure can be repeated.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const Vector3f low(std::max(c.casters.min.x, -60.0f), std::max(c.casters.min.y, -60.0f),
                           std::max(c.casters.min.z, -60.0f));
        const Vector3f high(std::min(c.casters.max.x, 60.0f), std::min(c.casters.max.y, 60.0f),
                            std::min(c.casters.max.z, 60.0f));
        int tested = 0;
        int towardLight = 0;
        for (int i = 0; i < 20000; ++i)
        {
            const Vector3f p(low.x + (high.x - low.x) * unit(random), low.y + (high.y - low.y) * unit(random),
                             low.z + (high.z - low.z) * unit(random));
            const Vector4f h = Transform(worldToClip, p);
            // The camera stands at z = 10 and looks along -z, so a point at z = -20 has depth 30,
            // exactly the shadow range.
            const float depth = 10.0f - p.z;
            // A positive w rules out points behind the camera, which could otherwise pass after a
            // divide. Depth is tested by hand because the projection's far plane is at 100, well
            // past the shadow range of 30.
            if (!(h.w > 0.0f && std::fabs(h.x) <= h.w && std::fabs(h.y) <= h.w && depth >= 0.3f &&
                  depth <= 30.0f))
                continue;
            ++tested;
            const Vector3f s = Project(fit.worldToShadow, p);
            const float e = 1e-3f;
            ASSERT_TRUE(s.x >= -e && s.x <= 1 + e && s.y >= -e && s.y <= 1 + e && s.z >= -e && s.z <= 1 + e)
                << s.x << " " << s.y << " " << s.z;
            // So does every caster between that point and the light, as far as the casters reach.
            for (float t = 0.5f; t < 400.0f; t *= 2.0f)
            {
                // Forward is the way the light travels, so going against it leads toward the
                // light. The distance doubles from 0.5 up to 256, and the walk can stop at the
                // first point outside the box, because a straight line that leaves a box does not
                // enter it again.
                const Vector3f q = p - input.forward * t;
                if (q.x < c.casters.min.x || q.y < c.casters.min.y || q.z < c.casters.min.z ||
                    q.x > c.casters.max.x || q.y > c.casters.max.y || q.z > c.casters.max.z)
                    break;
                const Vector3f r = Project(fit.worldToShadow, q);
                ASSERT_TRUE(r.x >= -e && r.x <= 1 + e && r.y >= -e && r.y <= 1 + e && r.z >= -e &&
                            r.z <= 1 + e)
                    << "toward the light by " << t << ": " << r.x << " " << r.y << " " << r.z;
                ++towardLight;
            }
        }
        // Without these counts the test would pass even if the filter above let no point through.
        EXPECT_GT(tested, 100);
        EXPECT_GT(towardLight, 0);
        // The light frame's axes are the light's.
        EXPECT_TRUE(CompareApproximately(fit.lightToWorld.GetAxisZ(), input.forward));
        // Two conventions meet here: the light's frame has its z axis along the light, while its
        // view space looks along -z, so the same direction comes out negated.
        EXPECT_TRUE(CompareApproximately(fit.view.MultiplyVector3(input.forward), Vector3f(0, 0, -1)));
        // For an orthographic projection 2 / m00 is the width of the box in world units; divided
        // by the 1024 texels of the tile it gives the size of one texel.
        EXPECT_NEAR(fit.texelSizeX, 2.0f / fit.projection.Get(0, 0) / 1024.0f, 1e-6f);
    }
}

TEST(ShadowCascadeFit, CloseFitSlicesWithoutCastersAreInvalid)
{
    // Four cascades; the casters lie within the first two slices only.
    TestCamera camera(Vector3f(0, 2, 0), 60.0f, 1.0f, 0.3f, 100.0f, 60.0f);
    // Seen from z = 0 the casters lie at depths 1 to 8. With a range of 60 the splits are at about
    // 0.3, 4.3, 12.24 and 28.18, so the first two slices meet the casters and the last two begin
    // behind them.
    const MinMaxAABB casters(Vector3f(-2, 0, -8), Vector3f(2, 1, -1));
    const ShadowCascadeFitInput input =
        FitInput(camera, ShadowProjection::kCloseFit, casters, kFourCascades, 4, 512);
    const bool expected[4] = {true, true, false, false};
    for (int c = 0; c < 4; ++c)
    {
        ShadowCascadeRecord fit;
        EXPECT_EQ(FitDirectionalShadowCascade(input, c, fit), expected[c]) << c;
        EXPECT_EQ(fit.valid, expected[c]);
        // The factors of 99.7 cancel, leaving 0.3 + 59.7 * fraction: cascade 1 starts at about
        // 4.3. The split is expected in the refused cascades too, so it has to be written before
        // the fit gives up.
        EXPECT_NEAR(fit.splitNear, 0.3f + 99.7f * kFourCascades[c] * (59.7f / 99.7f), 1e-3f);
    }
}

TEST(ShadowCascadeFit, MarginOnlyWithSeveralCascades)
{
    TestCamera camera(Vector3f(0, 2, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f);
    const MinMaxAABB casters(Vector3f(-20, 0, -20), Vector3f(20, 3, 10));
    for (const ShadowProjection mode : {ShadowProjection::kCloseFit, ShadowProjection::kStableFit})
    {
        ShadowCascadeRecord single, several;
        ASSERT_TRUE(
            FitDirectionalShadowCascade(FitInput(camera, mode, casters, kOneCascade, 1, 1000), 0, single));
        // The same table with a count of 2 leaves cascade 0 with the very same slice, so the
        // margin is the only thing that can change the width.
        ASSERT_TRUE(
            FitDirectionalShadowCascade(FitInput(camera, mode, casters, kOneCascade, 2, 1000), 0, several));
        const float widthSingle = 2.0f / single.projection.Get(0, 0);
        const float widthSeveral = 2.0f / several.projection.Get(0, 0);
        EXPECT_NEAR(widthSeveral, widthSingle * 1.01f, 1e-4f * widthSingle) << "ten texels of 1000";
        // The texel size has to follow the widened box, because the tile keeps its 1000 texels.
        EXPECT_NEAR(several.texelSizeX, widthSeveral / 1000.0f, 1e-6f);
    }
}

TEST(ShadowCascadeFit, StableFitSphereHoldsTheSlice)
{
    TestCamera camera(Vector3f(4, 3, 20), 60.0f, 1.5f, 0.3f, 200.0f, 40.0f);
    const MinMaxAABB casters(Vector3f(-50, 0, -50), Vector3f(50, 5, 50));
    const float fractions[5] = {0.0f, 0.25f, 1.0f, 1.01f, 1.0201f};
    ShadowCascadeFitInput input = FitInput(camera, ShadowProjection::kStableFit, casters, fractions, 2, 1024);
    const float k = StableFitCornerRatio(camera.projection, 200.0f);
    // A stable fit does not take the shadow range as it is but scales it first, so the expected
    // slice has to be built from the scaled value.
    const float range = 40.0f * StableFitRangeScale(k, StableFitLambda(false, 60.0f));
    // The slice helper wants fractions of the whole near-to-far view, whereas the split fractions
    // refer to the shadow range. q converts between them: cascade 0 runs from 0 to 0.25 * q.
    const float q = (range - 0.3f) / (200.0f - 0.3f);
    Vector3f corners[8];
    GetFrustumCornersFromInverseMatrix(camera.context.cullingClipToWorld, corners);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        ShadowCascadeRecord fit;
        ASSERT_TRUE(FitDirectionalShadowCascade(input, c, fit));
        EXPECT_GT(fit.cullSphereRadius, 0.0f);
        Vector3f slice[8];
        GetFrustumSliceCorners(corners, fractions[c] * q, fractions[c + 1] * q, slice);
        for (const Vector3f& corner : slice)
        {
            // All eight corners must lie in the sphere, since culling and map size both rest on
            // it. The small relative slack covers rounding for corners that sit on its surface.
            EXPECT_LE(Magnitude(corner - fit.cullSphereCenter), fit.cullSphereRadius * (1 + 1e-4f));
            const Vector3f s = Project(fit.worldToShadow, corner);
            EXPECT_TRUE(s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1) << s.x << " " << s.y;
        }
        // Even though the range was scaled for the fit, the split reported to the outside may not
        // pass the real shadow range.
        EXPECT_LE(fit.splitFar, 40.0f);
        // The map's width is the sphere's diameter with the margin.
        EXPECT_NEAR(2.0f / fit.projection.Get(0, 0), 2.0f * fit.cullSphereRadius * (1.0f + 10.0f / 1024.0f),
                    1e-3f);
    }
}

TEST(ShadowCascadeFit, StableFitIgnoresSubTexelMoves)
{
    const MinMaxAABB casters(Vector3f(-50, 0, -50), Vector3f(50, 5, 50));
    const auto fitAt = [&](const Vector3f& position, ShadowCascadeRecord& fit)
    {
        TestCamera camera(position, 60.0f, 1.0f, 0.3f, 100.0f, 20.0f);
        const ShadowCascadeFitInput input =
            FitInput(camera, ShadowProjection::kStableFit, casters, kOneCascade, 1, 512);
        ASSERT_TRUE(FitDirectionalShadowCascade(input, 0, fit));
    };
    Vector3f right, up, forward;
    LightAxes(right, up, forward);
    ShadowCascadeRecord first;
    Vector3f start(3.0f, 2.0f, 10.0f);
    fitAt(start, first);
    const float texel = first.texelSizeX;
    ASSERT_GT(texel, 0.0f);
    // Put the sphere a quarter texel into a texel along the light's right axis.
    const float phase = std::fmod(Dot(first.cullSphereCenter, right), texel);
    ASSERT_GT(Dot(first.cullSphereCenter, right), 0.0f);
    // The centre moves with the camera, so this leaves it 0.25 texels past a texel boundary. Half
    // a texel further it is at 0.75, still in the same texel; a whole texel further it is at 1.25,
    // in the next. A snap to the nearest texel would already separate 0.25 from 0.75.
    start += right * (0.25f * texel - phase);
    ShadowCascadeRecord base, moved, jumped;
    fitAt(start, base);
    fitAt(start + right * (0.5f * texel), moved);
    fitAt(start + right * (1.0f * texel), jumped);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(base.view, moved.view, 1e-4f))
        << "half a texel: the same origin";
    EXPECT_TRUE(Matrix4x4fCompareApproximately(base.projection, moved.projection, 1e-5f));
    // The light's right axis is the world x axis, so the step can be read from x alone.
    EXPECT_NEAR(jumped.lightToWorld.GetPosition().x - base.lightToWorld.GetPosition().x, texel,
                1e-3f * texel + 1e-5f)
        << "a whole texel: the origin moves by one texel";
}

TEST(ShadowCascadeFit, ReversedDepthCascades)
{
    TestCamera camera(Vector3f(0, 2, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f);
    const MinMaxAABB casters(Vector3f(-10, 0, -10), Vector3f(10, 3, 10));
    for (const ShadowProjection mode : {ShadowProjection::kCloseFit, ShadowProjection::kStableFit})
    {
        ShadowCascadeFitInput input = FitInput(camera, mode, casters, kOneCascade, 1, 1024);
        ShadowCascadeRecord normal, reversed;
        ASSERT_TRUE(FitDirectionalShadowCascade(input, 0, normal));
        // The flag is the only difference between the two fits. It must show in the matrix that
        // receivers sample with, where a depth of 0.2 becomes 0.8, and leave x alone.
        input.reversedDepth = true;
        ASSERT_TRUE(FitDirectionalShadowCascade(input, 0, reversed));
        EXPECT_TRUE(Matrix4x4fCompareApproximately(normal.projection, reversed.projection, 0.0f))
            << "the drawing projection is the device's to reverse";
        for (const Vector3f& p : {Vector3f(0, 1, 0), Vector3f(3, 0, -2), Vector3f(-5, 2.5f, 4)})
        {
            const Vector3f a = Project(normal.worldToShadow, p);
            const Vector3f b = Project(reversed.worldToShadow, p);
            EXPECT_NEAR(a.x, b.x, 1e-6f);
            EXPECT_NEAR(b.z, 1.0f - a.z, 1e-5f);
        }
    }
}

TEST(ShadowCascadeFit, FlatCastersGiveAFiniteProjection)
{
    // A ground quad with no thickness under a light pointing straight down.
    TestCamera camera(Vector3f(0, 2, 10), 60.0f, 1.0f, 0.3f, 100.0f, 30.0f);
    ShadowCascadeFitInput input =
        FitInput(camera, ShadowProjection::kCloseFit, MinMaxAABB(Vector3f(-20, 0, -20), Vector3f(20, 0, 20)),
                 kOneCascade, 1, 512);
    // Straight down the quad has no extent along the light, so the near and far distances taken
    // from the casters alone would coincide.
    input.forward = Vector3f(0, -1, 0);
    input.right = Vector3f(1, 0, 0);
    input.up = Vector3f(0, 0, -1);
    ShadowCascadeRecord fit;
    ASSERT_TRUE(FitDirectionalShadowCascade(input, 0, fit));
    for (int i = 0; i < 16; ++i)
    {
        // An orthographic depth scale divides by far minus near. A zero there would put infinities
        // or NaNs into the projection and from there into worldToShadow, so both are searched
        // element by element.
        EXPECT_TRUE(std::isfinite(fit.projection[i])) << i;
        EXPECT_TRUE(std::isfinite(fit.worldToShadow[i])) << i;
    }
    EXPECT_LT(fit.orthoNear, fit.orthoFar);
}

namespace
{
// Compared without tolerance, so a real shadow matrix that merely comes close does not count. The
// expected matrix is fetched for the depth direction in use.
bool IsNoShadow(const Matrix4x4f& m, bool reversed)
{
    Matrix4x4f expected;
    GetNoShadowMatrix(reversed, expected);
    return Matrix4x4fCompareApproximately(m, expected, 0.0f);
}

// The view used by most job tests: from z = 10 along -z with a shadow range of 40, so it ends at z
// = -30. The planes are filled in before a header is created from the context.
TestCamera GroundCamera()
{
    TestCamera camera(Vector3f(0, 2, 10), 60.0f, 1.0f, 0.3f, 100.0f, 40.0f);
    SetCameraPlanes(camera);
    return camera;
}
} // namespace

TEST(ShadowMapJob, WithoutCastersEveryCascadeStaysUnshadowed)
{
    const TestCamera camera = GroundCamera();
    for (const LightType type : {LightType::kDirectional, LightType::kSpot, LightType::kPoint})
        for (const bool reversed : {false, true})
        {
            // Type and depth direction are folded into one number, so a failure tells which of the
            // six combinations it belongs to.
            SCOPED_TRACE(int(type) * 2 + reversed);
            JobFixture job(camera.context, type);
            job.header->m_ReversedDepth = reversed;
            // Nodes without a usable caster pass: an empty slot, a material the finder refuses.
            job.AddNode(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), {0});
            job.AddNode(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), {2, 4});
            // Both nodes stand in view, so their absence from the lists is due to their materials
            // and not to culling.
            RunShadowMapJob(*job.header, &OddSortIDFinder);
            EXPECT_TRUE(job.header->m_CasterRanges.empty());
            EXPECT_EQ(job.header->m_ProducedCascadeCount, 0);
            // Receivers may read any of the matrices, so each of them must say unshadowed,
            // including those for cascades that were not asked for.
            for (const Matrix4x4f& m : job.header->m_WorldToShadow)
                EXPECT_TRUE(IsNoShadow(m, reversed));
            // The light is copied before the job finds that there is nothing to cast, so its type
            // is expected even here.
            EXPECT_EQ(job.header->m_LightType, type);
        }
}

TEST(ShadowMapJob, RefusesAMissingHeaderOrLight)
{
    LogCapture capture;
    ShadowMapJob(nullptr);
    ShadowMapJobEntry(nullptr);
    // Both ways into the job check for null and log it, giving one message per call.
    EXPECT_EQ(capture.Count("no shadow-map header"), 2u);
    const TestCamera camera = GroundCamera();
    MinMaxAABB bounds;
    ShadowMapJobHeader* header =
        ShadowMapJobHeader::Create(kMemTempJobAlloc, camera.context, nullptr, &bounds);
    ShadowMapJobEntry(header);
    EXPECT_EQ(capture.Count("has no light"), 1u);
    // The matrices are usable even though the job could not start: a receiver that reads them gets
    // no shadow.
    for (const Matrix4x4f& m : header->m_WorldToShadow)
        EXPECT_TRUE(IsNoShadow(m, false));
    header->Release();
}

TEST(ShadowMapJob, CopiesTheLightValues)
{
    const TestCamera camera = GroundCamera();
    struct Case
    {
        LightType type;
        float expectedRange;
    };
    // An area light takes its range from m_AreaRange, the others from m_Range. The two values
    // differ so that a mix-up shows.
    for (const Case& c :
         {Case{LightType::kSpot, 12.0f}, Case{LightType::kArea, 3.5f}, Case{LightType::kPoint, 12.0f}})
    {
        JobFixture job(camera.context, c.type);
        job.light->m_Range = 12.0f;
        job.light->m_AreaRange = 3.5f;
        job.light->m_Shadows.m_Type = 2;
        job.light->m_Shadows.m_Bias = 0.07f;
        job.light->m_Shadows.m_NormalBias = 0.3f;
        job.light->m_Shadows.m_NearPlane = 0.25f;
        // The forward axis is given with length 2 on purpose, as the copied direction has to come
        // out with length 1.
        job.Place(Vector3f(1, 5, -2), Vector3f(0, -2, 0));
        ASSERT_TRUE(CopyShadowLightValues(*job.header));
        EXPECT_EQ(job.header->m_LightType, c.type);
        EXPECT_EQ(job.header->m_LightRange, c.expectedRange);
        EXPECT_EQ(job.header->m_LightShadowType, 2);
        EXPECT_EQ(job.header->m_LightBias, 0.07f);
        EXPECT_EQ(job.header->m_LightNormalBias, 0.3f);
        EXPECT_EQ(job.header->m_LightShadowNearPlane, 0.25f);
        EXPECT_EQ(job.header->m_LightPosition, Vector3f(1, 5, -2));
        EXPECT_TRUE(CompareApproximately(job.header->m_LightDirection, Vector3f(0, -1, 0)));
    }
}

TEST(ShadowMapJob, CasterListsAndBounds)
{
    const TestCamera camera = GroundCamera();
    // In view: a box ahead of the camera. Out of view: boxes behind it.
    const AABB ahead(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB behind(Vector3f(0, 0, 30), Vector3f(2, 2, 2));
    const AABB behindToo(Vector3f(5, 0, 40), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        LightType type;
        AABB first;
        MinMaxAABB expected;
    };
    // The view limits the bounds and not the lists: both casting nodes are listed in all three
    // cases. A directional light takes the bounds of the casters in view, here the box at the
    // origin alone. If none is in view it takes them all, so x runs from -2 of one box to 5 + 1 =
    // 6 of the other. A spot light ignores the view.
    const Case cases[] = {
        {"directional, one in view", LightType::kDirectional, ahead,
         MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1))},
        {"directional, none in view", LightType::kDirectional, behindToo,
         MinMaxAABB(Vector3f(-2, -2, 28), Vector3f(6, 2, 41))},
        {"spot: every caster", LightType::kSpot, ahead, MinMaxAABB(Vector3f(-2, -2, -1), Vector3f(2, 2, 32))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JobFixture job(camera.context, c.type);
        // Set directly, because this test calls the collecting step alone and skips the one that
        // copies the light's values into the header.
        job.header->m_LightType = c.type;
        // Slots 0 and 2 cast (odd IDs); sub-meshes follow the slots.
        job.AddNode(c.first, {1, 2, 3});
        // Static batch of two sub-meshes from 5: the third slot draws the batch's last sub-mesh.
        RenderNode& batched = job.AddNode(behind, {5, 7, 9});
        batched.staticBatchFirstSubMesh = 5;
        batched.staticBatchSubMeshCount = 2;
        // Casts nothing: left out of the lists and the bounds.
        job.AddNode(AABB(Vector3f(100, 100, 100), Vector3f(1, 1, 1)), {2});
        job.AddNode(AABB(Vector3f(-100, 0, 0), Vector3f(1, 1, 1)), {0});
        CollectShadowCasters(*job.header, &OddSortIDFinder);

        const auto& ranges = job.header->m_CasterRanges;
        const auto& entries = job.header->m_CasterMaterials;
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0].nodeIndex, 0);
        EXPECT_EQ(ranges[0].firstMaterialEntry, 0);
        // Ranges are half open and follow each other without gaps: the first node owns entries 0
        // and 1, the second 2 to 4. The refused slot of the first node leaves no hole.
        EXPECT_EQ(ranges[0].endMaterialEntry, 2);
        EXPECT_EQ(ranges[1].nodeIndex, 1);
        EXPECT_EQ(ranges[1].firstMaterialEntry, 2);
        EXPECT_EQ(ranges[1].endMaterialEntry, 5);
        // A range refers to the bounds inside the queue and holds no copy, so the queue must not
        // move its nodes while ranges are in use.
        EXPECT_EQ(ranges[1].nodeBounds, &job.header->m_NodeQueue.GetNode(1).worldAABB);
        // Collecting starts every caster with bit 0 set; telling cascades apart is left to a later
        // step.
        for (const ShadowCasterRange& range : ranges)
            EXPECT_EQ(range.visibilityMask, 1u);
        // In the plain node the sub-mesh is the slot number, giving 0 and 2. In the batch the slot
        // is added to the first sub-mesh and held at the last: slots 0, 1 and 2 give 5, 6 and 6.
        const int32_t subMeshes[] = {0, 2, 5, 6, 6};
        const int32_t passes[] = {1, 3, 5, 7, 9};
        ASSERT_EQ(entries.size(), 5u);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].subMeshIndex, subMeshes[i]) << i;
            EXPECT_EQ(entries[i].shaderPassIndex, passes[i]) << i;
        }
        const MinMaxAABB& bounds = job.header->m_CasterBoundsInLight;
        EXPECT_TRUE(CompareApproximately(bounds.min, c.expected.min)) << bounds.min.x << " " << bounds.min.z;
        EXPECT_TRUE(CompareApproximately(bounds.max, c.expected.max)) << bounds.max.x << " " << bounds.max.z;
    }
}

TEST(ShadowMapJob, DirectionalCascadesFillTheAtlas)
{
    TestCamera camera = GroundCamera();
    const AABB ground(Vector3f(0, -0.5f, -20), Vector3f(40, 0.5f, 40));
    const AABB nearCaster(Vector3f(0, 1, 5), Vector3f(0.5f, 1, 0.5f));
    const AABB farCaster(Vector3f(0, 1, -25), Vector3f(0.5f, 1, 0.5f));
    for (const bool reversed : {false, true})
    {
        JobFixture job(camera.context, LightType::kDirectional);
        job.Place(Vector3f(0, 10, 0), Vector3f(0.3f, -1, -0.4f));
        job.header->m_ReversedDepth = reversed;
        // Twice as wide as high, so two cascades fit side by side as square tiles of 1024 texels.
        job.header->m_Width = 2048;
        job.header->m_Height = 1024;
        job.header->m_CascadeCount = 2;
        std::copy(kTwoCascades, kTwoCascades + 5, job.header->m_SplitFractions);
        job.AddNode(ground, {1});
        job.AddNode(nearCaster, {1});
        job.AddNode(farCaster, {1});
        RunShadowMapJob(*job.header, &OddSortIDFinder);
        const ShadowMapJobHeader& h = *job.header;
        EXPECT_EQ(h.m_AtlasColumns, 2);
        EXPECT_EQ(h.m_AtlasRows, 1);
        EXPECT_EQ(h.m_TileWidth, 1024);
        EXPECT_EQ(h.m_TileHeight, 1024);
        ASSERT_EQ(h.m_ProducedCascadeCount, 2);
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE(c);
            ASSERT_TRUE(h.m_Cascades[c].valid);
            // The cascade's own map space, squeezed into its half of the atlas.
            const Vector3f p = c == 0 ? Vector3f(0, 0, 5) : Vector3f(0, 0, -25);
            // The split is at depth 10.225. Seen from z = 10, the point at z = 5 has depth 5 and
            // belongs to cascade 0, and the one at z = -25 has depth 35 and belongs to cascade 1.
            const Vector3f own = Project(h.m_Cascades[c].worldToShadow, p);
            const Vector3f atlas = Project(h.m_WorldToShadow[c], p);
            // With two columns a tile is half the atlas wide: an own x of 0.4 in cascade 1 lands
            // at 0.5 + 0.2 = 0.7. There is one row, so y stays as it is, and depth is not touched
            // by the tiling.
            EXPECT_NEAR(atlas.x, 0.5f * c + 0.5f * own.x, 1e-5f);
            EXPECT_NEAR(atlas.y, own.y, 1e-5f);
            EXPECT_NEAR(atlas.z, own.z, 1e-6f);
            EXPECT_TRUE(own.x > 0 && own.x < 1 && own.y > 0 && own.y < 1);
            // Close fit: no spheres.
            EXPECT_EQ(h.m_SplitSpheres[c].w, kShadowCascadeUnsetRadius * kShadowCascadeUnsetRadius);
        }
        EXPECT_TRUE(IsNoShadow(h.m_WorldToShadow[2], reversed));
        EXPECT_TRUE(IsNoShadow(h.m_WorldToShadow[3], reversed));
        // The ground reaches both cascades and the near caster the first; the far one lies beyond the
        // first cascade's far plane, on the side away from the light, and is drawn only in the second.
        EXPECT_EQ(h.m_CasterRanges[0].visibilityMask, 3u);
        // Only bit 0 is tested; whether the near caster is also drawn into the second cascade is
        // left open.
        EXPECT_EQ(h.m_CasterRanges[1].visibilityMask & 1u, 1u);
        EXPECT_EQ(h.m_CasterRanges[2].visibilityMask, 2u);
    }
}

TEST(ShadowMapJob, CascadesBeyondTheCastersStayUnshadowed)
{
    TestCamera camera(Vector3f(0, 2, 0), 60.0f, 1.0f, 0.3f, 100.0f, 60.0f);
    SetCameraPlanes(camera);
    JobFixture job(camera.context, LightType::kDirectional);
    job.Place(Vector3f(0, 10, 0), Vector3f(0, -1, -0.5f));
    job.header->m_Width = 2048;
    job.header->m_Height = 2048;
    job.header->m_CascadeCount = 4;
    std::copy(kFourCascades, kFourCascades + 5, job.header->m_SplitFractions);
    // The box covers depths 1 to 8 from a camera at z = 0. With the four-cascade splits at about
    // 4.3 and 12.24 it reaches cascades 0 and 1 and no further.
    job.AddNode(AABB(Vector3f(0, 0.5f, -4.5f), Vector3f(2, 0.5f, 3.5f)), {1});
    RunShadowMapJob(*job.header, &OddSortIDFinder);
    const ShadowMapJobHeader& h = *job.header;
    EXPECT_EQ(h.m_AtlasColumns, 2);
    EXPECT_EQ(h.m_AtlasRows, 2);
    // The count says how many cascades were worked on and includes those without a usable fit, so
    // a reader must also look at each record's valid flag.
    ASSERT_EQ(h.m_ProducedCascadeCount, 4);
    const bool valid[4] = {true, true, false, false};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(h.m_Cascades[c].valid, valid[c]) << c;
        EXPECT_EQ(IsNoShadow(h.m_WorldToShadow[c], false), !valid[c]) << c;
    }
    // Cascade 1 sits in the second column of the first row.
    const Vector3f atlas = Project(h.m_WorldToShadow[1], Vector3f(0, 0, -6));
    EXPECT_TRUE(atlas.x >= 0.5f && atlas.x <= 1.0f && atlas.y >= 0.0f && atlas.y <= 0.5f)
        << atlas.x << " " << atlas.y;
}

TEST(ShadowMapJob, PointLightFaces)
{
    const TestCamera camera = GroundCamera();
    JobFixture job(camera.context, LightType::kPoint);
    job.light->m_Range = 5.0f;
    job.light->m_Shadows.m_NearPlane = 0.2f;
    job.Place(Vector3f(2, 3, 4), Vector3f(0, 0, 1));
    // A caster is needed: without one the job stops before it fills in the faces' matrices.
    job.AddNode(AABB(Vector3f(2, 0, 4), Vector3f(1, 1, 1)), {1});
    RunShadowMapJob(*job.header, &OddSortIDFinder);
    const ShadowMapJobHeader& h = *job.header;
    for (int face = 0; face < kShadowCubeFaceCount; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(h.m_FaceDirections[face], GetShadowCubeFaceDirection(face));
        // A point one unit from the light along the face's direction must come out one unit
        // straight ahead in that face's view, which checks position and orientation together.
        const Vector3f ahead =
            h.m_FaceViews[face].MultiplyPoint3(Vector3f(2, 3, 4) + h.m_FaceDirections[face]);
        EXPECT_TRUE(CompareApproximately(ahead, Vector3f(0, 0, -1), 1e-5f));
        FrustumPlanes planes;
        Matrix4x4fDecomposeProjection(h.m_FaceProjections[face], planes);
        EXPECT_NEAR(planes.zNear, 0.2f, 1e-5f);
        // The far plane lies one percent past the range: 5 * 1.01 = 5.05.
        EXPECT_NEAR(planes.zFar, 5.05f, 1e-3f);
    }
    for (const Matrix4x4f& m : h.m_WorldToShadow)
        EXPECT_TRUE(IsNoShadow(m, false)) << "receivers read the cube map directly";
}

TEST(ShadowMapJob, SpotLightFrustum)
{
    const TestCamera camera = GroundCamera();
    for (const bool reversed : {false, true})
    {
        JobFixture job(camera.context, LightType::kSpot);
        job.light->m_Range = 20.0f;
        job.light->m_SpotCotangent = 2.0f;
        job.light->m_Shadows.m_NearPlane = 0.3f;
        job.header->m_ReversedDepth = reversed;
        job.Place(Vector3f(0, 8, 0), Vector3f(0, -1, 0));
        job.AddNode(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), {1});
        RunShadowMapJob(*job.header, &OddSortIDFinder);
        const ShadowMapJobHeader& h = *job.header;
        Matrix4x4f view, projection, worldToShadow;
        // The expected matrices come from the same helper fed with the light's own values, so the
        // comparison can be exact. It checks that the job passes the right inputs, while the point
        // below checks the geometry.
        GetSpotShadowMatrices(job.light->m_WorldToLocal, 20.0f, 0.3f, 2.0f, reversed, view, projection,
                              worldToShadow);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(h.m_SpotView, view, 0.0f));
        EXPECT_TRUE(Matrix4x4fCompareApproximately(h.m_SpotProjection, projection, 0.0f));
        EXPECT_TRUE(Matrix4x4fCompareApproximately(h.m_WorldToShadow[0], worldToShadow, 0.0f));
        // The light hangs at height 8 and points straight down, so (0, 1, 0) is on its axis and
        // must fall in the middle of the map.
        const Vector3f below = Project(h.m_WorldToShadow[0], Vector3f(0, 1, 0));
        EXPECT_NEAR(below.x, 0.5f, 1e-5f);
        EXPECT_NEAR(below.y, 0.5f, 1e-5f);
        // A spot light uses a single map, so the entries after the first stay unshadowed.
        for (int c = 1; c < 4; ++c)
            EXPECT_TRUE(IsNoShadow(h.m_WorldToShadow[c], reversed));
    }
}

TEST(ShadowMapJob, OneCloseFitCascadeKeepsEveryMask)
{
    const TestCamera camera = GroundCamera();
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    dynamic_array<ShadowCasterRange> ranges(kMemTempJobAlloc);
    ranges.push_back(ShadowCasterRange{0, &box, 0, 1, 0, 1});
    ShadowCascadeRecord cascade;
    // Nothing but the valid flag is set on the record. With a single close-fit cascade there is
    // nothing to choose between, and the caster's starting mask has to survive.
    cascade.valid = true;
    Matrix4x4f light;
    Matrix4x4fSetIdentity(light);
    AssignCastersToCascades(ranges, &cascade, 1, light, Vector3f(0, 0, 1), camera.context,
                            ShadowProjection::kCloseFit);
    EXPECT_EQ(ranges[0].visibilityMask, 1u);
}

TEST(ShadowMapJob, StableFitFootprints)
{
    // One cascade sphere at the origin, radius 10, under a light looking straight down (light space:
    // x = world x, y = world z, z = -world y).
    const TestCamera camera = GroundCamera();
    Matrix4x4f light;
    Matrix4x4fFromAxesAndPosition(light, Vector3f(), Vector3f(1, 0, 0), Vector3f(0, 0, 1),
                                  Vector3f(0, -1, 0));
    ShadowCascadeRecord cascade;
    cascade.valid = true;
    cascade.cullSphereCenter = Vector3f(0, 0, 0);
    cascade.cullSphereRadius = 10.0f;
    struct Case
    {
        const char* name;
        Vector3f center;
        uint32_t mask;
    };
    // The boxes reach 0.5 from their centre and the sphere 10. At x = 12 a box starts at 11.5 and
    // misses the sphere's footprint; at 10.5 it starts at 10 and touches it, which counts.
    // Downward it is the same: a top at -11.5 is too far below, one at -10 still touches. Height
    // toward the light is no limit, since a shadow from there still falls into the sphere.
    const Case cases[] = {
        {"inside", Vector3f(1, 0, 2), 1u},
        {"above, toward the light", Vector3f(0, 50, 0), 1u},
        {"beside, footprint apart", Vector3f(12, 0, 0), 0u},
        {"beside, footprint touching", Vector3f(10.5f, 0, 0), 1u},
        {"beneath the sphere", Vector3f(0, -12, 0), 0u},
        {"beneath, within reach", Vector3f(0, -10.5f, 0), 1u},
    };
    const AABB small(Vector3f(), Vector3f(0.5f, 0.5f, 0.5f));
    std::vector<AABB> boxes;
    for (const Case& c : cases)
        boxes.push_back(AABB(c.center, small.m_Extent));
    // The ranges point into the vector of boxes, so it is filled completely before the first
    // address is taken; growing it later could move them.
    dynamic_array<ShadowCasterRange> ranges(kMemTempJobAlloc);
    for (const AABB& box : boxes)
        ranges.push_back(ShadowCasterRange{0, &box, 0, 1, 0, 1});
    AssignCastersToCascades(ranges, &cascade, 1, light, Vector3f(0, -1, 0), camera.context,
                            ShadowProjection::kStableFit);
    for (size_t i = 0; i < ranges.size(); ++i)
        EXPECT_EQ(ranges[i].visibilityMask, cases[i].mask) << cases[i].name;
}

TEST(ShadowMapJob, StableFitStopsAtTheFirstSphereHoldingTheSweep)
{
    // A light straight down; two cascade spheres along the view of a camera at (0, 2, 10) looking
    // along -z, the second holding the first. The sweep of a caster ends where the light's ray
    // leaves the camera's view below it.
    const TestCamera camera = GroundCamera();
    Matrix4x4f light;
    Matrix4x4fFromAxesAndPosition(light, Vector3f(), Vector3f(1, 0, 0), Vector3f(0, 0, 1),
                                  Vector3f(0, -1, 0));
    ShadowCascadeRecord cascades[2];
    cascades[0].valid = cascades[1].valid = true;
    // The centres are 15 apart and 15 + 6 = 21 is less than 25, so sphere 0 lies wholly inside
    // sphere 1. A plain overlap test would therefore put both casters into both cascades.
    cascades[0].cullSphereCenter = Vector3f(0, 0, 5);
    cascades[0].cullSphereRadius = 6.0f;
    cascades[0].splitNear = 0.3f;
    cascades[0].splitFar = 8.0f;
    cascades[1].cullSphereCenter = Vector3f(0, 0, -10);
    cascades[1].cullSphereRadius = 25.0f;
    cascades[1].splitNear = 8.0f;
    cascades[1].splitFar = 40.0f;
    // At z = 5 the view is 5 units deep and its lower edge is at about 2 - 5 * tan(30°) = -0.9.
    // The first sweep runs from 1.2 down to there, within 6 of the sphere's centre. The second
    // starts at 8.2, outside sphere 0, so the search has to go on to sphere 1.
    const AABB held(Vector3f(0, 1, 5), Vector3f(0.2f, 0.2f, 0.2f)); // its sweep stays within sphere 0
    const AABB tall(Vector3f(0, 8, 5), Vector3f(0.2f, 0.2f, 0.2f)); // its sweep leaves sphere 0
    dynamic_array<ShadowCasterRange> ranges(kMemTempJobAlloc);
    ranges.push_back(ShadowCasterRange{0, &held, 0, 1, 0, 1});
    ranges.push_back(ShadowCasterRange{0, &tall, 0, 1, 0, 1});
    AssignCastersToCascades(ranges, cascades, 2, light, Vector3f(0, -1, 0), camera.context,
                            ShadowProjection::kStableFit);
    EXPECT_EQ(ranges[0].visibilityMask, 1u) << "sphere 0 holds the whole sweep";
    EXPECT_EQ(ranges[1].visibilityMask, 3u) << "the sweep leaves sphere 0";
}

TEST(ShadowCascadeFit, OrthographicCameras)
{
    // An orthographic camera of half height 5: both fits hold what it sees of the casters.
    TestCamera camera(Vector3f(0, 3, 10), 60.0f, 1.5f, 0.3f, 100.0f, 30.0f, true, 5.0f);
    const MinMaxAABB casters(Vector3f(-20, 0, -30), Vector3f(20, 2, 10));
    for (const ShadowProjection mode : {ShadowProjection::kCloseFit, ShadowProjection::kStableFit})
    {
        SCOPED_TRACE(int(mode));
        ShadowCascadeRecord fit;
        ASSERT_TRUE(
            FitDirectionalShadowCascade(FitInput(camera, mode, casters, kOneCascade, 1, 1024), 0, fit));
        // The points have depths within the range of 30 and lie inside the caster box, at y = 1
        // between 0 and 2, so depth is checked along with x and y.
        for (float depth : {1.0f, 10.0f, 25.0f})
            for (float x : {-7.4f, 0.0f, 7.4f})
            {
                const Vector3f p(x, 1.0f, 10.0f - depth);
                const Vector3f s = Project(fit.worldToShadow, p);
                EXPECT_TRUE(s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1 && s.z >= 0 && s.z <= 1)
                    << depth << " " << x << ": " << s.x << " " << s.y << " " << s.z;
            }
    }
}

namespace
{
// Scene `variant`: a light of one of three types over a ground and a row of boxes.
void BuildScene(JobFixture& job, int variant)
{
    // The type alternates in threes and the projection mode in twos, so six variants in a row
    // cover each pairing once, and the twelve of the test below cover each twice. The type written
    // here replaces the one the fixture was created with.
    const LightType types[3] = {LightType::kDirectional, LightType::kSpot, LightType::kPoint};
    const LightType type = types[variant % 3];
    job.light->m_Type = static_cast<int32_t>(type);
    job.light->m_Range = 30.0f;
    job.light->m_Shadows.m_NearPlane = 0.2f;
    job.Place(Vector3f(float(variant), 12, 4), Vector3f(0.2f * float(variant), -1, -0.3f));
    job.header->m_ProjectionMode =
        variant % 2 == 0 ? ShadowProjection::kCloseFit : ShadowProjection::kStableFit;
    // The fixture leaves the saved matrices alone. Here they are given the camera's own, so both
    // projection modes work from the same view.
    job.header->m_SavedProjection = job.header->m_CameraContext.camera.standardProjection;
    job.header->m_SavedCameraToWorld = job.header->m_CameraContext.camera.cameraToWorld;
    job.header->m_CascadeCount = 2;
    // The height stays at the fixture's 1024, which leaves two square tiles side by side.
    job.header->m_Width = 2048;
    std::copy(kTwoCascades, kTwoCascades + 5, job.header->m_SplitFractions);
    // The wide ground reaches both cascades, so neither is left without casters. The six boxes
    // then step from (-8, 1, 0) to (7, 1, -30), each with two casting slots.
    job.AddNode(AABB(Vector3f(0, -0.5f, -20), Vector3f(40, 0.5f, 40)), {1});
    for (int i = 0; i < 6; ++i)
        job.AddNode(AABB(Vector3f(float(i * 3 - 8), 1, float(-i * 6)), Vector3f(0.5f, 1, 0.5f)), {1, 3});
}

void RunJobWithTestFinder(void* header)
{
    // A scheduled job gets a single pointer, so this wrapper supplies the finder that the direct
    // calls pass as an argument.
    RunShadowMapJob(*static_cast<ShadowMapJobHeader*>(header), &OddSortIDFinder);
}

template <class T>
bool SameBytes(const T& a, const T& b)
{
    // Stricter than a comparison of values: even 0 and -0 differ. It suits the matrices compared
    // here, where the same steps on the same input must give the same bits on whichever thread
    // they run.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

TEST(ShadowMapJob, WorkersComputeWhatOneThreadComputes)
{
    const TestCamera camera = GroundCamera();
    constexpr int kJobs = 12;
    std::vector<std::unique_ptr<JobFixture>> serial, parallel;
    for (int i = 0; i < kJobs; ++i)
    {
        // Each run has its own fixture, so two jobs share no header, light or material record; the
        // camera is common to them and is not changed.
        serial.push_back(std::make_unique<JobFixture>(camera.context, LightType::kDirectional));
        BuildScene(*serial.back(), i);
        RunShadowMapJob(*serial.back()->header, &OddSortIDFinder);
        parallel.push_back(std::make_unique<JobFixture>(camera.context, LightType::kDirectional));
        BuildScene(*parallel.back(), i);
    }
    {
        JobSystemScope jobs(3);
        // Sized up front, so the fences stay at their addresses while jobs are being scheduled
        // against them.
        std::vector<JobFence> fences(kJobs);
        for (int i = 0; i < kJobs; ++i)
            ScheduleJobWithFence(fences[size_t(i)], &RunJobWithTestFinder, parallel[size_t(i)]->header);
        // Waits for all the jobs before the job system goes out of scope and before the results
        // are read below.
        SyncFences(fences.data(), fences.size());
    }
    for (int i = 0; i < kJobs; ++i)
    {
        SCOPED_TRACE(i);
        const ShadowMapJobHeader& a = *serial[size_t(i)]->header;
        const ShadowMapJobHeader& b = *parallel[size_t(i)]->header;
        EXPECT_EQ(a.m_ProducedCascadeCount, b.m_ProducedCascadeCount);
        for (int c = 0; c < kShadowMaxCascades; ++c)
        {
            EXPECT_TRUE(SameBytes(a.m_WorldToShadow[c], b.m_WorldToShadow[c])) << c;
            EXPECT_TRUE(SameBytes(a.m_Cascades[c].view, b.m_Cascades[c].view)) << c;
            EXPECT_TRUE(SameBytes(a.m_Cascades[c].projection, b.m_Cascades[c].projection)) << c;
        }
        // Compared for every scene, not just for point lights, so it also shows that the other
        // types leave the faces in the same state on a worker.
        for (int f = 0; f < kShadowCubeFaceCount; ++f)
            EXPECT_TRUE(SameBytes(a.m_FaceProjections[f], b.m_FaceProjections[f])) << f;
        // Asserted and not merely expected, because the loop below indexes both lists with the
        // size of the first.
        ASSERT_EQ(a.m_CasterRanges.size(), b.m_CasterRanges.size());
        for (size_t r = 0; r < a.m_CasterRanges.size(); ++r)
            EXPECT_EQ(a.m_CasterRanges[r].visibilityMask, b.m_CasterRanges[r].visibilityMask) << r;
    }
    // The scenes do cast: every directional one produced two valid cascades.
    for (int i = 0; i < kJobs; i += 3)
        EXPECT_TRUE(serial[size_t(i)]->header->m_Cascades[0].valid &&
                    serial[size_t(i)]->header->m_Cascades[1].valid)
            << i;
}
