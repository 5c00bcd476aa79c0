// Probe renders through the shared probe camera on the null device: which faces render with which
// view, what the camera takes over from the probe, the sky-only render without a probe, the single
// orthographic view and the cube render's refusals. Each camera render is seen through the camera's
// before-render callback.
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// What the camera looked like at each render.
struct SeenRender
{
    Vector3f forward; // the view's forward axis (minus its third row)
    Vector3f position;
    float fov, aspect, nearClip, farClip, orthographicSize;
    bool orthographic;
    uint32_t cullingMask;
    int32_t clearFlags;
    ColorRGBAf background;
    float shadowDistance;
    Matrix4x4f view;
    // Kept only as an address to compare with. The texture drawn into may be released once its
    // face is done, so a test must not follow this pointer after the render returns.
    RenderTexture* target;
    // Taken while the target is alive, so the size of a temporary face texture can still be
    // checked after the render has let it go. It is 0 when the camera has no target.
    int targetWidth;
    bool eyeKeyword;
    int eyeValue;
    CameraType type;
    bool stereo;
};
// The before-render callback is a plain function with no user data, so what it sees has to go into
// a global. SetUp empties it, and a test that renders more than once clears it again before
// counting.
std::vector<SeenRender> g_Seen;

// Runs while the render's own settings are on the camera. Reading them afterwards would show
// nothing of use, because the render puts the field of view, mask, target and the rest back before
// it returns.
void SeeRender(Camera& camera)
{
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    SeenRender seen;
    // The camera looks down its own negative z axis, so the third row of the view matrix is the
    // world direction pointing backwards and its negation is the forward one. An identity view has
    // (0, 0, 1) there and gives a forward of (0, 0, -1).
    seen.forward = Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2));
    Transform* transform = static_cast<Transform*>(GameObjectGetTransform(camera.GetGameObject()));
    seen.position = transform->GetPosition();
    seen.fov = camera.GetFov();
    seen.aspect = camera.GetAspect();
    seen.nearClip = camera.GetNear();
    seen.farClip = camera.GetFar();
    seen.orthographic = camera.GetOrthographic();
    seen.orthographicSize = camera.GetOrthographicSize();
    seen.cullingMask = camera.GetCullingMask();
    seen.clearFlags = int32_t(camera.GetClearFlags());
    seen.background = camera.GetBackgroundColor();
    // The shadow distance belongs to the quality settings and not to the camera, so a probe's own
    // distance shows up only in this global value for the length of the render.
    seen.shadowDistance = GetQualitySettings().GetCurrentShadowDistance();
    // Stored as a copy: the reference follows the camera, which gets another view for the next
    // face.
    seen.view = view;
    seen.target = camera.GetTargetTexture();
    seen.targetWidth = seen.target != nullptr ? seen.target->GetDataWidth() : 0;
    // The eye keyword and the eye index are not read from the camera. The first is a standalone
    // render keyword and the second is device state, so a render that changes them has to put them
    // back itself.
    seen.eyeKeyword = CameraStandaloneRenderHasKeyword(kCameraODSKeyword);
    seen.eyeValue = GetGfxDevice().GetStereoEyeIndexValue();
    seen.type = camera.GetCameraType();
    seen.stereo = camera.GetStereoEnabled();
    g_Seen.push_back(seen);
}

