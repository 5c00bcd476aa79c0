/*
 * Records which textures and samplers each shader stage should have and sends them to Metal
 * encoders in batches. Setting a texture only changes the stage's tables and widens its slot
 * ranges; applying a stage turns a range into encoder calls. Two ranges are kept per stage: slots
 * changed since the last matching apply, and all slots set since the last reset, for encoders that
 * need everything again. Samplers are described by six-byte keys held with the textures, and equal
 * keys share one sampler state from a cache. IDs without a table entry fall back to a small
 * default texture.
 */
#include "Runtime/GfxDevice/metal/MetalTextureState.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/Logging/LogAssert.h"

// Widens both inclusive ranges to take in `slot`; negative slots are ignored. Slots 2 and then 5
// give 2..5 in both. If the new range is then emptied, slot 1 gives 1..1 as new and 1..5 as all.
// Slots in between are covered even if they were not set.
void MetalBindingRange::Add(int slot)
{
    if (slot < 0)
        return;
    if (newMin < 0)
        newMin = newMax = slot;
    else
    {
        newMin = std::min(newMin, int32_t(slot));
        newMax = std::max(newMax, int32_t(slot));
    }
    if (allMin < 0)
    {
        allMin = newMin;
        allMax = slot;
    }
    else
    {
        allMin = std::min(allMin, newMin);
        allMax = std::max(allMax, int32_t(slot));
    }
}

// A strict order that compares from byte 5 down, so the last byte weighs most: {2,0,0,0,0,0} comes
// before {0,1,0,0,0,0} because byte 1 decides. Equal keys must give false, as ordered containers
// require.
bool MetalSamplerKeyOrder::operator()(const MetalSamplerKey& a, const MetalSamplerKey& b) const
{
    for (int i = 5; i >= 0; --i)
        if (a.bytes[i] != b.bytes[i])
            return a.bytes[i] < b.bytes[i];
    return false;
}

MetalTextureState::MetalTextureState(const mtl::Device& metalDevice) : device(metalDevice)
{
    pendingNativeCopies.reserve(4);
    MetalResetStages(*this, 0, 2);
}

MetalTextureState::~MetalTextureState()
{
    MetalResetStages(*this, 0, 2);
    pendingNativeCopies.clear();
    defaultBinding = DefaultBinding();
    defaultTexture = mtl::Texture();
    MetalClearSamplers(*this);
}

