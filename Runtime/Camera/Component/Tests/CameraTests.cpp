// The camera component: its defaults, the consistency check on what data gives it, the depth
// texture mode, copying, targets and their release, the projection modes and the viewport.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// The tests drive a camera through its setters, free functions, stored bytes and animation
// bindings, and compare what its getters answer, often over tables of cases. A bare surface struct
// gives the camera a target of known size, from which the viewport, aspect and projection checks
// follow. The storage tests write one camera to memory and read it into a second, once by position
// and once through a type tree with a renamed field. Global state that a test changes, such as the
// filter registrar, the screen manager, the graphics caps and the scale factors, is put back at
// its end, because the tests share it.
class CameraTest : public enginetests::EngineTest
{
protected:
    // A refused component already fails the test and comes back as null, so callers assert on the
    // pointer before they use it.
    Camera* NewCamera(const char* name) { return cameratests::AddTestCamera(NewGameObject(name)); }

    // A colour surface of the given size that is not a back buffer: the camera's target size.
    void TargetSurface(Camera& camera, RenderSurfaceBase& surface, int width, int height)
    {
        // The camera keeps a pointer to the surface and not a copy, so the caller's surface has to
        // live as long as the camera uses it.
        surface.width = width;
        surface.height = height;
        surface.isColor = 1;
        RenderSurfaceBase* colors[1] = {&surface};
        RenderTexture* textures[1] = {nullptr};
        // One colour target, no depth surface and no textures: the size can come only from the
        // surface.
        CameraSetTargetBuffers(camera, nullptr, 1, colors, nullptr, textures);
    }
};

TEST_F(CameraTest, NewCameraHasTheResetValues)
{
    Camera* camera = NewCamera("Main");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetClearFlags(), CameraClearFlags::kSkybox);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    // -1 is the lowest value the consistency check accepts; the range is -1 to 3.
    EXPECT_EQ(camera->GetRenderingPath(), -1);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_TRUE(camera->GetAllowHDR());
    EXPECT_TRUE(camera->GetAllowMSAA());
    EXPECT_TRUE(camera->GetTransparencySortFromSettings());
    // The projection starts implicit, so the 60 degree field counts and the lens values below do
    // not: a 24 high sensor at focal length 50 would give about 27 degrees.
    EXPECT_EQ(camera->GetProjectionMode(), CameraProjectionMode::kImplicit);
    EXPECT_EQ(camera->GetSensorSize().x, 36.0f);
    EXPECT_EQ(camera->GetSensorSize().y, 24.0f);
    EXPECT_EQ(camera->GetFocalLength(), 50.0f);
    EXPECT_EQ(camera->GetBackgroundColor().g, 77.0f / 255.0f);
}

// A camera added to a game object (or cloned) asks for the image filters of the behaviours already
// there; one woken after loading does not.
std::vector<GameObject*>* g_RegisteredFilters = nullptr;
// The registrar is a plain function pointer and can carry no state, so the list is reached through
// the global, which must be set before this is installed.
void RecordFilterRegistration(GameObject& gameObject)
{
    g_RegisteredFilters->push_back(&gameObject);
}

TEST_F(CameraTest, ACameraAddedToAGameObjectRegistersItsBehavioursFilters)
{
    std::vector<GameObject*> registered;
    g_RegisteredFilters = &registered;
    // The installed registrar is kept so that it can be put back; the recorder must not be called
    // once the local list is gone.
    const ImageFilterBehaviourRegistrar installed = GetImageFilterBehaviourRegistrar();
    // Installed before the camera is made, because adding the component is what triggers the first
    // registration.
    SetImageFilterBehaviourRegistrar(&RecordFilterRegistration);
    Camera* camera = NewCamera("Added");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(registered, (std::vector<GameObject*>{camera->GetGameObjectPtr()}));
    // Waking after loading must add no entry, while waking after an add or clone adds a second one
    // for the same object.
    camera->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(registered.size(), 1u);
    camera->AwakeFromLoad(kAwakeAfterAddOrClone);
    EXPECT_EQ(registered.size(), 2u);
    SetImageFilterBehaviourRegistrar(installed);
    g_RegisteredFilters = nullptr;
}

TEST_F(CameraTest, ConsistencyCheckRepairsClipPlanesFieldOfViewAndPath)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        bool orthographic;
        float nearIn, farIn, fovIn;
        int pathIn;
        float nearOut, farOut, fovOut;
        int pathOut;
    };
    // Each row gives the values put in and then those expected after the check. An infinite far
    // plane takes the default 1000 first; with near at 2000 that is still too close, so it becomes
    // 2000.01. At FLT_MAX no finite far lies beyond near, so near steps down one float instead.
    const Case cases[] = {
        // A perspective near of 0 becomes 0.01; an orthographic camera keeps it.
        {false, 0.0f, 100.0f, 60.0f, 1, 0.01f, 100.0f, 60.0f, 1},
        {true, 0.0f, 100.0f, 60.0f, 1, 0.0f, 100.0f, 60.0f, 1},
        // A far plane equal to near moves just past it.
        {false, 5.0f, 5.0f, 60.0f, 3, 5.0f, 5.01f, 60.0f, 3},
        {true, -2.0f, -3.0f, 60.0f, 0, -2.0f, -1.99f, 60.0f, 0},
        // Fields of view beyond the limits, and rendering paths beyond -1..3.
        {false, 0.3f, 1000.0f, 200.0f, 7, 0.3f, 1000.0f, 179.0f, 3},
        {false, 0.3f, 1000.0f, 0.0f, -5, 0.3f, 1000.0f, 1e-5f, -1},
        {false, 0.3f, 1000.0f, NAN, 2, 0.3f, 1000.0f, 1e-5f, 2},
        // Non-finite planes take the defaults (an orthographic camera as well).
        {true, NAN, INFINITY, 60.0f, 0, 0.3f, 1000.0f, 60.0f, 0},
        {false, -INFINITY, NAN, 60.0f, 0, 0.3f, 1000.0f, 60.0f, 0},
        {true, 2000.0f, INFINITY, 60.0f, 0, 2000.0f, 2000.01f, 60.0f, 0},
        // Where 0.01 is below the float spacing, far still ends up beyond near, and finite.
        {true, 1e30f, 0.0f, 60.0f, 0, 1e30f, std::nextafter(1e30f, INFINITY), 60.0f, 0},
        {true, FLT_MAX, 0.0f, 60.0f, 0, std::nextafter(FLT_MAX, 0.0f), FLT_MAX, 60.0f, 0},
    };
    for (const Case& c : cases)
    {
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearIn);
        camera->SetFar(c.farIn);
        // A valid field of view is set first, so each row starts from the same value before the
        // raw one is stored.
        camera->SetFov(60.0f);
        camera->SetRenderingPath(c.pathIn);
        // The setter clamps by itself; the stored value from data reaches the check unclamped.
        camera->SetFovForData(c.fovIn);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(camera->GetNear(), c.nearOut) << c.nearIn << " " << c.orthographic;
        // EXPECT_FLOAT_EQ accepts values a few float steps apart, so it could not tell far from
        // near in the 1e30 and FLT_MAX rows. This strict comparison does.
        EXPECT_GT(camera->GetFar(), camera->GetNear()) << c.nearIn;
        EXPECT_TRUE(std::isfinite(camera->GetFar())) << c.nearIn;
        EXPECT_FLOAT_EQ(camera->GetFar(), c.farOut) << c.farIn;
        EXPECT_FLOAT_EQ(camera->GetFov(), c.fovOut) << c.fovIn;
        EXPECT_EQ(camera->GetRenderingPath(), c.pathOut) << c.pathIn;
    }
}

