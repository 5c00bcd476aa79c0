#pragma once
// The fixed-function render state of a pass and the application of a pass on the device.
//
// A pass's blend factors, depth test and write, culling, depth bias and stencil are each a literal
// or the value of a shader property (a material float, say "_DstBlend"). Applying a pass resolves
// them against the material's sheet (then the global sheet), turns them into the device's state
// objects and sets those; it picks the variant of each stage for the keyword state and binds the
// programs with their values: every parameter looked up in the material's sheet, the global sheet
// and the device's built-in values (zero when none holds it), every texture in the same order with
// the default texture of the sampler's dimension as the last resort.
//
// The device's state objects are remembered per pass in `stateCache`, one entry per state key (the
// hash of the values the shader's state properties hold, StateKeyForProperties), so materials of one
// shader with the same values share one entry, and a pass without property-bound state one entry
// for all. An entry also names the device it was made on (by its serial, so a new device at a
// destroyed one's address is told apart); another device makes it anew. A key without an entry
// makes its states from the current sheets (kept while the cache has room). A pass whose state
// reads a property its shader does not declare (a global one, dependsOnGlobals) makes its states at
// every application.
//
// Threads: the thread that records rendering commands (the main thread on this host); the state
// cache and the values scratch are not locked.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class GpuProgram;
class Shader;
class ShaderPropertySheet;
struct CommandBufferGrab;
struct SerializedShaderState;
struct SerializedShaderFloatValue;
namespace ShaderScript
{
class SubProgram;
struct Pass;
struct IntShader;
} // namespace ShaderScript

inline constexpr int kPassStateRenderTargets = 8;
// Program stages a pass binds: vertex, fragment, geometry, hull, domain.
inline constexpr int kPassStageValueSlots = 5;
// Entries a pass keeps; past them (a script sweeping a state property through many values) the
// states are made at each application and not kept, so the cache cannot grow without bound.
inline constexpr size_t kPassStateCacheLimit = 64;

// A literal (nameID -1) or the value of the property nameID.
struct PassStateValue
{
    float value = 0.0f;
    int32_t nameID = -1;
};

struct PassTargetBlend
{
    PassStateValue srcBlend{1.0f};
    PassStateValue destBlend{0.0f};
    PassStateValue srcBlendAlpha{1.0f};
    PassStateValue destBlendAlpha{0.0f};
    PassStateValue blendOp{0.0f};
    PassStateValue blendOpAlpha{0.0f};
    PassStateValue colMask{15.0f};
};

// One stencil face set in the order the device reads it.
struct PassStencilFace
{
    PassStateValue comp{8.0f}, pass{0.0f}, fail{0.0f}, zFail{0.0f};
};

enum PassStencilFaceSet : int32_t
{
    kPassStencilBoth = 0,
    kPassStencilFront = 1,
    kPassStencilBack = 2,
};

struct PassStateCacheEntry
{
    uint32_t key = 0;
    uint64_t deviceSerial = 0; // the device the states were made on (GfxDevice::GetDeviceSerial)
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = 0; // a state value like the others, so the key covers it
};

struct PassState
{
    dynamic_array<PassStateCacheEntry> stateCache{kMemShader};
    PassTargetBlend blend[kPassStateRenderTargets];
    uint8_t separateTargetBlend = 0; // 0: target 0's blend serves every target
    PassStateValue alphaToMask;
    PassStateValue zWrite{1.0f};
    PassStateValue zTest{4.0f};
    PassStateValue culling{2.0f};
    PassStateValue offsetFactor;
    PassStateValue offsetUnits;
    PassStateValue zClip{1.0f};
    PassStateValue stencilReadMask{255.0f};
    PassStateValue stencilWriteMask{255.0f};
    PassStateValue stencilRef;
    PassStencilFace stencil[3]; // by PassStencilFaceSet
    // A state value reads a property the shader does not declare (PassStateFindGlobalDependence).
    bool dependsOnGlobals = false;
    // The last variant search: its keywords, the six variants found, the variant generation it
    // was made in (0 none; ShaderVariantGeneration) and the reserved keywords' serial then
    // (ReservedKeywordsSerial).
    ShaderKeywordSet memoKeywords;
    ShaderScript::SubProgram* memoChosen[kPassStageValueSlots + 1] = {};
    uint64_t memoGeneration = 0;
    uint64_t memoReservedSerial = 0;
    // The values of each bound stage (vertex first), written at every application and read by the
    // device during the bind only; kept for their storage.
    GpuValuesBuffer stageValues[kPassStageValueSlots] = {
        GpuValuesBuffer(kMemShader), GpuValuesBuffer(kMemShader), GpuValuesBuffer(kMemShader),
        GpuValuesBuffer(kMemShader), GpuValuesBuffer(kMemShader)};
};

