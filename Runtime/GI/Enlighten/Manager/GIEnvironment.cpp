/*
 * Builds the six-face linear float cube that lights realtime GI from the ambient settings, and
 * hashes those settings so that a caller can tell when to build it again. ProcessSkybox picks one
 * of three sources: a skybox material rendered and read back, three colours spread over the faces,
 * or one flat colour. ComputeEnvironmentHash branches on the same tests, so an input added to one
 * of the two belongs in the other as well. The skybox path borrows the graphics device and leans
 * on scope order to hand it back: saved state first, then the temporary target, then the frame.
 */
#include "Runtime/GI/Enlighten/Manager/GIEnvironment.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/GI/Enlighten/Inputs/GIInputHashes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PublishedHashes.h"

int32_t GetSkyboxFacePass(int32_t face)
{
    // Indexed by face, giving the pass: face 0 uses pass 2, face 2 (up) uses pass 4 and face 4
    // uses pass 0.
    static const int32_t kPasses[6] = {2, 3, 4, 5, 0, 1};
    return face >= 0 && face < 6 ? kPasses[face] : -1;
}

// In all four colour paths the intensity multiplies the gamma-encoded value, and the product is
// then taken to linear. Full white at intensity 0.5 therefore comes out at about 0.21, not 0.5.
void ConvertSkyboxFace(const void* image, int32_t imageFormat, int32_t resolution, int32_t face,
                       float intensity, bool gammaInput, float* cube)
{
    if (image == nullptr || cube == nullptr || resolution <= 0 || face < 0 || face > 5)
        return;
    if (imageFormat != kGISkyboxImageARGB32 && imageFormat != kGISkyboxImageARGBFloat)
        return;
    const size_t texels = size_t(resolution) * size_t(resolution);
    // The faces lie back to back with four floats a texel: at resolution 4, face 2 starts at float
    // 2 * 16 * 4 = 128.
    float* out = cube + size_t(face) * texels * 4;
    for (size_t i = 0; i < texels; ++i)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            float value;
            if (imageFormat == kGISkyboxImageARGBFloat)
            {
                // The + 1 steps over the alpha that leads each source texel, so R, G and B are
                // read from offsets 1 to 3 and written to offsets 0 to 2.
                const float c = static_cast<const float*>(image)[i * 4 + 1 + size_t(channel)];
                value =
                    gammaInput ? GammaToLinear(intensity * c) : GammaToLinear(intensity * LinearToGamma(c));
            }
            else
            {
                const float b =
                    float(static_cast<const uint8_t*>(image)[i * 4 + 1 + size_t(channel)]) / 255.0f;
                // The exponent is 1 / 2.2: a linear byte is gamma-encoded first, so that the
                // intensity acts on the same scale as in the other paths.
                value = gammaInput ? GammaToLinear(intensity * b)
                                   : GammaToLinear(intensity * std::pow(b, 0.45454547f));
            }
            out[i * 4 + size_t(channel)] = value;
        }
        out[i * 4 + 3] = 1.0f;
    }
}

namespace
{
// Shared by the cube and its hash so that both take the same branch. Ambient mode 0 without a
// material fails the test and ends up as the flat sky colour.
bool IsSkyboxWithMaterial(const RenderSettings& settings)
{
    return settings.GetAmbientMode() == 0 && settings.GetSkyboxMaterial() != nullptr;
}

// Clamps to 0..1 and truncates rather than rounds: 0.5 gives 127, and 1.0 or more gives 255.
uint8_t Quantise(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f);
}

// The two hash words are both the seed and the result, so successive calls chain and their order
// counts: swapping two colours changes the hash.
void FeedLinearColor(const ColorRGBAf& color, uint64_t* hash)
{
    const float values[4] = {GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a};
    SpookyHashV2Hash128(values, sizeof(values), &hash[0], &hash[1]);
}
} // namespace

namespace
{
// The faces' view axes (forward, up); face 2 looks up, face 3 down.
struct SkyFaceAxes
{
    Vector3f forward, up;
};
// Each pair has to stay perpendicular and of unit length, because SkyFaceView takes the cross
// product without normalising it.
constexpr SkyFaceAxes kSkyFaceAxes[6] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};

// The view of a face from the origin: rows right, up and -forward (the camera looks down -z).
Matrix4x4f SkyFaceView(int32_t face)
{
    const Vector3f f = kSkyFaceAxes[face].forward;
    const Vector3f u = kSkyFaceAxes[face].up;
    // For face 0, up (0, 1, 0) crossed with forward (1, 0, 0) gives right (0, 0, -1). With
    // -forward as the third row the matrix has determinant -1, so it mirrors, and triangle winding
    // turns over with it.
    const Vector3f rows[3] = {Cross(u, f), u, Vector3f(-f.x, -f.y, -f.z)};
    Matrix4x4f view;
    Matrix4x4fSetIdentity(view);
    for (int row = 0; row < 3; ++row)
    {
        view.Get(row, 0) = rows[row].x;
        view.Get(row, 1) = rows[row].y;
        view.Get(row, 2) = rows[row].z;
    }
    return view;
}