TEST_F(CameraTest, FieldOfViewSetterClamps)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    // The limits are 1e-5 and 179 degrees, and a value between them is stored as it is. The
    // comparison is exact because a clamped value is the limit itself.
    const float cases[][2] = {{200.0f, 179.0f}, {0.0f, 1e-5f}, {-3.0f, 1e-5f}, {45.0f, 45.0f}};
    for (const auto& c : cases)
    {
        camera->SetFov(c[0]);
        EXPECT_EQ(camera->GetFov(), c[1]) << c[0];
    }
}

TEST_F(CameraTest, MotionVectorsWithoutDepthAddDepthWithOneWarning)
{
    Camera* camera = NewCamera("Eye");
    ASSERT_NE(camera, nullptr);
    const char* warning = "Motion vectors require depth texture for camera with name 'Eye'.";
    {
        LogCapture capture;
        // Motion vectors are bit 4 and depth is bit 1, so the mode becomes 4 | 1 = 5. The warning
        // carries the game object's name.
        camera->SetDepthTextureMode(kCameraDepthTextureModeMotionVectors);
        EXPECT_EQ(camera->GetDepthTextureMode(), 5u);
        EXPECT_EQ(capture.Count(warning), 1u);
    }
    {
        LogCapture capture;
        // With depth already in the mask there is nothing to add and no warning.
        camera->SetDepthTextureMode(kCameraDepthTextureModeMotionVectors | kCameraDepthTextureModeDepth);
        camera->SetDepthTextureMode(kCameraDepthTextureModeDepthNormals);
        // The setter replaces the mask: only 2 is left, with neither motion vectors nor depth from
        // the call before.
        EXPECT_EQ(camera->GetDepthTextureMode(), 2u);
        EXPECT_EQ(capture.Count("Motion vectors"), 0u);
    }
}

TEST_F(CameraTest, SettingOrthographicToItsValueDoesNotDirtyTheProjection)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    Matrix4x4f custom = kCameraIdentityMatrix;
    // The 3 in the first element marks the custom matrix, so its presence or absence shows which
    // projection answers.
    custom[0] = 3.0f;
    CameraSetProjectionMatrix(*camera, custom);
    camera->SetOrthographic(false); // unchanged: the custom projection stays
    EXPECT_EQ(camera->GetProjectionMode(), CameraProjectionMode::kCustom);
    EXPECT_EQ(CameraGetProjectionMatrix(*camera)[0], 3.0f);
    // A real change drops the custom projection and goes back to the implicit one.
    camera->SetOrthographic(true);
    EXPECT_EQ(camera->GetProjectionMode(), CameraProjectionMode::kImplicit);
    EXPECT_NE(CameraGetProjectionMatrix(*camera)[0], 3.0f);
}

TEST_F(CameraTest, CopyFromCopiesTheStateButNotEnabledOrCallbacks)
{
    Camera* source = NewCamera("Source");
    Camera* copy = NewCamera("Copy");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    // The values copied here differ from a new camera's, so finding them on the copy proves that
    // they were copied.
    source->SetCullingMask(0x30u);
    source->SetClearFlags(CameraClearFlags::kSolidColor);
    source->SetFov(33.0f);
    Matrix4x4f view = kCameraIdentityMatrix;
    view[12] = 4.0f;
    CameraSetWorldToCameraMatrix(*source, view);
    RenderSurfaceBase surface;
    TargetSurface(*source, surface, 64, 32);
    // The layer and the position belong to the game object and its transform, not to the camera,
    // and the copy takes them as well.
    GameObjectSetLayer(source->GetGameObject(), 9);
    static_cast<Transform*>(GameObjectGetTransform(source->GetGameObject()))->SetPosition(Vector3f(1, 2, 3));
    // The source stays enabled, so a copied enabled state would show as true on the target.
    copy->SetEnabled(false);
    int calls = 0;
    // The callback is registered on the copy alone. It must survive the copy, and the counter
    // shows that it is still called.
    copy->AddRenderCallback([](Camera&, void* object) { ++*static_cast<int*>(object); }, &calls,
                            CameraRenderEvent::kBeforeRendering);

    ASSERT_TRUE(CameraCopyFrom(*copy, source));
    EXPECT_EQ(copy->GetCullingMask(), 0x30u);
    EXPECT_EQ(copy->GetClearFlags(), CameraClearFlags::kSolidColor);
    EXPECT_EQ(copy->GetFov(), 33.0f);
    EXPECT_EQ(CameraGetWorldToCameraMatrix(*copy)[12], 4.0f);
    // The address is compared: both cameras now target the very same surface.
    EXPECT_EQ(copy->GetTargetColorBuffer(0), &surface);
    EXPECT_FALSE(copy->GetEnabled());
    EXPECT_EQ(copy->GetGameObject().GetLayer(), 9u);
    const Vector3f position =
        static_cast<Transform*>(GameObjectGetTransform(copy->GetGameObject()))->GetPosition();
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_EQ(copy->GetRenderCallbackCount(), 1u);
    copy->InvokeRenderCallbacks(CameraRenderEvent::kBeforeRendering);
    EXPECT_EQ(calls, 1);
}