// The value now: the literal, or the property's float (a vector's first component) from local, then
// from global; 0 when neither holds it. foundLocally, when given, is cleared when the value came
// from elsewhere than the literal or the local sheet.
float PassStateEvaluate(const PassStateValue& value, const ShaderPropertySheet* local,
                        const ShaderPropertySheet* global, bool* foundLocally = nullptr);

// A state value as an integer: truncated and held within [low, high]; NaN counts as 0.
int32_t PassStateTruncate(float value, int32_t low, int32_t high);

// The device descriptions from the current values, each truncated to an integer and clamped
// (factors 0 to 10, operations 0 to 35, write masks 0 to 15, depth function 0 to 8, cull 0 to 2).
GfxBlendState PassStateBlendDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global);
GfxDepthState PassStateDepthDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global);
GfxRasterState PassStateRasterDesc(const PassState& state, const ShaderPropertySheet* local,
                                   const ShaderPropertySheet* global);

// Stencil from the current values: a face set at its default (compare always, operations keep, no
// property) is inactive; the set for both faces, when active, serves front faces unless culling is
// front (1) and back faces when culling is off (0) or front; stencil is enabled when any set is
// active. Compares 0 to 8, operations 0 to 7, masks 0 to 255.
GfxStencilState PassStateStencilDesc(const PassState& state, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global);

// Sets dependsOnGlobals: whether a state value names a property the shader's defaults lack.
void PassStateFindGlobalDependence(PassState& state, const ShaderPropertySheet& shaderDefaults);
// A built pass's share of its shader's state properties: its dependsOnGlobals (against the
// shader's default sheet), and its own stateProperties merged into the shader-wide list.
void PassCollectStateProperties(ShaderScript::Pass& pass, const ShaderPropertySheet& shaderDefaults,
                                dynamic_array<int32_t>& shaderProperties);
// Adds ids to the ascending list properties, each once.
void MergeStateProperties(const dynamic_array<int32_t>& ids, dynamic_array<int32_t>& properties);

// Whether the device can blend as the literal values ask: separate per-target blending needs the
// capability; per used target, min/max (operation 3 or 4) needs its capability, logical operations
// (5 to 20) theirs, advanced operations (21 to 35) the same alpha operation and their capability; an
// advanced alpha operation unlike the colour one is unsupported.
bool PassStateBlendIsSupported(const PassState& state);
// The rule itself over each used target's colour and alpha operations.
struct PassBlendOps
{
    int32_t color = 0;
    int32_t alpha = 0;
};
bool BlendOpsAreSupported(bool separateTargets, const PassBlendOps* targets, int targetCount);
// The same for a pass: an unusable pass (its program search failed) is unsupported.
bool PassBlendIsSupported(const ShaderScript::Pass& pass);

// The state key of the values a shader's render states read (the compiled shader's stateProperties):
// 0 for an empty list, otherwise the 32-bit xxHash (seed kPassStateKeySeed) over the first 32-bit
// word of each property's current value in list order, looked up as PassStateEvaluate does (local
// sheet, then global; 0 when neither holds it).
inline constexpr uint32_t kPassStateKeySeed = 0x8F37154Bu;
uint32_t StateKeyForProperties(const dynamic_array<int32_t>& properties, const ShaderPropertySheet* local,
                               const ShaderPropertySheet* global);

// Makes the device states of the current values and keeps them under key, unless an entry of that
// key for this device exists or the cache is full. True when an entry was added.
bool PassAddStatesForKey(GfxDevice& device, PassState& state, uint32_t key, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global);
// PassAddStatesForKey for every pass of every sub-shader (materials call it when their state
// values change).
void IntShaderCreateStatesForKey(GfxDevice& device, ShaderScript::IntShader& shader, uint32_t key,
                                 const ShaderPropertySheet* local, const ShaderPropertySheet* global);