namespace
{
// Checks the upper bound only; callers rule out negative slots first. The flag belongs to the
// caller, so each kind of slot reports its first error and then stays quiet instead of filling the
// log on every draw.
bool SlotInside(MetalTextureState& state, int slot, int count, bool& logged, const char* what)
{
    if (slot < count)
        return true;
    if (!logged)
    {
        logged = true;
        ErrorStringMsg("Metal: %s slot %d is outside the %d slots of a stage; nothing was bound\n", what,
                       slot, count);
    }
    (void)state;
    return false;
}

void Count(const MetalBindingRange& range, MetalBindingRanges which, int& first, int& count)
{
    first = which == MetalBindingRanges::All ? range.allMin : range.newMin;
    const int last = which == MetalBindingRanges::All ? range.allMax : range.newMax;
    // Both ends are inclusive, so 2..5 gives first 2 and count 4. An empty range leaves `first`
    // negative with a count of 0, and callers must test the count before using it.
    count = first < 0 ? 0 : last - first + 1;
}

// Sends one run of slots with a single call. Empty slots inside the run are sent as well, which
// leaves nothing bound there. Only the encoder that matches `kind` is used, so the other may be an
// empty object.
void BindTextures(MetalEncoderKind kind, const mtl::RenderCommandEncoder& render,
                  const mtl::ComputeCommandEncoder& compute, const mtl::Texture* slots, int first, int count)
{
    mtl::RenderCommandEncoder r = render;
    mtl::ComputeCommandEncoder c = compute;
    const mtl::Range range{uint32_t(first), uint32_t(count)};
    if (count == 1)
    {
        if (kind == MetalEncoderKind::Compute)
            c.setTexture(slots[first], uint32_t(first));
        else if (kind == MetalEncoderKind::Vertex)
            r.setVertexTexture(slots[first], uint32_t(first));
        else
            r.setFragmentTexture(slots[first], uint32_t(first));
    }
    else if (count >= 2)
    {
        if (kind == MetalEncoderKind::Compute)
            c.setTextures(slots + first, range);
        else if (kind == MetalEncoderKind::Vertex)
            r.setVertexTextures(slots + first, range);
        else
            r.setFragmentTextures(slots + first, range);
    }
}

void BindSampler(MetalEncoderKind kind, mtl::RenderCommandEncoder& r, mtl::ComputeCommandEncoder& c,
                 const mtl::SamplerState& sampler, int slot)
{
    if (kind == MetalEncoderKind::Compute)
        c.setSamplerState(sampler, uint32_t(slot));
    else if (kind == MetalEncoderKind::Vertex)
        r.setVertexSamplerState(sampler, uint32_t(slot));
    else
        r.setFragmentSamplerState(sampler, uint32_t(slot));
}

void BindSamplers(MetalEncoderKind kind, const mtl::RenderCommandEncoder& render,
                  const mtl::ComputeCommandEncoder& compute, const mtl::SamplerState* slots, int first,
                  int count)
{
    mtl::RenderCommandEncoder r = render;
    mtl::ComputeCommandEncoder c = compute;
    // NVIDIA devices get samplers one call at a time even for longer runs; elsewhere a run of two
    // or more goes out as one range call.
    if (count == 1 || (count >= 2 && GetGraphicsCapsMetal().isNVIDIA))
    {
        for (int i = first; i < first + count; ++i)
            BindSampler(kind, r, c, slots[i], i);
        return;
    }
    if (count < 2)
        return;
    const mtl::Range range{uint32_t(first), uint32_t(count)};
    if (kind == MetalEncoderKind::Compute)
        c.setSamplerStates(slots + first, range);
    else if (kind == MetalEncoderKind::Vertex)
        r.setVertexSamplerStates(slots + first, range);
    else
        r.setFragmentSamplerStates(slots + first, range);
}
} // namespace

// Looks up the ID and stores its texture and sampler in the stage's tables; nothing reaches an
// encoder until the bindings are applied. A negative slot skips that half. The result is false
// only for the "no texture" ID when it has no entry; an unknown ID binds the default texture and
// still gives true.
bool MetalSetTexture(MetalTextureState& state, int stage, int textureSlot, int samplerSlot, TextureID id)
{
    const MetalTextureEntry* entry = MetalTextureLookup(id);
    const mtl::Texture* texture = nullptr;
    const MetalSamplerKey* key = nullptr;
    if (entry != nullptr)
    {
        texture = &entry->texture;
        key = &entry->samplerKey;
    }
    else if (id == kNoTextureID)
        return false;
    else
    {
        const MetalTextureState::DefaultBinding& fallback = MetalDefaultBinding(state);
        texture = &fallback.texture;
        key = &fallback.key;
    }
    if (stage < 0 || stage >= kMetalBindingStages)
        return true;
    if (textureSlot >= 0 &&
        SlotInside(state, textureSlot, kMetalTextureSlots, state.loggedTextureSlot, "texture"))
    {
        mtl::Texture& slot = state.textures[stage][textureSlot];
        // Setting the same texture again leaves the range alone, so repeated calls cost no encoder
        // work.
        if (slot != *texture)
        {
            slot = *texture;
            state.textureRanges[stage].Add(textureSlot);
        }
    }
    if (samplerSlot >= 0 &&
        SlotInside(state, samplerSlot, kMetalSamplerSlots, state.loggedSamplerSlot, "sampler"))
    {
        MetalSamplerKey& stored = state.samplerKeys[stage][samplerSlot];
        mtl::SamplerState& slot = state.samplerStates[stage][samplerSlot];
        // The key alone is not enough: a reset slot holds a default key, which could equal the one
        // asked for while no sampler state is there.
        if (stored != *key || !slot)
        {
            stored = *key;
            slot = MetalSamplerFor(state, *key);
            state.samplerRanges[stage].Add(samplerSlot);
        }
    }
    return true;
}