// A null source is refused before anything is written: the call returns false, logs once and
// leaves the field of view at 20, not at the default 60.
TEST_F(CameraTest, CopyFromNullLogsAndChangesNothing)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    camera->SetFov(20.0f);
    LogCapture capture;
    EXPECT_FALSE(CameraCopyFrom(*camera, nullptr));
    EXPECT_EQ(capture.Count("Camera to copy from must not be null"), 1u);
    EXPECT_EQ(camera->GetFov(), 20.0f);
}

TEST_F(CameraTest, PixelRectFollowsTheViewportAndIsClippedToTheTarget)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    RenderSurfaceBase surface;
    struct Case
    {
        int width, height;
        Rectf viewport, pixels;
        float aspect;
    };
    // The viewport is scaled by the target size and then clipped. In row two x is 90 and the width
    // would be 50, but only 10 pixels remain up to 100, so the aspect is 10 / 100 = 0.1. A
    // negative origin loses the part before 0. A viewport wholly to the right keeps x at 200 with
    // width 0.
    const Case cases[] = {
        {1920, 1080, {0.5f, 0.0f, 0.5f, 1.0f}, {960.0f, 0.0f, 960.0f, 1080.0f}, 960.0f / 1080.0f},
        {100, 100, {0.9f, 0.0f, 0.5f, 1.0f}, {90.0f, 0.0f, 10.0f, 100.0f}, 0.1f},
        {100, 100, {-0.5f, -0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 50.0f, 50.0f}, 1.0f},
        {100, 50, {2.0f, 0.0f, 1.0f, 1.0f}, {200.0f, 0.0f, 0.0f, 50.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        TargetSurface(*camera, surface, c.width, c.height);
        CameraSetRect(*camera, c.viewport);
        const Rectf pixels = CameraGetPixelRect(*camera, false, false);
        EXPECT_FLOAT_EQ(pixels.x, c.pixels.x) << c.viewport.x;
        EXPECT_FLOAT_EQ(pixels.y, c.pixels.y);
        EXPECT_FLOAT_EQ(pixels.width, c.pixels.width) << c.viewport.x;
        EXPECT_FLOAT_EQ(pixels.height, c.pixels.height);
        // The aspect comes from the clipped rectangle, not from the viewport that was asked for.
        EXPECT_FLOAT_EQ(CameraGetAspect(*camera), c.aspect) << c.viewport.x;
    }
    // The last row is still in force: zero width, with the full height of 50.
    EXPECT_EQ(camera->GetPixelWidth(), 0);
    EXPECT_EQ(camera->GetPixelHeight(), 50);
}

TEST_F(CameraTest, PixelRectSetterOnAZeroTargetGivesAZeroViewport)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    RenderSurfaceBase surface;
    // A target of height 0 cannot be used to normalise a pixel rectangle, so the whole viewport
    // becomes zero, including x and width, although the target is 200 wide.
    TargetSurface(*camera, surface, 200, 0);
    camera->SetPixelRect(Rectf(10.0f, 10.0f, 50.0f, 50.0f));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(CameraGetAspect(*camera), 1.0f); // a zero height gives aspect 1
    EXPECT_FALSE(camera->IsValidToRender());

    TargetSurface(*camera, surface, 200, 100);
    camera->SetPixelRect(Rectf(50.0f, 25.0f, 100.0f, 50.0f));
    // Pixels over target size: 50 / 200 and 25 / 100 give 0.25, 100 / 200 and 50 / 100 give 0.5.
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.25f, 0.25f, 0.5f, 0.5f));
}

TEST_F(CameraTest, PhysicalCameraTakesItsFieldOfViewFromTheLens)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    RenderSurfaceBase surface;
    // 1500 by 1000 has the aspect of the 36 by 24 sensor, 1.5, so fitting the sensor to the target
    // does not alter the angle.
    TargetSurface(*camera, surface, 1500, 1000);
    camera->SetUsePhysicalProperties(true);
    ASSERT_TRUE(camera->GetUsePhysicalProperties());
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);
    // Twice the angle whose tangent is half the sensor height over the focal length, 12 / 50 =
    // 0.24, turned into degrees: about 26.99.
    const float expected = 2.0f * std::atan(12.0f / 50.0f) * 57.2957795f;
    EXPECT_NEAR(camera->GetFov(), expected, 1e-3f);
    EXPECT_NEAR(camera->GetFov(), 26.99f, 0.01f);
    // The projection's vertical angle: sensor width over aspect, the same here.
    const Matrix4x4f& projection = CameraGetProjectionMatrix(*camera);
    // Element 5 of a perspective matrix is 1 / tan(half the vertical angle), so this takes the
    // angle back out of the matrix.
    const float vertical = 2.0f * std::atan(1.0f / projection[5]) * 57.2957795f;
    EXPECT_NEAR(vertical, expected, 1e-3f);
    EXPECT_NEAR(camera->GetPhysicalFieldOfView(), expected, 1e-3f);

    // The lens shift moves the projection's centre.
    camera->SetLensShift(Vector2f(0.25f, 0.1f));
    const Matrix4x4f& shifted = CameraGetProjectionMatrix(*camera);
    // The shift is a fraction of the sensor and clip space spans 2, so 0.25 becomes 0.5.
    EXPECT_FLOAT_EQ(shifted[8], 0.5f);
    // The vertical shift is also scaled by the target aspect over the sensor's aspect: 1.5 * 24 /
    // 36 = 1, which leaves 0.2 here.
    EXPECT_FLOAT_EQ(shifted[9], 2.0f * 0.1f * 1.5f * 24.0f / 36.0f);

    // A focal length of 0.0001 is clamped so the field of view stays below 179 degrees.
    camera->SetFocalLength(0.0001f);
    // The shortest focal length is half the sensor height over tan(89.5 degrees), about 12 /
    // 114.588 = 0.105.
    EXPECT_NEAR(camera->GetFocalLength(), 12.0f / 114.58831f, 1e-6f);
    EXPECT_NEAR(camera->GetFov(), 179.0f, 0.01f);

    // Setting the field of view moves the focal length back.
    camera->SetFov(90.0f);
    // At 90 degrees tan(45 degrees) is 1, so the focal length equals half the sensor height, 12.
    EXPECT_NEAR(camera->GetFocalLength(), 12.0f, 1e-4f);
    camera->SetUsePhysicalProperties(false);
    EXPECT_EQ(camera->GetProjectionMode(), CameraProjectionMode::kImplicit);
}

