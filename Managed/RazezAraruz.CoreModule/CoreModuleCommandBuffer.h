#pragma once
// RazezAraruz.Rendering.CommandBuffer and RenderTargetIdentifier (CoreModuleCommandBuffer.cpp): a
// managed handle on a native list of rendering commands that scripts record once and the engine
// replays (at a camera's events, for instance), and the value that names a render target in it.
//
// Ownership: the constructor makes the native buffer at once and the handle holds one reference to
// it (m_Ptr); Dispose, or the finaliser for a buffer never disposed, drops that reference and clears
// m_Ptr. The native buffer goes when its last holder lets go (cameras and lights hold their own).
// Repeated Dispose calls do nothing more. A recording call after release raises in the engine
// (NullReferenceException "GetRef", or ArgumentNullException "_durez_self" from the set-render-target
// calls).
//
// The managed side owns the overload defaults, the property-name conversion (Shader.PropertyToID on
// every call) and the argument checks it raises itself: a null mesh or material in DrawMesh
// (ArgumentNullException), a submesh index out of range (clamped, with a warning), load action Clear
// in SetRenderTarget, a depth slice below -1 or a negative mip level, and an empty or too long colour
// target array. A call that raises leaves the buffer as it was.
//
// Threads: recording on the main thread; the finaliser runs where the engine runs finalisers (the
// main thread, once per frame); the native reference count is atomic.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct ComputeBuffer;
struct ComputeShader;
struct Material;
struct MaterialPropertyBlock;
struct Mesh;

enum class FilterMode : std::int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
enum class RenderTextureMemoryless : std::int32_t
{
    None = 0,
    Color = 1,
    Depth = 2,
    MSAA = 4,
};
enum class CubemapFace : std::int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};

namespace Rendering
{
// What a RenderTargetIdentifier names. The negative values and 0 are the identifier's own; the
// positive ones are the engine's built-in targets and pass through unchanged (values without a name
// here included).
enum class RenderTargetKind : std::int32_t
{
    PropertyName = -4,    // a temporary render texture of a command buffer, by shader property id
    RenderTexture = -2,   // a render texture object
    BindableTexture = -1, // any other texture object
    None = 0,
    CurrentActive = 1,
    CameraTarget = 2,
    Depth = 3,
    DepthNormals = 4,
};
enum class RenderBufferLoadAction : std::int32_t
{
    Load = 0,
    Clear = 1,
    DontCare = 2,
};
enum class RenderBufferStoreAction : std::int32_t
{
    Store = 0,
    Resolve = 1,
    StoreAndResolve = 2,
    DontCare = 3,
};

// The points of a camera's render where its attached command buffers run.
enum class CameraEvent : std::int32_t
{
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeDepthNormalsTexture = 2,
    AfterDepthNormalsTexture = 3,
    BeforeGBuffer = 4,
    AfterGBuffer = 5,
    BeforeLighting = 6,
    AfterLighting = 7,
    BeforeFinalPass = 8,
    AfterFinalPass = 9,
    BeforeForwardOpaque = 10,
    AfterForwardOpaque = 11,
    BeforeImageEffectsOpaque = 12,
    AfterImageEffectsOpaque = 13,
    BeforeSkybox = 14,
    AfterSkybox = 15,
    BeforeForwardAlpha = 16,
    AfterForwardAlpha = 17,
    BeforeImageEffects = 18,
    AfterImageEffects = 19,
    AfterEverything = 20,
    BeforeReflections = 21,
    AfterReflections = 22,
    BeforeHaloAndLensFlares = 23,
    AfterHaloAndLensFlares = 24,
};
// The points of a light's shadow rendering where its attached command buffers run.
enum class LightEvent : std::int32_t
{
    BeforeShadowMap = 0,
    AfterShadowMap = 1,
    BeforeScreenspaceMask = 2,
    AfterScreenspaceMask = 3,
    BeforeShadowMapPass = 4,
    AfterShadowMapPass = 5,
};
// Which shadow passes of a light a buffer at a per-pass light event runs in (bits).
enum class ShadowMapPass : std::int32_t
{
    PointlightPositiveX = 1,
    PointlightNegativeX = 2,
    PointlightPositiveY = 4,
    PointlightNegativeY = 8,
    PointlightPositiveZ = 16,
    PointlightNegativeZ = 32,
    DirectionalCascade0 = 64,
    DirectionalCascade1 = 128,
    DirectionalCascade2 = 256,
    DirectionalCascade3 = 512,
    Spotlight = 1024,
    Pointlight = 63,
    Directional = 960,
    All = 2047,
};

struct CommandBuffer;

// The checks of the attach and detach members of Camera and Light, in this order: an event that is
// not a defined value of its enumeration (`eventClass`, named `eventName` in the text) raises
// ArgumentException 'Invalid <eventName> value "<value>".' for the parameter "evt"; then, when
// `checkBuffer` is set, a null buffer raises NullReferenceException "buffer is null". Nothing reaches
// the engine after either.
void CheckCommandBufferEvent(scripting::ClassRecord* eventClass, const char* eventName, std::int32_t value);
void CheckCommandBufferArguments(scripting::ClassRecord* eventClass, const char* eventName,
                                 std::int32_t value, CommandBuffer* buffer);

// Immutable once made. Seven fields in the engine's order; the native buffer pointer is always null
// from these constructors (a 64-bit field here, so the value is 40 bytes).
struct RenderTargetIdentifier
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTargetIdentifier.members.inc"
    // -1 unless a temporary
    // 0 unless a texture object
    // 0 by default
    // Unknown by default
    // 0 by default; -1 is every slice