// Adds to the camera fixture what a probe render needs: the cube capability, a script mapper with
// the copy shader, and the recording callback. The tests work on the one probe camera of
// ReflectionProbes, which is why TearDown destroys it and why several tests check that its
// settings come back.
class ReflectionProbeCaptureTest : public cameratests::CameraRenderFixture
{
protected:
    void SetUp() override
    {
        // The first pass set up on the null device keeps the shader layer's first-use tables.
        ExemptMemoryLabelFromThisTest(kMemShader);
        CameraRenderFixture::SetUp();
        ASSERT_NE(ReflectionProbes::Get(), nullptr);
        // Both capability records are switched on for each test, so a test may turn one off to see
        // a render refused without having to restore it.
        GetGraphicsCaps().hasRenderToCubemap = true;
        rtCaps.hasRenderToCubemap = true;
        // A value that no probe here uses, so that a shadow distance left behind by a render can
        // be told from the one it should return to.
        quality->SetCurrentShadowDistance(40.0f);
        // The mapper goes into the context and gets the copy shader before anything renders.
        // Copying a drawn face into a cube uses the copy blit material, and that material needs
        // this shader.
        mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, mapper);
        Shader* blit = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(blit->GetInstanceID());
        enginetests::BuildTestShader(*blit, "Hidden/BlitCopy", 1, false);
        enginetests::RegisterTestShader(*mapper, *blit);
        g_Seen.clear();
        // Installed last, after the list is emptied, so nothing done during set-up is recorded.
        SetCameraBeforeRenderCallback(&SeeRender);
    }
    void TearDown() override
    {
        // Removed before anything is destroyed, so no later render can append to the list.
        SetCameraBeforeRenderCallback(nullptr);
        // Swapping with an empty vector gives the storage back. A clear would keep the capacity in
        // a global that outlives the test, and the per-test memory check could count it as a leak.
        std::vector<SeenRender>().swap(g_Seen);
        for (GameObject* gameObject : made)
            DestroyObjectImmediately(gameObject, true);
        made.clear();
        ReflectionProbes::Get()->DestroyProbeCamera();
        // The blit material the face copies made goes with the test.
        {
            LogCapture quiet;
            // The material is fetched and destroyed before the blit materials are cleared, since
            // clearing drops the way to reach it. The mapper leaves the context only after that.
            if (Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy))
                DestroyObjectImmediately(copy, true);
        }
        ClearBlitMaterials();
        SetManagerInContext(kManagerScriptMapper, nullptr);
        CameraRenderFixture::TearDown();
    }
    // Makes a game object with a transform and a probe at the given world position. It returns
    // null after recording a failure, so callers assert on the result before using it.
    ReflectionProbe* NewProbe(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
        // Noted before the probe is added, so TearDown destroys the object even when adding the
        // component fails.
        made.push_back(gameObject);
        core::string error;
        auto* probe = static_cast<ReflectionProbe*>(
            AddComponent(*gameObject, ReflectionProbe::GetClassRuntimeType(), nullptr, &error));
        // An ASSERT would return without a value, which a function with a result cannot do, so the
        // failure is recorded here and the null is handled below.
        EXPECT_NE(probe, nullptr) << error.c_str();
        if (probe != nullptr)
            probe->GetTransformPtr()->SetPosition(position);
        return probe;
    }
    // NewTexture makes a flat texture; the change of dimension is what lets the cube render accept
    // it. A texture left flat is refused with a message, as later tests show.
    RenderTexture* NewCube(int size)
    {
        RenderTexture* texture = NewTexture(size, size, kRTFormatARGB32, 1);
        texture->SetDimension(kTexDimCube);
        texture->SetDepthFormat(kDepthFormatNone);
        return texture;
    }

    ScriptMapper* mapper = nullptr;
    // The game objects made by NewProbe. The test owns them, and TearDown destroys them before the
    // probe camera goes.
    std::vector<GameObject*> made;
};

