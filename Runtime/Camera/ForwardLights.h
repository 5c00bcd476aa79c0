#pragma once
// Forward light setup: how the lights that affect one object are sorted into the roles of the
// forward passes, and how a light's values reach the device's built-in shader parameters, keywords
// and light texture.
//
// The per-object light block: the render loop hands the culled-light records and the object's
// affecting lights as (record, importance score) pairs sorted by decreasing score. The walk makes
// the brightest cookie-less directional light the main light (drawn in the base pass), gives the
// important lights and the first automatic ones up to the pixel limit their own additional pass,
// keeps up to four further lights as per-vertex lights of the base pass, and folds the rest (and
// every directional light past the main one) into the object's spherical-harmonic lighting. The
// last automatic pixel light and the last vertex light fade by how far their score stands from
// their neighbours', so that lights change role smoothly as the object moves. The vertex-lit path
// takes up to eight lights in order, all per-vertex.
//
// Blocks are appended, each 16-byte aligned, to a byte array the render loop owns: a header, the
// light list (pixel lights first, then vertex lights) and one occlusion factor per listed light.
//
// Probe SH and probe occlusion come from the renderer's object lighting through ForwardLightProbes;
// without it an object is lit by the ambient SH and its own lights, every occlusion factor 1.
//
// Threads: blocks may be built in render-loop jobs that own the array they append to; the pass
// set-ups run on the thread that records rendering commands.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;

inline constexpr int kMaxForwardVertexLights = 4;
inline constexpr int kMaxVertexLitLights = 8;

// The flags byte of an object's lights.
enum ForwardLightFlags : uint32_t
{
    kForwardLightsNoVertexLightsOrSH = 1 << 0,
    kForwardLightsVertexLit = 1 << 1,
    kForwardLightsProbeModeShift = 2, // bits 2-4: light probe usage
    kForwardLightsProbeModeMask = 7 << 2,
    kForwardLightsNoPixelLights = 1 << 5,
    kForwardLightsNone = 1 << 6,
};

// Light render modes: automatic, important (always per pixel), not important (never per pixel).
inline constexpr int32_t kLightRenderModeAuto = 0;
inline constexpr int32_t kLightRenderModeImportant = 1;
inline constexpr int32_t kLightRenderModeNotImportant = 2;

// One light affecting an object: its culled record and how much it matters.
struct ForwardLightPair
{
    int32_t record = 0;
    float score = 0.0f;
};

// The renderer's object lighting: probe SH and occlusion. Each hook may be null.
struct ForwardLightProbes
{
    void* userData = nullptr;
    // The renderer's probe SH for probe modes 2 to 4; false when it has none (nothing is added).
    bool (*probeSH)(void* userData, int32_t probeMode, SphericalHarmonicsL2& sh) = nullptr;
    // Probe mode 5: the packed SH constants of the renderer's property block; false: none.
    bool (*customSH)(void* userData, Vector4f packed[kSHPackedVectorCount]) = nullptr;
    // Probe mode 5: the property block's custom probe-occlusion vector; false: none.
    bool (*customOcclusion)(void* userData, Vector4f& occlusion) = nullptr;
    // Probe modes 2 and above with probe occlusion on: the occlusion of a light's probe-occlusion
    // index (-1 for none).
    float (*probeOcclusion)(void* userData, int32_t probeOcclusionLightIndex) = nullptr;
};

// What the block builder reads of one object.
struct ObjectLightingSetup
{
    const ForwardLightPair* pairs = nullptr;
    size_t pairCount = 0;
    uint32_t flags = 0;
    bool filterOffScreen = false;
    bool probeOcclusion = false;
    float occlusionBias = 0.0f;
    int32_t pixelLightLimit = 4;
    // The object's layer (tested against the main light's culling mask).
    int32_t layer = 0;
    Vector3f boundsCenter{0.0f, 0.0f, 0.0f};
    Vector3f boundsExtents{0.0f, 0.0f, 0.0f};
    const SphericalHarmonicsL2* ambientSH = nullptr;
    const ForwardLightProbes* probes = nullptr;
};

// The header of a block; the light list and the occlusion factors follow it.
struct ForwardLightsBlock
{
    Vector4f sh[kSHPackedVectorCount];
    int32_t probeMode = 0;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float mainLightFactor = 1.0f;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    // The first vertex light is the faded pixel light's remainder (it takes 1 − pixelFade).
    int32_t firstVertexIsFadedPixel = 0;
    const CulledLight* mainLight = nullptr;

