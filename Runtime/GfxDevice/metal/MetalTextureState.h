#pragma once
// MetalTextureState: the textures and sampler states bound to each shader stage (0 compute,
// 1 vertex, 2 fragment; 64 texture and 16 sampler slots each), the sampler states made so far
// (cached by their 6-byte key for the device's life), the fallback binding and the pending native
// texture copies. Bindings are filtered per slot (texture identity, sampler key) and issued with one
// range call per stage and resource kind. Slots come from shader data: one outside its stage's
// slots logs once and binds nothing.
//
// Thread: the thread that executes device commands; no locks.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"

inline constexpr int kMetalTextureSlots = 64;
inline constexpr int kMetalSamplerSlots = 16;
inline constexpr int kMetalBindingStages = 3;

// Dirty slots: `all` since the stage was last reset, `new` since the last flush. A negative minimum
// is an empty range.
struct MetalBindingRange
{
    int32_t allMin = -1;
    int32_t newMin = -1;
    int32_t allMax = 0;
    int32_t newMax = 0;
    void Add(int slot);
    void ClearNew()
    {
        newMin = -1;
        newMax = 0;
    }
};

struct MetalSamplerKeyOrder
{
    // Bytewise from byte 5 down to byte 0.
    bool operator()(const MetalSamplerKey& a, const MetalSamplerKey& b) const;
};

enum class MetalEncoderKind : int
{
    Compute = 0,
    Vertex = 1,
    Fragment = 2,
};

enum class MetalBindingRanges
{
    All,
    New,
};

struct MetalTextureState
{
    explicit MetalTextureState(const mtl::Device& device);
    ~MetalTextureState();
    MetalTextureState(const MetalTextureState&) = delete;
    MetalTextureState& operator=(const MetalTextureState&) = delete;

    mtl::Device device;
    std::map<MetalSamplerKey, mtl::SamplerState, MetalSamplerKeyOrder> samplers;
    mtl::Texture textures[kMetalBindingStages][kMetalTextureSlots];
    MetalBindingRange textureRanges[kMetalBindingStages];
    mtl::SamplerState samplerStates[kMetalBindingStages][kMetalSamplerSlots];
    MetalSamplerKey samplerKeys[kMetalBindingStages][kMetalSamplerSlots];
    MetalBindingRange samplerRanges[kMetalBindingStages];
    mtl::Texture defaultTexture;
    struct DefaultBinding
    {
        mtl::Texture texture;
        mtl::Texture secondTexture;
        MetalSamplerKey key;
    } defaultBinding;
    std::vector<std::pair<mtl::Texture, TextureID>> pendingNativeCopies;
    bool loggedTextureSlot = false;
    bool loggedSamplerSlot = false;
};

// True when something was bound (ID 0 binds nothing; a missing or out-of-range ID binds the
// fallback).
bool MetalSetTexture(MetalTextureState& state, int stage, int textureSlot, int samplerSlot, TextureID id);
void MetalTextureSetSamplerParams(TextureID id, const GfxTextureSamplerParams& params, uint8_t flagBit);
// Issues the stage's chosen ranges on a render encoder (kind vertex or fragment) or a compute
// encoder (kind compute); the new ranges are emptied when the stage is the encoder's kind.
void MetalApplyBindings(MetalTextureState& state, int stage, MetalEncoderKind kind,
                        const mtl::RenderCommandEncoder& render, const mtl::ComputeCommandEncoder& compute,
                        MetalBindingRanges ranges);
// Every binding of stages 1 and 2 on a render encoder that has just been opened.
void MetalApplyRenderBindings(MetalTextureState& state, const mtl::RenderCommandEncoder& encoder);
void MetalApplyComputeBindings(MetalTextureState& state, const mtl::ComputeCommandEncoder& encoder,
                               int stage);
mtl::SamplerState MetalSamplerFor(MetalTextureState& state, const MetalSamplerKey& key);
const MetalTextureState::DefaultBinding& MetalDefaultBinding(MetalTextureState& state);
void MetalResetStages(MetalTextureState& state, int firstStage, int lastStage);
void MetalClearSamplers(MetalTextureState& state);