// Compares each component within 1e-5, since views built from rotations carry rounding, for
// example from the square root of one half. A NaN component fails the comparison, so a broken
// matrix cannot pass as near.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// The probe's clip planes, mask, clear flags, background and shadow distance must reach the camera
// for each face and be gone from it afterwards.
TEST_F(ReflectionProbeCaptureTest, ACubeProbeRendersTheMaskedFacesFromItsPositionWithItsSettings)
{
    ReflectionProbe* probe = NewProbe("Probe", Vector3f(1, 2, 3));
    ASSERT_NE(probe, nullptr);
    probe->m_NearClip = 0.5f;
    probe->m_FarClip = 70.0f;
    probe->m_ShadowDistance = 12.0f;
    probe->m_CullingMask = 0x6u;
    probe->m_ClearFlags = uint32_t(CameraClearFlags::kSolidColor);
    // Chosen to hit the conversion's edges: 0.5 * 255 = 127.5 becomes 128, 0.1 * 255 = 25.5
    // becomes 26, 1.5 is clamped to 1, and the alpha of 0 is replaced by 1.
    probe->m_BackGroundColor = ColorRGBAf(0.5f, 0.1f, 1.5f, 0.0f);
    RenderTexture* target = NewCube(16);
    // Bit n of the mask asks for face n, in the order +x, -x, +y, -y, +z, -z, and faces render in
    // that order. So 63 gives six renders, 1 | 4 gives faces 0 and 2, and 32 gives only face 5,
    // which looks down -z.
    struct Case
    {
        int32_t mask;
        std::vector<Vector3f> forwards;
    } cases[] = {
        {63, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
        {1 | 4, {{1, 0, 0}, {0, 1, 0}}},
        {32, {{0, 0, -1}}},
    };
    for (const Case& c : cases)
    {
        g_Seen.clear();
        // One capture for each mask, so the counts at the end of the loop body speak only for this
        // render.
        LogCapture capture;
        EXPECT_TRUE(RenderReflectionProbe(target, probe, c.mask)) << c.mask;
        // Stops the test on a wrong count, because the loop below indexes the expected directions
        // by render number.
        ASSERT_EQ(g_Seen.size(), c.forwards.size()) << c.mask;
        for (size_t i = 0; i < g_Seen.size(); ++i)
        {
            const SeenRender& seen = g_Seen[i];
            EXPECT_TRUE(Near(seen.forward, c.forwards[i])) << c.mask << " render " << i;
            EXPECT_TRUE(Near(seen.position, Vector3f(1, 2, 3)));
            EXPECT_EQ(seen.fov, 90.0f);
            EXPECT_EQ(seen.aspect, 1.0f);
            EXPECT_FALSE(seen.orthographic);
            EXPECT_EQ(seen.nearClip, 0.5f);
            EXPECT_EQ(seen.farClip, 70.0f);
            EXPECT_EQ(seen.cullingMask, 0x6u);
            EXPECT_EQ(seen.clearFlags, int32_t(CameraClearFlags::kSolidColor));
            // Quantised to 8 bits, clamped, alpha 255.
            EXPECT_FLOAT_EQ(seen.background.r, 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(seen.background.g, 26.0f / 255.0f);
            EXPECT_EQ(seen.background.b, 1.0f);
            EXPECT_EQ(seen.background.a, 1.0f);
            EXPECT_EQ(seen.shadowDistance, 12.0f);
        }
        EXPECT_EQ(capture.Count("Error while rendering to cubemap"), 0u) << c.mask;
        EXPECT_EQ(capture.Count("Unable to blit"), 0u) << c.mask;
    }
    EXPECT_EQ(GetQualitySettings().GetCurrentShadowDistance(), 40.0f) << "restored";
    // The depth must be balanced again after three finished renders; a count left above zero would
    // make it look as if a probe were still rendering.
    EXPECT_EQ(GetReflectionProbeRenderDepth(), 0);
    // The settings were seen on this same camera during the render, so finding another field of
    // view and no target here proves they were put back.
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    EXPECT_NE(camera->GetFov(), 90.0f) << "the field of view is the camera's own again";
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
}

TEST_F(ReflectionProbeCaptureTest, WithoutAProbeOnlyTheSkyIsRenderedFromTheOrigin)
{
    RenderTexture* target = NewCube(16);
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    // A mask that is clearly not zero, so the 0 seen during the render must come from the render
    // itself, and the value found afterwards must have been restored.
    camera->SetCullingMask(0xFFu);
    EXPECT_TRUE(RenderReflectionProbe(target, nullptr, 63));
    ASSERT_EQ(g_Seen.size(), 6u);
    for (const SeenRender& seen : g_Seen)
    {
        EXPECT_EQ(seen.cullingMask, 0u) << "nothing is culled in";
        EXPECT_EQ(seen.clearFlags, int32_t(CameraClearFlags::kSkybox));
        EXPECT_TRUE(Near(seen.position, Vector3f(0, 0, 0)));
    }
    EXPECT_EQ(camera->GetCullingMask(), 0xFFu) << "the mask is the camera's own again";
}

// A single-view probe draws into a flat texture through an orthographic camera whose size and
// aspect come from the probe's scale.
TEST_F(ReflectionProbeCaptureTest, ASingleViewProbeRendersOneOrthographicViewSizedByItsScale)
{
    // The size is the y scale and the aspect is x over y, with each scale held to at least 0.01 so
    // that a zero never reaches the division. Scale (0, 2) gives 0.01 / 2 = 0.005, (4, 0) gives
    // size 0.01 and 4 / 0.01 = 400, and (3, 1.5) gives 3 / 1.5 = 2.
    struct Case
    {
        Vector3f scale;
        float size, aspect;
    } cases[] = {
        {{0, 2, 1}, 2.0f, 0.005f},
        {{4, 0, 1}, 0.01f, 400.0f},
        {{3, 1.5f, 1}, 1.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = NewProbe("Single", Vector3f(0, 0, 0));
        ASSERT_NE(probe, nullptr);
        probe->m_Type = int32_t(ReflectionProbeType::kSingleView);
        probe->m_NearClip = 2.0f;
        probe->GetTransformPtr()->SetLocalScale(c.scale);
        RenderTexture* target = NewTexture(16, 16, kRTFormatARGB32, 1);
        g_Seen.clear();
        // The mask names six faces, but a single-view probe has one view and renders once.
        EXPECT_TRUE(RenderReflectionProbe(target, probe, 63));
        ASSERT_EQ(g_Seen.size(), 1u);
        EXPECT_TRUE(g_Seen[0].orthographic);
        EXPECT_FLOAT_EQ(g_Seen[0].orthographicSize, c.size);
        EXPECT_FLOAT_EQ(g_Seen[0].aspect, c.aspect);
        // In front of the probe by the near distance, looking back at it.
        EXPECT_TRUE(Near(g_Seen[0].position, Vector3f(0, 0, 2)));
    }
}

// A readable cube map takes each masked face from a 2D texture of its side, read back into that
// face's image (the device's read writes 0x5A); the other faces keep their pixels, the camera its
// settings and target.
TEST_F(ReflectionProbeCaptureTest, AReadableCubemapReadsBackTheMaskedFaces)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    // Remembered because the cube render changes both for its faces and has to return the camera
    // as it found it.
    const float fov = camera->GetFov();
    RenderTexture* const target = camera->GetTargetTexture();
    auto* cubemap = static_cast<Cubemap*>(NewObjectOfType(Cubemap::GetClassRuntimeType()));
    ASSERT_NE(cubemap, nullptr);
    DestroyAtTearDown(cubemap->GetInstanceID());
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    cubemap->SetIsReadable(true);
    const SharedTextureData* data = cubemap->GetSharedData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->imageCount, 6);
    const size_t faceBytes = size_t(data->completeImageSize);
    // One 4 by 4 face at four bytes a pixel is 64 bytes. With a single mip the complete image size
    // is exactly that, which the per-face offsets below rely on.
    ASSERT_EQ(faceBytes, size_t(4 * 4 * 4));
    // Zeroed first, so a byte of 0x5A can only have come from the device's read and an untouched
    // face counts as 0.
    std::memset(cubemap->GetSharedData()->imageData.data(), 0, faceBytes * 6);
    device.readbackFill = 0x5A;

    LogCapture capture;
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cubemap, 1 | 4 | 32, CubemapRenderCulling::kScene));
    EXPECT_EQ(capture.Count("not supported"), 0u);
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_TRUE(Near(g_Seen[0].forward, Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(g_Seen[1].forward, Vector3f(0, 1, 0)));
    EXPECT_TRUE(Near(g_Seen[2].forward, Vector3f(0, 0, -1)));
    EXPECT_EQ(g_Seen[0].fov, 90.0f);
    EXPECT_EQ(g_Seen[0].aspect, 1.0f);
    ASSERT_EQ(device.readbacks.size(), 3u);
    for (const cameratests::GrabRecord& read : device.readbacks)
    {
        EXPECT_EQ(read.width, 4);
        EXPECT_EQ(read.height, 4);
        // From the face texture the render drew into (gone by now: only its address is compared).
        EXPECT_NE(read.active, nullptr);
        // The three faces share one temporary texture, drawn and read back in turn.
        EXPECT_EQ(read.active, device.readbacks[0].active);
    }
    const uint8_t* pixels = cubemap->GetSharedData()->imageData.data();
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie one after another in the image data, so face 5 starts at byte 5 * 64 = 320.
        // The mask 1 | 4 | 32 selects faces 0, 2 and 5.
        const bool drawn = face == 0 || face == 2 || face == 5;
        size_t filled = 0;
        for (size_t b = 0; b < faceBytes; ++b)
            filled += pixels[size_t(face) * faceBytes + b] == 0x5A ? 1u : 0u;
        EXPECT_EQ(filled, drawn ? faceBytes : 0u) << "face " << face;
    }
    EXPECT_EQ(camera->GetFov(), fov);
    EXPECT_EQ(camera->GetTargetTexture(), target);
}