TEST_F(CameraTest, ObliqueProjectionLeavesTheSkyboxProjectionImplicit)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    Matrix4x4f plain;
    // The matrix has far plane 80 while the camera's own is still 1000, so the skybox checks can
    // tell which of the two was used.
    Matrix4x4SetPerspective(plain, 50.0f, 2.0f, 0.5f, 80.0f);
    CameraSetProjectionMatrix(*camera, plain);
    // Not oblique: the skybox takes it, with its own near and the camera's far plane.
    Matrix4x4f sky = camera->GetSkyboxProjectionMatrix(2.0f);
    EXPECT_FLOAT_EQ(sky[0], plain[0]);
    // The usual depth terms with near 2 and far 1000: -1002 / 998 here, and -4000 / 998 in element
    // 14.
    EXPECT_FLOAT_EQ(sky[10], -(2.0f + 1000.0f) / (1000.0f - 2.0f));
    EXPECT_FLOAT_EQ(sky[14], -2.0f * 2.0f * 1000.0f / (1000.0f - 2.0f));

    camera->ResetProjectionMatrix();
    Matrix4x4f oblique = plain;
    // Element 2 is zero in an ordinary perspective matrix; a value there makes the projection
    // count as oblique.
    oblique[2] = 0.3f;
    CameraSetProjectionMatrix(*camera, oblique);
    EXPECT_EQ(CameraGetProjectionMatrix(*camera)[2], 0.3f);
    sky = camera->GetSkyboxProjectionMatrix(0.3f);
    // The camera itself keeps the oblique matrix, but the skybox gets one built from the camera's
    // fields: 60 degrees, its aspect and the near plane passed in.
    EXPECT_EQ(sky[2], 0.0f);
    Matrix4x4f implicit;
    Matrix4x4SetPerspective(implicit, 60.0f, camera->GetAspect(), 0.3f, 1000.0f);
    EXPECT_FLOAT_EQ(sky[0], implicit[0]);
    EXPECT_FLOAT_EQ(sky[5], implicit[5]);
}

TEST_F(CameraTest, ValidToRenderNeedsASoundViewportAndProjection)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        bool orthographic;
        float nearDistance, farDistance;
        Rectf viewport;
        bool valid;
    };
    // A near plane of 0 is valid for an orthographic camera only, and equal planes leave no depth.
    // Viewports that start at 1, or end at 0 because x is -1 with width 1, miss the target and are
    // invalid. One that only partly overlaps it is valid.
    const Case cases[] = {
        {false, 0.3f, 1000.0f, {0, 0, 1, 1}, true},  {false, 0.0f, 1000.0f, {0, 0, 1, 1}, false},
        {true, 0.0f, 1000.0f, {0, 0, 1, 1}, true},   {true, 5.0f, 5.0f, {0, 0, 1, 1}, false},
        {false, 0.3f, 1000.0f, {1, 0, 1, 1}, false}, {false, 0.3f, 1000.0f, {-1, 0, 1, 1}, false},
        {false, 0.3f, 1000.0f, {0, 0, 0, 1}, false}, {false, 0.3f, 1000.0f, {0.5f, 0.5f, 1, 1}, true},
    };
    for (const Case& c : cases)
    {
        // The consistency check is not run here, so the faulty planes reach IsValidToRender as
        // they were set.
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearDistance);
        camera->SetFar(c.farDistance);
        CameraSetRect(*camera, c.viewport);
        EXPECT_EQ(camera->IsValidToRender(), c.valid)
            << c.orthographic << " " << c.nearDistance << " " << c.viewport.x << " " << c.viewport.width;
    }
}

TEST_F(CameraTest, RenderCallbacksAreKeptOnceAndRunInOrderForTheirEvent)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    std::vector<int> order;
    struct Tag
    {
        std::vector<int>* order;
        int value;
    };
    Tag a{&order, 1}, b{&order, 2};
    // The same function serves all registrations, so an entry is identified by function, object
    // and event together.
    auto record = [](Camera&, void* object)
    {
        auto* tag = static_cast<Tag*>(object);
        tag->order->push_back(tag->value);
    };
    camera->AddRenderCallback(record, &a, CameraRenderEvent::kBeforeCulling);
    camera->AddRenderCallback(record, &b, CameraRenderEvent::kBeforeCulling);
    camera->AddRenderCallback(record, &a, CameraRenderEvent::kBeforeCulling); // duplicate
    // The same function and object for another event is a separate entry, which brings the count
    // to 3 and not 2.
    camera->AddRenderCallback(record, &a, CameraRenderEvent::kAfterRendering);
    EXPECT_EQ(camera->GetRenderCallbackCount(), 3u);
    camera->InvokeRenderCallbacks(CameraRenderEvent::kBeforeCulling);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Only the entry for this event goes. Culling then runs 2 alone, and the after-rendering event
    // still runs 1.
    camera->RemoveRenderCallback(record, &a, CameraRenderEvent::kBeforeCulling);
    order.clear();
    camera->InvokeRenderCallbacks(CameraRenderEvent::kBeforeCulling);
    camera->InvokeRenderCallbacks(CameraRenderEvent::kAfterRendering);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(CameraTest, SavedMatricesComeBackAndMarkTheProjectionDirty)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    // Reading the projection before the save also brings it up to date, and gives the value that
    // the restored camera must compute again.
    const float before = CameraGetProjectionMatrix(*camera)[5];
    const CameraMatrixState saved = CameraSaveMatrices(*camera);
    Matrix4x4f custom = kCameraIdentityMatrix;
    custom[5] = 7.0f;
    CameraSetProjectionMatrix(*camera, custom);
    Matrix4x4f view = kCameraIdentityMatrix;
    view[13] = 2.0f;
    CameraSetWorldToCameraMatrix(*camera, view);
    EXPECT_EQ(CameraGetProjectionMatrix(*camera)[5], 7.0f);
    // The restore brings back the implicit mode along with the matrices, so the projection is
    // worked out anew and no trace of the 7 is left.
    CameraRestoreMatrices(*camera, saved);
    EXPECT_EQ(camera->GetProjectionMode(), CameraProjectionMode::kImplicit);
    EXPECT_FLOAT_EQ(CameraGetProjectionMatrix(*camera)[5], before);
    EXPECT_EQ(CameraGetWorldToCameraMatrix(*camera)[13], 0.0f);
}
} // namespace

