// The device side of a camera's render: target binding and viewport, the device matrices, the
// camera's built-in shader values, frustum plane extraction, and the scopes and helpers that save,
// restore and load device matrices around blits and nested renders.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The inverses the camera set-up hands the device, identity where a matrix has none. One camera's render
// sets itself up three times a frame, and cameras often share a projection: the last few inverses are
// kept per thread, keyed by the exact bits of the matrix inverted, so each value set is the one a fresh
// inverse gives (the inverse is a pure function of those bits).
class RecentInverses
{
public:
    using InvertFunction = bool (*)(const Matrix4x4f&, Matrix4x4f&);
    // The function is fixed per cache, since the key holds only the matrix: one cache serving two
    // kinds of inversion could answer with the wrong kind.
    explicit RecentInverses(InvertFunction invert) : m_Invert(invert) {}
    // The answer refers to a slot in this cache, not a copy. Later misses reuse the slots in turn,
    // so copy the matrix if it must outlive further calls.
    const Matrix4x4f& Of(const Matrix4x4f& matrix)
    {
        // The comparison is of bits, not of float values: 0.0 and -0.0 count as different matrices
        // and take separate slots, which costs an extra inversion but never gives a wrong hit.
        for (Entry& entry : m_Entries)
            if (entry.used && std::memcmp(entry.source.m_Data, matrix.m_Data, sizeof(matrix.m_Data)) == 0)
                return entry.inverse;
        // A miss overwrites the slots in rotation, 0, 1, 2, 3 and then 0 again. A hit doesn't move
        // m_Next, so the oldest filled slot goes first, however recently it was read.
        Entry& entry = m_Entries[m_Next];
        m_Next = (m_Next + 1) % kEntries;
        entry.source = matrix;
        // A failed inversion is stored as identity too, so the same singular matrix is answered
        // from the slot next time instead of being tried again.
        if (!m_Invert(matrix, entry.inverse))
            Matrix4x4fSetIdentity(entry.inverse);
        entry.used = true;
        return entry.inverse;
    }

private:
    static constexpr size_t kEntries = 4;
    struct Entry
    {
        Matrix4x4f source;
        Matrix4x4f inverse;
        // Keeps an unfilled slot from matching, whatever its source matrix holds.
        bool used = false;
    };
    InvertFunction m_Invert;
    Entry m_Entries[kEntries];
    size_t m_Next = 0;
};

// Uses the affine inverse, so pass only view-like matrices without a projective row; projections
// go through InverseProjectionOf, which has its own cache.
const Matrix4x4f& CameraToWorldOf(const Matrix4x4f& worldToCamera)
{
    static thread_local RecentInverses inverses(&Matrix4x4InvertAffine);
    return inverses.Of(worldToCamera);
}

const Matrix4x4f& InverseProjectionOf(const Matrix4x4f& projection)
{
    static thread_local RecentInverses inverses(&Matrix4x4Invert);
    return inverses.Of(projection);
}

// The keyword a render into a floating-point target sets in the pass context.
constexpr int kHDRTargetKeyword = 23;
// The keyword of an omni-directional stereo render.
constexpr int kODSKeyword = 31;
// The device's mono eye for the stereo matrix slots.
constexpr int kMonoEye = 2;
// The single-pass mode in which a render binds every slice of its target.
constexpr int kSinglePassInstancing = 2;

// Decides the HDR keyword and the camera's HDR flag. A format not listed here counts as not
// floating point, so a new floating-point format has to be added to the list.
bool IsFloatingPointRenderTextureFormat(int32_t format)
{
    switch (format)
    {
        case 2:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 22:
            return true;
        default:
            return false;
    }
}

// Keywords are packed 32 to a word: keyword 23 is bit 23 of word 0, and keyword 40 would be bit 8
// of word 1. The shifted 1 is unsigned because keyword 31 uses the top bit.
void SetKeyword(ShaderKeywordSet& set, int keyword, bool on)
{
    const uint32_t bit = 1u << (keyword % 32);
    uint32_t& word = set.words[keyword / 32];
    word = on ? (word | bit) : (word & ~bit);
}

