// The device side of a camera's render: the built-in shader values (depth-buffer parameters both
// ways, orthographic parameters, screen parameters), the HDR target keyword, the viewport, frustum
// planes and the device matrix scopes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Compares component by component, so a failure names the vector through what and the exact
// component that missed. The tolerance is absolute and shared by the four components; a tolerance
// of 0 demands equal values.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, float tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// The rows differ in depth direction and in zero distances, since the formula divides by both near
// and far. With r = far / near, normal depth expects (1 - r, r, x / far, y / far) and reversed
// depth expects (r - 1, 1, x / far, 1 / far).
TEST(CameraShaderValues, DepthParametersBothWays)
{
    struct Case
    {
        float nearDistance, farDistance;
        bool reversed;
        Vector4f zBuffer;
        float inverseFar;
    };
    // First row traced: r = 1000 / 0.3 = 3333.333, so x = 1 - r = -3332.333, y = r, z = x / 1000 =
    // -3.332333 and w = y / 1000 = 3.333333. In the last row r = 0 / 2 = 0, which leaves x = 1 and
    // y = 0, and 1/far taken as 1 keeps z at 1.
    const Case cases[] = {
        {0.3f, 1000.0f, false, {-3332.333f, 3333.333f, -3.332333f, 3.333333f}, 0.001f},
        {0.3f, 1000.0f, true, {3332.333f, 1.0f, 3.332333f, 0.001f}, 0.001f},
        // A near of 0 takes 1/near as 1 (r = far); a far of 0 takes 1/far as 1.
        {0.0f, 50.0f, false, {-49.0f, 50.0f, -49.0f / 50.0f, 1.0f}, 0.02f},
        {2.0f, 0.0f, false, {1.0f, 0.0f, 1.0f, 0.0f}, 1.0f},
    };
    for (const Case& c : cases)
    {
        const CameraDepthParams params = ComputeCameraDepthParams(c.nearDistance, c.farDistance, c.reversed);
        // The tolerance grows with x because the large terms carry float error in proportion to
        // their size: about 0.033 for x = -3332.333, but about 0.0005 for x = -49. The small
        // constant keeps it above zero.
        const float tolerance = std::fabs(c.zBuffer.x) * 1e-5f + 1e-6f;
        ExpectVector(params.zBufferParams, c.zBuffer, tolerance, "_ZBufferParams");
        EXPECT_FLOAT_EQ(params.inverseFar, c.inverseFar);
    }
}

// Both helpers are called directly with numbers, so no camera or device is needed here.
TEST(CameraShaderValues, OrthoAndScreenParameters)
{
    Matrix4x4f ortho, perspective;
    Matrix4x4SetOrtho(ortho, -10, 10, -5, 5, 0.3f, 1000.0f);
    Matrix4x4SetPerspective(perspective, 60.0f, 2.0f, 0.3f, 1000.0f);
    // The expected vector is (size * aspect, size, 0, flag): 5 * 2 = 10 and 5. The flag has to
    // come from the projection matrix, as the size and aspect are the same in both calls and the
    // matrix alone differs.
    ExpectVector(ComputeCameraOrthoParams(5.0f, 2.0f, ortho), Vector4f(10, 5, 0, 1), 0.0f, "ortho");
    ExpectVector(ComputeCameraOrthoParams(5.0f, 2.0f, perspective), Vector4f(10, 5, 0, 0), 0.0f,
                 "perspective");
    // The last two components are 1 + 1/width and 1 + 1/height: 1 + 1/1920 = 1.00052083 and 1 +
    // 1/1080 = 1.00092593. For the empty rectangle below, the reciprocals have to be dropped,
    // which leaves 1.
    ExpectVector(ComputeCameraScreenParams(1920.0f, 1080.0f), Vector4f(1920, 1080, 1.00052083f, 1.00092593f),
                 1e-6f, "_ScreenParams");
    // An empty rectangle gives no infinities.
    ExpectVector(ComputeCameraScreenParams(0.0f, 0.0f), Vector4f(0, 0, 1, 1), 0.0f, "empty");
}