namespace
{
TEST_F(CameraTest, StoredFormHasItsFieldsInOrderAndRoundTrips)
{
    Camera* source = NewCamera("Source");
    ASSERT_NE(source, nullptr);
    TypeTree tree;
    // The field list is checked in order because the untyped read further down goes by position: a
    // field moved, added or dropped changes the layout of the stored bytes.
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        char flags[16];
        // The bits of 0xC000 are left out of the comparison, and the rest is printed in
        // hexadecimal, as in the expected list.
        std::snprintf(flags, sizeof(flags), "%x", it.GetNode().m_MetaFlag & ~0xC000u);
        std::string line = std::string(it.Name()) + " " + it.Type() + " " + flags;
        // The culling mask is stored as a nested field, so its one child is added to the line with
        // its own flags.
        if (std::string(it.Name()) == "m_CullingMask")
        {
            const TypeTreeIterator bits = it.FirstChild();
            std::snprintf(flags, sizeof(flags), "%x", bits.GetNode().m_MetaFlag);
            line += std::string(" (") + bits.Name() + " " + bits.Type() + " " + flags + ")";
        }
        fields.push_back(line);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Enabled UInt8 101",
                          "m_ClearFlags unsigned int 0",
                          "m_BackGroundColor ColorRGBA 0",
                          "m_projectionMatrixMode int 0",
                          "m_SensorSize Vector2f 200000",
                          "m_LensShift Vector2f 200000",
                          "m_FocalLength float 800000",
                          "m_NormalizedViewPortRect Rectf 0",
                          "near clip plane float 0",
                          "far clip plane float 0",
                          "field of view float 800000",
                          "orthographic bool 0",
                          "orthographic size float 0",
                          "m_Depth float 0",
                          "m_CullingMask BitField 0 (m_Bits unsigned int 400001)",
                          "m_RenderingPath int 800000",
                          "m_TargetTexture PPtr<RenderTexture> 0",
                          "m_TargetDisplay int 800000",
                          "m_TargetEye int 0",
                          "m_HDR bool 0",
                          "m_AllowMSAA bool 0",
                          "m_AllowDynamicResolution bool 800000",
                          "m_ForceIntoRT bool 0",
                          "m_OcclusionCulling bool 0",
                          "m_StereoConvergence float 0",
                          "m_StereoSeparation float 0",
                      }));
    const RenamedFieldNameSet* former =
        FindRenamedFieldSet(GetRenamedFieldRegistry(), "Camera", "orthographic");
    ASSERT_NE(former, nullptr);
    // The registry must know the former name, or data stored under it would not find the field.
    EXPECT_EQ(former->count("is ortho graphic"), 1u);

    // The values written from here on differ from the defaults of a new camera, so a field that is
    // not stored or not read shows up in the copy.
    source->SetClearFlags(CameraClearFlags::kDepth);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetUsePhysicalProperties(true);
    source->SetSensorSize(Vector2f(30.0f, 20.0f));
    source->SetLensShift(Vector2f(0.1f, -0.2f));
    source->SetFocalLength(35.0f);
    CameraSetRect(*source, Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    source->SetNear(0.5f);
    source->SetFar(300.0f);
    source->SetOrthographicSize(7.0f);
    source->SetDepth(-2.0f);
    source->SetCullingMask(0x00F0F00Fu);
    source->SetRenderingPath(3);
    source->SetTargetEye(1);
    source->SetAllowHDR(false);
    source->SetAllowMSAA(false);
    source->SetAllowDynamicResolution(true);
    source->SetForceIntoRT(true);
    source->SetUseOcclusionCulling(false);
    source->SetStereoConvergence(4.0f);
    source->SetStereoSeparation(0.05f);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    Camera* copy = NewCamera("Copy");
    ASSERT_NE(copy, nullptr);
    // The bytes carry no description of themselves, so they have to be read with the same flags
    // they were written with.
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    EXPECT_EQ(copy->GetClearFlags(), CameraClearFlags::kDepth);
    EXPECT_EQ(copy->GetBackgroundColor().b, 0.3f);
    EXPECT_EQ(copy->GetProjectionMode(), CameraProjectionMode::kPhysical);
    EXPECT_EQ(copy->GetSensorSize().x, 30.0f);
    EXPECT_EQ(copy->GetLensShift().y, -0.2f);
    EXPECT_EQ(copy->GetFocalLength(), 35.0f);
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    EXPECT_EQ(copy->GetNear(), 0.5f);
    EXPECT_EQ(copy->GetFar(), 300.0f);
    // In physical mode the field of view follows from the lens, so it is compared with the
    // source's and not with a number set above.
    EXPECT_EQ(copy->GetFov(), source->GetFov());
    EXPECT_EQ(copy->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(copy->GetDepth(), -2.0f);
    EXPECT_EQ(copy->GetCullingMask(), 0x00F0F00Fu);
    EXPECT_EQ(copy->GetRenderingPath(), 3);
    EXPECT_EQ(copy->GetTargetEye(), 1);
    EXPECT_FALSE(copy->GetAllowHDR());
    EXPECT_FALSE(copy->GetAllowMSAA());
    EXPECT_TRUE(copy->GetAllowDynamicResolution());
    EXPECT_TRUE(copy->GetForceIntoRT());
    EXPECT_FALSE(copy->GetUseOcclusionCulling());
    EXPECT_EQ(copy->GetStereoConvergence(), 4.0f);
    EXPECT_EQ(copy->GetStereoSeparation(), 0.05f);

    // Every prefix of the bytes is read without harm, and the check makes the result sound.
    LogCapture quiet; // each cut is refused with a log line
    // The cuts start with no bytes at all and go up in steps of three, so they also fall inside
    // fields.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        dynamic_array<uint8_t> part(kMemTempAlloc);
        part.assign(bytes.begin(), bytes.begin() + cut);
        // The result is ignored, as a cut read is expected to fail. The same camera is used
        // throughout, so each read starts from what the earlier ones left.
        ReadObjectFromMemory(*copy, part, kTransferCopyState);
        // A read that stops early can leave a mix of old and new values. The check has to bring
        // the field of view into its limits and far beyond near before the camera is used.
        copy->CheckConsistency();
        EXPECT_GE(copy->GetFov(), kCameraMinFieldOfView);
        EXPECT_LE(copy->GetFov(), kCameraMaxFieldOfView);
        EXPECT_GT(copy->GetFar(), copy->GetNear());
    }
}