bool HasKeyword(const ShaderKeywordSet& set, int keyword)
{
    return (set.words[keyword / 32] & (1u << (keyword % 32))) != 0;
}

// Every write also raises the dirty mark, so set values through this helper and SetBuiltinMatrix
// rather than writing into the arrays directly.
void SetBuiltinVector(GfxDevice& device, CameraBuiltinVector index, const Vector4f& value)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.vectors[index] = value;
    values.dirty = 1;
}

void SetBuiltinMatrix(GfxDevice& device, CameraBuiltinMatrix index, const Matrix4x4f& value)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.matrices[index] = value;
    values.dirty = 1;
}

// Matrices are stored column by column, so a row is gathered in steps of four: row 3 is elements
// 3, 7, 11 and 15.
Vector4f Row(const Matrix4x4f& m, int row)
{
    return Vector4f(m[row], m[4 + row], m[8 + row], m[12 + row]);
}

Plane PlaneFrom(const Vector4f& a, const Vector4f& b, float sign)
{
    return Plane(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w);
}

// The distance is scaled along with the normal, so the plane stays where it is: normal (0, 0, 2)
// with distance 4 becomes (0, 0, 1) with 2. A zero normal turns the whole plane to zeros instead
// of dividing by zero.
void NormalizePlane(Plane& plane)
{
    const float length = Magnitude(plane.normal);
    const float inverse = length != 0.0f ? 1.0f / length : 0.0f;
    plane.normal = plane.normal * inverse;
    plane.distance *= inverse;
}

// Each plane is the fourth row plus or minus one of the others, from the clip test -w <= x <= w
// and its y and z counterparts. With an identity matrix, plane 0 is (1, 0, 0, 1), meaning x >= -1,
// and plane 1 is (-1, 0, 0, 1), meaning x <= 1. Normals point inwards, and the order is a pair
// each for x, y and z.
void ExtractPlanes(const Matrix4x4f& m, Plane planes[6], bool robustFar)
{
    const Vector4f r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
    planes[0] = PlaneFrom(r3, r0, 1.0f);
    planes[1] = PlaneFrom(r3, r0, -1.0f);
    planes[2] = PlaneFrom(r3, r1, 1.0f);
    planes[3] = PlaneFrom(r3, r1, -1.0f);
    planes[4] = PlaneFrom(r3, r2, 1.0f);
    planes[5] = PlaneFrom(r3, r2, -1.0f);
    for (int i = 0; i < 5; ++i)
        NormalizePlane(planes[i]);
    if (!robustFar)
    {
        NormalizePlane(planes[5]);
        return;
    }
    // With a distant far plane the two rows nearly cancel and leave a tiny normal: for an
    // OpenGL-style projection with near 1 and far 1001 its z is only 2 / 1000. The robust
    // normalisation handles such lengths, and its inverse length brings the distance to the same
    // scale.
    Vector3f normal;
    float inverseLength = 0.0f;
    NormalizeRobust(normal, planes[5].normal, inverseLength, 1e-16f);
    planes[5].normal = normal;
    planes[5].distance *= inverseLength;
}

// Sets the temporary pool's stereo usage for a scope and puts the previous value back.
class PoolStereoUsageScope
{
public:
    explicit PoolStereoUsageScope(int32_t usage) : m_Pool(GetRenderBufferManagerPtr())
    {
        // Without a pool the scope does nothing, at either end.
        if (m_Pool == nullptr)
            return;
        m_Previous = m_Pool->GetCameraStereoUsage();
        m_Pool->SetCameraStereoUsage(usage);
    }
    ~PoolStereoUsageScope()
    {
        if (m_Pool != nullptr)
            m_Pool->SetCameraStereoUsage(m_Previous);
    }
    // A copy would put the previous value back a second time, possibly after another scope has set
    // its own.
    PoolStereoUsageScope(const PoolStereoUsageScope&) = delete;
    PoolStereoUsageScope& operator=(const PoolStereoUsageScope&) = delete;

private:
    RenderBufferManager* m_Pool;
    int32_t m_Previous = 0;
};