// The indices are used to write values while the names are plain strings, so nothing but a check
// like this one ties the two together. Reordering either side without the other fails here.
TEST(CameraShaderValues, BuiltinIndicesNameTheirParameters)
{
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinWorldSpaceCameraPos), "_WorldSpaceCameraPos");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinProjectionParams), "_ProjectionParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinScreenParams), "_ScreenParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinZBufferParams), "_ZBufferParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinOrthoParams), "durez_OrthoParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinWorldClipPlanes0), "durez_CameraWorldClipPlanes0");
    // The six clip planes take consecutive indices after the first one, so plane n is addressed as
    // kCameraBuiltinWorldClipPlanes0 + n.
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinWorldClipPlanes0 + 5),
                 "durez_CameraWorldClipPlanes5");
    EXPECT_STREQ(GetBuiltinVectorParamName(kCameraBuiltinHalfStereoSeparation), "durez_HalfStereoSeparation");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kCameraBuiltinWorldToCamera), "durez_WorldToCamera");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kCameraBuiltinCameraToWorld), "durez_CameraToWorld");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kCameraBuiltinCameraProjection), "durez_CameraProjection");
    EXPECT_STREQ(GetBuiltinMatrixParamName(kCameraBuiltinCameraInvProjection), "durez_CameraInvProjection");
}

// Feeds the same matrix to both extraction functions and classifies points whose position is known
// by hand. The plane order it fixes is left, right, bottom, top, near, far, with normals pointing
// into the frustum.
TEST(CameraFrustumPlanes, BothFormsBoundTheFrustum)
{
    Matrix4x4f projection;
    // With a 90 degree field of view and aspect 1, the half-width at depth z is z itself. At z =
    // 50 the frustum spans -50..50 in x and y, so the sample points at 60 lie clearly outside.
    Matrix4x4SetPerspective(projection, 90.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f flip;
    // The projection looks down -Z. Multiplying by this scale on the right negates z before
    // projecting, which lets the sample points below use positive depths.
    Matrix4x4fSetScale(flip, Vector3f(1, 1, -1));
    Matrix4x4f clip;
    Matrix4x4fMultiply(projection, flip, clip); // the camera looks down +Z of this space
    Plane plain[6], robust[6];
    ExtractProjectionPlanes(clip, plain);
    ExtractProjectionPlanesRobustFar(clip, robust);
    struct Case
    {
        Vector3f point;
        int outsidePlane; // -1 inside
    };
    // Apart from the first, each point breaks exactly one plane. For (-60, 0, 50) the signed
    // distance to the left plane is (-60 + 50) / sqrt(2), about -7.07, while the distances to the
    // other five are positive.
    const Case cases[] = {
        {{0, 0, 50}, -1}, {{-60, 0, 50}, 0}, {{60, 0, 50}, 1}, {{0, -60, 50}, 2},
        {{0, 60, 50}, 3}, {{0, 0, 0.5f}, 4}, {{0, 0, 150}, 5},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 6; ++i)
        {
            const bool inside = plain[i].GetDistanceToPoint(c.point) >= 0.0f;
            // Expects true for the planes that are not the point's outsidePlane. With -1 no index
            // matches, so the point has to be inside all six.
            EXPECT_EQ(inside, i != c.outsidePlane) << "plane " << i << " point z " << c.point.z;
            // Unit normals are what make GetDistanceToPoint a real distance; the zero-distance
            // checks after the loop and the comparison with the robust form rely on that scale.
            EXPECT_NEAR(Magnitude(plain[i].normal), 1.0f, 1e-5f);
            EXPECT_NEAR(robust[i].GetDistanceToPoint(c.point), plain[i].GetDistanceToPoint(c.point), 1e-3f);
        }
    }
    // The near plane sits at distance 1, the far plane at 100.
    EXPECT_NEAR(plain[4].GetDistanceToPoint(Vector3f(0, 0, 1)), 0.0f, 1e-4f);
    // The far plane gets a looser tolerance than the near one, since its distance is a hundred
    // times larger and loses more float precision.
    EXPECT_NEAR(plain[5].GetDistanceToPoint(Vector3f(0, 0, 100)), 0.0f, 1e-3f);
}

// Gives each test a null device and permissive render texture caps, installed as globals. SetUp
// and TearDown must stay paired, because the globals refer to members that die with the fixture.
class CameraRenderSetupTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A device that renders every format, so render textures can be created.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        // The caps are filled in before they are handed over by address below. The default HDR
        // format of 2 is also the colour format that the HDR keyword test gives its texture.
        caps.maxRenderTextureSize = 2048;
        caps.npotRT = 2;
        caps.hasDepthRenderTexture = true;
        caps.formats = &formats;
        caps.defaultColorFormat = kRTFormatARGB32;
        caps.defaultHDRColorFormat = 2;
        RenderTexture::SetCapsOverride(&caps);
        SetGfxDevice(&device);
    }
    // Undoes the globals before the members they point to are destroyed. The graphics caps are
    // reset as a whole because a test may change them, as the reversed depth one does; otherwise
    // later tests would see reversed depth.
    void TearDown() override
    {
        ClearGlobalShaderProperties();
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        EngineTest::TearDown();
    }
    Camera* NewCamera(const char* name) { return cameratests::AddTestCamera(NewGameObject(name)); }
    // Returns a reference into the current device values, so it shows what the latest set-up
    // wrote. Copy the result if it has to outlive another set-up.
    const Vector4f& Vector(int index) { return device.GetBuiltinParamValues().vectors[index]; }
    const Matrix4x4f& Matrix(int index) { return device.GetBuiltinParamValues().matrices[index]; }

    GfxDeviceNull device;
    GraphicsCaps formats;
    RenderTextureCaps caps;
};