TEST_F(CameraTest, AnimatedFieldOfViewFollowsThePhysicalLens)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    GenericPropertyBinding* binding = Camera::GetAnimationBindingForTests();
    ASSERT_NE(binding, nullptr);
    GenericBinding fov, focal;
    ASSERT_TRUE(binding->ResolveAttribute("field of view", false, fov));
    ASSERT_TRUE(binding->ResolveAttribute("m_FocalLength", false, focal));
    BoundCurve fovCurve, focalCurve;
    // The curve holds the object it writes to, and the set and get calls below take only the
    // curve, so this comes before them.
    fovCurve.targetObject = camera;
    focalCurve.targetObject = camera;
    ASSERT_NE(binding->BindAttribute(*camera, fov, fovCurve), nullptr);
    ASSERT_NE(binding->BindAttribute(*camera, focal, focalCurve), nullptr);

    // The animated value goes straight to the camera, and reading through the binding gives the
    // same value back.
    binding->SetValue(fovCurve, 40.0f);
    EXPECT_EQ(camera->GetFov(), 40.0f);
    EXPECT_EQ(binding->GetValue(fovCurve), 40.0f);
    binding->SetValue(focalCurve, 30.0f);
    EXPECT_EQ(camera->GetFocalLength(), 30.0f);
    EXPECT_EQ(camera->GetFov(), 40.0f); // not physical: the focal length alone

    // From here the field of view is an outcome of the lens: animating the focal length moves it,
    // and animating it directly has no effect.
    camera->SetUsePhysicalProperties(true);
    binding->SetValue(focalCurve, 12.0f);
    EXPECT_NEAR(binding->GetValue(fovCurve), 90.0f, 1e-3f); // 2 atan(12 / 12)
    EXPECT_NEAR(camera->GetFov(), 90.0f, 1e-3f);
    binding->SetValue(fovCurve, 10.0f); // ignored in physical mode
    EXPECT_NEAR(camera->GetFov(), 90.0f, 1e-3f);
}
} // namespace

namespace
{
TEST_F(CameraTest, JoiningTheRenderManagerStartsTheMotionVectorState)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
    // Away from the origin the view is not the identity, so the expected product cannot be
    // confused with the values planted below.
    transform->SetPosition(Vector3f(2.0f, 0.0f, -4.0f));
    // These identity matrices are planted so that the reset has something wrong to replace.
    camera->SetNonJitteredProjectionMatrix(kCameraIdentityMatrix);
    camera->SetCurrentViewProjectionMatrix(kCameraIdentityMatrix);
    camera->ResetMotionVectorState();

    // No device: the projection stays in its own form.
    Matrix4x4f expected;
    // The projection is the left factor, as for the eye matrices, so a point goes through the view
    // first.
    Matrix4x4fMultiply(CameraGetProjectionMatrix(*camera), CameraGetWorldToCameraMatrix(*camera), expected);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(camera->GetCurrentViewProjectionMatrix(), expected, 1e-6f));
    // Previous equals current after the reset, so the first frame shows no motion from the camera.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(camera->GetPreviousViewProjectionMatrix(), expected, 1e-6f));
    EXPECT_FALSE(Matrix4x4fCompareApproximately(expected, kCameraIdentityMatrix, 1e-3f));
    // The explicit non-jittered projection is dropped: the projection answers again.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(camera->GetNonJitteredProjectionMatrix(),
                                               CameraGetProjectionMatrix(*camera), 0.0f));
    EXPECT_EQ(camera->GetVelocity().x, 0.0f);

    // The view follows the transform: camera position is the transform's, looking down -Z.
    const Vector3f position = camera->GetPosition();
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, -4.0f, 1e-5f);
    // The point lies 4 units in front of the camera at z = -4, and view space looks down -Z, so
    // its view z is -4.
    const Vector3f ahead = CameraGetWorldToCameraMatrix(*camera).MultiplyPoint3(Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(ahead.z, -4.0f, 1e-5f);

    // Current becomes previous at the end of a frame.
    Matrix4x4f next = kCameraIdentityMatrix;
    next[12] = 9.0f;
    camera->SetCurrentViewProjectionMatrix(next);
    // The end-of-frame step copies the marked matrix, so the 9 must turn up as the previous one.
    camera->CopyCurrentToPreviousViewProjection();
    EXPECT_EQ(camera->GetPreviousViewProjectionMatrix()[12], 9.0f);
}
} // namespace