// The multiplier scales the side of the texture a face is drawn into, not the cube: for a cube of
// 16, the multipliers 1, 2 and 3 give widths of 16, 32 and 48. Even at 1 the camera draws into a
// separate texture.
TEST_F(ReflectionProbeCaptureTest, ALargerFaceSizeDrawsEachFaceAtThatMultipleIntoARenderTexture)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    struct Case
    {
        int32_t multiplier;
        int width;
    };
    for (const Case c : {Case{1, 16}, Case{2, 32}, Case{3, 48}})
    {
        g_Seen.clear();
        CubemapRenderOptions options;
        options.sizeMultiplier = c.multiplier;
        EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1 | 8, options)) << c.multiplier;
        ASSERT_EQ(g_Seen.size(), 2u) << c.multiplier;
        for (const SeenRender& seen : g_Seen)
        {
            EXPECT_EQ(seen.targetWidth, c.width) << c.multiplier;
            EXPECT_NE(seen.target, cube) << "drawn into a face texture, copied into the cube after";
        }
        EXPECT_NE(camera->GetTargetTexture(), g_Seen[0].target) << "the face texture is not kept";
    }
}

// With a multiplier of 2 a 4 by 4 cubemap is drawn at 8 by 8. That would be 256 bytes a face where
// the image holds 64, so the drawing is first copied down to face size and the read takes the
// copy.
TEST_F(ReflectionProbeCaptureTest, ACubemapDrawnLargerIsReadBackFromAFaceSizedCopy)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    auto* cubemap = static_cast<Cubemap*>(NewObjectOfType(Cubemap::GetClassRuntimeType()));
    ASSERT_NE(cubemap, nullptr);
    DestroyAtTearDown(cubemap->GetInstanceID());
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    cubemap->SetIsReadable(true);
    ASSERT_NE(cubemap->GetSharedData(), nullptr);
    // The same precaution as in the test above: zeros make the fill byte proof of a read.
    std::memset(cubemap->GetSharedData()->imageData.data(), 0,
                size_t(cubemap->GetSharedData()->completeImageSize) * 6);
    const size_t faceBytes = size_t(cubemap->GetSharedData()->completeImageSize);
    device.readbackFill = 0x3C;
    CubemapRenderOptions options;
    options.sizeMultiplier = 2;
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cubemap, 2 | 16, options));
    ASSERT_EQ(g_Seen.size(), 2u);
    ASSERT_EQ(device.readbacks.size(), 2u);
    // Reads and renders pair up by index, since a face is read back before the next one is kept;
    // the mask 2 | 16 gives face 1 and then face 4.
    for (size_t r = 0; r < device.readbacks.size(); ++r)
    {
        const cameratests::GrabRecord& read = device.readbacks[r];
        EXPECT_EQ(g_Seen[r].targetWidth, 8);
        EXPECT_EQ(read.width, 4);
        EXPECT_EQ(read.height, 4);
        EXPECT_NE(read.active, nullptr);
        EXPECT_NE(read.active, g_Seen[r].target) << "read from the face-sized copy, not the drawn face";
    }
    const uint8_t* pixels = cubemap->GetSharedData()->imageData.data();
    for (int face = 0; face < 6; ++face)
    {
        const bool drawn = face == 1 || face == 4;
        size_t filled = 0;
        for (size_t b = 0; b < faceBytes; ++b)
            filled += pixels[size_t(face) * faceBytes + b] == 0x3C ? 1u : 0u;
        EXPECT_EQ(filled, drawn ? faceBytes : 0u) << "face " << face;
    }
}