// Runs the set-up twice with the same camera: first orthographic with the viewport flag, then
// perspective with reversed depth. The second run shows that values are recomputed, not left over
// from the first.
TEST_F(CameraRenderSetupTest, RenderSetupWritesTheCameraBuiltins)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    // A bare surface with a known size stands in for a render texture, so the screen parameters
    // and the viewport have exact expected values. No owning texture is passed with it.
    RenderSurfaceBase surface;
    surface.width = 1920;
    surface.height = 1080;
    surface.isColor = 1;
    RenderSurfaceBase* colors[1] = {&surface};
    CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, nullptr);
    // Size 5 and aspect 2 give the expected 10 and 5 in the ortho parameters. The near 0.3 and far
    // 1000 expected below are not set here; they come with the test camera.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetAspect(2.0f);

    GlobalShaderPassState context;
    // Cleared first, so that the 1 expected after the call can come from the set-up alone and not
    // from earlier device work.
    device.GetBuiltinParamValues().dirty = 0;
    CameraSetupRender(*camera, context, GetCameraRenderMatrices(*camera), kCameraRenderFlagSetupViewport);
    EXPECT_EQ(device.GetBuiltinParamValues().dirty, 1);
    ExpectVector(Vector(kCameraBuiltinScreenParams), Vector4f(1920, 1080, 1.00052083f, 1.00092593f), 1e-6f,
                 "_ScreenParams");
    ExpectVector(Vector(kCameraBuiltinZBufferParams), Vector4f(-3332.333f, 3333.333f, -3.332333f, 3.333333f),
                 0.05f, "_ZBufferParams");
    ExpectVector(Vector(kCameraBuiltinOrthoParams), Vector4f(10, 5, 0, 1), 0.0f, "durez_OrthoParams");
    // The layout checked is (1, near, far, 1/far), with 1/1000 = 0.001 last.
    ExpectVector(Vector(kCameraBuiltinProjectionParams), Vector4f(1, 0.3f, 1000.0f, 0.001f), 1e-6f,
                 "_ProjectionParams");
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 1920, 1080}));
    // The device got the camera's projection, and the inverse built-in is its inverse.
    Matrix4x4f product;
    // A matrix times its inverse is the identity. The small tolerance absorbs the rounding of the
    // inversion, whereas the projection itself is compared with tolerance 0 below.
    Matrix4x4fMultiply(Matrix(kCameraBuiltinCameraProjection), Matrix(kCameraBuiltinCameraInvProjection),
                       product);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(product, kCameraIdentityMatrix, 1e-4f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(Matrix(kCameraBuiltinCameraProjection),
                                               CameraGetProjectionMatrix(*camera), 0.0f));
    // The world clip planes bound the orthographic box: x within -10..10.
    const Vector4f left = Vector(kCameraBuiltinWorldClipPlanes0);
    // A point on a plane satisfies dot(normal, p) + w = 0. At (-10, 0, 0) the y and z terms
    // vanish: with an inward normal x of 1 and w of 10, this is 1 * -10 + 10 = 0.
    EXPECT_NEAR(left.x * -10.0f + left.w, 0.0f, 1e-4f);

    // Perspective now: the last ortho component drops to 0; reversed depth flips _ZBufferParams.
    camera->SetOrthographic(false);
    // This is global state; the fixture's TearDown puts the default caps back.
    GetGraphicsCaps().usesReverseZ = true;
    CameraSetupRender(*camera, context, GetCameraRenderMatrices(*camera), kCameraRenderFlagNone);
    // The orthographic size and aspect are still reported for a perspective camera, so 10 and 5
    // stay and just the last component changes.
    ExpectVector(Vector(kCameraBuiltinOrthoParams), Vector4f(10, 5, 0, 0), 0.0f, "perspective");
    ExpectVector(Vector(kCameraBuiltinZBufferParams), Vector4f(3332.333f, 1.0f, 3.332333f, 0.001f), 0.05f,
                 "reversed");
}