namespace
{
TEST_F(CameraTest, ShaderNearAndFarComeFromACustomProjection)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        const char* name;
        bool orthographic, oblique;
        float nearDistance, farDistance;
    };
    // The planes are read back out of the matrix. The oblique row is built with 2 and 9 but
    // expects 0.3 and 1000: such a matrix no longer yields them, so the camera's own fields
    // answer.
    const Case cases[] = {
        {"perspective", false, false, 0.5f, 80.0f},
        {"orthographic", true, false, -3.0f, 12.0f},
        {"oblique keeps the fields", false, true, 0.3f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        if (c.orthographic)
            Matrix4x4SetOrtho(m, -1, 1, -1, 1, c.nearDistance, c.farDistance);
        else
            Matrix4x4SetPerspective(m, 50.0f, 1.5f, c.oblique ? 2.0f : c.nearDistance,
                                    c.oblique ? 9.0f : c.farDistance);
        if (c.oblique)
            m[2] = 0.25f;
        CameraSetProjectionMatrix(*camera, m);
        EXPECT_NEAR(camera->GetProjectionNear(), c.nearDistance, 1e-3f) << c.name;
        // The tolerance is wider than for near, since with far much larger than near the depth
        // terms lie close together and lose precision.
        EXPECT_NEAR(camera->GetProjectionFar(), c.farDistance, 1e-2f) << c.name;
    }
    // An implicit projection answers the fields directly.
    camera->ResetProjectionMatrix();
    camera->SetNear(2.0f);
    EXPECT_EQ(camera->GetProjectionNear(), 2.0f);
}

TEST_F(CameraTest, FrustumSizesAndLensOffset)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    camera->SetAspect(2.0f);
    camera->SetFov(90.0f);
    Vector2f size = camera->GetFrustumSize(10.0f);
    // At distance 10 and 90 degrees the height is 2 * 10 * tan(45 degrees) = 20, and aspect 2
    // makes the width 40.
    EXPECT_NEAR(size.y, 20.0f, 1e-4f);
    EXPECT_NEAR(size.x, 40.0f, 1e-4f);
    // At the far plane, 1000, the height is 2000 and the width 4000.
    EXPECT_NEAR(camera->GetFarPlaneWorldSpaceWidth(), 2000.0f * 2.0f, 0.5f);
    // Outside physical mode there is no lens shift, so the offset points straight ahead.
    EXPECT_EQ(camera->GetPhysicalLensOffset(), Vector3f(0, 0, 1));

    // A custom projection measures its far corners: the same frustum gives the same width.
    Matrix4x4f custom;
    Matrix4x4SetPerspective(custom, 90.0f, 2.0f, 0.3f, 1000.0f);
    CameraSetProjectionMatrix(*camera, custom);
    EXPECT_NEAR(camera->GetFarPlaneWorldSpaceWidth(), 4000.0f, 1.0f);
    camera->ResetProjectionMatrix();

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    // The orthographic size is half the height, so 3 gives 6, and 12 with aspect 2. The distance
    // of 500 plays no part.
    size = camera->GetFrustumSize(500.0f);
    EXPECT_EQ(size.y, 6.0f);
    EXPECT_EQ(size.x, 12.0f);

    // Physical: the gate-fitted field of view and lens shift give the offset.
    camera->SetUsePhysicalProperties(true);
    camera->SetAspect(1.5f);
    camera->SetLensShift(Vector2f(0.5f, 0.25f));
    // Dividing by 360 rather than 180 takes half the angle in radians; t is then the full frustum
    // height at distance 1.
    const float t = 2.0f * std::tan(camera->GetPhysicalFieldOfView() * 3.14159265f / 360.0f);
    const Vector3f offset = camera->GetPhysicalLensOffset();
    EXPECT_NEAR(offset.x, t * 0.5f * 1.5f, 1e-5f);
    // The factor 1.5 * 24 / 36 is 1 at this aspect, so the vertical offset is simply a quarter of
    // t.
    EXPECT_NEAR(offset.y, t * 0.25f * 1.5f * 24.0f / 36.0f, 1e-5f);
    EXPECT_EQ(offset.z, 1.0f);
}

TEST_F(CameraTest, RenderRectangleOfAnIntermediateTextureIsTheWholeTexture)
{
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    RenderSurfaceBase surface;
    TargetSurface(*camera, surface, 400, 200);
    CameraSetRect(*camera, Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    // Without an intermediate texture the viewport decides: half of 400 by 200, starting at the
    // middle.
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(200.0f, 100.0f, 200.0f, 100.0f));

    auto* intermediate = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
    ASSERT_NE(intermediate, nullptr);
    intermediate->SetWidth(64);
    intermediate->SetHeight(32);
    // The current target texture takes over at once: its whole area is used and the half-size
    // viewport is ignored.
    camera->SetCurrentTargetTexture(intermediate);
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(0.0f, 0.0f, 64.0f, 32.0f));

    // In a stereo render an eye texture (VR usage set) keeps the pixel rectangle, unless a
    // rendering-extension plug-in answers its query 8.
    camera->SetIsRenderingStereo(true);
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(0.0f, 0.0f, 64.0f, 32.0f)) << "usage 0: whole";
    intermediate->SetVRUsage(1);
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(200.0f, 100.0f, 200.0f, 100.0f));
    RenderingExtEventEntry plugin;
    // The plug-in says yes to this one query only, so the change that follows comes from that
    // answer.
    plugin.queryFn = [](int query) { return query == kPluginQueryWholeIntermediateTexture; };
    AddRenderingExtEventEntry(plugin);
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(0.0f, 0.0f, 64.0f, 32.0f));
    // Removing the plug-in brings the pixel rectangle back, which shows that its answer is not
    // remembered. It also keeps the plug-in out of later tests.
    ClearRenderingExtPlugins();
    EXPECT_EQ(camera->GetRenderRectangle(), Rectf(200.0f, 100.0f, 200.0f, 100.0f));
    camera->SetIsRenderingStereo(false);
    camera->SetCurrentTargetTexture(nullptr);
}
} // namespace

namespace
{
// Data stored under the old name "is ortho graphic" is read into "orthographic" by the type-checked
// read.
TEST_F(CameraTest, TheOldOrthographicNameIsReadIntoTheFlag)
{
    Camera* source = NewCamera("Old");
    ASSERT_NE(source, nullptr);
    source->SetOrthographic(true);
    source->SetOrthographicSize(9.0f);
    TypeTree tree;
    // The tree and the bytes are made with the same flags, because the tree has to describe
    // exactly the layout that was written.
    BuildObjectTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    bool renamed = false;
    for (TypeTreeIterator it = TypeTreeIterator(&tree, 0).FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::string(it.Name()) == "orthographic")
        {
            // Only the name in the tree changes and the bytes stay as they are, which gives data
            // as if it had been stored under the former name.
            tree.m_Nodes[it.GetIndex()].m_NameStrOffset = TypeTreeStoreString(tree, "is ortho graphic");
            renamed = true;
        }
    }
    // If the field were not found, the data would still carry the current name and the test would
    // pass without proving anything.
    ASSERT_TRUE(renamed);