TEST_F(ReflectionProbeCaptureTest, AFaceSizeMultipleThatCannotBeMadeFailsAndLeavesTheCamera)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    const float fov = camera->GetFov();
    RenderTexture* const target = camera->GetTargetTexture();
    // Zero and negative multipliers give no size at all, 2048 asks for 16 * 2048 = 32768 texels a
    // side, and INT32_MAX times 16 does not fit a 32-bit integer. Each must end in the same
    // refusal and not in a wrapped, small texture.
    for (const int32_t multiplier : {0, -1, 2048, INT32_MAX})
    {
        CubemapRenderOptions options;
        options.sizeMultiplier = multiplier;
        LogCapture capture;
        EXPECT_FALSE(CameraRenderToCubemap(*camera, cube, 63, options)) << multiplier;
        EXPECT_EQ(capture.Count("Error while rendering to cubemap for camera with name 'Reflection Probes "
                                "Camera'. Failed to get temporary render texture."),
                  1u)
            << multiplier;
    }
    // The failure comes before the first face, so no render was started for any multiplier.
    EXPECT_TRUE(g_Seen.empty());
    EXPECT_EQ(camera->GetFov(), fov);
    EXPECT_EQ(camera->GetTargetTexture(), target);
}

// An eye render turns the cube faces with the camera, while a mono render keeps them on the world
// axes. The eye keyword and the device's eye index are set for the faces only.
TEST_F(ReflectionProbeCaptureTest, AStereoEyeSetsTheEyeForEachFaceAndTurnsTheFacesWithTheCamera)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    Transform* transform = static_cast<Transform*>(GameObjectGetTransform(camera->GetGameObject()));
    // Away from the origin, so the check that the view maps this point to zero also tests the
    // translation of the view and not just its rotation.
    const Vector3f position(2.0f, 3.0f, -4.0f);
    transform->SetPosition(position);
    // A quarter turn about y: the camera's +x is the world's -z.
    const float half = std::sqrt(0.5f);
    // The components are the sine and cosine of 45 degrees, which is half of the 90 degree turn,
    // with the y axis as the axis.
    transform->SetRotation(Quaternionf(0.0f, half, 0.0f, half));
    RenderTexture* cube = NewCube(16);
    // Matches neither eye, so a 0 or 1 seen in a render was set by that render, and a 7 afterwards
    // shows that the old index was put back.
    device.SetStereoEyeIndexValue(7);
    struct Case
    {
        int32_t eye;
        bool keyword;
        int eyeValue;
        Vector3f face0Forward; // face 0 looks down +x of the camera's frame, or of the world
    };
    // Left and right set the keyword with index 0 and 1. Mono sets neither, so the device's 7
    // shows through, and its face 0 looks along the world's +x in spite of the camera's turn.
    const Case cases[] = {
        {kCubemapRenderLeftEye, true, 0, Vector3f(0, 0, -1)},
        {kCubemapRenderRightEye, true, 1, Vector3f(0, 0, -1)},
        {kCubemapRenderMonoEye, false, 7, Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        g_Seen.clear();
        CubemapRenderOptions options;
        options.eye = c.eye;
        LogCapture quiet;
        EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1 | 4, options)) << c.eye;
        ASSERT_EQ(g_Seen.size(), 2u) << c.eye;
        for (const SeenRender& seen : g_Seen)
        {
            EXPECT_EQ(seen.eyeKeyword, c.keyword) << c.eye;
            EXPECT_EQ(seen.eyeValue, c.eyeValue) << c.eye;
            // The camera's world position must land on the view's origin for both eyes too: the
            // matrix carries no sideways shift for an eye.
            const Vector3f origin = seen.view.MultiplyPoint3(position);
            EXPECT_TRUE(Near(origin, Vector3f(0, 0, 0)))
                << "the view is centred on the camera, eye " << c.eye;
        }
        EXPECT_TRUE(Near(g_Seen[0].forward, c.face0Forward)) << c.eye;
        // Face 2 looks up the frame's +y, which the turn about y leaves where it is.
        EXPECT_TRUE(Near(g_Seen[1].forward, Vector3f(0, 1, 0))) << c.eye;
        EXPECT_FALSE(CameraStandaloneRenderHasKeyword(kCameraODSKeyword)) << "cleared after, eye " << c.eye;
        EXPECT_EQ(device.GetStereoEyeIndexValue(), 7) << c.eye;
    }
}