// A texture property's binding: a built-in id takes the device's texture of that slot when one is
// set and its dimension fits; a dynamic id takes the local sheet's texture when its dimension is the
// wanted one (1 accepts any), else the built-in texture the entry names as its default ("white",
// "black", "bump" ...), then the global sheet the same way; failing all, the default texture of the
// wanted dimension (source kParameterSourceNotFound).
struct TextureLookupResult
{
    TextureID textureID = kNoTextureID;
    int32_t dimension = 0;
    bool multisampled = false;
    ParameterValueSource source = kParameterSourceNotFound;
    int32_t position = 0; // the sheet entry's index, or the built-in slot
};
void PropertyLookupTexture(TextureLookupResult& result, const ShaderPropertySheet* local,
                           const ShaderPropertySheet* global, int32_t nameId, int32_t wantedDimension);
// The binding of a looked-up texture on a sampler: the texture when its multisampling matches the
// sampler's, else the default texture of the wanted dimension with a logged warning.
void TextureBindingCheckMultisample(const TextureLookupResult& texture, bool samplerMultisampled,
                                    int32_t wantedDimension, GfxTextureParam& binding);

// States a caller puts in place of a pass's own when it applies the pass (a UI mask that owns the
// stencil, say). The mask selects what is replaced; kRenderStateOverrideStencil replaces the stencil
// state together with the stencil reference. The states are the caller's, made on the same device.
enum RenderStateOverrideMask : uint32_t
{
    kRenderStateOverrideBlend = 1,
    kRenderStateOverrideRaster = 2,
    kRenderStateOverrideDepth = 4,
    kRenderStateOverrideStencil = 8,
};
struct RenderStateOverride
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr; // null with the stencil bit: the reference alone
    int32_t stencilRef = 0;
    uint32_t mask = 0; // RenderStateOverrideMask bits
};
// Replaces the selected states of a pass's and, with the stencil bit, its stencil reference.
void ApplyRenderStateOverride(const RenderStateOverride& stateOverride, PassStateCacheEntry& states,
                              int32_t& stencilRef);

// How an application sets the stencil: the state with its reference, or only the reference (for a
// caller that keeps the device's stencil state itself).
enum class PassStencilSetting : uint8_t
{
    kStateAndReference,
    kReferenceOnly,
};

// Applies a normal pass: the variants of the keyword state (copied to out when given), bound with
// their layouts and values, then the blend, depth, raster and stencil states of stateKey (with the
// override's in place of those it selects). Answers the vertex variant's input channels, -1 without
// a vertex variant.
int32_t ApplyPass(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out, const RenderStateOverride* stateOverride = nullptr,
                  PassStencilSetting stencil = PassStencilSetting::kStateAndReference);

// The entry materials and render loops call: counts the set-up on the device, applies a normal pass;
// a grab pass grabs (into the global sheet for the current camera, or, given a camera's command-buffer
// grab record, through that record: PassGrabForCommandBuffer); any kind but normal clears out and
// answers -1. Records the pass for immediate draws.
int32_t PassApply(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out, const RenderStateOverride* stateOverride = nullptr,
                  PassStencilSetting stencil = PassStencilSetting::kStateAndReference,
                  const CommandBufferGrab* grab = nullptr);

// The built-in time vectors for time t (negative: the time since the level loaded) with the time
// source's deltas: "_Time" (t/20, t, 2t, 3t), "_LastTime" the same for t - dt, "_SinTime" and
// "_CosTime" of (t/8, t/4, t/2, t), "_PiTime" (t, 2t, 3t, 4t) modulo pi, "durez_DeltaTime" (d, 1/d,
// s, 1/s) with dt and the smooth dt each held within [0.005, 0.2]; the built-ins are marked changed.
void SetBuiltinTimeValues(GfxDevice& device, float t);

// The pass last set up, the keywords it was set up with and its vertex input channels (-1 none),
// for immediate-mode draws and the draws that set the same pass up again in another variant.
struct ImmediateDrawPassRecord
{
    const ShaderScript::Pass* pass = nullptr;
    ShaderKeywordSet keywords;
    int32_t channels = -1;
    uint64_t setUpCount = 0; // pass set-ups so far
};
const ImmediateDrawPassRecord& GetImmediateDrawPassRecord();
void ResetImmediateDrawPassRecord();