// The HDR state follows the target of the current set-up, both in the camera's flag and in the
// shader keyword bits of the pass state.
TEST_F(CameraRenderSetupTest, FloatingPointTargetSetsTheHDRKeyword)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(texture, nullptr);
    texture->SetColorFormat(2);
    GlobalShaderPassState context;
    // Reads bit 23 of the first keyword word at the time of the call, so the same lambda serves
    // before and after the target changes.
    auto keyword23 = [&] { return (context.keywords.words[0] & (1u << 23)) != 0; };

    camera->SetCurrentTargetTexture(texture);
    CameraSetupRender(*camera, context, GetCameraRenderMatrices(*camera), kCameraRenderFlagNone);
    EXPECT_TRUE(keyword23());
    EXPECT_TRUE(camera->GetTargetIsHDR());

    // The same context is reused on purpose: its bit is still set from the first pass, so the
    // set-up has to clear it for a target that is not HDR, not merely leave it alone.
    camera->SetCurrentTargetTexture(nullptr);
    CameraSetupRender(*camera, context, GetCameraRenderMatrices(*camera), kCameraRenderFlagNone);
    EXPECT_FALSE(keyword23());
    EXPECT_FALSE(camera->GetTargetIsHDR());
    DestroyObjectImmediately(texture);
}