// The render clears the keyword only if it was the one to set it. Turning it off regardless would
// change the state of a caller that had it on already.
TEST_F(ReflectionProbeCaptureTest, AnEyeKeywordSetByTheCallerIsLeftOnByAStereoRender)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    SetCameraStandaloneRenderKeyword(kCameraODSKeyword, true);
    CubemapRenderOptions options;
    options.eye = kCubemapRenderRightEye;
    {
        LogCapture quiet;
        EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1, options));
    }
    EXPECT_TRUE(CameraStandaloneRenderHasKeyword(kCameraODSKeyword));
    // The keyword is not tied to a camera and would stay on for the tests that follow.
    SetCameraStandaloneRenderKeyword(kCameraODSKeyword, false);
    EXPECT_FALSE(CameraStandaloneRenderHasKeyword(kCameraODSKeyword));
    // Indices outside the set are ignored.
    SetCameraStandaloneRenderKeyword(-1, true);
    SetCameraStandaloneRenderKeyword(256, true);
    EXPECT_FALSE(CameraStandaloneRenderHasKeyword(-1));
    EXPECT_FALSE(CameraStandaloneRenderHasKeyword(256));
}

// A view matrix set by hand must survive, and so must the state of having none. Both are tested
// because the render puts its own view on the camera for each face.
TEST_F(ReflectionProbeCaptureTest, AViewTheCallerSetIsKeptAfterACubeRender)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    Matrix4x4f view;
    Matrix4x4fSetIdentity(view);
    // The fourth column is the translation, so this view differs from the identity and from what
    // the camera's transform would give.
    view.Get(0, 3) = 5.0f;
    view.Get(1, 3) = -2.0f;
    camera->SetWorldToCameraMatrix(view);
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1 | 2, CubemapRenderCulling::kScene));
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_FALSE(camera->IsWorldToCameraMatrixImplicit());
    const Matrix4x4f& after = camera->GetWorldToCameraMatrix();
    // Compared exactly: the matrix has to be handed back as it was, not worked out again.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after.m_Data[i], view.m_Data[i]) << i;
    // Now the view follows the transform again. The render must not leave its last face's matrix
    // behind as an explicit one, or the camera would stop following its transform.
    camera->ResetWorldToCameraMatrix();
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1, CubemapRenderCulling::kScene));
    EXPECT_TRUE(camera->IsWorldToCameraMatrixImplicit());
}

// Draws nothing and only notes the view and rendering path it is called with, so a test can tell
// how often and for which faces the cube render calls it.
class CountingFaceRender final : public CameraPerformRenderFunction
{
public:
    // The view is read during the call, because the camera holds a given face's matrix only while
    // that face is being rendered.
    void Perform(Camera& camera, int32_t renderingPath, CameraCullResults&) override
    {
        const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
        forwards.push_back(Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)));
        paths.push_back(renderingPath);
    }
    std::vector<Vector3f> forwards;
    std::vector<int32_t> paths;
};

TEST_F(ReflectionProbeCaptureTest, AFaceRenderFunctionIsCalledOnceForEachMaskedFace)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    CountingFaceRender render;
    CubemapRenderOptions options;
    // The options hold a bare pointer, so the function object has to live as long as the render
    // call; here both are locals of the test.
    options.perform = &render;
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 1 | 2 | 32, options));
    ASSERT_EQ(render.forwards.size(), 3u);
    EXPECT_TRUE(Near(render.forwards[0], Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(render.forwards[1], Vector3f(-1, 0, 0)));
    EXPECT_TRUE(Near(render.forwards[2], Vector3f(0, 0, -1)));
    for (const int32_t path : render.paths)
        EXPECT_TRUE(path == 1 || path == 3) << path;
    render.forwards.clear();
    // An empty mask counts as success with no work done, so the function must not be called at
    // all.
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 0, options));
    EXPECT_TRUE(render.forwards.empty());
}