    Camera* copy = NewCamera("New");
    ASSERT_NE(copy, nullptr);
    // The copy starts as a perspective camera, so a flag that reads true later must have come from
    // the data.
    ASSERT_FALSE(copy->GetOrthographic());
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    // This reader matches fields by the names in the tree, which is where the former name gets
    // resolved.
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, *copy);
    EXPECT_TRUE(copy->GetOrthographic());
    // A field that was not renamed is read as well, so the renamed one did not upset the place of
    // those after it.
    EXPECT_EQ(copy->GetOrthographicSize(), 9.0f);
}
} // namespace

namespace
{
// The host's virtual screen.
class PhoneScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

TEST_F(CameraTest, WithoutATargetTheCameraDrawsOnTheScreen)
{
    PhoneScreen screen;
    // The manager in force is kept and put back at the end, because the screen is a local object
    // and the global pointer must not outlive it.
    ScreenManager* previous = GetScreenManagerPtr();
    SetScreenManager(&screen);
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    CameraSetRect(*camera, Rectf(0.0f, 0.5f, 1.0f, 0.5f));
    const Rectf pixels = CameraGetPixelRect(*camera, false, false);
    // The upper half of a 750 by 1334 screen: 0.5 * 1334 = 667 for both y and the height.
    EXPECT_EQ(pixels, Rectf(0.0f, 667.0f, 750.0f, 667.0f));
    EXPECT_FLOAT_EQ(CameraGetAspect(*camera), 750.0f / 667.0f);
    EXPECT_EQ(camera->GetPixelWidth(), 750);
    EXPECT_EQ(camera->GetPixelHeight(), 667);
    SetScreenManager(previous);
}
// The surface a camera renders to: a colour surface that is not a back buffer is scaled by the
// dynamic-resolution factors (rounded up) when its scale bit is set and scaling is asked for; a back
// buffer is always its plain size. Whether scaling applies comes from the colour surface, else the
// depth surface, else the camera's own setting and the device.
TEST_F(CameraTest, TargetSizeAndDynamicScaleFollowTheSurfaceThatApplies)
{
    // Asked before the next line, which creates the manager if there is none; the end of the test
    // uses this to leave things as they were.
    const bool hadScaleManager = GetDynamicResolutionScaleManagerIfCreated() != nullptr;
    ASSERT_TRUE(GetDynamicResolutionScaleManager()->SetScaleFactors(0.5f, 0.25f));
    Camera* camera = NewCamera("Cam");
    ASSERT_NE(camera, nullptr);
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool backBuffer;
        bool useDynamicScale;
        Rectf target;
    };
    // Scaled sizes round up: 101 * 0.5 = 50.5 gives 51, and 50 * 0.25 = 12.5 gives 13. The other
    // rows each lack one condition and keep 101 by 50.
    const Case cases[] = {
        {"scalable, scaling asked", kSurfaceCreateDynamicScale, false, true, {0.0f, 0.0f, 51.0f, 13.0f}},
        {"scalable, scaling not asked",
         kSurfaceCreateDynamicScale,
         false,
         false,
         {0.0f, 0.0f, 101.0f, 50.0f}},
        {"not scalable", 0u, false, true, {0.0f, 0.0f, 101.0f, 50.0f}},
        {"back buffer", kSurfaceCreateDynamicScale, true, true, {0.0f, 0.0f, 101.0f, 50.0f}},
    };
    RenderSurfaceBase surface;
    for (const Case& c : cases)
    {
        surface.width = 101;
        surface.height = 50;
        surface.isColor = 1;
        surface.flags = c.flags;
        surface.isBackBuffer = c.backBuffer;
        RenderSurfaceBase* colors[1] = {&surface};
        RenderTexture* textures[1] = {nullptr};
        CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, textures);
        EXPECT_EQ(camera->GetCameraTargetRect(false, c.useDynamicScale), c.target) << c.name;
        // This follows the surface's flag alone, so it is true even in the rows where the size is
        // not scaled: the back buffer and the call that did not ask for scaling.
        EXPECT_EQ(camera->GetUsesDynamicScale(), c.flags != 0u) << c.name;
    }

    // The colour surface decides over the depth surface; the depth surface alone decides too.
    RenderSurfaceBase color;
    color.isColor = 1;
    RenderSurfaceBase depth;
    depth.flags = kSurfaceCreateDynamicScale;
    RenderSurfaceBase* colors[1] = {&color};
    RenderTexture* textures[1] = {nullptr};
    CameraSetTargetBuffers(*camera, nullptr, 1, colors, &depth, textures);
    // The colour surface has no scale flag and wins, although the depth surface has one.
    EXPECT_FALSE(camera->GetUsesDynamicScale());
    RenderSurfaceBase* noColors[1] = {nullptr};
    // The count is still 1 but the slot is null, so there is no colour surface and the depth
    // surface decides.
    CameraSetTargetBuffers(*camera, nullptr, 1, noColors, &depth, textures);
    EXPECT_TRUE(camera->GetUsesDynamicScale());

    // Without surfaces: the camera's setting, only on a device that can scale.
    CameraSetTargetBuffers(*camera, nullptr, 1, noColors, nullptr, textures);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so the value is kept here and written back after the loop.
    const bool hadDynamicResolution = caps.hasDynamicResolution;
    for (const bool device : {false, true})
        for (const bool allow : {false, true})
        {
            caps.hasDynamicResolution = device;
            camera->SetAllowDynamicResolution(allow);
            // Of the four combinations only the one with both the device and the camera's setting
            // gives true.
            EXPECT_EQ(camera->GetUsesDynamicScale(), device && allow) << device << allow;
        }
    caps.hasDynamicResolution = hadDynamicResolution;

    // A manager that was there before goes back to full scale; one that this test created is
    // released, so later tests do not find it.
    if (hadScaleManager)
        GetDynamicResolutionScaleManager()->SetScaleFactors(1.0f, 1.0f);
    else
        ReleaseDynamicResolutionScaleManager();
}

} // namespace