// Two cameras share the doomed texture and a third draws into another one, which separates the
// reset from the log: the disabled camera is reset too, but silently.
TEST_F(CameraRenderSetupTest, DestroyingATargetTextureResetsEveryCameraOnIt)
{
    Camera* active = NewCamera("Active");
    Camera* disabled = NewCamera("Disabled");
    Camera* other = NewCamera("Other");
    ASSERT_NE(active, nullptr);
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(other, nullptr);
    auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    auto* kept = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(kept, nullptr);
    CameraSetTargetTexture(*active, texture);
    CameraSetTargetTexture(*disabled, texture);
    CameraSetTargetTexture(*other, kept);
    disabled->SetEnabled(false);
    ASSERT_EQ(active->GetTargetTexture(), texture);

    // Starts capturing right before the destruction, so the count below covers the messages of
    // that step and not those of the setup.
    LogCapture capture;
    DestroyObjectImmediately(texture);
    EXPECT_EQ(active->GetTargetTexture(), nullptr);
    EXPECT_EQ(disabled->GetTargetTexture(), nullptr);
    // Losing the texture sends the camera back to the screen: its colour buffer is the device's
    // back buffer surface, not null.
    EXPECT_EQ(active->GetTargetColorBuffer(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(active->GetCurrentTargetTexture(), nullptr);
    EXPECT_EQ(other->GetTargetTexture(), kept);
    // Only the active and enabled camera logs.
    EXPECT_EQ(capture.Count("Releasing render texture that is set as Camera.targetTexture!"), 1u);
    DestroyObjectImmediately(kept);
}

// A texture knows how many cameras draw into it: a camera counts on its target until it takes
// another or goes, and a copy of a camera counts as one more.
TEST_F(CameraRenderSetupTest, ATargetTextureHearsWhenACameraStopsDrawingIntoIt)
{
    Camera* first = NewCamera("First");
    Camera* second = NewCamera("Second");
    Camera* copy = NewCamera("Copy");
    ASSERT_TRUE(first && second && copy);
    auto* shared = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    auto* other = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_TRUE(shared != nullptr && other != nullptr);
    EXPECT_FALSE(shared->IsCameraTarget());

    CameraSetTargetTexture(*first, shared);
    CameraSetTargetTexture(*second, shared);
    CameraSetTargetTexture(*second, shared); // the same target again is no second camera
    EXPECT_EQ(shared->GetCameraTargetCount(), 2);
    // The copy had no target before, so taking over the one of second raises the count of shared
    // from 2 to 3.
    ASSERT_TRUE(CameraCopyFrom(*copy, second));
    EXPECT_EQ(shared->GetCameraTargetCount(), 3);

    // A move has to change both sides: shared drops from 3 to 2 while other goes from 0 to 1.
    CameraSetTargetTexture(*first, other);
    EXPECT_EQ(shared->GetCameraTargetCount(), 2);
    EXPECT_EQ(other->GetCameraTargetCount(), 1);
    CameraSetTargetTexture(*copy, nullptr);
    EXPECT_EQ(shared->GetCameraTargetCount(), 1);

    // A destroyed camera tells its target on its way out.
    DestroyObjectImmediately(second);
    // The last camera on shared is gone, so its count is 0 and it no longer reports being a
    // target. The texture other is untouched by this.
    EXPECT_FALSE(shared->IsCameraTarget());
    EXPECT_EQ(other->GetCameraTargetCount(), 1);

    // A target destroyed first leaves its camera nothing to tell.
    DestroyObjectImmediately(other);
    EXPECT_EQ(first->GetTargetTexture(), nullptr);
    // The target of first no longer exists, so destroying the camera here checks that it holds no
    // stale pointer to it. The final count of 0 on shared shows that neither destruction lowers it
    // again.
    DestroyObjectImmediately(first);
    DestroyObjectImmediately(copy);
    EXPECT_EQ(shared->GetCameraTargetCount(), 0);
    DestroyObjectImmediately(shared);
}

// A display that goes away retargets the cameras drawing into a texture that owns one of its
// surfaces (by colour or by depth) and leaves the others alone.
TEST_F(CameraRenderSetupTest, ADisconnectedDisplaysSurfacesSendItsCamerasToTheBackBuffer)
{
    Camera* byColor = NewCamera("ByColor");
    Camera* byDepth = NewCamera("ByDepth");
    Camera* other = NewCamera("Other");
    Camera* onScreen = NewCamera("OnScreen");
    ASSERT_TRUE(byColor && byDepth && other && onScreen);
    auto* display = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    auto* kept = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_TRUE(display != nullptr && kept != nullptr);
    // Without a depth format there would be no depth surface to match, and the half of the test
    // that goes by depth would have nothing to pass.
    display->SetDepthFormat(kDepthFormat24);
    CameraSetTargetTexture(*byColor, display);
    CameraSetTargetTexture(*byDepth, display);
    CameraSetTargetTexture(*other, kept);
    // Both surfaces must exist at this point. A null one would turn the matching calls below into
    // the case where nothing is given.
    ASSERT_NE(display->GetColorSurface(), nullptr);
    ASSERT_NE(display->GetDepthSurface(), nullptr);

    // Null means that no surface was given and must not match a camera without a texture, such as
    // onScreen. The result is the number of cameras retargeted.
    EXPECT_EQ(CamerasForgetDisconnectedSurfaces(nullptr, nullptr), 0);
    EXPECT_EQ(CamerasForgetDisconnectedSurfaces(nullptr, display->GetColorSurface()), 0)
        << "a colour surface given as the depth surface matches nothing";
    EXPECT_EQ(byColor->GetTargetTexture(), display);

    // Both cameras draw into display, so its depth surface alone finds the two of them, whatever
    // their names say.
    EXPECT_EQ(CamerasForgetDisconnectedSurfaces(nullptr, display->GetDepthSurface()), 2);
    EXPECT_EQ(byColor->GetTargetTexture(), nullptr);
    EXPECT_EQ(byDepth->GetTargetTexture(), nullptr);
    EXPECT_EQ(byColor->GetTargetColorBuffer(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(other->GetTargetTexture(), kept);
    EXPECT_EQ(onScreen->GetTargetTexture(), nullptr);

    // Just byColor is put back on the texture, so the match by colour surface has to report 1.
    CameraSetTargetTexture(*byColor, display);
    EXPECT_EQ(CamerasForgetDisconnectedSurfaces(display->GetColorSurface(), nullptr), 1);
    EXPECT_EQ(byColor->GetTargetTexture(), nullptr);
    EXPECT_EQ(other->GetTargetTexture(), kept);
    DestroyObjectImmediately(display);
    DestroyObjectImmediately(kept);
}

// Covers explicit buffers, which behave differently from a target texture: after the release the
// slots become null instead of going to the back buffer.
TEST_F(CameraRenderSetupTest, ReleasedSurfacesAreNoLongerExplicitTargets)
{
    Camera* camera = NewCamera("Buffers");
    ASSERT_NE(camera, nullptr);
    auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(texture, nullptr);
    // The surfaces have to exist before their pointers are collected for SetTargetBuffers.
    ASSERT_TRUE(texture->Create());
    RenderSurfaceBase* colors[1] = {texture->GetColorSurface()};
    ASSERT_NE(colors[0], nullptr);
    // One owner per colour slot, in the same order, naming the texture that the surface belongs
    // to.
    RenderTexture* owners[1] = {texture};
    CameraSetTargetBuffers(*camera, nullptr, 1, colors, texture->GetDepthSurface(), owners);
    ASSERT_EQ(camera->GetTargetColorBuffer(0), colors[0]);

    LogCapture capture;
    // Release drops the surfaces while the texture object lives on, so the camera has to let go of
    // them at this point and not when the texture is destroyed.
    texture->Release();
    EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(camera->GetTargetDepthBuffer(), nullptr);
    // The slot is emptied, not removed, so the count stays at 1 and a caller walking the slots
    // must expect null. The warning below comes once, although a colour and a depth surface were
    // both lost.
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);
    EXPECT_EQ(capture.Count("Releasing a render texture which is being used as a camera target (via "
                            "Camera.SetTargetBuffers) for camera with name 'Buffers'."),
              1u);
    DestroyObjectImmediately(texture);
}

TEST_F(CameraRenderSetupTest, MatrixScopesPutTheDeviceMatricesBack)
{
    Matrix4x4f world = kCameraIdentityMatrix, view = kCameraIdentityMatrix, projection;
    // The matrices are column-major, so element 12 is the x translation and element 13 the y
    // translation. Different offsets in world and view make a swapped restore show up.
    world[12] = 3.0f;
    view[13] = -2.0f;
    Matrix4x4SetPerspective(projection, 40.0f, 1.0f, 0.5f, 20.0f);
    device.SetViewMatrix(view); // resets the world matrix
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    {
        DeviceMatrixScope scope(device);
        LoadFullScreenOrthoMatrix(-1.0f, 1.0f, device);
        // Changes the world matrix as well, so that all three matrices have something to be
        // restored from when the scope ends.
        device.SetWorldMatrix(kCameraIdentityMatrix);
        Matrix4x4f expected;
        Matrix4x4SetOrtho(expected, 0, 1, 0, 1, -1, 1);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetProjectionMatrix(), expected, 0.0f));
        EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetViewMatrix(), kCameraIdentityMatrix, 0.0f));
    }
    // Setting the view resets the world matrix, so this holds only if the scope restores the view
    // before the world.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetViewMatrix(), view, 0.0f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetProjectionMatrix(), projection, 0.0f));
    {
        // This scope is checked for view and projection alone; no claim is made about the world
        // matrix afterwards.
        DeviceViewProjectionMatrixScope scope(device);
        LoadPixelMatrix(Rectf(0, 0, 640, 480), device, true);
        Matrix4x4f expected;
        Matrix4x4SetOrtho(expected, 0, 640, 0, 480, -1, 100);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetProjectionMatrix(), expected, 0.0f));
    }
    EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetProjectionMatrix(), projection, 0.0f));
    EXPECT_TRUE(Matrix4x4fCompareApproximately(device.GetViewMatrix(), view, 0.0f));
}