// Rewrites the sampler key kept with the texture. Slots that already use the texture keep their
// old sampler until MetalSetTexture is called for them again and sees that the key differs.
void MetalTextureSetSamplerParams(TextureID id, const GfxTextureSamplerParams& params, uint8_t flagBit)
{
    MetalTextureEntry* entry = MetalTextureLookup(id);
    if (entry == nullptr)
        return;
    uint8_t* key = entry->samplerKey.bytes;
    key[0] = uint8_t(params.filterMode);
    key[1] = uint8_t(params.wrapU);
    key[2] = uint8_t(params.wrapV);
    key[3] = uint8_t(params.wrapW);
    key[4] = uint8_t(params.anisoLevel);
    // Replaces bit 0 and keeps the other bits: a byte of 6 with a `flagBit` of 3 becomes 7.
    key[5] = uint8_t((key[5] & ~1u) | (flagBit & 1u));
}

void MetalApplyBindings(MetalTextureState& state, int stage, MetalEncoderKind kind,
                        const mtl::RenderCommandEncoder& render, const mtl::ComputeCommandEncoder& compute,
                        MetalBindingRanges ranges)
{
    if (stage < 0 || stage >= kMetalBindingStages)
        return;
    int textureFirst = 0, textureCount = 0, samplerFirst = 0, samplerCount = 0;
    Count(state.textureRanges[stage], ranges, textureFirst, textureCount);
    Count(state.samplerRanges[stage], ranges, samplerFirst, samplerCount);
    if (textureCount > 0)
        BindTextures(kind, render, compute, state.textures[stage], textureFirst, textureCount);
    if (samplerCount > 0)
        BindSamplers(kind, render, compute, state.samplerStates[stage], samplerFirst, samplerCount);
    // The changes count as delivered only when the stage went to the encoder kind of the same
    // number. Sent to another kind, they stay marked as new for the stage's own encoder.
    if (stage == int(kind))
    {
        state.textureRanges[stage].ClearNew();
        state.samplerRanges[stage].ClearNew();
    }
}

// Sends stage 1 to the vertex slots and stage 2 to the fragment slots. It uses the full ranges
// because a new Metal encoder inherits no bindings from the one before.
void MetalApplyRenderBindings(MetalTextureState& state, const mtl::RenderCommandEncoder& encoder)
{
    MetalApplyBindings(state, 1, MetalEncoderKind::Vertex, encoder, mtl::ComputeCommandEncoder(),
                       MetalBindingRanges::All);
    MetalApplyBindings(state, 2, MetalEncoderKind::Fragment, encoder, mtl::ComputeCommandEncoder(),
                       MetalBindingRanges::All);
}

// The caller picks the stage, so the table of any valid stage can feed the compute encoder.
void MetalApplyComputeBindings(MetalTextureState& state, const mtl::ComputeCommandEncoder& encoder, int stage)
{
    MetalApplyBindings(state, stage, MetalEncoderKind::Compute, mtl::RenderCommandEncoder(), encoder,
                       MetalBindingRanges::All);
}

