/*
 * Runs the Metal device: it keeps the requested state and targets, turns them into render passes
 * on a command buffer, and paces frames against the GPU. State setters mostly record a value and
 * raise a dirty flag, and a target change ends the open pass; the next pass is begun lazily by
 * MetalEnsurePass or by a clear. MetalEndPass closes the encoder, and a commit must come after it.
 * PresentFrame ends one frame and at once begins the next, so a frame is open from
 * FinishMetalDeviceCreation on. Buffers and scratch memory rely on the two global frame counters,
 * the second of which is advanced by a GPU completion handler.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalAsyncReadback.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "Runtime/GfxDevice/metal/MetalCopies.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/MetalStateKeys.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"
#include "Runtime/GfxDevice/metal/MetalTextureState.h"
#include "Runtime/GfxDevice/metal/MetalTextures.h"
#include "Runtime/GfxDevice/metal/SinglePassStereoMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Raised by MetalFrameBegin, so the first frame is number 1 and a stamp of 0 predates it.
std::atomic<uint32_t> g_FrameCounter{0};
// Written from the completion handler that MetalFrameEnd installs, which may run on another
// thread; hence the atomics.
std::atomic<uint32_t> g_LastCompletedFrame{0};
GfxDeviceMetal* g_MetalDevice = nullptr;

// Render-state keys: the bytes of the description's key form (reserved bytes zeroed).
template <class Desc>
using StateKey = MetalStateKey<sizeof(Desc)>;

// Two descriptions share a state object exactly when these bytes match, so the key is taken from
// the normalised form and not from the caller's struct.
template <class Desc>
StateKey<Desc> KeyOf(const Desc& d)
{
    const auto& normal = GfxStateKeyDesc(d);
    StateKey<Desc> key;
    std::memcpy(key.bytes, &normal, sizeof(Desc));
    return key;
}

template <class Desc, class State>
using StateCache = MetalStateCache<sizeof(Desc), State*>;

// The Metal blend description of an engine one: per-target records, separate when any target differs
// from the first.
MetalBlendDesc MetalBlendOf(const GfxBlendState& d)
{
    MetalBlendDesc out;
    for (int i = 0; i < 8; ++i)
    {
        MetalBlendTarget& t = out.rtBlend[i];
        t.colMask = d.writeMask[i];
        t.srcBlend = d.srcBlend[i];
        t.destBlend = d.destBlend[i];
        t.srcBlendAlpha = d.srcBlendAlpha[i];
        t.destBlendAlpha = d.destBlendAlpha[i];
        t.blendOp = d.blendOp[i];
        t.blendOpAlpha = d.blendOpAlpha[i];
        // Target 0 is filled in the first round, so later targets always compare against a
        // finished record. Once the flag is set no later match clears it.
        if (i > 0 && std::memcmp(&t, &out.rtBlend[0], sizeof(t)) != 0)
            out.rtSeparateBlend = 1;
    }
    out.alphaToMask = d.alphaToMask ? 1 : 0;
    return out;
}

template <class State, class Desc>
State* MakeState(const Desc& desc)
{
    State* state = NEW_WITH_LABEL(State, kMemGfxDevice)();
    state->desc = desc;
    // The compile-time test keeps this assignment out of the other state types, whose `metal`
    // member need not accept a blend description.
    if constexpr (std::is_same_v<State, DeviceBlendState>)
        state->metal = MetalBlendOf(desc);
    return state;
}

// The cached state object for a description, made on its first request.
template <class State, class Cache, class Desc>
State* CachedState(Cache& cache, const Desc& desc)
{
    // The callback ignores the key it is given: the new state keeps the caller's own description,
    // while the lookup goes by the normalised one.
    return cache.Get(KeyOf(desc), [&](const auto&) { return MakeState<State>(desc); });
}

// The values are plain pointers that the cache does not delete by itself, so they are freed one by
// one before the table is emptied.
template <class Cache>
void FreeStates(Cache& cache)
{
    cache.ForEachValue(
        [](auto* state)
        {
            if (state != nullptr)
                DeleteWithLabel(state, kMemGfxDevice);
        });
    cache.Clear();
}

int MipCount(const mtl::Texture& texture)
{
    return int(texture.mipmapLevelCount());
}

// Level, slice and depth plane of an attachment from the active mip, face and slice.
void MetalAttachLevelSlice(const RenderSurfaceMetal& surface, int mip, int face, int slice,
                      mtl::RenderPassAttachmentDescriptor& attachment)
{
    const mtl::Texture texture = attachment.texture();
    const int levels = texture ? MipCount(texture) : 1;
    // An out-of-range mip is pulled to the nearest existing level: mip 7 of a texture with 4
    // levels attaches level 3, and a negative one level 0.
    attachment.setLevel(texture ? uint32_t(std::clamp(mip, 0, std::max(levels - 1, 0))) : 0u);
    attachment.setSlice(0);
    attachment.setDepthPlane(0);
    // The numbers are the dimension codes the upload functions below pass as well: 3 for volumes,
    // 4 for cubes, 5 for 2D arrays and 6 for cube arrays. Other surfaces stay at slice 0 and plane
    // 0.
    switch (surface.dimension)
    {
        case 5:
        case 6:
            attachment.setSlice(uint32_t(std::max(slice, 0)));
            break;
        case 3:
            attachment.setDepthPlane(uint32_t(std::max(slice, 0)));
            break;
        case 4:
            // Setups without a face carry -1, which becomes face 0 here.
            attachment.setSlice(uint32_t(std::clamp(face, 0, 5)));
            break;
        default:
            break;
    }
}

mtl::ClearColor ToClear(const ColorRGBAf& c)
{
    return {c.r, c.g, c.b, c.a};
}

// A value other than 1 or 2 loads, so an unexpected action keeps the old contents.
mtl::LoadAction LoadFrom(uint8_t action)
{
    return action == 1   ? mtl::LoadActionClear
           : action == 2 ? mtl::LoadActionDontCare
                         : mtl::LoadActionLoad;
}

// Load and store actions take no part: setups that differ only in those count as the same targets.
// All colour slots are compared, also those past colorCount.
bool SameTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return a.depth == b.depth && a.colorCount == b.colorCount && a.mipLevel == b.mipLevel &&
           a.cubemapFace == b.cubemapFace && a.depthSlice == b.depthSlice;
}
} // namespace

// State pointers handed out by the Create functions stay owned here and live until the base
// destructor, so callers and the m_Raster, m_Depth and m_Stencil fields may hold them without
// counting references.
struct GfxDeviceMetalBase::StateCaches
{
    StateCache<GfxBlendState, DeviceBlendState> blend;
    StateCache<GfxDepthState, DeviceDepthState> depth;
    StateCache<GfxStencilState, DeviceStencilState> stencil;
    StateCache<GfxRasterState, DeviceRasterState> raster;
};

// The number goes into buffers as a usage stamp. It may wrap, so stamps are to be compared by
// signed difference and not with a plain less-than.
uint32_t MetalFrameCounter()
{
    return g_FrameCounter.load(std::memory_order_acquire);
}

// The acquire load pairs with the release store in the completion handler of MetalFrameEnd.
uint32_t MetalLastCompletedFrame()
{
    return g_LastCompletedFrame.load(std::memory_order_acquire);
}

// Null before a GfxDeviceMetal is constructed and again from partway through its destructor, so
// callers that can run late, such as the destructor of a buffer, must accept null.
GfxDeviceMetal* GetGfxDeviceMetal()
{
    return g_MetalDevice;
}

// Without a device the answer is an empty handle.
mtl::CommandBuffer MetalCurrentCommandBuffer()
{
    return g_MetalDevice ? g_MetalDevice->CommandState().commandBuffer : mtl::CommandBuffer();
}

// A bytewise order is only meaningful if unused bytes are equal too, which is why
// ComputePassFormatIndex zeroes the key before filling it.
bool GfxDeviceMetalBase::PassFormatKey::operator<(const PassFormatKey& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

// ---- GfxDeviceMetalBase ----

GfxDeviceMetalBase::GfxDeviceMetalBase() : GfxThreadableDevice(kMemGfxDevice)
{
    // The command code knows the device only as an untyped pointer; the static hooks cast it back
    // and call the virtual method, so the derived device's BeforeCommit is reached.
    m_Commands.hooks.invalidateState = &InvalidateHook;
    m_Commands.hooks.beforeCommit = &BeforeCommitHook;
    m_Commands.hooks.device = this;
    m_StateCaches = NEW_WITH_LABEL(StateCaches, kMemGfxDevice)();
    // The application's Metal device must exist by now; PrepareMetalDeviceCreation makes sure of
    // that before MakeMetalDevice constructs anything.
    m_TextureState = NEW_WITH_LABEL(MetalTextureState, kMemGfxDevice)(GetAppMetalDevice());
    m_VertexDeclarations = NEW_WITH_LABEL(VertexDeclarationCacheMetal, kMemGfxDevice)();
    MetalSetEndOfPassCallback(m_Commands, &EndOfPassHook, this);
    ClearRandomWriteTargets();
    // The qualified name states which version runs: during this constructor a virtual call would
    // not reach an override in a derived class.
    GfxDeviceMetalBase::InvalidateState();
    ResetFrameStats();
    m_DepthBias = m_SlopeBias = 0.0f;
    m_State.userBackface = false;
    m_RasterDirty = true;
}

// Runs after the derived destructor, which still uses m_TextureState to drop its pending copies;
// the object therefore has to live until here.
GfxDeviceMetalBase::~GfxDeviceMetalBase()
{
    FreeStates(m_StateCaches->blend);
    FreeStates(m_StateCaches->depth);
    FreeStates(m_StateCaches->stencil);
    FreeStates(m_StateCaches->raster);
    DeleteWithLabel(m_StateCaches, kMemGfxDevice);
    DeleteWithLabel(m_TextureState, kMemGfxDevice);
    DeleteWithLabel(m_VertexDeclarations, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceMetalBase::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations->GetVertexDeclaration(channels);
}

// Uploads may leave copies queued in pendingNativeCopies. Metal allows one open encoder per
// command buffer, so such copies cannot be recorded inside a render pass and are handed over when
// it ends.
void GfxDeviceMetalBase::EndOfPassHook(void* device, MetalCommandState& commands)
{
    MetalFlushNativeTextureCopies(
        static_cast<GfxDeviceMetalBase*>(device)->m_TextureState->pendingNativeCopies, commands);
}

// ---- Textures ----

void GfxDeviceMetalBase::SetTextures(int stage, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        MetalSetTexture(*m_TextureState, stage, textures[i].index, textures[i].samplerIndex,
                        textures[i].textureID);
    // Stages 1 and 2 belong to the render encoder and are applied right away. For other stages the
    // bindings are only recorded in m_TextureState. A new pass gets the recorded render bindings
    // from MetalBeginPass.
    if (stage == 1 || stage == 2)
        MetalApplyBindings(*m_TextureState, stage, MetalEncoderKind(stage), m_Commands.renderEncoder,
                           mtl::ComputeCommandEncoder(), MetalBindingRanges::New);
}

void GfxDeviceMetalBase::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    MetalTextureSetSamplerParams(texture, params, 0);
}

// Common path of the whole-texture uploads. It splits the graphics format into a texture format
// and an sRGB flag, and passes the pending list along so that copies can be queued. Callers pass
// bytesPerSlice as 0 for 2D and volume textures, and as the size of one face or element otherwise.
void GfxDeviceMetalBase::Upload(TextureID texture, int dimension, const uint8_t* data, size_t dataSize,
                                size_t bytesPerSlice, int width, int height, int depth, int format,
                                int mipCount)
{
    MetalTextureUploadDesc desc;
    desc.id = texture;
    desc.dimension = dimension;
    desc.textureFormat = GraphicsFormatGetTextureFormat(format);
    desc.colorSpace = GraphicsFormatIsSRGB(format) ? 1 : 0;
    desc.data = data;
    desc.dataSize = dataSize;
    desc.bytesPerSlice = bytesPerSlice;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mipCount = mipCount;
    MetalTextureUpload(m_TextureState->device, desc, m_TextureState->pendingNativeCopies);
}

void GfxDeviceMetalBase::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize,
                                         int width, int height, int format, int mipCount, uint32_t)
{
    // A negative size must stop here: converted to size_t it would turn into a huge byte count.
    if (width == 0 || height == 0 || dataSize < 0)
        return;
    Upload(texture, dimension, data, size_t(dataSize), 0, width, height, 1, format, mipCount);
}

void GfxDeviceMetalBase::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize,
                                                int mipLevel, int x, int y, int width, int height, int format)
{
    // Same reason as in UploadTexture2D: the conversion below would make a negative size enormous.
    if (dataSize < 0)
        return;
    MetalTextureSubUpload(texture, data, size_t(dataSize), mipLevel, x, y, width, height,
                          GraphicsFormatGetTextureFormat(format), GraphicsFormatIsSRGB(format) ? 1 : 0);
}

void GfxDeviceMetalBase::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size,
                                           int format, int mipCount, uint32_t)
{
    if (faceDataSize < 0)
        return;
    // The cast comes before the multiplication so that six faces do not overflow int: six faces of
    // 400,000,000 bytes make 2,400,000,000, more than a 32-bit int holds.
    Upload(texture, 4, data, size_t(faceDataSize) * 6, size_t(faceDataSize), size, size, 1, format, mipCount);
}

void GfxDeviceMetalBase::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width,
                                         int height, int depth, int format, int mipCount, uint32_t)
{
    if (dataSize < 0)
        return;
    // Volumes are always linear.
    const int linear = TextureFormatLinearGraphicsFormat(GraphicsFormatGetTextureFormat(format));
    // Upload derives the colour space from the format it gets, so handing it the linear format is
    // what keeps the sRGB flag off.
    Upload(texture, 3, data, size_t(dataSize), 0, width, height, depth, linear, mipCount);
}

void GfxDeviceMetalBase::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize,
                                              int width, int height, int depth, int format, int mipCount,
                                              uint32_t)
{
    // The depth test also protects the division. The second test refuses sizes whose product with
    // the depth would wrap to a small number.
    if (depth < 1 || elementSize > SIZE_MAX / size_t(depth))
        return;
    Upload(texture, 5, data, elementSize * size_t(depth), elementSize, width, height, depth, format,
           mipCount);
}

void GfxDeviceMetalBase::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize,
                                                int width, int cubeCount, int format, int mipCount, uint32_t)
{
    // A cube array is stored as 2D slices: six faces per cube, each `elementSize` bytes.
    if (cubeCount < 1 || cubeCount > 65536 || elementSize > SIZE_MAX / (size_t(cubeCount) * 6))
        return;
    // The depth passed is the number of cubes, not of slices, while bytesPerSlice is one face. Two
    // cubes with faces of 1000 bytes give a data size of 12000 and a depth of 2.
    Upload(texture, 6, data, elementSize * size_t(cubeCount) * 6, elementSize, width, width, cubeCount,
           format, mipCount);
}

void GfxDeviceMetalBase::DeleteTexture(TextureID texture)
{
    MetalTextureDelete(texture);
}

void GfxDeviceMetalBase::RegisterNativeTexture(TextureID texture, void* native, int)
{
    MetalTextureRegister(texture, mtl::Texture::FromNative(native));
}

void GfxDeviceMetalBase::UnregisterNativeTexture(TextureID texture)
{
    MetalTextureDelete(texture);
}

void* GfxDeviceMetalBase::GetNativeTexturePointer(TextureID texture)
{
    return MetalGetNativeTexturePointer(texture).Get();
}

void GfxDeviceMetalBase::InvalidateHook(void* device)
{
    static_cast<GfxDeviceMetalBase*>(device)->InvalidateState();
}

void GfxDeviceMetalBase::BeforeCommitHook(void* device)
{
    static_cast<GfxDeviceMetalBase*>(device)->BeforeCommit();
}

void GfxDeviceMetalBase::InvalidateState()
{
    // A new encoder knows none of the state: the next draw sends it again, with the stencil
    // reference the caller last set (which a pass begun by that draw must not lose).
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetInvertProjectionMatrix(bool invert)
{
    // The early return avoids sending the state again when nothing changed; the comparison must
    // precede the base call, which updates the value it reads.
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    // A flipped projection reverses the winding on screen. That concerns culling and also which
    // stencil face counts as front, so both groups are sent again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

DeviceBlendState* GfxDeviceMetalBase::CreateBlendState(const GfxBlendState& state)
{
    return CachedState<DeviceBlendState>(m_StateCaches->blend, state);
}

DeviceDepthState* GfxDeviceMetalBase::CreateDepthState(const GfxDepthState& state)
{
    return CachedState<DeviceDepthState>(m_StateCaches->depth, state);
}

DeviceStencilState* GfxDeviceMetalBase::CreateStencilState(const GfxStencilState& state)
{
    return CachedState<DeviceStencilState>(m_StateCaches->stencil, state);
}

DeviceRasterState* GfxDeviceMetalBase::CreateRasterState(const GfxRasterState& state)
{
    return CachedState<DeviceRasterState>(m_StateCaches->raster, state);
}

void GfxDeviceMetalBase::SetRasterState(const DeviceRasterState* state)
{
    // Null leaves the previous state in force.
    if (state == nullptr)
        return;
    // Only the pointer is kept, so the state has to come from CreateRasterState, whose objects
    // last as long as the device.
    m_Raster = state;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetDepthState(const DeviceDepthState* state)
{
    // As with the raster state, null is ignored and the current depth state stays.
    if (state == nullptr)
        return;
    m_Depth = state;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // On null the reference value is ignored as well, not only the state.
    if (state == nullptr)
        return;
    // State and reference are recorded together; either change alone is enough to need the
    // depth-stencil group sent again.
    m_Stencil = state;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetStencilRef(int stencilRef)
{
    // Repeated calls with the same value cost nothing and leave the dirty flag alone.
    if (stencilRef == m_StencilRef)
        return;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetUserBackfaceMode(bool enable)
{
    if (m_State.userBackface == enable)
        return;
    m_State.userBackface = enable;
    m_State.stateDirty = true;
    // The user backface mode affects winding, so the stencil faces are renewed along with the
    // raster state; a forced cull mode below touches the raster state only.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetForceCullMode(int mode)
{
    if (m_State.forcedCullMode == mode)
        return;
    m_State.forcedCullMode = mode;
    m_State.stateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetOddNegativeScale(bool odd)
{
    // An odd negative scale mirrors the geometry and so reverses its winding, with the same two
    // groups to renew as for a flipped projection.
    if (m_FlippedWinding == odd)
        return;
    m_FlippedWinding = odd;
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    // The bias is kept here as well as in the base class; a changed value reaches the encoder when
    // the dirty raster state is next sent.
    m_DepthBias = bias;
    m_SlopeBias = slopeBias;
    m_State.stateDirty = true;
    m_RasterDirty = true;
}

// The base device refuses buffer creation, initialisation and deletion; GfxDeviceMetal overrides
// the three with the real work.
GfxBuffer* GfxDeviceMetalBase::CreateBuffer(const GfxBufferDesc&)
{
    ErrorString("Can't allocate buffers from graphics jobs");
    return nullptr;
}

void GfxDeviceMetalBase::InitializeBuffer(GfxBuffer*, const void*, uint32_t)
{
    ErrorString("Can't initialize buffers from graphics jobs");
}

void GfxDeviceMetalBase::DeleteBuffer(GfxBuffer*)
{
    ErrorString("Can't delete buffers from graphics jobs");
}

// ---- Viewport and scissor ----

RectInt GfxDeviceMetalBase::FlipForTarget(const RectInt& rect) const
{
    RectInt out = rect;
    // Colour target 0 decides the flip; a depth-only setup falls back to the depth surface.
    FlipRectForTarget(m_Targets.colorCount > 0 ? m_Targets.color[0] : m_Targets.depth, out);
    return out;
}

void GfxDeviceMetalBase::ApplyViewportAndScissor()
{
    // Without an open pass there is no encoder to talk to. The rectangles stay recorded, and
    // MetalBeginPass calls this again once its encoder exists.
    if (!m_Commands.passOpen)
        return;
    const RectInt v = FlipForTarget(m_Viewport);
    // In single-pass stereo mode 1 this viewport is not sent.
    if (GetSinglePassStereoMode() != 1)
        m_Commands.renderEncoder.setViewport(
            {double(v.x), double(v.y), double(v.width), double(v.height), 0.0, 1.0});
    if (m_ScissorEnabled)
    {
        const RectInt s = FlipForTarget(m_Scissor);
        // Metal takes unsigned values here, so a negative one is raised to 0 first; a plain cast
        // of -1 would give 4294967295.
        m_Commands.renderEncoder.setScissorRect({uint32_t(std::max(s.x, 0)), uint32_t(std::max(s.y, 0)),
                                                 uint32_t(std::max(s.width, 0)),
                                                 uint32_t(std::max(s.height, 0))});
    }
}

void GfxDeviceMetalBase::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    ApplyViewportAndScissor();
}

void GfxDeviceMetalBase::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also switches the scissor on; it stays on until DisableScissor.
    m_ScissorEnabled = true;
    ApplyViewportAndScissor();
}

void GfxDeviceMetalBase::ResetViewportToTarget()
{
    // The size comes from colour target 0, or from the depth surface when there is no colour
    // target. Without any target the rectangle is empty.
    const RenderSurfaceBase* target = m_Targets.colorCount > 0 ? m_Targets.color[0] : m_Targets.depth;
    // Each mip level halves the size but never below one pixel: a 1024 by 4 target at mip 3 gives
    // 128 by 1, since 4 >> 3 is 0.
    const int w = target ? std::max(1, target->width >> m_Targets.mipLevel) : 0;
    const int h = target ? std::max(1, target->height >> m_Targets.mipLevel) : 0;
    m_Viewport = {0, 0, w, h};
    // Only the rectangle is reset; whether the scissor is enabled stays as it was.
    m_Scissor = m_Viewport;
}

void GfxDeviceMetalBase::DisableScissor()
{
    const RenderSurfaceBase* target = m_Targets.colorCount > 0 ? m_Targets.color[0] : m_Targets.depth;
    m_Scissor = {0, 0, target ? std::max(1, target->width >> m_Targets.mipLevel) : 0,
                 target ? std::max(1, target->height >> m_Targets.mipLevel) : 0};
    m_ScissorEnabled = false;
}

// ---- Targets and passes ----

RenderSurfaceBase* GfxDeviceMetalBase::GetActiveRenderColorSurface(int index)
{
    // An index outside the array gives null, as does a slot for which no surface was set.
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Targets.color[index] : nullptr;
}

void GfxDeviceMetalBase::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The base call must come first: MetalEndPass(false) switches the targets to the back buffer
    // surfaces that it reads back from the base class.
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    MetalEndPass(false);
}

bool GfxDeviceMetalBase::IsRenderTargetSizeSupported(int width, int height)
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

void GfxDeviceMetalBase::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    // The load action of the surface itself concerns later use; the call below deals with the
    // targets that are active now.
    surface->loadAction = kLoadActionDontCare;
    MetalMarkDontCare(surface);
}

// With deferred stores, MetalEndPass reads these actions when the pass ends, so a discard in the
// middle of a pass still takes effect for it. Otherwise the store actions were fixed when the pass
// began, and the change first counts for the next one.
void GfxDeviceMetalBase::MetalMarkDontCare(const RenderSurfaceBase* surface)
{
    for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (m_Targets.color[i] == surface)
            m_Targets.colorStoreAction[i] = kStoreActionDontCare;
    if (m_Targets.depth == surface)
        m_Targets.depthStoreAction = kStoreActionDontCare;
}

void GfxDeviceMetalBase::SetRenderTargets(const RenderTargetSetup& setup)
{
    // For unchanged targets the open pass goes on, and the viewport and clear values are left
    // alone.
    if (SameTargets(setup, m_Targets))
        return;
    ++m_Stats.renderTargetSwitches;
    MetalSetRenderTargetsInternal(setup, nullptr, nullptr);
}

void GfxDeviceMetalBase::MetalSetRenderTargetsInternal(const RenderTargetSetup& setup,
                                                       const ColorRGBAf* clearColors,
                                                       const float* depthStencil)
{
    // The old pass has to end while m_Targets still describes it: its deferred store actions and
    // its mipmap generation are taken from there. No new pass is begun here; the next draw or
    // clear does that.
    MetalEndPass(true);
    m_Targets = setup;
    // Later loops index fixed arrays with this count, so it is brought into range once here.
    m_Targets.colorCount = std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets));
    StoreRenderTargetPlacement(setup.mipLevel, setup.cubemapFace, setup.depthSlice);
    ResetViewportToTarget();
    // These colours are used when a target's load action asks for a clear without a clear call.
    // Slots without a given colour get transparent black.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ClearColors[i] =
            (clearColors && i < m_Targets.colorCount) ? clearColors[i] : ColorRGBAf(0, 0, 0, 0);
    m_ClearDepth = depthStencil ? depthStencil[0] : 0.0f;
    int stencil = 0;
    // The second float only carries the bits of an integer stencil value, packed by
    // BeginRenderPass. Converting it as a number would give a wrong result, so the bytes are
    // copied.
    if (depthStencil)
        std::memcpy(&stencil, &depthStencil[1], sizeof(stencil));
    m_ClearStencil = stencil;
}

mtl::RenderPassAttachmentDescriptor GfxDeviceMetalBase::MakeAttachment(bool colorClass)
{
    return MetalClass(colorClass ? MetalClassSlot::RenderPassColorAttachmentDescriptor
                                 : MetalClassSlot::RenderPassDepthAttachmentDescriptor)
        .makeAttachmentDescriptor();
}

// Builds the pass descriptor from m_Targets and opens the encoder. Bits 1, 2 and 4 of clearFlags
// ask for a clear of colour, depth and stencil with the given values; for a part without its bit,
// the load action of the target and the clear value stored by MetalSetRenderTargetsInternal apply.
// With flags 1, colour is cleared to `color` while depth follows depthLoadAction.
void GfxDeviceMetalBase::MetalBeginPass(uint32_t clearFlags, const ColorRGBAf& color, float depth,
                                        int stencil)
{
    const GraphicsCapsMetal& caps = GetGraphicsCapsMetal();
    const bool storeAndResolve = caps.hasFamily3v2Features;
    const bool deferred = caps.hasFamily3v2Features2;
    mtl::RenderPassDescriptor pass =
        MetalClass(MetalClassSlot::RenderPassDescriptor).makeRenderPassDescriptor();
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        RenderSurfaceMetal* surface = MetalSurface(m_Targets.color[i]);
        if (surface == nullptr)
            continue;
        if (surface->pendingDrawable && surface->isBackBuffer)
        {
            // The first pass of the frame on the back buffer takes the drawable's texture.
            MetalTakeDrawable(*surface);
            if (!surface->pendingDrawable)
                m_Commands.drawableTexture =
                    surface->resolveTexture ? surface->resolveTexture : surface->texture;
        }
        // A surface without a texture leaves its slot unattached, and the remaining targets keep
        // their indices.
        if (!surface->texture)
            continue;
        mtl::RenderPassAttachmentDescriptor a = MakeAttachment(true);
        mtl::Texture target = surface->texture;
        mtl::Texture resolve;
        // Only a multisampled surface that permits it gets a resolve texture; for the others the
        // handle stays empty.
        if (surface->samples >= 2 && !(surface->flags & kMetalSurfaceNoResolve))
            resolve = surface->resolveTexture;
        // Where the device cannot store and resolve in one go, a resolve-only surface is drawn
        // straight into its resolve texture. ComputePassFormatIndex makes the same choice and
        // counts one sample, and the two have to agree.
        if ((surface->metalFlags & kMetalSurfaceResolveOnly) && !storeAndResolve && resolve)
        {
            target = resolve;
            resolve = mtl::Texture();
        }
        a.setTexture(target);
        MetalAttachLevelSlice(*surface, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice, a);
        const bool clearing = (clearFlags & 1) != 0;
        a.setClearColor(ToClear(clearing ? color : m_ClearColors[i]));
        a.setLoadAction(clearing ? mtl::LoadActionClear : LoadFrom(m_Targets.colorLoadAction[i]));
        // With deferred stores the action is left unknown for now. Metal needs a real one before
        // the encoding ends, and MetalEndPass supplies it from DeferredStores.
        a.setStoreAction(deferred ? mtl::StoreActionUnknown
                                  : MetalStoreActionFor(m_Targets.colorStoreAction[i], surface->metalFlags,
                                                        bool(resolve), storeAndResolve));
        a.setResolveTexture(resolve);
        pass.setColorAttachment(i, a);
    }
    RenderSurfaceMetal* depthSurface = MetalSurface(m_Targets.depth);
    if (depthSurface != nullptr)
    {
        // Multisampled depth is not kept after the pass. The target's action is changed along with
        // the surface's, because the lines below and DeferredStores read the target's.
        if (depthSurface->samples >= 2)
            depthSurface->storeAction = m_Targets.depthStoreAction = kStoreActionDontCare;
        const bool resolveOnly = (depthSurface->metalFlags & kMetalSurfaceResolveOnly) && !storeAndResolve;
        mtl::Texture depthTexture = resolveOnly && depthSurface->depthResolveTexture
                                        ? depthSurface->depthResolveTexture
                                        : depthSurface->texture;
        if (depthTexture)
        {
            mtl::RenderPassAttachmentDescriptor a = MakeAttachment(false);
            a.setTexture(depthTexture);
            MetalAttachLevelSlice(*depthSurface, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice,
                             a);
            const bool clearing = (clearFlags & 2) != 0;
            a.setClearDepth(clearing ? depth : m_ClearDepth);
            a.setLoadAction(clearing ? mtl::LoadActionClear : LoadFrom(m_Targets.depthLoadAction));
            a.setStoreAction(m_Targets.depthStoreAction == kStoreActionDontCare ? mtl::StoreActionDontCare
                                                                                : mtl::StoreActionStore);
            if (deferred)
                a.setStoreAction(mtl::StoreActionUnknown);
            pass.setDepthAttachment(a);
        }
        // On a depth surface, resolveTexture holds the stencil texture, unlike on a colour
        // surface. ComputePassFormatIndex reads the stencil format from the same place.
        mtl::Texture stencilTexture = resolveOnly && depthSurface->stencilResolveTexture
                                          ? depthSurface->stencilResolveTexture
                                          : depthSurface->resolveTexture;
        if (stencilTexture)
        {
            mtl::RenderPassAttachmentDescriptor a =
                MetalClass(MetalClassSlot::RenderPassStencilAttachmentDescriptor).makeAttachmentDescriptor();
            a.setTexture(stencilTexture);
            MetalAttachLevelSlice(*depthSurface, m_Targets.mipLevel, m_Targets.cubemapFace, m_Targets.depthSlice,
                             a);
            const bool clearing = (clearFlags & 4) != 0;
            a.setClearStencil(uint32_t(clearing ? stencil : m_ClearStencil));
            // Stencil has no load or store action of its own here and follows those of depth.
            a.setLoadAction(clearing ? mtl::LoadActionClear : LoadFrom(m_Targets.depthLoadAction));
            a.setStoreAction(deferred                                             ? mtl::StoreActionUnknown
                             : m_Targets.depthStoreAction == kStoreActionDontCare ? mtl::StoreActionDontCare
                                                                                  : mtl::StoreActionStore);
            pass.setStencilAttachment(a);
        }
    }
    MetalEnsureCommandBuffer(m_Commands);
    // One command buffer can have one encoder open at a time, so a compute encoder has to close
    // before the render encoder opens.
    MetalEndComputeEncoder(m_Commands);
    MetalBeginRenderEncoder(m_Commands, pass);
    // A new encoder starts without textures, samplers or state. The recorded bindings are applied
    // now; the render state is only marked dirty and follows with the next draw.
    MetalApplyRenderBindings(*m_TextureState, m_Commands.renderEncoder);
    InvalidateState();
    ComputePassFormatIndex();
    ApplyViewportAndScissor();
}

// Gives the open pass a small number for its combination of formats, so that equal combinations
// share one index. The key holds 16-bit colour formats from byte 0, depth at 16, stencil at 18,
// the sample count at 20 and the colour count at 21. One colour target of format 80 with depth 252
// and 4 samples gives 80 at byte 0, 252 at 16, 4 at 20 and 1 at 21.
void GfxDeviceMetalBase::ComputePassFormatIndex()
{
    PassFormatKey key;
    // Slots that are not written must compare equal, so the whole key starts at zero.
    std::memset(key.bytes, 0, sizeof(key.bytes));
    auto put16 = [&](int at, uint32_t value)
    {
        const uint16_t v = uint16_t(value);
        std::memcpy(&key.bytes[at], &v, 2);
    };
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        const RenderSurfaceMetal* s = MetalSurface(m_Targets.color[i]);
        put16(i * 2, s && s->texture ? s->texture.pixelFormat() : 0);
    }
    const RenderSurfaceMetal* depth = MetalSurface(m_Targets.depth);
    put16(16, depth && depth->texture ? depth->texture.pixelFormat() : 0);
    put16(18, depth && depth->resolveTexture ? depth->resolveTexture.pixelFormat() : 0);
    const RenderSurfaceMetal* first = m_Targets.colorCount > 0 ? MetalSurface(m_Targets.color[0]) : nullptr;
    int samples = first ? std::max(first->samples, 1) : 1;
    // Such a surface is rendered directly into its single-sample resolve texture, see
    // MetalBeginPass.
    if (first && (first->metalFlags & kMetalSurfaceResolveOnly) &&
        !GetGraphicsCapsMetal().hasFamily3v2Features)
        samples = 1;
    key.bytes[20] = uint8_t(samples);
    key.bytes[21] = uint8_t(m_Targets.colorCount);
    const auto found = m_PassFormats.find(key);
    if (found != m_PassFormats.end())
    {
        m_PassFormatIndex = found->second;
        return;
    }
    // The index is the position the key is about to take in m_PassFormatKeys: the first
    // combination gets 0, the next 1. Map and vector must therefore grow together and in this
    // order.
    m_PassFormatIndex = uint16_t(m_PassFormatKeys.size());
    m_PassFormats.emplace(key, m_PassFormatIndex);
    m_PassFormatKeys.push_back(key);
}

// Opens a pass without an explicit clear. The colour, depth and stencil arguments go unused
// because no flag is set; load actions and stored clear values decide instead.
void GfxDeviceMetalBase::MetalEnsurePass()
{
    if (!m_Commands.passOpen)
        MetalBeginPass(0, ColorRGBAf(0, 0, 0, 0), 0.0f, 0);
}

// Takes the store actions as they stand now, including changes made by DiscardContents since the
// pass began. A missing surface counts as having no flags.
MetalDeferredStores GfxDeviceMetalBase::DeferredStores() const
{
    MetalDeferredStores stores;
    stores.colorCount = m_Targets.colorCount;
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        stores.colorStore[i] = m_Targets.colorStoreAction[i];
        const RenderSurfaceMetal* s = MetalSurface(m_Targets.color[i]);
        stores.colorMetalFlags[i] = s ? s->metalFlags : 0;
    }
    stores.depthStore = m_Targets.depthStoreAction;
    stores.storeAndResolve = GetGraphicsCapsMetal().hasFamily3v2Features;
    return stores;
}

// Ends the open pass, if there is one, and either keeps the targets or returns to the back buffer.
// The viewport and scissor rectangles go back to the full target even when no pass was open.
void GfxDeviceMetalBase::MetalEndPass(bool keepTargets)
{
    if (m_Commands.passOpen)
    {
        const MetalDeferredStores stores = DeferredStores();
        // Null tells the encoder code that the store actions were already set when the pass began.
        MetalEndRenderEncoder(m_Commands, GetGraphicsCapsMetal().hasFamily3v2Features2 ? &stores : nullptr);
        for (int i = 0; i < m_Targets.colorCount; ++i)
        {
            RenderSurfaceMetal* s = MetalSurface(m_Targets.color[i]);
            // Surfaces that have mipmaps and ask for automatic ones get them rebuilt from what was
            // just drawn. It takes a blit encoder, so it can only happen after the render encoder
            // has ended, and before m_Targets is replaced below.
            if (s && s->texture && (s->flags & kMetalSurfaceMipmapped) && (s->flags & kMetalSurfaceAutoMips))
            {
                mtl::BlitCommandEncoder blit = MetalBlitEncoder(m_Commands);
                blit.generateMipmapsForTexture(s->texture);
                // Closed at once so that the next pass or blit can open its own encoder.
                blit.endEncoding();
            }
        }
    }
    if (!keepTargets)
    {
        RenderTargetSetup back;
        back.color[0] = GetBackBufferColorSurface();
        back.depth = GetBackBufferDepthSurface();
        back.colorCount = 1;
        back.mipLevel = 0;
        // The value -1 means that no cube face is chosen.
        back.cubemapFace = -1;
        m_Targets = back;
    }
    ResetViewportToTarget();
}

void GfxDeviceMetalBase::BeginRenderPass(const RenderPassSetup& setup)
{
    // The native pass's attachments become the targets (the depth one apart), with their actions and
    // clear values; its subpasses only remap shader outputs and inputs onto them.
    RenderTargetSetup targets;
    ColorRGBAf clears[kMaxSupportedRenderTargets];
    float depthStencil[2] = {0.0f, 0.0f};
    const int depthIndex = setup.depthAttachmentIndex;
    int count = 0;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderPassAttachment& a = setup.attachments[i];
        // Depth leaves the colour numbering. With attachments colour, depth, colour and depth
        // index 1, the colours land in slots 0 and 1; NextSubPass renumbers its indices to match.
        if (int(i) == depthIndex)
        {
            targets.depth = a.surface;
            targets.depthLoadAction = uint8_t(a.loadAction);
            targets.depthStoreAction = uint8_t(a.storeAction);
            depthStencil[0] = a.clearValue.depthStencil.depth;
            // Stores the integer's bits in the float; MetalSetRenderTargetsInternal copies them
            // back out the same way.
            std::memcpy(&depthStencil[1], &a.clearValue.depthStencil.stencil, sizeof(int32_t));
            continue;
        }
        // Colour attachments beyond the supported number are left out.
        if (count >= kMaxSupportedRenderTargets)
            continue;
        targets.color[count] = a.surface;
        targets.colorLoadAction[count] = uint8_t(a.loadAction);
        targets.colorStoreAction[count] = uint8_t(a.storeAction);
        clears[count] = ColorRGBAf(a.clearValue.color[0], a.clearValue.color[1], a.clearValue.color[2],
                                   a.clearValue.color[3]);
        ++count;
    }
    targets.colorCount = count;
    // The first attachment's face, mip and slice serve for the whole pass, also when that
    // attachment is the depth one.
    const uint32_t placement = setup.attachments.empty() ? 0xF0000000u : setup.attachments[0].target;
    targets.cubemapFace = RenderPassTargetFace(placement);
    targets.mipLevel = RenderPassTargetMip(placement);
    targets.depthSlice = RenderPassTargetSlice(placement);
    ++m_Stats.renderTargetSwitches;
    // Unlike SetRenderTargets, this does not look for unchanged targets: a native pass brings its
    // own actions and clear values and so always ends the previous pass.
    MetalSetRenderTargetsInternal(targets, clears, depthStencil);
    m_NativeDepthIndex = depthIndex;
    m_NativeSubPasses.clear();
    // The index lists are copied because later NextSubPass calls need them after this call has
    // returned.
    for (const SubPass& sub : setup.subPasses)
        m_NativeSubPasses.push_back({std::vector<int32_t>(sub.colors.begin(), sub.colors.end()),
                                     std::vector<int32_t>(sub.inputs.begin(), sub.inputs.end())});
    // NextSubPass counts up before it reads, so starting at -1 makes subpass 0 current.
    m_NativeSubPass = -1;
    NextSubPass();
}

namespace
{
// Replaces one 4-bit field and keeps the others; field 0 is the lowest. Field 1 of 0x01234567 set
// to 2 gives 0x01234527. Only the low four bits of the value are used.
uint32_t SetRemapField(uint32_t word, size_t field, int value)
{
    const uint32_t shift = uint32_t(field) * 4;
    return (word & ~(0xFu << shift)) | (uint32_t(value & 0xF) << shift);
}
} // namespace

void GfxDeviceMetalBase::NextSubPass()
{
    ++m_NativeSubPass;
    m_CurrentSubPass = m_NativeSubPass;
    // Both words start from the default for each subpass, so nothing of the previous subpass's
    // mapping remains.
    m_SubPassColorRemap = m_SubPassInputRemap = 0x01234567u;
    // Stepping past the last subpass is allowed and leaves the default mapping.
    if (m_NativeSubPass < 0 || size_t(m_NativeSubPass) >= m_NativeSubPasses.size())
        return;
    const NativeSubPass& sub = m_NativeSubPasses[size_t(m_NativeSubPass)];
    const int depth = m_NativeDepthIndex;
    // Attachment indices past the depth attachment count without it.
    for (size_t i = 0; i < sub.colors.size() && i < 8; ++i)
    {
        const int index = sub.colors[i];
        // Example: with depth at attachment 1, the colour list 0, 2 maps to slots 0 and 1, because
        // attachment 2 moved down by one when depth was taken out.
        m_SubPassColorRemap =
            SetRemapField(m_SubPassColorRemap, i, depth >= 0 && index > depth ? index - 1 : index);
    }
    for (size_t i = 0; i < sub.inputs.size() && i < 8; ++i)
    {
        int index = sub.inputs[i] == depth ? 7 : sub.inputs[i];
        if (depth >= 0 && index > depth)
            --index;
        m_SubPassInputRemap = SetRemapField(m_SubPassInputRemap, i, index);
    }
}

// Only the subpass records are dropped. The targets stay set and the Metal pass stays open until
// something calls MetalEndPass.
void GfxDeviceMetalBase::EndRenderPass()
{
    m_NativeSubPasses.clear();
    m_NativeSubPass = -1;
    m_CurrentSubPass = -1;
    m_SubPassColorRemap = m_SubPassInputRemap = 0x01234567u;
}

// Only marks the frame state. The Metal frame itself, with its counter and command buffer, is
// turned over by PresentFrame.
void GfxDeviceMetalBase::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
}

void GfxDeviceMetalBase::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateDirty = true;
}

// ---- Surfaces ----

RenderSurfaceBase* GfxDeviceMetalBase::AllocRenderSurface(bool color)
{
    // The memory is raw and the surface is built in place, so it has to be released through
    // DeallocRenderSurface and not with a plain delete.
    void* memory = MALLOC_ALIGNED(m_MemLabel, sizeof(RenderSurfaceMetal), 16);
    RenderSurfaceMetal* surface = new (memory) RenderSurfaceMetal();
    surface->plainTexture = 1;
    surface->isColor = color ? 1 : 0;
    return surface;
}

void GfxDeviceMetalBase::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* metal = MetalSurface(surface);
    // Placement construction needs an explicit destructor call, which also lets go of the texture
    // handles. The memory then goes back under the label it came from.
    metal->~RenderSurfaceMetal();
    FreeWithLabel(metal, m_MemLabel);
}

void GfxDeviceMetalBase::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = MetalSurface(surface);
    if (metal == nullptr)
        return;
    // A surface that is an active target ends the pass first: the pass must not outlive it.
    bool active = m_Targets.depth == surface;
    for (int i = 0; i < m_Targets.colorCount; ++i)
        active = active || m_Targets.color[i] == surface;
    if (active)
        MetalEndPass(false);
    // The table entry is removed only if it still refers to this surface's texture: the id may
    // have been given another texture since, which must stay.
    if (metal->textureID != kNoTextureID && metal->texture)
        if (const MetalTextureEntry* entry = MetalTextureLookup(metal->textureID))
            if (entry->texture == metal->texture)
                MetalTextureDelete(metal->textureID);
    metal->texture = mtl::Texture();
    metal->resolveTexture = mtl::Texture();
    metal->depthResolveTexture = mtl::Texture();
    metal->stencilResolveTexture = mtl::Texture();
}

// ---- GfxDeviceMetal ----

GfxDeviceMetal::GfxDeviceMetal()
{
    // Set before the rest so that code reached from here on can already find the device through
    // GetGfxDeviceMetal.
    g_MetalDevice = this;
    m_Device = GetAppMetalDevice();
    // One permit per frame that may be in flight. MetalFrameEnd takes one, and the completion
    // handler returns it.
    for (int i = 0; i < kMetalMaxFramesInFlight; ++i)
        SemaphoreCounterRelease(m_FrameSemaphore, 1);
    m_BackColor = MetalSurface(AllocRenderSurface(true));
    m_BackColor->isBackBuffer = 1;
    m_BackColor->samples = 1;
    m_BackColor->dimension = 2;
    m_BackDepth = MetalSurface(AllocRenderSurface(false));
    m_BackDepth->isBackBuffer = 1;
    m_BackDepth->samples = 1;
    m_BackDepth->dimension = 2;
    // The base version only records the surfaces; this class's own would also call MetalEndPass.
    GfxDevice::SetBackBufferColorDepthSurface(m_BackColor, m_BackDepth);
    // The general scratch ring starts at 4 MiB. The constant buffers below and the dynamic vertex
    // buffers use it, so it has to outlive them.
    m_GeneralScratch =
        NEW_WITH_LABEL(MetalScratchBuffer, kMemGfxDevice)(*this, MetalScratchKind::General, 4u << 20, 16, 4);
    m_ComputeScratch = NEW_WITH_LABEL(MetalScratchBuffer,
                                      kMemGfxDevice)(*this, MetalScratchKind::ComputeScratch, 4u << 20, 1, 4);
    m_ComputeScratch->SetHeapSize(64u << 20);
    m_ConstantBuffers = NEW_WITH_LABEL(MetalConstantBufferSet, kMemGfxDevice)(m_GeneralScratch);
    m_ReadbackPool = NEW_WITH_LABEL(MemoryPool, kMemGfxDevice)(kMemGfxDevice, "AsyncDataPool",
                                                               sizeof(AsyncReadbackDataMetal), 128 * 16, 16);
    m_PassFormatKeys.reserve(16);
    const mtl::CAMetalLayer layer = GetMetalLayer();
    const mtl::Size size = layer.drawableSize();
    // Only the size is taken from the layer here. The back buffer gets its texture from the
    // drawable in the first pass that uses it.
    m_BackColor->width = m_BackDepth->width = int(size.width);
    m_BackColor->height = m_BackDepth->height = int(size.height);
    m_StereoImpl = NEW_WITH_LABEL(SinglePassStereoMetal, kMemGfxDevice)(*this);
    InstallSinglePassStereoImpl(m_StereoImpl);
}

// The order matters: resources that draw go first, then recorded work is finished, then the memory
// that work used is released, and the back buffer surfaces go near the end.
GfxDeviceMetal::~GfxDeviceMetal()
{
    // The dynamic vertex buffer draws through this device: it goes while the device is whole.
    GfxDeviceReleaseResources(*this);
    DestroyInternalClearPrograms();
    // The encoder must close before the commit.
    MetalEndPass(true);
    // Waits for the GPU, because the scratch buffers and textures released below may still be in
    // use by submitted commands.
    MetalCommit(m_Commands, MetalCommitWait::UntilCompleted);
    // The constant buffers were built on the general scratch ring and so go before it.
    DeleteWithLabel(m_ConstantBuffers, kMemGfxDevice);
    DeleteWithLabel(m_ReadbackPool, kMemGfxDevice);
    // BeforeCommit and MetalFrameBegin test this pointer and skip the constant buffers when it is
    // null.
    m_ConstantBuffers = nullptr;
    m_Bindings.Reset();
    m_LastPipeline = mtl::RenderPipelineState();
    m_DepthStencilStates.Clear();
    m_ComputePipelines.clear();
    m_LastComputePipeline = mtl::ComputePipelineState();
    DeleteWithLabel(m_GeneralScratch, kMemGfxDevice);
    DeleteWithLabel(m_ComputeScratch, kMemGfxDevice);
    MetalDeferredChunkRelease(*this, true);
    m_TextureState->pendingNativeCopies.clear();
    MetalTexturesReleaseAll();
    MetalPluginInterfaceRelease();
    MetalReleaseCopyBlitter();
    // Cleared only if it still names this device, so that a device made in the meantime is not
    // forgotten.
    if (g_MetalDevice == this)
        g_MetalDevice = nullptr;
    // The base class lets go of the surfaces before they are freed, so it never holds dangling
    // pointers.
    GfxDevice::SetBackBufferColorDepthSurface(nullptr, nullptr);
    DeallocRenderSurface(m_BackColor);
    DeallocRenderSurface(m_BackDepth);
    MetalFrameRenderingEnded();
    MetalCurrentCommandQueue() = mtl::CommandQueue();
    DeleteWithLabel(m_StereoImpl, kMemGfxDevice);
    m_StereoImpl = nullptr;
}

// Reached through BeforeCommitHook. The general scratch is used without a test, so no commit may
// happen after the destructor has deleted it.
void GfxDeviceMetal::BeforeCommit()
{
    if (m_ConstantBuffers != nullptr)
        m_ConstantBuffers->CommandBufferCommitted();
    m_GeneralScratch->FlushMark();
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    MetalClearImpl(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::MetalClearImpl(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // Inside an open pass the clear draws; otherwise it becomes the next pass's load actions.
    if (m_Commands.passOpen)
    {
        MetalClearByDraw(clearFlags, color);
        return;
    }
    MetalBeginPass(clearFlags, color, depth, stencil);
}

void GfxDeviceMetal::MetalFrameBegin(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The counter moves on first, so that the scratch updates and any stamp taken from here on
    // belong to the new frame.
    g_FrameCounter.fetch_add(1, std::memory_order_acq_rel);
    MetalEnsureCommandBuffer(m_Commands);
    // This also ends a pass left open and points the targets to the back buffer.
    SetBackBufferColorDepthSurface(color, depth);
    if (color)
        color->loadAction = kLoadActionClear;
    if (depth)
        depth->loadAction = kLoadActionClear;
    if (GetGraphicsCapsMetal().hasFamily3v1Features)
    {
        if (color)
            MetalSurface(color)->metalFlags = 0;
        if (depth)
            MetalSurface(depth)->metalFlags = 0;
    }
    RenderTargetSetup back;
    back.color[0] = color;
    back.depth = depth;
    back.colorCount = 1;
    back.mipLevel = 0;
    back.cubemapFace = -1;
    back.colorLoadAction[0] = kLoadActionClear;
    back.depthLoadAction = kLoadActionClear;
    // The back buffer is cleared on load; with no values given, that means transparent black,
    // depth 0 and stencil 0.
    MetalSetRenderTargetsInternal(back, nullptr, nullptr);
    m_GeneralScratch->FrameUpdate();
    m_ComputeScratch->FrameUpdate();
    if (m_ConstantBuffers != nullptr)
        m_ConstantBuffers->FrameBegin();
    m_InstancingRecord = -1;
}

// Submits the frame's commands and limits how far the CPU can run ahead. When as many frames are
// in flight as the semaphore has permits, the wait blocks until the GPU finishes one.
void GfxDeviceMetal::MetalFrameEnd()
{
    SemaphoreCounterWait(m_FrameSemaphore);
    // Without a command buffer no handler would ever return the permit, so the other branch gives
    // it back itself; otherwise each such frame would cost one and the wait would finally never
    // end.
    if (m_Commands.commandBuffer)
    {
        const uint32_t frame = MetalFrameCounter();
        CountingSemaphore* semaphore = &m_FrameSemaphore;
        // The handler must be added before the commit. It captures the frame number by value,
        // because the global counter will have moved on by the time the GPU finishes. The
        // semaphore is captured by address, so it must outlive the handler.
        m_Commands.commandBuffer.addCompletedHandler(
            [frame, semaphore](mtl::CommandBuffer)
            {
                // Stored before the permit is released, so that a thread woken by the permit
                // already sees this frame as completed.
                g_LastCompletedFrame.store(frame, std::memory_order_release);
                SemaphoreCounterRelease(*semaphore, 1);
            });
    }
    else
        SemaphoreCounterRelease(m_FrameSemaphore, 1);
    MetalCommit(m_Commands, MetalCommitWait::None);
    MetalDeferredChunkRelease(*this, false);
}

void GfxDeviceMetal::PresentFrame()
{
    // The pass must end before the drawable can be presented, and the present must be recorded
    // before MetalFrameEnd commits the command buffer.
    MetalEndPass(false);
    // If no drawable was taken in this frame, there is nothing to present, but the commands are
    // still submitted.
    if (m_Commands.commandBuffer && MetalHasDrawable())
        MetalPresentDrawable(m_Commands.commandBuffer);
    MetalFrameEnd();
    MetalFrameRenderingEnded();
    m_Commands.drawableTexture = mtl::Texture();
    MetalFrameRenderingStarts();
    // Marks the drawable as not yet taken and drops the old texture, so the first pass of the next
    // frame on the back buffer fetches a new one in MetalBeginPass.
    m_BackColor->pendingDrawable = true;
    m_BackColor->texture = mtl::Texture();
    MetalFrameBegin(m_BackColor, m_BackDepth);
}

// Keeps the targets, so drawing can go on with them in a new pass; MetalBeginPass makes sure of a
// command buffer then.
void GfxDeviceMetal::FlushCommands()
{
    MetalEndPass(true);
    MetalCommit(m_Commands, MetalCommitWait::None);
}

// Submits the recorded work and readies the next command buffer. It does not wait for the GPU.
void GfxDeviceMetal::FinishCommands()
{
    FlushCommands();
    MetalEnsureCommandBuffer(m_Commands);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    // The vertex buffer takes its memory from the general scratch ring and must be gone before the
    // device deletes that ring.
    return NEW_WITH_LABEL(MetalDynamicVBO, kMemGfxDevice)(*this, *m_GeneralScratch);
}

// ---- Buffers ----

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    BufferMetal* buffer = NEW_WITH_LABEL(BufferMetal, kMemGfxDevice)();
    buffer->desc = desc;
    return buffer;
}

void GfxDeviceMetal::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    // The buffer is set up as static, which is what gives it its own ring.
    if (buffer != nullptr)
        MetalBufferInit(*this, *static_cast<BufferMetal*>(buffer), data, false);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    // Always replaces the full described size, so `data` must hold at least desc.size bytes.
    if (buffer != nullptr)
        MetalBufferUpload(*this, *static_cast<BufferMetal*>(buffer), data, buffer->desc.size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal& b = *static_cast<BufferMetal*>(buffer);
    // The caller counts from the start of the data and does not know of the counter word. For a
    // compute buffer of 256 bytes, offset 16 with size 0 becomes 240 bytes, mapped at offset 20.
    if (size == 0)
        size = b.desc.size > offset ? b.desc.size - offset : 0;
    return MetalBufferMap(*this, b, offset + b.counterOffset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer == nullptr)
        return;
    BufferMetal& b = *static_cast<BufferMetal*>(buffer);
    // Stamps the write with the current frame: until that frame has completed, the next write to a
    // reallocating buffer goes to a fresh region.
    b.frame = MetalFrameCounter();
    b.mappedOffset = b.mappedSize = -1;
    b.modified = false;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    // Deleting it as a BufferMetal runs that destructor, which frees the ring and removes a
    // compute buffer from the device's map.
    if (buffer != nullptr)
        DeleteWithLabel(static_cast<BufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr)
        return;
    BufferMetal& b = *static_cast<BufferMetal*>(buffer);
    // The name is kept in the buffer because MetalBufferMap has to label each new region's Metal
    // buffer with it. A null name becomes empty, and ApplyName then leaves the existing label as
    // it is.
    b.name = name ? name : "";
    b.ApplyName();
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal& b = *static_cast<BufferMetal*>(buffer);
    // The caller may use the buffer in GPU work of this frame, so it counts as used now. A later
    // write may move a reallocating buffer to another region, after which the pointer no longer
    // names the current one.
    b.frame = MetalFrameCounter();
    return b.buffer.Get();
}

// ---- Surfaces ----

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    // Colour surfaces are asked for in graphics formats (render textures ask so); the sRGB choice
    // comes with the surface's flags.
    RenderSurfaceMetal* s = MetalSurface(surface);
    const int renderTextureFormat = MetalRenderTextureFormatForGraphicsFormat(format);
    // A negative result means that the graphics format has no render texture counterpart, and the
    // creation fails.
    return s != nullptr && renderTextureFormat >= 0 && MetalCreateColorSurface(*s, renderTextureFormat);
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    RenderSurfaceMetal* s = MetalSurface(surface);
    return s != nullptr && MetalCreateDepthSurface(*s, depthFormat);
}

// ---- Creation ----

namespace
{
// Null for any other renderer, so the factory can be asked without knowing in advance what it
// supports.
GfxDevice* CreateMetalForRenderer(GfxDeviceRenderer renderer)
{
    if (renderer != GfxDeviceRenderer::Metal)
        return nullptr;
    return MakeMetalDevice();
}

// Its constructor runs as a static initialiser and registers the factory as a side effect; nothing
// needs to refer to the object.
struct RegisterMetalDevice
{
    RegisterMetalDevice() { SetMetalDeviceFactory(&CreateMetalForRenderer); }
} g_RegisterMetalDevice;
} // namespace

// Brings up what the device constructor relies on: the Metal device, the class table and the
// capabilities. On false no device may be constructed.
bool PrepareMetalDeviceCreation()
{
    if (!IsMetalRenderingInitialized() && !InitMetalRendering(0, 0))
        return false;
    // Passes make their descriptors through MetalClass, so the classes have to be looked up before
    // any pass begins.
    MetalLookUpClasses();
    mtl::Device device = GetAppMetalDevice();
    if (!device)
        return false;
    MetalPlatformInfo platform;
    // A device without a profile reports system version 0.
    platform.systemVersion = device.profile() ? device.profile()->systemVersion : 0;
    platform.videoMemoryMB = 1024.0f;
    platform.wideColor = MetalActiveGamutIsWide(GetGraphicsCaps(), platform.systemVersion);
    // The capabilities must be filled before the device runs, since passes choose their store and
    // resolve actions by them.
    FillMetalCaps(device, platform, GetGraphicsCaps(), GetGraphicsCapsMetal());
    return true;
}

// Completes a constructed device and opens its first frame, so the caller receives it ready to
// draw.
void FinishMetalDeviceCreation(GfxDeviceMetal& metal)
{
    MetalRegisterPluginInterface();
    MetalInstallGpuProgramFactory();
    // Makes the first back buffer pass fetch the drawable's texture, as PresentFrame arranges for
    // later frames.
    metal.BackBufferColor().pendingDrawable = true;
    metal.MetalFrameBegin(&metal.BackBufferColor(), &metal.BackBufferDepth());
}

// Keeps the required order: prepare, construct, finish. Null when preparation fails, in which case
// nothing was allocated for the device object.
GfxDeviceMetal* MakeMetalDevice()
{
    if (!PrepareMetalDeviceCreation())
        return nullptr;
    GfxDeviceMetal* metal = NEW_WITH_LABEL(GfxDeviceMetal, kMemGfxDevice)();
    FinishMetalDeviceCreation(*metal);
    return metal;
}