// Tries a device that is already off (0) and one in mode 2, so the scope has to restore the mode
// it found rather than a fixed one.
TEST_F(CameraRenderSetupTest, SinglePassStereoIsOffInsideTheSuspendScope)
{
    for (int mode : {0, 2})
    {
        device.SetSinglePassStereo(mode);
        {
            SinglePassStereoSuspendScope scope(device);
            EXPECT_EQ(device.GetSinglePassStereoMode(), 0) << mode;
        }
        EXPECT_EQ(device.GetSinglePassStereoMode(), mode);
    }
    device.SetSinglePassStereo(0);
}

// A device that notes the temporary pool's stereo usage when the setup hands it the projection.
class PoolUsageProbe final : public GfxDeviceNull
{
public:
    // Samples the pool before passing the matrix on, which records the usage in force while the
    // set-up is still running. Reading it after the set-up would show just the restored value.
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        seen.push_back(GetRenderBufferManager().GetCameraStereoUsage());
        GfxDeviceNull::SetProjectionMatrix(matrix);
    }
    // One entry per projection matrix received, in order, until the test clears it between cases.
    std::vector<int32_t> seen;
};

// During the render setup the pool carries the camera's stereo usage (0 mono, 1 two eyes, 2 both
// eyes in one pass); the value found before is back afterwards.
TEST_F(CameraRenderSetupTest, RenderSetupGivesThePoolTheCamerasStereoUsage)
{
    // The pool may already exist from outside the test. It is created here only when absent, and
    // the same flag decides at the end whether to remove it.
    const bool ownPool = GetRenderBufferManagerPtr() == nullptr;
    if (ownPool)
    {
        ASSERT_TRUE(InitRenderBufferManager());
    }
    PoolUsageProbe probe;
    // Replaces the fixture's device with a local one, which must be swapped back before this
    // function returns and probe is destroyed.
    SetGfxDevice(&probe);
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        bool stereoRender;
        int singlePassMode;
        int32_t before, during;
    };
    // The columns are stereo camera, device mode, usage before, usage during. {false, 2, 0, 0}
    // shows that a mono camera stays mono on a single-pass device, and {true, 0, 2, 1} that a
    // leftover 2 is replaced by 1 for the set-up and then put back.
    const Case cases[] = {
        {false, 0, 0, 0}, {false, 2, 0, 0}, {true, 0, 0, 1},
        {true, 2, 0, 2},  {true, 0, 2, 1},  {false, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        probe.seen.clear();
        GetRenderBufferManager().SetCameraStereoUsage(c.before);
        camera->SetIsRenderingStereo(c.stereoRender);
        probe.SetSinglePassStereo(c.singlePassMode);
        GlobalShaderPassState context;
        CameraSetupRender(*camera, context, GetCameraRenderMatrices(*camera), kCameraRenderFlagNone);
        // Stops here if the set-up never sent a projection, since calling front() on an empty
        // vector is undefined.
        ASSERT_FALSE(probe.seen.empty());
        EXPECT_EQ(probe.seen.front(), c.during) << c.stereoRender << " " << c.singlePassMode;
        EXPECT_EQ(GetRenderBufferManager().GetCameraStereoUsage(), c.before) << c.before;
    }
    camera->SetIsRenderingStereo(false);
    probe.SetSinglePassStereo(0);
    GetRenderBufferManager().SetCameraStereoUsage(0);
    SetGfxDevice(&device);
    if (ownPool)
        CleanupRenderBufferManager();
}