// A sun reference that resolves to something other than a Light counts as no sun.
Light* SkyboxSun(const RenderSettings& settings)
{
    Object* sun = settings.GetSunLight();
    return sun != nullptr && sun->Is<Light>() ? static_cast<Light*>(sun) : nullptr;
}

// The sun's world direction of (0, 0, -1), or (0, 0, -1) itself without a sun.
Vector3f SkyboxSunDirection(Light* sun)
{
    Transform* transform = sun != nullptr ? sun->GetTransformPtr() : nullptr;
    return transform != nullptr ? RotateVector(transform->GetRotation(), Vector3f(0.0f, 0.0f, -1.0f))
                                : Vector3f(0.0f, 0.0f, -1.0f);
}

// What the capture changes on the device, put back when it ends.
struct SavedSkyboxRenderState
{
    // Has to be built before the capture makes its first device change, since what it reads here
    // is what the destructor puts back.
    explicit SavedSkyboxRenderState(GfxDevice& device)
        : device(device), viewport(device.GetViewport()), scissor(device.GetScissorRect()),
          scissorOn(device.IsScissorEnabled()), target(GetActiveRenderTexture()),
          srgbWrite(device.GetSRGBWrite()), world(device.GetWorldMatrix()), view(device.GetViewMatrix()),
          projection(device.GetProjectionMatrix()), backface(device.GetUserBackfaceMode())
    {
        const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        lightPos = builtins.vectors[kBuiltinVectorWorldSpaceLightPos0];
        lightColor = builtins.vectors[kBuiltinVectorLightColor0];
    }
    // Runs on every way out of the capture block, early returns included. The target is made
    // active before the viewport and scissor are set, so that those two apply to the restored
    // target and are not overridden by the switch.
    ~SavedSkyboxRenderState()
    {
        device.SetUserBackfaceMode(backface);
        RenderTextureSetActive(target);
        device.SetViewport(viewport);
        if (scissorOn)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetSRGBWrite(srgbWrite);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] = lightPos;
        builtins.vectors[kBuiltinVectorLightColor0] = lightColor;
        // The built-ins are written in place, so the flag has to be raised by hand for the device
        // to take up the restored light values.
        builtins.dirty = 1;
    }
    GfxDevice& device;
    RectInt viewport, scissor;
    bool scissorOn;
    RenderTexture* target;
    bool srgbWrite;
    Matrix4x4f world, view, projection;
    bool backface;
    Vector4f lightPos, lightColor;
};