// An active head-mounted device: enough for a camera of the VR type to render in stereo.
class ActiveStereoDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return true; }
};

// While its faces render, a stereo VR camera has to look like a mono game camera; its type and
// stereo state return afterwards.
TEST_F(ReflectionProbeCaptureTest, AStereoCameraRendersItsFacesAsAPlainGameCamera)
{
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    RenderTexture* cube = NewCube(16);
    ActiveStereoDevice vr;
    IVRDevice* const previous = GetVRDevice();
    // The device is a local of this test, so the global pointer to it must be replaced before the
    // test can return.
    SetVRDevice(&vr);
    const CameraType type = camera->GetCameraType();
    const int32_t targetEye = camera->GetTargetEye();
    camera->SetCameraType(CameraType::kVR);
    camera->SetTargetEye(3); // both eyes
    // Results are collected into locals and checked only after the camera and the device are put
    // back. A failing ASSERT returns at once, and made any earlier it would leave the global
    // pointing at a destroyed device.
    const bool stereo = camera->GetStereoEnabled();
    const bool ok = CameraRenderToCubemap(*camera, cube, 1 | 2, CubemapRenderCulling::kScene);
    const CameraType after = camera->GetCameraType();
    const bool stereoAfter = camera->GetStereoEnabled();
    camera->SetCameraType(type);
    camera->SetTargetEye(targetEye);
    SetVRDevice(previous);
    // Without this the test would prove nothing, since a camera that was never stereo would also
    // render its faces in mono.
    ASSERT_TRUE(stereo) << "the set-up must make the camera stereo";
    EXPECT_TRUE(ok);
    ASSERT_EQ(g_Seen.size(), 2u);
    for (const SeenRender& seen : g_Seen)
    {
        EXPECT_EQ(seen.type, CameraType::kGame);
        EXPECT_FALSE(seen.stereo);
    }
    EXPECT_EQ(after, CameraType::kVR);
    EXPECT_TRUE(stereoAfter);
}