// The ID of "_Reflection", looked up once per property-name registry (every set-up sets it): kept in
// one word with the registry's generation, so a registry made anew (its IDs handed out
// afresh) is asked again.
int32_t ReflectionPropertyName()
{
    // The generation sits in the high 32 bits and the ID in the low 32: generation 3 with ID 7 is
    // 0x0000000300000007. One atomic word means a reader can't pair an ID with another registry's
    // generation, so relaxed order is enough. The initial 0 never matches, as only odd generations
    // are accepted.
    static std::atomic<uint64_t> s_Kept{0};
    const uint32_t generation = PropertyNameRegistryGeneration(); // odd while a registry lives
    const uint64_t kept = s_Kept.load(std::memory_order_relaxed);
    if ((generation & 1u) != 0 && uint32_t(kept >> 32) == generation)
        return int32_t(uint32_t(kept));
    const int32_t name = FastPropertyNameFromString("_Reflection");
    // The ID is cast to unsigned before it is merged, because a negative one would be
    // sign-extended over the generation. An uninitialized name isn't kept, so the next call looks
    // it up again.
    if (name != kFastPropertyNameUninitialized && (generation & 1u) != 0)
        s_Kept.store((uint64_t(generation) << 32) | uint32_t(name), std::memory_order_relaxed);
    return name;
}

Matrix4x4f FlipZ()
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(1.0f, 1.0f, -1.0f));
    return m;
}
} // namespace

// Takes one snapshot that is then passed through the set-up functions, so the matrices, position
// and eye separation they use agree with each other.
CameraRenderMatrices GetCameraRenderMatrices(const Camera& camera)
{
    CameraRenderMatrices matrices;
    matrices.view = camera.GetWorldToCameraMatrix();
    matrices.projection = camera.GetProjectionMatrix();
    matrices.position = camera.GetPosition();
    matrices.stereoSeparation = camera.GetStereoSeparation();
    return matrices;
}

// Prepares the device for one camera. The device matrices must be set before
// CameraSetCameraShaderProps runs, because the clip planes it publishes are computed from the
// matrices read back from the device.
void CameraSetupRender(Camera& camera, GlobalShaderPassState& context, const CameraRenderMatrices& matrices,
                       CameraRenderFlags flags)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // Textures the setup takes from the temporary pool follow the camera's stereo render: 1 for two
    // eyes, 2 when the device draws both in one pass. The value found before comes back afterwards
    // (0 outside a camera's render).
    const int32_t stereoUsage =
        !camera.IsRenderingStereo() ? 0 : (device.GetSinglePassStereoMode() != 0 ? 2 : 1);
    // Lives to the end of the function, so it also covers a target created while the viewport is
    // set up.
    PoolStereoUsageScope poolStereo(stereoUsage);
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const bool hdr =
        target != nullptr && IsFloatingPointRenderTextureFormat(target->GetDescriptor().colorFormat);
    camera.SetTargetIsHDR(hdr);
    // Written both ways: a camera with an ordinary target clears the keyword that an earlier HDR
    // camera may have left in the same context.
    SetKeyword(context.keywords, kHDRTargetKeyword, hdr);
    if ((flags & kCameraRenderFlagSetupViewport) != 0)
        CameraSetupViewport(camera);
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.view);
    CameraSetCameraShaderProps(camera, context, matrices);
}