// Renders the skybox material into the six faces (see ProcessSkybox). No face is written unless
// every one was read back.
bool RenderSkyboxIntoCube(const RenderSettings& settings, Material& material, int32_t resolution, float* cube)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return false;
    GfxDevice& device = *devicePtr;
    // Only a frame begun here is ended here; a caller already inside a frame keeps it open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    struct FrameEnd
    {
        GfxDevice& device;
        bool began;
        ~FrameEnd()
        {
            if (began)
                device.EndFrame();
        }
    } frameEnd{device, beganFrame};
    if (!device.IsValidState())
        return false;

    RenderBufferManager& pool = GetRenderBufferManager();
    constexpr int32_t kHalfColorFormat = 2;
    constexpr int32_t kHalfGraphicsFormat = 48;
    RenderTexture* target = nullptr;
    int32_t imageFormat = kGISkyboxImageARGB32;
    constexpr int32_t kRenderUsageBit = 3; // kFormatUsageRender
    // The 8-bit target is the fallback for two cases: the device cannot render the half-float
    // format, or the pool has no such texture to give. imageFormat follows the choice and later
    // decides the texel size and the conversion.
    if (GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kHalfGraphicsFormat, kRenderUsageBit, 0))
    {
        target = pool.GetTemporary(resolution, resolution, 1, kHalfColorFormat, 0, 0, 1, 0);
        imageFormat = kGISkyboxImageARGBFloat;
    }
    if (target == nullptr)
    {
        target = pool.GetTemporary(resolution, resolution, 1, kRTFormatARGB32, 0, 0, 1, 0);
        imageFormat = kGISkyboxImageARGB32;
    }
    if (target == nullptr)
        return false;
    // Declared after the null check, so it releases a real texture only. It outlives the saved
    // state in the block below, which means the target is no longer active when it goes back to
    // the pool.
    struct TargetRelease
    {
        RenderBufferManager& pool;
        RenderTexture* target;
        ~TargetRelease() { pool.ReleaseTemporary(target); }
    } targetRelease{pool, target};

    const size_t texels = size_t(resolution) * size_t(resolution);
    // The read-back takes four full floats a texel even though the target holds halves. At
    // resolution 128 a float image is 16384 * 16 = 262144 bytes, and an ARGB32 one 65536.
    const size_t texelBytes = imageFormat == kGISkyboxImageARGBFloat ? 16u : 4u;
    std::vector<uint8_t> image(texels * texelBytes);
    ImageReference reference;
    reference.format = imageFormat == kGISkyboxImageARGBFloat ? kTexFormatARGBFloat : kTexFormatARGB32;
    reference.width = resolution;
    reference.height = resolution;
    reference.rowBytes = int32_t(size_t(resolution) * texelBytes);
    // The reference points into image, so the vector must not be resized while the faces are being
    // read.
    reference.data = image.data();
    // The faces gather here rather than in the caller's cube, so that a read-back failing on the
    // last face still leaves the cube untouched.
    std::vector<float> faces(texels * 6 * 4);
    {
        SavedSkyboxRenderState saved(device);
        RenderTextureSetActive(target);
        // Goes with the mirrored face views, whose triangles arrive with reversed winding.
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // With 90 degrees and aspect 1 each view covers exactly one cube side, so the six faces
        // meet at their edges without gap or overlap.
        Matrix4x4SetPerspective(projection, 90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(projection);
        Matrix4x4f world;
        Matrix4x4fSetIdentity(world);
        device.SetWorldMatrix(world);

        Light* sun = SkyboxSun(settings);
        if (sun != nullptr)
        {
            const Transform* transform = sun->GetTransformPtr();
            // Reading the rotation needs a hierarchy. Returning from here is enough to clean up,
            // since the guards restore the device, release the target and close the frame.
            if (transform == nullptr || transform->GetHierarchyInternal() == nullptr)
            {
                const GameObject* owner = sun->GetGameObjectPtr();
                LogStringWithMode(
                    kLogModeWarning, 69, owner != nullptr ? owner->GetInstanceID() : 0, "%s",
                    "Transform hierarchy isn't initialized yet, ProcessSkybox will not render the "
                    "skybox.");
                return false;
            }
        }
        const Vector3f direction = SkyboxSunDirection(sun);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // The w of 0 marks a direction rather than a position. The light colour below is black, so
        // a sky shader gets the sun's direction but no light colour to add.
        builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] =
            Vector4f(direction.x, direction.y, direction.z, 0.0f);
        builtins.vectors[kBuiltinVectorLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.dirty = 1;

        const bool sixPasses = SkyboxDrawsAsCube(material);
        // Tells the conversion whether the texels read back are already gamma-encoded, which holds
        // for an sRGB target or active colour space 0.
        const bool gammaInput =
            (target->GetDescriptor().flags & kRTFlagSRGB) != 0 || GetShaderActiveColorSpace() == 0;
        ShaderKeywordSet keywords = GetGlobalShaderKeywords();
        for (int32_t face = 0; face < 6; ++face)
        {
            device.SetViewMatrix(SkyFaceView(face));
            // One target serves all six faces, so the previous face has to be cleared away before
            // the next is drawn.
            device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
            if (sixPasses)
                DrawSkyboxFace(device, material, GetSkyboxFacePass(face), keywords);
            else
                DrawSkyboxSphere(device, material, keywords);
            if (!device.ReadbackImage(reference, 0, 0, resolution, resolution, 0, 0))
            {
                ErrorString("The GI environment could not be read back from the skybox render.");
                return false;
            }
            // The cube wants its rows top to bottom, so on these devices the image is turned over
            // in place. At resolution 4, row 0 swaps with 3 and 1 with 2; with an odd resolution
            // the middle row stays where it is.
            if (GetGraphicsCaps().uvStartsAtBottom)
                for (int32_t row = 0; row < resolution / 2; ++row)
                    std::swap_ranges(image.begin() + ptrdiff_t(size_t(row) * reference.rowBytes),
                                     image.begin() + ptrdiff_t(size_t(row + 1) * reference.rowBytes),
                                     image.begin() +
                                         ptrdiff_t(size_t(resolution - 1 - row) * reference.rowBytes));
            ConvertSkyboxFace(image.data(), imageFormat, resolution, face, settings.GetAmbientIntensity(),
                              gammaInput, faces.data());
        }
    }
    // Reached only after all six faces were read and converted.
    std::memcpy(cube, faces.data(), faces.size() * sizeof(float));
    return true;
}
} // namespace