    int32_t LightCount() const { return pixelLightCount + vertexLightCount; }
    const CulledLight* const* Lights() const
    {
        return reinterpret_cast<const CulledLight* const*>(this + 1);
    }
    const float* OcclusionFactors() const { return reinterpret_cast<const float*>(Lights() + LightCount()); }
    const CulledLight* const* VertexLights() const { return Lights() + pixelLightCount; }
    const float* VertexOcclusionFactors() const { return OcclusionFactors() + pixelLightCount; }
};
static_assert(sizeof(ForwardLightsBlock) % alignof(const CulledLight*) == 0, "the light list follows");

using ForwardLightBlockArray = dynamic_array<uint8_t, 16>;

// Appends the object's block; answers its offset in the array (ForwardLightsBlockAt reads it).
size_t BuildForwardLightsBlock(const CulledLights& lights, const ObjectLightingSetup& object,
                               ForwardLightBlockArray& out);
const ForwardLightsBlock& ForwardLightsBlockAt(const ForwardLightBlockArray& blocks, size_t offset);

// The fade of the light at pair position m against its neighbours: 1 unless 0 < m < count − 1 and
// the neighbours' scores lie less than 1000 apart.
float ForwardLightFade(const ForwardLightPair* pairs, size_t count, size_t m);

// Adds a light to an object's SH as a directional light: directional lights by their axis, local
// lights from the light towards the bounds' centre, dimmed with distance and, for bounds larger than
// the light's range, by range² / extent².
void AddLightToSH(const Vector3f& boundsCenter, const Vector3f& boundsExtents, const SharedLightData& light,
                  float weight, SphericalHarmonicsL2& sh);

// Where the pass set-ups write.
struct ForwardLightPassTarget
{
    BuiltinShaderParamValues* builtins = nullptr;
    ShaderKeywordSet* keywords = nullptr;
    // "_LightTexture0" goes here (the global shader properties when null).
    ShaderPropertySheet* textures = nullptr;
};

// The textures the set-ups fall back to.
struct ForwardLightDefaultTextures
{
    TextureBindingInfo spotCookie;
    TextureBindingInfo attenuation;
};

// The block's vertex lights, then its main light (or none).
void SetupForwardBaseLights(const ForwardLightsBlock& block, const ForwardLightPassTarget& target,
                            const ForwardLightDefaultTextures& defaults);
// One light of an additional pass; cookie null for none.
void SetupForwardAddLight(const SharedLightData& light, float colorFactor,
                          const ForwardLightPassTarget& target, const TextureBindingInfo* cookie,
                          const ForwardLightDefaultTextures& defaults);
// Up to eight lights of the block in view space.
void SetupVertexLights(const ForwardLightsBlock& block, const Matrix4x4f& worldToView,
                       const ForwardLightPassTarget& target);

// How the device draws the eyes of a stereo camera.
struct LightScissorStereo
{
    bool bothEyesAtOnce = false;
    bool sideBySide = false;
    int32_t eyeTextureWidth = 0;
};
// The pixel rectangle of a normalised screen rectangle in the pixel viewport.
RectInt LightScissorPixelRect(const Rectf& rect, const RectInt& viewport);
// The device's scissor from the record's screen rectangles.
void SetLightScissorRect(GfxDevice& device, const CulledLight& light, const RectInt& viewport,
                         const LightScissorStereo& stereo);
void SetLightScissorEnabled(GfxDevice& device, bool enabled, const RectInt& rect);

// The built-in vector slots the set-ups write.
enum ForwardLightBuiltinVector : int
{
    kBuiltinVectorLightColor = 0,         // 8 entries
    kBuiltinVectorVertexLightPosition = 8, // 8 entries
    kBuiltinVectorSpotDirection = 16,     // 8 entries
    kBuiltinVectorLightAtten = 24,        // 8 entries
    kBuiltinVectorVertexLightParams = 32,
    kBuiltinVectorWorldSpaceLightPos0 = 34,
    kBuiltinVectorLightColor0 = 35,
    kBuiltinVector4LightPosX0 = 80,
    kBuiltinVector4LightPosY0 = 81,
    kBuiltinVector4LightPosZ0 = 82,
    kBuiltinVector4LightAtten0 = 83,
};
inline constexpr int kBuiltinMatrixWorldToLight = 15;
// Keyword indices of the light types and of per-vertex lights.
inline constexpr uint32_t kForwardLightTypeKeywordMask = 0x1Fu;
inline constexpr int kKeywordSpot = 0;
inline constexpr int kKeywordDirectional = 1;
inline constexpr int kKeywordDirectionalCookie = 2;
inline constexpr int kKeywordPoint = 3;
inline constexpr int kKeywordPointCookie = 4;
inline constexpr int kKeywordVertexLightOn = 21;