// The camera-to-world and inverse projection built-ins against fresh inverses of what the device got,
// over more distinct matrices than the set-up keeps inverses of, each set up twice in a row and the
// whole cycle twice, a singular projection (identity) among them: every value matches bit for bit.
TEST_F(CameraRenderSetupTest, RenderSetupInversesMatchFreshInverses)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    GlobalShaderPassState context;
    std::vector<CameraRenderMatrices> all;
    for (int i = 0; i < 7; ++i)
    {
        CameraRenderMatrices m;
        // Field of view and aspect both change with i, from 30 degrees and 1.0 up to 90 degrees
        // and 2.5, so no two of these projections are equal and a reused wrong inverse is noticed.
        Matrix4x4SetPerspective(m.projection, 30.0f + 10.0f * float(i), 1.0f + 0.25f * float(i), 0.1f, 100.0f);
        // The quaternion (0, sin a, 0, cos a) turns by 2a around y, so view i is turned by 0.2 * i
        // radians and stays a rigid transform that can be inverted.
        Matrix4x4fSetTRS(m.view, Vector3f(float(i), -2.0f * float(i), 0.5f),
                         Quaternionf(0.0f, std::sin(0.1f * float(i)), 0.0f, std::cos(0.1f * float(i))),
                         Vector3f(1.0f, 1.0f, 1.0f));
        all.push_back(m);
    }
    Matrix4x4fSetScale(all[3].projection, Vector3f(1.0f, 0.0f, 1.0f)); // no inverse
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < all.size(); ++i)
            for (int again = 0; again < 2; ++again)
            {
                CameraSetCameraShaderProps(*camera, context, all[i]);
                Matrix4x4f inverseProjection;
                // For the singular entry at index 3 the inversion fails, and the expected value
                // becomes the identity, as the set-up must give.
                if (!Matrix4x4Invert(all[i].projection, inverseProjection))
                    Matrix4x4fSetIdentity(inverseProjection);
                Matrix4x4f cameraToWorld;
                // Inverts the world-to-camera matrix the device received, not the view passed in,
                // so the check holds for whatever the set-up sent on.
                if (!Matrix4x4InvertAffine(Matrix(kCameraBuiltinWorldToCamera), cameraToWorld))
                    Matrix4x4fSetIdentity(cameraToWorld);
                // A byte comparison is stricter than a tolerance of 0: it even tells -0 from 0. A
                // kept inverse therefore has to be the exact result of the same inversion.
                EXPECT_EQ(std::memcmp(Matrix(kCameraBuiltinCameraInvProjection).m_Data, inverseProjection.m_Data,
                                      sizeof(inverseProjection.m_Data)),
                          0)
                    << round << " " << i;
                EXPECT_EQ(std::memcmp(Matrix(kCameraBuiltinCameraToWorld).m_Data, cameraToWorld.m_Data,
                                      sizeof(cameraToWorld.m_Data)),
                          0)
                    << round << " " << i;
            }
    // The last matrix set up is the seventh one, so its inverse must still be in place after the
    // loops.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(Matrix(kCameraBuiltinCameraInvProjection),
                                               [&] {
                                                   Matrix4x4f inverse;
                                                   Matrix4x4Invert(all.back().projection, inverse);
                                                   return inverse;
                                               }(),
                                               0.0f));
}

