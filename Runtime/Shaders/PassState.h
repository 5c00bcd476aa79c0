#pragma once
// The fixed-function render state of a pass and the application of a pass on the device.
//
// A pass's blend factors, depth test and write, culling and depth bias are each a literal or the
// value of a shader property (a material float, say "_DstBlend"). Applying a pass resolves them
// against the material's sheet (then the global sheet), turns them into the device's state objects
// and sets those; it picks the variant of each stage for the keyword state, binds the programs with
// the device's threadable entry and hands the sheet's values over through
// ApplyShaderPropertiesCopied.
//
// The device's state objects are remembered per pass in `stateCache`, one entry per state key (the
// material's hash of the values its state properties hold), so materials of one shader with the same
// values share one entry. An entry also names the device it was made on (by its serial, so a new
// device at a destroyed one's address is told apart); another device makes it anew. A pass whose state reads a property the material's sheet lacks (a global one) makes its
// states at every application.
//
// Stencil is left at the device's default (disabled) in this form; the reference is still set.
//
// Threads: the thread that records rendering commands (the main thread on this host); the state
// cache is not locked.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class GpuProgram;
class Shader;
class ShaderPropertySheet;
struct SerializedShaderState;
struct SerializedShaderFloatValue;
namespace ShaderScript
{
class SubProgram;
struct Pass;
} // namespace ShaderScript

inline constexpr int kPassStateRenderTargets = 8;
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
};

// The value now: the literal, or the property's float (a vector's first component) from local, then
// from global; 0 when neither holds it. foundLocally, when given, is cleared when the value came
// from elsewhere than the literal or the local sheet.
float PassStateEvaluate(const PassStateValue& value, const ShaderPropertySheet* local,
                        const ShaderPropertySheet* global, bool* foundLocally = nullptr);

// The device descriptions from the current values, each truncated to an integer and clamped
// (factors 0 to 10, operations 0 to 35, write masks 0 to 15, depth function 0 to 8, cull 0 to 2).
GfxBlendState PassStateBlendDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global);
GfxDepthState PassStateDepthDesc(const PassState& state, const ShaderPropertySheet* local,
                                 const ShaderPropertySheet* global);
GfxRasterState PassStateRasterDesc(const PassState& state, const ShaderPropertySheet* local,
                                   const ShaderPropertySheet* global);

// Makes the device states of the current values and keeps them under key, unless an entry of that
// key for this device exists or the cache is full. True when an entry was added.
bool PassAddStatesForKey(GfxDevice& device, PassState& state, uint32_t key, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global);

// Applies a normal pass: the variants of the keyword state (copied to out when given), bound with
// their layouts, the render state of stateKey, then the sheet's values. Answers the vertex
// variant's input channels, -1 without a vertex variant.
int32_t ApplyPass(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out);

// The entry materials and render loops call: counts the set-up, applies a normal pass; any other
// kind clears out and answers -1. Records the pass for immediate draws.
int32_t PassApply(GfxDevice& device, ShaderScript::Pass& pass, uint32_t stateKey, const Shader* shader,
                  const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties,
                  ShaderScript::SubProgram** out);

// The pass last set up and its vertex input channels (-1 none), for immediate-mode draws.
struct ImmediateDrawPassRecord
{
    const ShaderScript::Pass* pass = nullptr;
    int32_t channels = -1;
    uint64_t setUpCount = 0; // pass set-ups so far
};
const ImmediateDrawPassRecord& GetImmediateDrawPassRecord();
void ResetImmediateDrawPassRecord();