// Returns the cached sampler for the key, or builds one and stores it. Key bytes 0 to 4 are the
// filter, the three wrap modes and the anisotropy.
mtl::SamplerState MetalSamplerFor(MetalTextureState& state, const MetalSamplerKey& key)
{
    const auto found = state.samplers.find(key);
    if (found != state.samplers.end())
        return found->second;
    mtl::SamplerDescriptor descriptor = MetalClass(MetalClassSlot::SamplerDescriptor).makeSamplerDescriptor();
    if (mtl::SamplerSettings* s = descriptor.settings())
    {
        const uint8_t filter = key.bytes[0];
        // Filter 0 is nearest throughout, 1 is linear within a level but picks the nearest mip,
        // and 2 also blends between mips.
        s->minFilter = s->magFilter =
            filter == 0 ? mtl::SamplerMinMagFilterNearest : mtl::SamplerMinMagFilterLinear;
        s->mipFilter = filter == 2 ? mtl::SamplerMipFilterLinear : mtl::SamplerMipFilterNearest;
        // An anisotropy of 0 keeps the descriptor's own default, since Metal wants at least 1;
        // larger values stop at 16, its upper limit.
        if (key.bytes[4] != 0)
            s->maxAnisotropy = std::min<uint32_t>(key.bytes[4], 16u);
        // Wrap modes repeat, clamp, mirror and mirror-once (mirrored here as mirror).
        auto address = [](uint8_t wrap)
        {
            return wrap == 0   ? mtl::SamplerAddressModeRepeat
                   : wrap == 1 ? mtl::SamplerAddressModeClampToEdge
                               : mtl::SamplerAddressModeMirrorRepeat;
        };
        s->sAddressMode = address(key.bytes[1]);
        s->tAddressMode = address(key.bytes[2]);
        s->rAddressMode = address(key.bytes[3]);
        char label[64];
        // Key {1,0,1,1,4,0} gives "Sampler_flt1_wrap011". Anisotropy is not in the label, so
        // different samplers can share one.
        std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i%i%i", int(key.bytes[0]), int(key.bytes[1]),
                      int(key.bytes[2]), int(key.bytes[3]));
        s->label = label;
    }
    mtl::SamplerState sampler = state.device.newSamplerState(descriptor);
    state.samplers.emplace(key, sampler);
    return sampler;
}

const MetalTextureState::DefaultBinding& MetalDefaultBinding(MetalTextureState& state)
{
    // Made on first use and then kept until the state is destroyed, so the device is not asked for
    // it again.
    if (!state.defaultTexture)
    {
        state.defaultTexture = state.device.newTexture(
            mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormatRGBA8Unorm, 4, 4, false));
        static const uint8_t kZeros[64] = {};
        // Four RGBA8 pixels take 16 bytes a row and four rows take 64, which is the size of the
        // zero array; every texel reads as transparent black.
        state.defaultTexture.replaceRegion(mtl::Region::Make2D(0, 0, 4, 4), 0, 0, kZeros, 16, 64);
    }
    state.defaultBinding.texture = state.defaultTexture;
    state.defaultBinding.secondTexture = mtl::Texture();
    // Nearest filtering, clamped on all three axes, with no anisotropy set.
    state.defaultBinding.key = MetalSamplerKey{{0, 1, 1, 1, 0, 0}};
    return state.defaultBinding;
}

// Empties the tables and both ranges of the stages from first to last, the last included; numbers
// outside the valid stages are cut off. Encoders are not told, and a later apply sends nothing
// until slots are set again. The sampler cache stays.
void MetalResetStages(MetalTextureState& state, int firstStage, int lastStage)
{
    for (int stage = std::max(firstStage, 0); stage <= lastStage && stage < kMetalBindingStages; ++stage)
    {
        for (mtl::Texture& t : state.textures[stage])
            t = mtl::Texture();
        for (mtl::SamplerState& s : state.samplerStates[stage])
            s = mtl::SamplerState();
        for (MetalSamplerKey& k : state.samplerKeys[stage])
            k = MetalSamplerKey();
        state.textureRanges[stage] = MetalBindingRange();
        state.samplerRanges[stage] = MetalBindingRange();
    }
}

// Empties only the cache. Stage slots keep their sampler states and keys, so a slot whose key
// still matches goes on using the one it has.
void MetalClearSamplers(MetalTextureState& state)
{
    state.samplers.clear();
}