// The rounding of a viewport's corner against the library's floor, over negative, half-way and large
// values (the helper rounds without the library call).
TEST(RoundViewportRect, CornersMatchLibraryFloor)
{
    // The values of 0.49999997 sit just below a half, where adding 0.5 is itself rounded. Around
    // 8388608 and 16777216 floats are spaced so widely that the added half is barely or no longer
    // representable.
    const float values[] = {-1000.5f, -3.5f,   -2.5f,     -1.5f,      -0.5f,      -0.49999997f, -0.25f,
                            0.0f,     0.25f,   0.49999997f, 0.5f,     1.5f,       2.5f,         7.75f,
                            1023.5f,  4096.0f, 8388607.5f, 16777216.0f, -8388607.5f, -16777216.0f};
    for (float x : values)
        for (float y : {-2.5f, 0.5f, 3.25f})
        {
            const Rectf rect(x, y, 10.0f, 20.0f);
            const RectInt r = RoundViewportRect(rect);
            // Half-way values go up, towards positive infinity: -2.5 becomes floor(-2.0) = -2 and
            // 2.5 becomes floor(3.0) = 3.
            EXPECT_EQ(r.x, static_cast<int32_t>(std::floor(x + 0.5f))) << x;
            EXPECT_EQ(r.y, static_cast<int32_t>(std::floor(y + 0.5f))) << y;
            // The size is the rounded far edge minus the rounded corner, not the rounded width.
            // For x = 7.75 the corner is 8 and the far edge 18.25 is cut to 18, which gives 10.
            EXPECT_EQ(r.width, static_cast<int32_t>(x + 10.0f + 0.5f) - r.x) << x;
            EXPECT_EQ(r.height, static_cast<int32_t>(y + 20.0f + 0.5f) - r.y) << y;
        }
}

TEST_F(CameraRenderSetupTest, ViewportHelpersRoundAndTruncate)
{
    struct Case
    {
        Rectf rect;
        RectInt rounded, truncated;
    };
    // In the first row x = 0.4 rounds to 0 and the right edge 10.6 to 11, so the width is 11;
    // truncating gives 0 and 10. Its height truncates to 6, not 5, because the bottom edge 0.6 +
    // 5.5 = 6.1 is what gets cut. In the second row both x edges fall on the same pixel, so the
    // width is 0.
    const Case cases[] = {
        {{0.4f, 0.6f, 10.2f, 5.5f}, {0, 1, 11, 5}, {0, 0, 10, 6}},
        {{99.5f, 0.0f, 0.4f, 1.0f}, {100, 0, 0, 1}, {99, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RoundViewportRect(c.rect), c.rounded) << c.rect.x;
        SetViewportFromRect(device, c.rect);
        EXPECT_EQ(device.GetViewport(), c.truncated) << c.rect.x;
    }
}
} // namespace

// The reflection matrix (world-to-camera with y flipped) goes to the global sheet under the ID the
// registry in use gives "_Reflection", set after set-up: names registered first move that ID away
// from what an earlier test's registry gave it, and a second set-up with another view replaces it.
TEST_F(CameraRenderSetupTest, TheReflectionMatrixGoesUnderTheRegistrysOwnName)
{
    for (int i = 0; i < 37; ++i)
        FastPropertyNameFromString(("_ReflectionTestPadding" + std::to_string(i)).c_str());
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    GlobalShaderPassState context;
    // The second pass uses another position and rotation, so a matrix left over from the first
    // pass would fail the comparison.
    for (int view = 0; view < 2; ++view)
    {
        CameraRenderMatrices m;
        Matrix4x4SetPerspective(m.projection, 60.0f, 1.5f, 0.3f, 500.0f);
        Matrix4x4fSetTRS(m.view, Vector3f(1.0f + float(view), -2.0f, 3.0f * float(view)),
                         Quaternionf(0.0f, std::sin(0.3f * float(view + 1)), 0.0f, std::cos(0.3f * float(view + 1))),
                         Vector3f(1.0f, 1.0f, 1.0f));
        CameraSetCameraShaderProps(*camera, context, m);
        Matrix4x4f flipY;
        Matrix4x4fSetScale(flipY, Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4f expected;
        // The flip is on the right, so y is negated in world space before the camera transform is
        // applied, and not in camera space afterwards.
        Matrix4x4fMultiply(Matrix(kCameraBuiltinWorldToCamera), flipY, expected);
        int count = 0;
        int offset = 0;
        // The ID is looked up from the name on each pass instead of being kept, so the test
        // follows the registry in use.
        const uint32_t* words = GetGlobalShaderProperties().GetValue(FastPropertyNameFromString("_Reflection"),
                                                                     ShaderPropertyKind::Matrix, &count, &offset);
        // Must hold before the comparison below, which reads through the pointer. Null here means
        // that the sheet has no matrix under this ID.
        ASSERT_NE(words, nullptr) << view;
        EXPECT_EQ(std::memcmp(words, expected.m_Data, sizeof(expected.m_Data)), 0) << view;
    }
}
