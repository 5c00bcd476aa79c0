/*
 * Checks the decisions behind deferred light drawing through functions that take plain values and
 * return states, choices or matrices, so no device is needed. The plans rest on the stencil byte
 * the G-buffer pass leaves: 0x80 marks a deferred pixel, 0x40 an object without a lightmap, and
 * the low bits its layer. Bit 0x10 belongs to the lights: the pre-pass sets it inside a volume,
 * and the two-pass light draw tests and clears it. Several tests are tables of inputs with their
 * expected numbers.
 */
#include "Runtime/Camera/RenderLoops/DeferredLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// The stencil test of a light's draw against a pixel's stencil value (equal compare).
bool LightReaches(const DeferredLightPlan& plan, uint8_t pixel)
{
    // Bits outside the read mask are dropped on both sides. With reference and mask 0x90, pixel
    // 0x90 passes, while 0x80 & 0x90 = 0x80 does not match.
    return (plan.stencilRef & plan.stencil.readMask) == (pixel & plan.stencil.readMask);
}

TEST(DeferredLightPlan, VolumeAgainstThePlanesChoosesThePath)
{
    struct Case
    {
        const char* what;
        LightType type;
        bool nearPlane;
        bool farPlane;
        bool asQuad;
        bool twoPass;
        int32_t cull;
        int32_t depthFunc;
    };
    // A point or spot volume that touches neither plane takes two passes, one that touches a
    // single plane is drawn once, and one that touches both becomes a quad. Directional and area
    // lights are quads even when they touch no plane. Touching only the near plane swaps in cull 1
    // and depth compare 5, as the volume's near side is clipped there and cannot be relied on to
    // cover its pixels.
    const Case cases[] = {
        {"point wholly inside", LightType::kPoint, false, false, false, true, 2, 4},
        {"spot wholly inside", LightType::kSpot, false, false, false, true, 2, 4},
        {"point touching near", LightType::kPoint, true, false, false, false, 1, 5},
        {"spot touching near", LightType::kSpot, true, false, false, false, 1, 5},
        {"point touching far", LightType::kPoint, false, true, false, false, 2, 4},
        {"point touching both", LightType::kPoint, true, true, true, false, 2, 4},
        {"directional", LightType::kDirectional, false, false, true, false, 2, 4},
        {"area", LightType::kArea, false, false, true, false, 2, 4},
    };
    for (const Case& c : cases)
    {
        DeferredLightPlanInput input;
        input.type = c.type;
        input.crossesNear = c.nearPlane;
        input.crossesFar = c.farPlane;
        const DeferredLightPlan plan = PlanDeferredLight(input);
        EXPECT_EQ(plan.asQuad, c.asQuad) << c.what;
        EXPECT_EQ(plan.twoPass, c.twoPass) << c.what;
        EXPECT_EQ(plan.raster.cullMode, c.cull) << c.what;
        EXPECT_EQ(plan.depth.depthFunc, c.depthFunc) << c.what;
        EXPECT_FALSE(plan.depth.depthWrite) << c.what;
        EXPECT_TRUE(plan.stencil.enabled) << c.what;
        // 3 is the equal compare that LightReaches models; front and back faces must agree on it.
        EXPECT_EQ(plan.stencil.func, 3) << c.what;
        EXPECT_EQ(plan.stencil.backFunc, 3) << c.what;
    }
}