// Binds the camera's current target texture or, without one, its separate colour and depth
// buffers, with the back buffer's surfaces standing in for missing ones. Answers whether the first
// colour surface is the back buffer, which CameraSetupViewport uses to choose its rectangle.
bool CameraSetupRenderTargets(Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* current = camera.GetCurrentTargetTexture();
    RenderTargetSetup setup;
    if (current != nullptr)
    {
        setup.color[0] = current->GetColorSurface();
        setup.depth = current->GetDepthSurface();
        setup.colorCount = 1;
    }
    else
    {
        // At least one colour slot is kept even for a count of 0, so that slot 0 can fall back to
        // the back buffer below.
        setup.colorCount = std::clamp(camera.GetTargetColorBufferCount(), 1, kCameraMaxColorBuffers);
        for (int i = 0; i < setup.colorCount; ++i)
            setup.color[i] = camera.GetTargetColorBuffer(i);
        if (setup.color[0] == nullptr)
            setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = camera.GetTargetDepthBuffer();
        if (setup.depth == nullptr)
            setup.depth = device.GetBackBufferDepthSurface();
    }
    // Matters when a current texture was bound above: the camera's own depth buffer then replaces
    // the texture's depth surface.
    if (camera.GetUseOwnDepthBuffer() && camera.GetTargetDepthBuffer() != nullptr)
        setup.depth = camera.GetTargetDepthBuffer();
    // Makes the texture behind the first colour buffer the current target, so code that asks for
    // the current target later in the render finds it.
    if (current == nullptr && !camera.GetUseOwnDepthBuffer())
        camera.SetCurrentTargetTexture(camera.GetTargetColorRenderTexture(0));
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    // In single-pass instancing, -1 selects all slices of the target; otherwise only slice 0 is
    // bound.
    setup.depthSlice = device.GetSinglePassStereoMode() == kSinglePassInstancing ? -1 : 0;
    if (setup.color[0] != nullptr)
        device.SetRenderTargets(setup);
    return setup.color[0] != nullptr && setup.color[0]->isBackBuffer != 0;
}

void CameraSetupViewport(Camera& camera)
{
    if (!IsGfxDeviceCreated())
        return;
    // Must come before the targets are bound, since binding takes the texture's colour and depth
    // surfaces.
    if (RenderTexture* current = camera.GetCurrentTargetTexture();
        current != nullptr && !current->IsCreated())
        current->Create();
    // Binding comes first because its answer picks the rectangle: only a stereo camera drawing to
    // the back buffer uses the camera target rectangle.
    const bool backBuffer = CameraSetupRenderTargets(camera);
    const Rectf rect = backBuffer && camera.GetStereoEnabled() ? camera.GetCameraTargetRect(true, true)
                                                               : camera.GetRenderRectangle();
    GetGfxDevice().SetViewport(RoundViewportRect(rect));
}

// Publishes the built-in values from the given matrices, except the clip planes, which come from
// the device. Callers therefore load the same view and projection into the device first.
void CameraSetCameraShaderProps(Camera& camera, GlobalShaderPassState& context,
                                const CameraRenderMatrices& matrices)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    SetShaderTimeValues(-1.0f);

    const Vector3f& p = matrices.position;
    SetBuiltinVector(device, kCameraBuiltinWorldSpaceCameraPos, Vector4f(p.x, p.y, p.z, 0.0f));

    // Negating the third row of the view turns its z axis round: a point at view z -5 gets 5 here.
    // The inverse is taken of the flipped matrix, so the two published matrices undo each other.
    Matrix4x4f worldToCamera;
    Matrix4x4fMultiply(FlipZ(), matrices.view, worldToCamera);
    const Matrix4x4f cameraToWorld = CameraToWorldOf(worldToCamera);
    SetBuiltinMatrix(device, kCameraBuiltinWorldToCamera, worldToCamera);
    SetBuiltinMatrix(device, kCameraBuiltinCameraToWorld, cameraToWorld);

    if (IsPropertyNameRegistryCreated())
    {
        // The flip is on the right of the product, so it mirrors the world's y before the view is
        // applied.
        Matrix4x4f flipY;
        Matrix4x4fSetScale(flipY, Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4f reflection;
        Matrix4x4fMultiply(worldToCamera, flipY, reflection);
        GetGlobalShaderProperties().SetMatrix(ReflectionPropertyName(), reflection.m_Data);
    }

    SetCameraClipPlaneShaderProps(device);

    const CameraDepthParams depth = ComputeCameraDepthParams(
        camera.GetProjectionNear(), camera.GetProjectionFar(), GetGraphicsCaps().usesReverseZ);
    // The first component is the sign of the projection's vertical flip, -1 when the device
    // inverts it; near, far and 1 / far follow.
    SetBuiltinVector(device, kCameraBuiltinProjectionParams,
                     Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, depth.nearDistance,
                              depth.farDistance, depth.inverseFar));

    const Rectf pixels = camera.GetPixelRect(camera.GetStereoEnabled(), camera.GetUsesDynamicScale());
    SetBuiltinVector(device, kCameraBuiltinScreenParams,
                     ComputeCameraScreenParams(pixels.width, pixels.height));
    SetBuiltinVector(device, kCameraBuiltinZBufferParams, depth.zBufferParams);
    SetBuiltinVector(
        device, kCameraBuiltinOrthoParams,
        ComputeCameraOrthoParams(camera.GetOrthographicSize(), camera.GetAspect(), matrices.projection));

    // Refers to a slot of this thread's projection cache. Nothing below asks that cache again, so
    // the slot keeps its value through the three uses.
    const Matrix4x4f& inverseProjection = InverseProjectionOf(matrices.projection);
    SetBuiltinMatrix(device, kCameraBuiltinCameraProjection, matrices.projection);
    SetBuiltinMatrix(device, kCameraBuiltinCameraInvProjection, inverseProjection);
    // The mono eye's stereo slots get the same matrices as the built-in values, so both sets have
    // to be changed together.
    device.SetStereoMatrix(kMonoEye, kStereoMatrixType17, inverseProjection);
    device.SetStereoMatrix(kMonoEye, kStereoMatrixType4, worldToCamera);
    device.SetStereoMatrix(kMonoEye, kStereoMatrixTypeCameraToWorld, cameraToWorld);

    if (HasKeyword(context.keywords, kODSKeyword))
    {
        // Each eye is moved half the separation from the centre: with 0.064, eye 0 gets -0.032 and
        // the other eye 0.032.
        const float half = matrices.stereoSeparation * 0.5f;
        SetBuiltinVector(device, kCameraBuiltinHalfStereoSeparation,
                         Vector4f(device.GetStereoEyeIndexValue() == 0 ? -half : half, 0.0f, 0.0f, 0.0f));
    }
}