    // The constructors as native code calls them.
    static RenderTargetIdentifier Of(RenderTargetKind kind);
    static RenderTargetIdentifier Of(std::int32_t nameID);
    static RenderTargetIdentifier Of(Texture* texture);
    static RenderTargetIdentifier Of(RenderTargetIdentifier identifier, std::int32_t mipLevel,
                                     CubemapFace cubeFace, std::int32_t depthSlice);
};

// Bodies of RenderTargetIdentifier's members, inline as before.
inline auto RenderTargetIdentifier::op_Implicit(RenderTargetKind kind) -> RenderTargetIdentifier
{
    return Of(kind);
}

inline auto RenderTargetIdentifier::op_Implicit(std::int32_t nameID) -> RenderTargetIdentifier
{
    return Of(nameID);
}

inline auto RenderTargetIdentifier::op_Implicit(Texture* texture) -> RenderTargetIdentifier
{
    return Of(texture);
}

struct CommandBuffer : scripting::Object
{
    SCRIPTING_OBJECT(CommandBuffer, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.members.inc"
    // the native buffer; null before InitBuffer returns and after release

    static CommandBuffer* New();

    // float[]

    // RenderTargetIdentifier[]

    // The private helpers: copy their value arguments and call the internal call of their name.
    void Blit_Texture(Texture* source, RenderTargetIdentifier& dest, Material* mat, std::int32_t pass,
                      Vector2 scale, Vector2 offset);
    void Blit_Identifier(RenderTargetIdentifier& source, RenderTargetIdentifier& dest, Material* mat,
                         std::int32_t pass, Vector2 scale, Vector2 offset);
};

// The texts the managed checks raise and log; %d is the offending value.
inline constexpr const char* kCommandBufferClearLoadActionMessage =
    "RenderBufferLoadAction.Clear is not a load action of SetRenderTarget: record ClearRenderTarget instead";
inline constexpr const char* kCommandBufferDepthSliceFormat =
    "Invalid depth slice %d: it must be -1 (every slice) or more";
inline constexpr const char* kCommandBufferMipLevelFormat = "Invalid mip level %d: it must not be negative";
inline constexpr const char* kCommandBufferNoColorTargetsFormat =
    "Invalid number of colour targets (%d): at least one is needed";
inline constexpr const char* kCommandBufferTooManyColorTargetsFormat =
    "Invalid number of colour targets (%d): the device supports at most %d";
inline constexpr const char* kCommandBufferSubmeshWarningFormat =
    "CommandBuffer.DrawMesh: the submesh index is out of range, submesh %d is drawn";
} // namespace Rendering
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::FilterMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderTextureMemoryless)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CubemapFace)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::RenderTargetKind)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::RenderBufferLoadAction)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::RenderBufferStoreAction)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::RenderTargetIdentifier)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::CameraEvent)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::LightEvent)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Rendering::ShadowMapPass)