TEST(DeferredLightPlan, TheTwoPassDrawTestsAndClearsThePrepassMark)
{
    // The default input crosses neither plane, which gives the two-pass plan.
    DeferredLightPlanInput input;
    const DeferredLightPlan plan = PlanDeferredLight(input);
    ASSERT_TRUE(plan.twoPass);
    // 0x90 is 0x80 | 0x10: the pixel must be deferred and also marked by the pre-pass.
    EXPECT_EQ(plan.stencilRef, 0x90);
    EXPECT_EQ(plan.stencil.readMask, 0x90);
    // Only the mark can be written, so the deferred, lightmap and layer bits survive. The same
    // operation on pass, stencil fail and depth fail clears the mark whatever the tests say, so it
    // does not leak into the next light.
    EXPECT_EQ(plan.stencil.writeMask, 0x10);
    EXPECT_EQ(plan.stencil.passOp, 1);
    EXPECT_EQ(plan.stencil.failOp, 1);
    EXPECT_EQ(plan.stencil.zFailOp, 1);
    EXPECT_EQ(plan.stencil.backPassOp, 1);
    EXPECT_TRUE(LightReaches(plan, 0x80 | 0x10)) << "a deferred pixel the pre-pass marked";
    EXPECT_FALSE(LightReaches(plan, 0x80)) << "a deferred pixel outside the volume";

    input.crossesNear = true;
    const DeferredLightPlan single = PlanDeferredLight(input);
    // A single pass has no mark to test, so the reference is 0x80 alone. Pixel 0xC0 still passes,
    // which means that 0x40 is not in the read mask.
    EXPECT_EQ(single.stencilRef, 0x80);
    EXPECT_EQ(single.stencil.writeMask, 0xFF);
    EXPECT_EQ(single.stencil.passOp, 0);
    EXPECT_TRUE(LightReaches(single, 0x80 | 0x40));
    EXPECT_FALSE(LightReaches(single, 0x00)) << "the background";
}

TEST(DeferredLightPlan, AMixedLightLightsOnlyObjectsThatAreNotLightmapped)
{
    DeferredLightPlanInput input;
    input.bakeKind = LightBakeKind::kMixedSubtractive;
    const DeferredLightPlan plan = PlanDeferredLight(input);
    EXPECT_FALSE(plan.twoPass) << "a mixed light never takes the two-pass path";
    // 0xC0 adds bit 0x40, which a lightmapped object's pixels lack, so 0x80 fails. The low layer
    // bits, 0x03 here, are not compared as no layer is excluded.
    EXPECT_EQ(plan.stencilRef, 0xC0);
    EXPECT_TRUE(LightReaches(plan, 0xC0));
    EXPECT_TRUE(LightReaches(plan, 0xC0 | 0x03));
    EXPECT_FALSE(LightReaches(plan, 0x80)) << "a lightmapped object";
}

TEST(DeferredLightPlan, AnExcludedLightLayerStaysUnlit)
{
    LightLayerStencilTable table;
    BuildLightLayerStencilTable((1u << 4) | (1u << 5), table); // layer 4 bit 3, layer 5 bit 2
    DeferredLightPlanInput input;
    // Crossing the near plane gives the single-pass plan, so the pixels below need no 0x10 mark.
    input.crossesNear = true;
    // The light's mask lacks layer 5, whose stencil bit is 2, so the excluded bits are 1 << 2 =
    // 0x04.
    input.excludedLayers = GetExcludedLayerStencilBits(~(1u << 5), table);
    ASSERT_EQ(input.excludedLayers, 1u << 2);
    // The excluded bit is read but is not in the reference, so one equal compare does both jobs:
    // 0xC4 masked with 0x84 gives 0x84 and fails against 0x80, while 0xC8 gives 0x80 and passes. A
    // layer without a stencil bit cannot be told apart and so stays lit.
    const DeferredLightPlan plan = PlanDeferredLight(input);
    EXPECT_TRUE(LightReaches(plan, 0x80 | 0x40 | 0x08)) << "layer 4 is lit";
    EXPECT_FALSE(LightReaches(plan, 0x80 | 0x40 | 0x04)) << "layer 5 is left out";
    EXPECT_TRUE(LightReaches(plan, 0x80)) << "a layer without a bit is lit";

    input.excludedLayers = GetExcludedLayerStencilBits(0xFFFFFFFFu, table);
    EXPECT_TRUE(LightReaches(PlanDeferredLight(input), 0x80 | 0x04))
        << "a mask of all layers excludes nothing";
}