// Derives the factors that turn a depth-buffer value d into distance: 1 / (x * d + y) is the
// fraction of far, and 1 / (z * d + w) the distance itself. For near 1 and far 100, reversed depth
// gives (99, 1, 0.99, 0.01): d = 1 yields distance 1 and d = 0 yields 100. Ordinary depth gives
// (-99, 100, -0.99, 1), with the two ends swapped.
CameraDepthParams ComputeCameraDepthParams(float nearDistance, float farDistance, bool reversedDepth)
{
    CameraDepthParams params;
    params.nearDistance = nearDistance;
    params.farDistance = farDistance;
    // A zero distance uses 1 as its reciprocal, which keeps infinities out of the shader values.
    params.inverseFar = farDistance != 0.0f ? 1.0f / farDistance : 1.0f;
    const float inverseNear = nearDistance != 0.0f ? 1.0f / nearDistance : 1.0f;
    const float r = farDistance * inverseNear;
    if (reversedDepth)
        params.zBufferParams = Vector4f(r - 1.0f, 1.0f, (r - 1.0f) * params.inverseFar, params.inverseFar);
    else
        params.zBufferParams = Vector4f(1.0f - r, r, (1.0f - r) * params.inverseFar, r * params.inverseFar);
    return params;
}

// The last two terms are 1 plus the reciprocal, so a shader gets the size of a pixel by
// subtracting 1: a width of 4 gives 1.25, and so 0.25.
Vector4f ComputeCameraScreenParams(float width, float height)
{
    // A zero-sized rectangle gives 1 for its reciprocal terms rather than infinities.
    return Vector4f(width, height, width != 0.0f ? 1.0f + 1.0f / width : 1.0f,
                    height != 0.0f ? 1.0f + 1.0f / height : 1.0f);
}

Vector4f ComputeCameraOrthoParams(float orthographicSize, float aspect, const Matrix4x4f& projection)
{
    // Read from the matrix itself, so a custom projection is classified by what it does. A bottom
    // row of exactly (0, 0, 0, 1) leaves w at 1, which means no perspective divide.
    const bool orthographic =
        projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f && projection[15] == 1.0f;
    return Vector4f(orthographicSize * aspect, orthographicSize, 0.0f, orthographic ? 1.0f : 0.0f);
}

// Call this after any change of the device's view or projection that shaders should clip by; the
// planes don't follow by themselves. They come out in world space because the view is part of the
// product.
void SetCameraClipPlaneShaderProps(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    for (int i = 0; i < 6; ++i)
    {
        const Plane& plane = planes[i];
        SetBuiltinVector(device, CameraBuiltinVector(kCameraBuiltinWorldClipPlanes0 + i),
                         Vector4f(plane.normal.x, plane.normal.y, plane.normal.z, plane.distance));
    }
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6])
{
    ExtractPlanes(matrix, planes, false);
}