// Drives the same cube render through the managed camera's overloads: without a mask, with one,
// and with a mask and an eye.
TEST_F(ReflectionProbeCaptureTest, ScriptsRenderIntoCubeRenderTexturesWithAMaskAndAnEye)
{
    // Class records and internal-call registrations made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    auto* script = static_cast<RazezAraruz::Camera*>(ManagedObjectForNative(camera));
    ASSERT_NE(script, nullptr);
    RenderTexture* cube = NewCube(16);
    auto* target = static_cast<RazezAraruz::RenderTexture*>(ManagedObjectForNative(cube));
    ASSERT_NE(target, nullptr);
    struct Case
    {
        const char* form;
        // The calls capture by reference, so they are valid only while the script and target
        // locals above exist. They are run inside this test alone.
        std::function<bool()> call;
        size_t faces;
        bool eyeKeyword;
        int eyeValue;
    };
    // Matches neither eye, so the cases that leave the index alone report 5.
    GetGfxDevice().SetStereoEyeIndexValue(5);
    // The eye argument is 0 for left, 1 for right and 2 for mono. The face count is the number of
    // bits in the mask: 1 | 4 | 16 gives three renders and 1 | 2 gives two, while the form without
    // a mask draws all six.
    const Case cases[] = {
        {"all faces", [&] { return script->RenderToCubemap(target); }, 6, false, 5},
        {"mask", [&] { return script->RenderToCubemap(target, 1 | 4 | 16); }, 3, false, 5},
        {"left eye", [&] { return script->RenderToCubemap(target, 2, 0); }, 1, true, 0},
        {"right eye", [&] { return script->RenderToCubemap(target, 1 | 2, 1); }, 2, true, 1},
        {"mono eye", [&] { return script->RenderToCubemap(target, 8, 2); }, 1, false, 5},
    };
    for (const Case& c : cases)
    {
        g_Seen.clear();
        LogCapture quiet;
        EXPECT_TRUE(c.call()) << c.form;
        ASSERT_EQ(g_Seen.size(), c.faces) << c.form;
        for (const SeenRender& seen : g_Seen)
        {
            EXPECT_EQ(seen.eyeKeyword, c.eyeKeyword) << c.form;
            EXPECT_EQ(seen.eyeValue, c.eyeValue) << c.form;
        }
    }
    // A flat render texture is refused by the engine with its message.
    RenderTexture* flat = NewTexture(16, 16, kRTFormatARGB32, 1);
    auto* flatTarget = static_cast<RazezAraruz::RenderTexture*>(ManagedObjectForNative(flat));
    // Emptied so that the final check speaks only for the refused call and not for the last case
    // of the loop.
    g_Seen.clear();
    LogCapture capture;
    EXPECT_FALSE(script->RenderToCubemap(flatTarget, 63));
    EXPECT_EQ(
        capture.Count("Render texture must be a cubemap for camera with name 'Reflection Probes Camera'"),
        1u);
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(ReflectionProbeCaptureTest, ScriptsRenderIntoReadableCubemapsAndAreToldOfBadOnes)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    auto* script = static_cast<RazezAraruz::Camera*>(ManagedObjectForNative(camera));
    ASSERT_NE(script, nullptr);
    auto* cubemap = static_cast<Cubemap*>(NewObjectOfType(Cubemap::GetClassRuntimeType()));
    ASSERT_NE(cubemap, nullptr);
    DestroyAtTearDown(cubemap->GetInstanceID());
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    // A cubemap's faces are written through its readable image data, so one that is not readable
    // is refused before the first face is drawn.
    cubemap->SetIsReadable(false);
    auto* target = static_cast<RazezAraruz::Cubemap*>(ManagedObjectForNative(cubemap));
    ASSERT_NE(target, nullptr);
    {
        LogCapture capture;
        EXPECT_FALSE(script->RenderToCubemap(target));
        EXPECT_EQ(
            capture.Count("Unable to render to cubemap for camera with name 'Reflection Probes Camera'. "
                          "Make sure it's marked as 'Readable'."),
            1u);
        EXPECT_TRUE(g_Seen.empty());
    }
    cubemap->SetIsReadable(true);
    // Only the number of reads matters here; which bytes end up in which face is checked by the
    // native tests above.
    device.readbackFill = 0x21;
    EXPECT_TRUE(script->RenderToCubemap(target));
    EXPECT_EQ(g_Seen.size(), 6u);
    EXPECT_EQ(device.readbacks.size(), 6u);
    g_Seen.clear();
    EXPECT_TRUE(script->RenderToCubemap(target, 32));
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_TRUE(Near(g_Seen[0].forward, Vector3f(0, 0, -1)));
    // The device's list of reads is not cleared between the calls, so the one face of the second
    // render adds to the six of the first.
    EXPECT_EQ(device.readbacks.size(), 7u);
    {
        LogCapture capture;
        // The cast picks an overload: a bare null pointer would fit both the cubemap and the
        // render texture form, and the call would be ambiguous.
        EXPECT_FALSE(script->RenderToCubemap(static_cast<RazezAraruz::Cubemap*>(nullptr), 63));
        EXPECT_EQ(capture.Count("A valid cubemap texture or render texture must be provided"), 1u);
    }
}

TEST_F(ReflectionProbeCaptureTest, OtherTypesAndBadTargetsRenderNothing)
{
    ReflectionProbe* probe = NewProbe("Odd", Vector3f(0, 0, 0));
    ASSERT_NE(probe, nullptr);
    // A raw number that the render treats neither as a cube probe nor as a single view, so it
    // returns false even though the target is a proper cube.
    probe->m_Type = 5;
    RenderTexture* cube = NewCube(16);
    RenderTexture* flat = NewTexture(16, 16, kRTFormatARGB32, 1);
    EXPECT_FALSE(RenderReflectionProbe(cube, probe, 63));
    EXPECT_TRUE(g_Seen.empty());
    Camera* camera = ReflectionProbes::Get()->GetProbeCamera();
    {
        LogCapture capture;
        EXPECT_FALSE(CameraRenderToCubemap(*camera, flat, 63, CubemapRenderCulling::kScene));
        EXPECT_EQ(
            capture.Count("Render texture must be a cubemap for camera with name 'Reflection Probes Camera'"),
            1u);
    }
    {
        LogCapture capture;
        EXPECT_FALSE(CameraRenderToCubemap(*camera, nullptr, 63, CubemapRenderCulling::kScene));
        EXPECT_EQ(capture.Count("A valid cubemap texture or render texture must be provided"), 1u);
    }
    const float fov = camera->GetFov();
    // The empty mask is not an error: the call succeeds, nothing is drawn and the camera's field
    // of view stays as it was.
    EXPECT_TRUE(CameraRenderToCubemap(*camera, cube, 0, CubemapRenderCulling::kScene))
        << "mask 0: nothing to do";
    EXPECT_TRUE(g_Seen.empty());
    EXPECT_EQ(camera->GetFov(), fov);
    // The same cube was accepted just above, so this refusal can only be due to the missing
    // capability. SetUp turns it on again for the next test.
    GetGraphicsCaps().hasRenderToCubemap = false;
    EXPECT_FALSE(CameraRenderToCubemap(*camera, cube, 63, CubemapRenderCulling::kScene));
    EXPECT_TRUE(g_Seen.empty());
}
} // namespace