TEST(DeferredLightPlan, AMissingVolumeMeshDrawsAQuadWithTheWarningOnce)
{
    DeferredLightPlanInput input;
    // The missing mesh overrides the two-pass path that the default input would take.
    input.volumeMeshMissing = true;
    const DeferredLightPlan plan = PlanDeferredLight(input);
    EXPECT_TRUE(plan.asQuad);
    EXPECT_FALSE(plan.twoPass) << "no mesh for the pre-pass either";
    EXPECT_EQ(plan.depth.depthFunc, 4);
    EXPECT_EQ(plan.raster.cullMode, 2);

    // The once-per-text messages are kept in a runtime static.
    InitializeRuntimeStatics();
    LogCapture capture;
    // Repeats are dropped by their text: the two pyramid calls count once, while the icosphere
    // message is a text of its own.
    WarnMissingLightVolumeMesh("pyramid.fbx");
    WarnMissingLightVolumeMesh("pyramid.fbx");
    WarnMissingLightVolumeMesh("icosphere.fbx");
    EXPECT_EQ(
        capture.Count("Light volume mesh 'pyramid.fbx' is missing; the light is drawn as a screen quad"), 1u);
    EXPECT_EQ(
        capture.Count("Light volume mesh 'icosphere.fbx' is missing; the light is drawn as a screen quad"),
        1u);
    ReleaseRuntimeStatics();
}

TEST(DeferredLightVolumeChoice, SmallPointLightsTakeTheIcosahedron)
{
    struct Case
    {
        LightType type;
        bool asQuad;
        float height;
        DeferredLightVolume volume;
        const char* mesh;
    };
    // A height of 0.25 still takes the icosahedron and 0.26 the icosphere, so the limit itself
    // belongs to the small mesh. The quad flag wins over a small height, and a spot takes the
    // pyramid even at 0.9. A screen quad has no mesh name, hence the null.
    const Case cases[] = {
        {LightType::kPoint, false, 0.25f, DeferredLightVolume::Icosahedron, "icosahedron.fbx"},
        {LightType::kPoint, false, 0.26f, DeferredLightVolume::Icosphere, "icosphere.fbx"},
        {LightType::kSpot, false, 0.9f, DeferredLightVolume::Pyramid, "pyramid.fbx"},
        {LightType::kPoint, true, 0.1f, DeferredLightVolume::ScreenQuad, nullptr},
        {LightType::kDirectional, false, 1.0f, DeferredLightVolume::ScreenQuad, nullptr},
        {LightType::kArea, false, 1.0f, DeferredLightVolume::ScreenQuad, nullptr},
    };
    for (const Case& c : cases)
    {
        const DeferredLightVolume volume = ChooseDeferredLightVolume(c.type, c.asQuad, c.height);
        EXPECT_EQ(volume, c.volume) << int(c.type) << " " << c.height;
        const char* mesh = DeferredLightVolumeMeshName(volume);
        EXPECT_EQ(mesh == nullptr, c.mesh == nullptr);
        // A std::string must not be built from a null pointer, so the names are compared only when
        // both exist; the check above reports a mismatch.
        if (mesh != nullptr && c.mesh != nullptr)
        {
            EXPECT_EQ(std::string(mesh), c.mesh);
        }
    }
}

TEST(DeferredLightBlend, LdrMultipliesAndHdrAdds)
{
    // The argument is the HDR switch: 2 with 0 is the multiplying pair of factors, 1 with 1 the
    // adding one.
    EXPECT_EQ(DeferredLightBlend(false).src, 2.0f);
    EXPECT_EQ(DeferredLightBlend(false).dst, 0.0f);
    EXPECT_EQ(DeferredLightBlend(true).src, 1.0f);
    EXPECT_EQ(DeferredLightBlend(true).dst, 1.0f);
}

TEST(DeferredLightShadows, QualityOneGivesHardShadowKeywords)
{
    // In these cases the lower argument wins: quality 1 brings shadow type 2 down to 1, but
    // quality 2 does not lift type 1.
    EXPECT_EQ(DeferredShadowTypeForQuality(2, 1), 1);
    EXPECT_EQ(DeferredShadowTypeForQuality(1, 1), 1);
    EXPECT_EQ(DeferredShadowTypeForQuality(2, 2), 2);
    EXPECT_EQ(DeferredShadowTypeForQuality(1, 2), 1);
}