bool ProcessSkybox(const RenderSettings* settings, int32_t resolution, float* cube)
{
    if (cube == nullptr || settings == nullptr)
        return false;
    // The upper bound also keeps the buffers modest: at 512 the cube holds 512 * 512 * 24 =
    // 6291456 floats.
    if (resolution < 1 || resolution > kGIEnvironmentMaxResolution)
    {
        ErrorStringMsg("The GI environment resolution %d is outside 1 to %d.", resolution,
                       kGIEnvironmentMaxResolution);
        return false;
    }
    if (IsSkyboxWithMaterial(*settings))
        return RenderSkyboxIntoCube(*settings, *settings->GetSkyboxMaterial(), resolution, cube);
    const size_t texels = size_t(resolution) * size_t(resolution);
    if (settings->GetAmbientMode() == 1)
    {
        std::vector<uint8_t> image(texels * 4);
        for (int32_t face = 0; face < 6; ++face)
        {
            // Faces 2 and 3 take the sky and ground colours, the four sides the equator colour.
            const ColorRGBAf& color = face == 2   ? settings->GetAmbientSkyColor()
                                      : face == 3 ? settings->GetAmbientGroundColor()
                                                  : settings->GetAmbientEquatorColor();
            // The bytes are in A, R, G, B order because ConvertSkyboxFace skips the first of each
            // four. Going through bytes limits these colours to 0..1.
            const uint8_t argb[4] = {Quantise(color.a), Quantise(color.r), Quantise(color.g),
                                     Quantise(color.b)};
            for (size_t i = 0; i < texels; ++i)
                std::memcpy(&image[i * 4], argb, 4);
            // The intensity is fixed at 1, so the ambient intensity has no effect on the three
            // colours; they are taken as gamma-encoded.
            ConvertSkyboxFace(image.data(), kGISkyboxImageARGB32, resolution, face, 1.0f, true, cube);
        }
        return true;
    }
    const ColorRGBAf& sky = settings->GetAmbientSkyColor();
    // Written straight as floats, so unlike the three-colour mode nothing is clamped or quantised,
    // and the ambient intensity is not applied here either.
    const float texel[4] = {GammaToLinear(sky.r), GammaToLinear(sky.g), GammaToLinear(sky.b), sky.a};
    for (size_t i = 0; i < texels * 6; ++i)
        std::memcpy(cube + i * 4, texel, sizeof(texel));
    return true;
}

// The cube's resolution is not part of the hash, so a caller that changes it has to rebuild the
// cube whatever the hash says.
bool ComputeEnvironmentHash(const RenderSettings* settings, Hash128& out)
{
    out = Hash128{};
    if (settings == nullptr)
        return false;
    uint64_t hash[2] = {0, 0};
    if (IsSkyboxWithMaterial(*settings))
    {
        // The sky's material and the sun's direction, then the intensity the faces are read with.
        const Vector3f d = SkyboxSunDirection(SkyboxSun(*settings));
        const float direction[3] = {d.x, d.y, d.z};
        const Hash128 sky = CombineHashes(HashMaterialContent(settings->GetSkyboxMaterial()), Hash128{},
                                          HashVector3Quantized(direction));
        // The combined sky hash becomes the seed for the values fed after it.
        std::memcpy(hash, &sky, sizeof(hash));
        // Fed in this branch alone, as the other two sources do not read the intensity.
        const float intensity = settings->GetAmbientIntensity();
        SpookyHashV2Hash128(&intensity, sizeof(intensity), &hash[0], &hash[1]);
    }
    else if (settings->GetAmbientMode() == 1)
    {
        FeedLinearColor(settings->GetAmbientSkyColor(), hash);
        FeedLinearColor(settings->GetAmbientEquatorColor(), hash);
        FeedLinearColor(settings->GetAmbientGroundColor(), hash);
    }
    else
    {
        const ColorRGBAf& sky = settings->GetAmbientSkyColor();
        // A black flat sky feeds nothing, so its hash rests on the mode and the version alone.
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            FeedLinearColor(sky, hash);
    }
    // Keeps apart modes whose colours would otherwise hash alike.
    const float mode = float(settings->GetAmbientMode());
    SpookyHashV2Hash128(&mode, sizeof(mode), &hash[0], &hash[1]);
    // Changing the constant changes the hashes of all settings, which makes results stored under
    // the old ones stale.
    const uint32_t version = kGIEnvironmentHashVersion;
    SpookyHashV2Hash128(&version, sizeof(version), &hash[0], &hash[1]);
    std::memcpy(&out, hash, sizeof(hash));
    return true;
}