void ExtractProjectionPlanesRobustFar(const Matrix4x4f& matrix, Plane planes[6])
{
    ExtractPlanes(matrix, planes, true);
}

// --- device matrix helpers -----------------------------------------------------------------------------

DeviceMatrixScope::DeviceMatrixScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

// The planes are recomputed last, from the view and projection just restored; done earlier, they
// would still describe the matrices of the scope's body.
DeviceMatrixScope::~DeviceMatrixScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    SetCameraClipPlaneShaderProps(m_Device);
}

DeviceViewProjectionMatrixScope::DeviceViewProjectionMatrixScope(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

// Leaves the world matrix as the scope's body set it; use DeviceMatrixScope where that has to come
// back too.
DeviceViewProjectionMatrixScope::~DeviceViewProjectionMatrixScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraClipPlaneShaderProps(m_Device);
}

SinglePassStereoSuspendScope::SinglePassStereoSuspendScope(GfxDevice& device)
    : m_Device(device), m_SavedMode(device.GetSinglePassStereoMode())
{
    // Mode 0 means single-pass stereo is already off, so the device isn't touched here or in the
    // destructor.
    if (m_SavedMode != 0)
        m_Device.SetSinglePassStereo(0);
}

SinglePassStereoSuspendScope::~SinglePassStereoSuspendScope()
{
    if (m_SavedMode != 0)
        m_Device.SetSinglePassStereo(m_SavedMode);
}

// Maps x and y from 0 to 1 over the whole viewport, so a full-screen quad can use its texture
// coordinates as positions. The world matrix and the clip plane values keep what they had.
void LoadFullScreenOrthoMatrix(float nearDistance, float farDistance, GfxDevice& device)
{
    Matrix4x4f ortho;
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, nearDistance, farDistance);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(kCameraIdentityMatrix);
}

// Fills both eyes' stereo slots with the same matrices, so each eye draws the same full-screen
// area. Unlike the mono version it also resets the world matrix, and it leaves the device's plain
// view and projection alone.
void LoadFullScreenOrthoMatrixStereo(float nearDistance, float farDistance, GfxDevice& device)
{
    Matrix4x4f ortho;
    Matrix4x4SetOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, nearDistance, farDistance);
    device.SetWorldMatrix(kCameraIdentityMatrix);
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixTypeView, kCameraIdentityMatrix);
    }
}

// One unit is one pixel when the viewport has the rectangle's size: for (0, 0, 1920, 1080), x runs
// from 0 to 1920 and y from 0 to 1080. With setViewMatrix false, the current view still applies on
// top.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewMatrix)
{
    Matrix4x4f ortho;
    Matrix4x4SetOrtho(ortho, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    if (setViewMatrix)
        device.SetViewMatrix(kCameraIdentityMatrix);
}

void SetupPixelCorrectCoordinates(int displayIndex, GfxDevice& device)
{
    (void)displayIndex; // one display on this platform
    // Without a screen manager there is no size to use, so the viewport and matrices stay
    // unchanged.
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const Rectf rect(0.0f, 0.0f, static_cast<float>(screen->GetWidth()),
                     static_cast<float>(screen->GetHeight()));
    device.SetViewport(RoundViewportRect(rect));
    LoadPixelMatrix(rect, device, true);
}

// Rounds the edges rather than the size: x 10.6 with width 20.6 ends at 31.2, giving x 10 and
// width 31 - 10 = 21. For edges at or above zero, a neighbour starting at 31.2 begins at 31, so
// the two neither overlap nor leave a gap.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    RectInt r;
    r.x = static_cast<int32_t>(std::floor(rect.x));
    r.y = static_cast<int32_t>(std::floor(rect.y));
    r.width = static_cast<int32_t>(rect.x + rect.width) - r.x;
    r.height = static_cast<int32_t>(rect.y + rect.height) - r.y;
    device.SetViewport(r);
}