TEST(DeferredLightShadows, MapsGoBackToThePoolOrIntoTheCache)
{
    struct Case
    {
        bool stereo;
        LightType type;
        bool cascades;
        bool receivers;
        bool released;
    };
    // A directional map without cascades is released even with receivers; with cascades it is kept
    // while there are receivers. The spot map with receivers is kept and the point map without
    // them is released. The last row has neither cascades nor receivers, yet stereo keeps the map.
    const Case cases[] = {
        {false, LightType::kDirectional, false, true, true},
        {false, LightType::kDirectional, true, true, false},
        {false, LightType::kDirectional, true, false, true},
        {false, LightType::kSpot, false, true, false},
        {false, LightType::kPoint, true, false, true},
        {true, LightType::kDirectional, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredReleasesShadowMap(c.stereo, c.type, c.cascades, c.receivers), c.released)
            << c.stereo << int(c.type) << c.cascades << c.receivers;
}

TEST(DeferredLightShadows, PointLightParametersOfACachedCubeMap)
{
    Vector4f positionRange;
    Vector4f projection;
    ComputePointShadowParams(Vector3f(1, 2, 3), 20.0f, 0.05f, 0.3f, positionRange, projection);
    EXPECT_EQ(positionRange, Vector4f(1, 2, 3, 1.0f / 20.0f));
    // The far distance is 1.01 * 20 = 20.2, so x is 20.2 / (0.1 - 20.2), about -1.005, and y is
    // 2.02 / -20.1, about -0.1005.
    const float widened = 1.01f * 20.0f;
    const float nearPlane = 0.1f; // max(0.05, min(0.2, 0.1))
    EXPECT_FLOAT_EQ(projection.x, widened / (nearPlane - widened));
    EXPECT_FLOAT_EQ(projection.y, widened * nearPlane / (nearPlane - widened));
    EXPECT_EQ(projection.z, 0.3f);
    EXPECT_EQ(projection.w, 0.97f);
    // With a range of 0 a plain 1 / range would be infinite, and with a near distance of 0 as well
    // the projection would become 0 / 0.
    ComputePointShadowParams(Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f, positionRange, projection);
    EXPECT_TRUE(IsFinite(positionRange) && IsFinite(projection)) << "a zero range stays finite";
}

TEST(DeferredLightFade, MixedLightsFadeTheLightmapAndRealtimeOnesTheShadow)
{
    const Vector4f f(1, 2, 3, 4);
    Vector4f lightmapFade;
    Vector4f shadowData;
    // Four different components show where each one goes. z and w go to the shadow vector for a
    // realtime light and to the lightmap vector for a mixed one, with zeros in the other;
    // shadowData.x is 1 - 0.75 = 0.25 in both.
    DeferredLightFadeVectors(f, 0.75f, LightBakeKind::kRealtime, lightmapFade, shadowData);
    EXPECT_EQ(lightmapFade, Vector4f(1, 2, 0, 0));
    EXPECT_EQ(shadowData, Vector4f(0.25f, 2, 3, 4));
    DeferredLightFadeVectors(f, 0.75f, LightBakeKind::kMixedSubtractive, lightmapFade, shadowData);
    EXPECT_EQ(lightmapFade, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(shadowData, Vector4f(0.25f, 2, 0, 0));
}

// Front and back faces are both drawn, and a face that fails the depth test inverts bit 0x10. A
// surface inside the volume hides only the back face, so one flip sets the mark. A surface in
// front hides both faces and the two flips cancel; one behind the volume hides neither. Both faces
// must therefore keep the same depth-fail operation.
TEST(DeferredStencilPrepass, BothFacesInvertTheMarkOnDepthFail)
{
    const DeferredStencilPrepass all = DeferredStencilPrepassStates(0, 0xC0);
    EXPECT_EQ(all.blend.writeMask[0], 0) << "no colour on target 0";
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(all.blend.writeMask[i], 15) << i;
    EXPECT_EQ(all.raster.cullMode, 0);
    EXPECT_EQ(all.depth.depthFunc, 4);
    EXPECT_FALSE(all.depth.depthWrite);
    EXPECT_EQ(all.stencil.readMask, 0xFF);
    EXPECT_EQ(all.stencil.writeMask, 0x10);
    EXPECT_EQ(all.stencil.func, 8);
    EXPECT_EQ(all.stencil.backFunc, 8);
    EXPECT_EQ(all.stencil.zFailOp, 5);
    EXPECT_EQ(all.stencil.backZFailOp, 5);
    EXPECT_EQ(all.stencil.passOp, 0);
    EXPECT_EQ(all.stencilRef, 0xC0);

    // The excluded layer bits are merged into the reference, 0xC0 | 0x05 = 0xC5, and the compare
    // changes from 8 to 6.
    const DeferredStencilPrepass excluded = DeferredStencilPrepassStates(0x05, 0xC0);
    EXPECT_EQ(excluded.stencil.func, 6);
    EXPECT_EQ(excluded.stencilRef, 0xC5);

    // The pre-pass state turns off colour on target 0, so this one must put the mask back to 15
    // before anything can write colour there again.
    const GfxBlendState restored = DeferredRestoreColorWritesState();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(restored.writeMask[i], 15) << i;
    EXPECT_FALSE(DeferredStencilOffState().enabled);
}

TEST(DeferredLightMatrices, WorldToLightMapsTheLightIntoItsCookie)
{
    // A light at (0, 0, 5) looking down +z: world-to-light translates by -5 along z.
    Matrix4x4f w;
    Matrix4x4SetTranslate(w, Vector3f(0, 0, -5));
    Matrix4x4f out;
    // For the point light z becomes 5 - 5 = 0 while x and y stay at 1, so the range of 10 does not
    // scale them.
    ASSERT_TRUE(DeferredWorldToLight(LightType::kPoint, w, 1, 1, 10, out));
    EXPECT_EQ(out.MultiplyPoint3(Vector3f(1, 1, 5)), Vector3f(1, 1, 0));

    // A cookie size of 4 maps x to x / 4 + 0.5: 0 gives 0.5, 2 gives 1, and y = -2 gives 0. Depth
    // comes out as 0.
    ASSERT_TRUE(DeferredWorldToLight(LightType::kDirectional, w, 4.0f, 1, 10, out));
    EXPECT_EQ(out.MultiplyPoint3(Vector3f(0, 0, 9)), Vector3f(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(out.MultiplyPoint3(Vector3f(2, -2, 9)), Vector3f(1.0f, 0.0f, 0.0f)) << "one cookie size across";

    // A 90 degree spot: cotangent 1; a point on its axis lands in the cookie's centre, one on the
    // cone's edge on the cookie's border.
    ASSERT_TRUE(DeferredWorldToLight(LightType::kSpot, w, 1, 1.0f, 10, out));
    auto project = [&out](const Vector3f& p)
    {
        // The spot matrix is a projection, so all four rows are worked out and x and y divided by
        // the last, h[3].
        float h[4];
        for (int r = 0; r < 4; ++r)
            h[r] = out.Get(r, 0) * p.x + out.Get(r, 1) * p.y + out.Get(r, 2) * p.z + out.Get(r, 3);
        return Vector3f(h[0] / h[3], h[1] / h[3], 0.0f);
    };
    const Vector3f centre = project(Vector3f(0, 0, 8));
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);
    // In light space this point is (3, 0, 3), so x / z = 1, the 45 degree edge of the cone. fabs
    // accepts either border of the cookie, so the test does not fix its left and right.
    const Vector3f edge = project(Vector3f(3, 0, 8));
    EXPECT_NEAR(std::fabs(edge.x - 0.5f), 0.5f, 1e-5f);

    EXPECT_FALSE(DeferredWorldToLight(LightType::kArea, w, 1, 1, 10, out));
}

TEST(DeferredLightMatrices, VolumeMatricesBoundTheLightRange)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const Matrix4x4f sphere =
        DeferredLightVolumeMatrix(DeferredLightVolume::Icosphere, Vector3f(1, 2, 3), identity, 4.0f, 1.0f);
    // A unit vertex is scaled by the range and moved to the light: 1 * 4 + 1 = 5.
    EXPECT_EQ(sphere.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(5, 2, 3));
    const Matrix4x4f pyramid =
        DeferredLightVolumeMatrix(DeferredLightVolume::Pyramid, Vector3f(0, 0, 0), identity, 6.0f, 2.0f);
    // The depth is the range, 6, and the half width there is the range over the last argument, 6 /
    // 2 = 3.
    EXPECT_EQ(pyramid.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 3, 6));
    const Matrix4x4f quad =
        DeferredLightVolumeMatrix(DeferredLightVolume::ScreenQuad, Vector3f(9, 9, 9), identity, 6.0f, 2.0f);
    // The quad's vertices pass through unchanged: neither the position (9, 9, 9) nor the range has
    // any effect.
    EXPECT_EQ(quad.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));
}
} // namespace
