// GfxDeviceGLES: render-state objects and their application, front face, sRGB write, viewport,
// scissor, clears and read-back.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

namespace
{
// The key is the raw memory of the object, so two keys match when every byte does. Callers that
// flatten their state into an int32_t array first get a key with no padding bytes in it.
template <class Key>
std::string KeyBytes(const Key& key)
{
    return std::string(reinterpret_cast<const char*>(&key), sizeof(key));
}

// Copies the bit pattern, not the numeric value, so 0.5 and 0.25 stay distinct in an integer key
// where a cast would turn both into 0. As a result 0.0 and -0.0 give different keys.
int32_t FloatBits(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string DepthKey(const GfxDepthState& d)
{
    const int32_t key[2] = {d.depthWrite ? 1 : 0, d.depthFunc};
    return KeyBytes(key);
}

// Every field that distinguishes one stencil state from another has to be in this array. A field
// left out would make two different states share one cached object.
std::string StencilKey(const GfxStencilState& s)
{
    const int32_t key[11] = {s.enabled ? 1 : 0, s.readMask,   s.writeMask,  s.func,       s.passOp,     s.failOp,
                             s.zFailOp,        s.backFunc, s.backPassOp, s.backFailOp, s.backZFailOp};
    return KeyBytes(key);
}

std::string RasterKey(const GfxRasterState& r)
{
    const int32_t key[4] = {r.cullMode, FloatBits(r.depthBias), FloatBits(r.slopeDepthBias), int32_t(r.flags)};
    return KeyBytes(key);
}

// Looks the key up and calls make() on a miss. The cache keeps ownership through its smart pointer
// and callers get the raw pointer, so equal descriptions yield the same address. The Apply and Set
// methods below depend on that when they compare pointers to skip redundant GL work.
template <class Cache, class Make>
auto* FindOrCreate(Cache& cache, const std::string& key, Make make)
{
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, make()).first;
    return found->second.get();
}

// A raster state's flags: bit 0 turns depth clipping off (depth clamping on).
constexpr uint32_t kRasterNoDepthClip = 1;

GfxBlendState OpaqueBlendDesc()
{
    return GfxBlendState();
}

// True for a surface flagged as having failed native creation. A null surface is not a
// placeholder, so callers can pass an unset attachment.
bool IsPlaceholder(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceCreateNativeFailed) != 0;
}
}  // namespace

// The returned handle is the cached BlendStateGLES under an opaque type, still owned by
// m_BlendStates, so the caller must not delete it. SetBlendState casts it back.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    BlendStateGLES* object = FindOrCreate(m_BlendStates, KeyBytes(state), [&state] {
        return std::make_unique<BlendStateGLES>(TranslateBlendState(state));
    });
    return reinterpret_cast<DeviceBlendState*>(object);
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    DepthStateGLES* object = FindOrCreate(m_DepthStates, DepthKey(state), [&state] {
        return std::make_unique<DepthStateGLES>(TranslateDepthState(state));
    });
    return reinterpret_cast<DeviceDepthState*>(object);
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    StencilStateGLES* object = FindOrCreate(
        m_StencilStates, StencilKey(state),
        [&state] { return std::make_unique<StencilStateGLES>(TranslateDepthStencilState(state)); });
    return reinterpret_cast<DeviceStencilState*>(object);
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    // The const_cast removes the const that RasterVariant adds. The cached object itself was
    // created non-const.
    return reinterpret_cast<DeviceRasterState*>(const_cast<RasterStateGLES*>(RasterVariant(state)));
}

// Also serves SetRasterState, which asks for biased or forced-cull copies of a description. Each
// distinct combination is built once and stays in m_RasterStates, so a repeated request returns
// the same pointer.
const RasterStateGLES* GfxDeviceGLES::RasterVariant(const GfxRasterState& desc)
{
    return FindOrCreate(m_RasterStates, RasterKey(desc), [&desc] {
        auto object = std::make_unique<RasterStateGLES>();
        object->desc = desc;
        return object;
    });
}

// Copies the description, gives every target the same write mask and goes back through
// CreateBlendState, so the masked variant is cached like any other state and desc is left
// untouched.
const BlendStateGLES* GfxDeviceGLES::BlendWithMasks(const GfxBlendState& desc, uint8_t mask)
{
    GfxBlendState masked = desc;
    for (uint8_t& m : masked.writeMask)
        m = mask;
    return reinterpret_cast<const BlendStateGLES*>(CreateBlendState(masked));
}

// Builds the two fallback states: depth without writes, and a blend state that keeps color from
// being written. SetDepthState and SetBlendState substitute them for what the caller asked for.
void GfxDeviceGLES::InitDefaultStates()
{
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 8;
    defaultDepthState = reinterpret_cast<const DepthStateGLES*>(CreateDepthState(depth));
    GfxBlendState blend = OpaqueBlendDesc();
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        // With this capability the blend factors do the work and writeMask keeps its default
        // value. Otherwise the masks are zeroed and the factors stay as they were.
        if (m_Api.Caps().colorWriteOffThroughBlend)
        {
            blend.srcBlend[i] = blend.srcBlendAlpha[i] = 0;
            blend.destBlend[i] = blend.destBlendAlpha[i] = 1;
        }
        else
            blend.writeMask[i] = 0;
    }
    defaultBlendState = reinterpret_cast<const BlendStateGLES*>(CreateBlendState(blend));
}

void GfxDeviceGLES::InitDeviceState()
{
    InitDefaultStates();
    ResetDeviceState(false);
}

// Makes the cached records agree with GL. Most of them are assigned without a GL call, so they
// must describe the state that GL is really in; a wrong record would make a later setter skip a
// call that is needed. Stencil is the exception and is sent explicitly.
void GfxDeviceGLES::ResetDeviceState(bool resetApi)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (resetApi && fb != nullptr)
        m_Api.ResetState(m_Contexts.GetContextDefaultFramebuffer());
    // InitDeviceState has already built the defaults by the time it gets here, so this covers a
    // reset that arrives before them. It must come before the line that assigns m_Depth.
    if (defaultDepthState == nullptr)
        InitDefaultStates();
    // What ResetState left in GL.
    m_Depth = defaultDepthState;
    m_Blend = reinterpret_cast<const BlendStateGLES*>(CreateBlendState(OpaqueBlendDesc()));
    m_Stencil = reinterpret_cast<const StencilStateGLES*>(CreateStencilState(GfxStencilState()));
    m_StencilRef = 0;
    m_Api.SetStencilState(m_Stencil, 0);
    // The applied and the requested raster state start out as the same object. They part once a
    // global bias or a forced cull mode is in effect.
    m_Raster = m_RequestedRaster = RasterVariant(GfxRasterState());
    m_ScissorEnabled = false;
    // ResetState bound texture 0 everywhere: nothing this record says about the units holds.
    for (TextureUnit& unit : m_TextureUnitTable)
        unit = TextureUnit();
    m_BoundUnitCount = 0;
    // No unit has index -1, so the next SetTextureUnit call is certain to activate its unit.
    m_ActiveUnit = -1;
}

void GfxDeviceGLES::SetTextureUnit(GLuint name, GLenum target, int unit, int samplerKey)
{
    // The limit is the smaller of what the hardware reports and the size the API wrapper supports,
    // which keeps the index within the bookkeeping for units.
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(GLApi::kMaxTextureUnits));
    if (unit < 0 || unit >= units)
    {
        ErrorString("OpenGL Error: Invalid texture unit!");
        return;
    }
    // The unit has to be active before BindTexture, which works on the current unit. It is
    // switched even if the texture then proves to be bound already.
    if (unit != m_ActiveUnit)
    {
        m_Api.ActivateTextureUnit(unit);
        m_ActiveUnit = unit;
    }
    TextureUnit& record = m_TextureUnitTable[unit];
    if (samplerKey != record.samplerKey && (GetGraphicsCaps().shaderCaps & 0x4000) != 0)
    {
        GLuint sampler = 0;
        // A key outside the range leaves sampler at 0, and binding 0 detaches the sampler object
        // from the unit, so the texture's own parameters apply again.
        if (samplerKey >= 0 && samplerKey < kSamplerKeyCount)
        {
            GLuint& cached = m_SamplerCache[samplerKey];
            // Sampler objects are created on first use, with 0 marking an empty slot. The key
            // packs four two-bit fields, lowest first: key 27 unpacks to 3, 2, 1 and 0.
            if (cached == 0)
                cached = m_Api.CreateSampler(samplerKey & 3, (samplerKey >> 2) & 3, (samplerKey >> 4) & 3,
                                             (samplerKey >> 6) & 3, 0, GetGraphicsCaps().maxAnisoLevel);
            sampler = cached;
        }
        m_Api.BindSampler(unit, sampler);
        record.samplerKey = samplerKey;
    }
    // The record is believed for units below m_BoundUnitCount. After a reset that count is 0, so
    // the first bind of each unit goes through even if the name equals the one in the cleared
    // record.
    if (unit < m_BoundUnitCount && record.name == name)
        return;
    if (unit >= m_BoundUnitCount)
        m_BoundUnitCount = unit + 1;
    m_Api.BindTexture(name, target);
    record.name = name;
    record.target = target;
}

// Picks the state that is really applied. With a placeholder as first color target, it is the
// requested state, or the current one when state is null, with all write masks at 0. Otherwise a
// null state changes nothing.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const BlendStateGLES* object = reinterpret_cast<const BlendStateGLES*>(state);
    FramebufferStateGLES* fb = Framebuffer();
    const RenderTargetSetup* setup = fb != nullptr ? &fb->CurrentSetup() : nullptr;
    if (setup != nullptr && setup->colorCount > 0 && IsPlaceholder(setup->color[0]))
    {
        const BlendStateGLES* from = object != nullptr ? object : m_Blend;
        if (from != nullptr)
            object = BlendWithMasks(from->desc, 0);
    }
    else if (object != nullptr && object->target[0].writeMask == 0)
        object = defaultBlendState;
    if (object != nullptr)
        ApplyBlend(object);
}

// Sends the difference between the recorded state and the new one. m_Blend is replaced up front
// and the old pointer kept in previous, so any GL blend change made elsewhere must be undone or
// the comparison goes wrong.
void GfxDeviceGLES::ApplyBlend(const BlendStateGLES* state)
{
    if (state == m_Blend)
        return;
    const BlendStateGLES* previous = m_Blend;
    m_Blend = state;
    const GLEntryPoints& gl = m_Api.GL();
    const GraphicsCapsGLES& caps = m_Api.Caps();
    const bool wasEnabled = previous != nullptr && previous->blendEnabled;
    const bool layoutChanged = previous == nullptr || previous->separateTargets != state->separateTargets;
    // Mask bits run from red at 8 through green at 4 and blue at 2 to alpha at 1. A mask of 14
    // therefore writes red, green and blue and leaves alpha alone.
    auto sendMask = [&gl](int i, uint8_t m, bool perTarget) {
        const GLboolean r = (m & 8) != 0, g = (m & 4) != 0, b = (m & 2) != 0, a = (m & 1) != 0;
        if (perTarget)
            gl.glColorMaski(GLuint(i), r, g, b, a);
        else
            gl.glColorMask(r, g, b, a);
    };
    // Indexed calls need a state with separate targets, the capability and the entry point.
    // Failing any of these, target 0 stands for all targets and the loops run once.
    const bool perTarget = state->separateTargets && caps.hasSeparateMRTBlend && gl.glColorMaski != nullptr;
    const int count = perTarget ? GetActiveRenderTargetCount() : 1;
    if (state->blendEnabled)
    {
        m_Api.Enable(kGLCapBlend);
        // Factors and equations are not sent while blending is off, so after a disabled state the
        // previous object doesn't tell what GL holds and everything is sent again. This also
        // covers a null previous, which makes forceAll true before *p is read.
        const bool forceAll = !wasEnabled || layoutChanged;
        for (int i = 0; i < count; ++i)
        {
            const BlendTargetGLES& t = state->target[i];
            const BlendTargetGLES* p = previous != nullptr ? &previous->target[perTarget ? i : 0] : nullptr;
            if (layoutChanged || p == nullptr || p->writeMask != t.writeMask)
                sendMask(i, t.writeMask, perTarget);
            if (forceAll || !t.SameFactors(*p))
            {
                if (perTarget)
                    gl.glBlendFuncSeparatei(GLuint(i), t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
                else
                    gl.glBlendFuncSeparate(t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
            }
            if (forceAll || !t.SameOps(*p))
            {
                // Bit 1 of opKind selects the single-operation equation calls, which take colorOp
                // alone. Without the advanced blend capability no equation is sent and the one
                // already in GL stays.
                if (t.opKind & 2)
                {
                    if (caps.hasBlendAdvanced)
                        perTarget ? gl.glBlendEquationi(GLuint(i), t.colorOp) : gl.glBlendEquation(t.colorOp);
                }
                else if ((t.opKind & 1) && !caps.hasBlendMinMax)
                {
                }
                else if (perTarget)
                    gl.glBlendEquationSeparatei(GLuint(i), t.colorOp, t.alphaOp);
                else
                    gl.glBlendEquationSeparate(t.colorOp, t.alphaOp);
            }
        }
    }
    else
    {
        m_Api.Disable(kGLCapBlend);
        for (int i = 0; i < count; ++i)
        {
            // The masks still count with blending off, so they are compared and sent here too.
            // Factors and equations can wait until blending is enabled.
            const uint8_t mask = state->target[i].writeMask;
            if (layoutChanged || previous == nullptr || previous->target[perTarget ? i : 0].writeMask != mask)
                sendMask(i, mask, perTarget);
        }
    }
    m_Api.SetEnabled(kGLCapSampleAlphaToCoverage, state->alphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DepthStateGLES* object = reinterpret_cast<const DepthStateGLES*>(state);
    FramebufferStateGLES* fb = Framebuffer();
    // A placeholder depth surface overrides the request, even a null one, with the default state
    // that doesn't write depth.
    if (fb != nullptr && IsPlaceholder(fb->CurrentSetup().depth))
        object = defaultDepthState;
    if (object == nullptr || object == m_Depth)
        return;
    const DepthStateGLES* previous = m_Depth;
    m_Depth = object;
    // Function and write flag are compared separately, so switching between two states that differ
    // in one of them costs one GL call.
    if (previous == nullptr || previous->func != object->func)
        m_Api.GL().glDepthFunc(object->func);
    if (previous == nullptr || previous->desc.depthWrite != object->desc.depthWrite)
        m_Api.GL().glDepthMask(object->desc.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const StencilStateGLES* object = reinterpret_cast<const StencilStateGLES*>(state);
    // The reference value isn't part of the state object, so the same object with a new reference
    // must still be sent.
    if (object == nullptr || (object == m_Stencil && stencilRef == m_StencilRef))
        return;
    m_Stencil = object;
    m_StencilRef = stencilRef;
    m_Api.SetStencilState(object, stencilRef);
}

void GfxDeviceGLES::SetStencilRef(int stencilRef)
{
    if (stencilRef == m_StencilRef || m_Stencil == nullptr)
        return;
    m_StencilRef = stencilRef;
    m_Api.SetStencilState(m_Stencil, stencilRef);
}

// Derives the applied state in two steps, first adding the global depth bias, then the forced cull
// mode. Null means the last requested state, which lets a caller re-evaluate it after those
// globals change.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const RasterStateGLES* object = reinterpret_cast<const RasterStateGLES*>(state);
    if (object == nullptr)
        object = m_RequestedRaster;
    if (object == nullptr)
        return;
    // Stores the state before any adjustment. If the biased variant were stored, each later call
    // with null would add the global bias once more.
    m_RequestedRaster = object;
    if (m_State.depthBias != 0.0f || m_State.slopeDepthBias != 0.0f)
    {
        GfxRasterState biased = object->desc;
        // The summed constant bias is cut to a whole number toward zero: 1.5 plus 1.0 gives 2. The
        // slope bias keeps its fraction.
        biased.depthBias = float(int(object->desc.depthBias + m_State.depthBias));
        biased.slopeDepthBias = object->desc.slopeDepthBias + m_State.slopeDepthBias;
        object = RasterVariant(biased);
    }
    // -1 means no cull mode is forced. The copy starts from the object chosen above, so a bias
    // added there is kept.
    if (m_State.forcedCullMode != -1)
    {
        GfxRasterState forced = object->desc;
        forced.cullMode = m_State.forcedCullMode;
        object = RasterVariant(forced);
    }
    ApplyRaster(object);
}

void GfxDeviceGLES::ApplyRaster(const RasterStateGLES* state)
{
    if (state == m_Raster)
        return;
    const RasterStateGLES* previous = m_Raster;
    m_Raster = state;
    const GfxRasterState& d = state->desc;
    if (previous == nullptr || previous->desc.cullMode != d.cullMode)
        m_Api.SetCullMode(d.cullMode);
    const bool noClip = (d.flags & kRasterNoDepthClip) != 0;
    // Depth clamp is touched when the capability exists and the flag differs from the previous
    // state. Clamping is the inverse of clipping, so noClip is passed as the enable value.
    if (m_Api.Caps().hasDepthClamp &&
        (previous == nullptr || ((previous->desc.flags & kRasterNoDepthClip) != 0) != noClip))
        m_Api.SetEnabled(kGLCapDepthClamp, noClip);
    if (previous == nullptr || previous->desc.depthBias != d.depthBias ||
        previous->desc.slopeDepthBias != d.slopeDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second, the reverse
        // of the order in the comparison above.
        m_Api.GL().glPolygonOffset(d.slopeDepthBias, d.depthBias);
        m_Api.SetEnabled(kGLCapPolygonOffsetFill, d.depthBias != 0.0f || d.slopeDepthBias != 0.0f);
    }
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // The two flags cancel out. Both off or both on gives clockwise, and exactly one on gives
    // counter-clockwise, so a mirrored transform under user backface mode ends with the same
    // winding as neither.
    m_Api.SetFrontFace(m_State.userBackface == m_OddNegativeScale ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_State.userBackface)
        return;
    m_State.userBackface = enable;
    m_State.stateDirty = true;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetBackfaceMode(bool odd)
{
    if (odd == m_OddNegativeScale)
        return;
    m_OddNegativeScale = odd;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int mode)
{
    if (mode == m_State.forcedCullMode)
        return;
    m_State.forcedCullMode = mode;
    m_State.stateDirty = true;
    // The forced mode works on what the engine last asked for, not on a forced variant.
    SetRasterState(reinterpret_cast<const DeviceRasterState*>(m_RequestedRaster));
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_WorldMatrixChanged = true;
}

// Keeps the request apart from the applied value, so that SetRenderTargets can apply it again
// after a target change.
void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    srgbWriteRequested = enable;
    ApplySRGBWrite();
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    if (m_Api.Caps().hasSRGBReadWrite)
        srgbWriteApplied = srgbWriteRequested;
}

// Reports the requested value rather than the applied one, and false whenever either capability is
// lacking, whatever was requested.
bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCapsGLES& caps = m_Api.Caps();
    return caps.hasSRGBReadWrite && caps.hasFramebufferSRGBControl && srgbWriteRequested;
}

// Advanced blend equations without coherent support need a barrier between draws that overlap.
// Coherent hardware orders them itself, so the call is skipped there.
void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCapsGLES& caps = m_Api.Caps();
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.GL().glBlendBarrier != nullptr)
        m_Api.GL().glBlendBarrier();
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // The rectangle is recorded even when single-pass stereo mode 1 keeps it from being passed to
    // the framebuffer.
    m_Viewport = rect;
    if (m_State.singlePassStereoMode == 1)
        return;
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also turns the scissor test on. The flag mirrors the GL state, so
    // repeated calls enable it once until DisableScissor runs.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kGLCapScissorTest);
    m_ScissorEnabled = false;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr)
        return;
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // Bits outside kGLClearAll are dropped here. The clear goes through the framebuffer object,
    // not straight to GL as in ClearNow.
    fb->Clear(clearFlags & kGLClearAll, rgba, depth, stencil);
}

// Static entry point for code that holds the device as an untyped pointer. The pointer must have
// been made from a GfxDeviceGLES, since static_cast doesn't check it.
void GfxDeviceGLES::ImmediateClear(void* device, uint32_t flags, const float color[4], float depth, int stencil)
{
    static_cast<GfxDeviceGLES*>(device)->ClearNow(flags, color, depth, stencil);
}

// Issues the clear directly. glClear obeys the color, depth and stencil write masks, so each
// requested buffer has its mask opened first. The state records aren't updated, which is why the
// masks have to be put back afterwards.
void GfxDeviceGLES::ClearNow(uint32_t flags, const float color[4], float depth, int stencil)
{
    const GLEntryPoints& gl = m_Api.GL();
    GLbitfield mask = 0;
    if (flags & kGLClearColor)
    {
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kGLClearDepth)
    {
        gl.glDepthMask(GL_TRUE);
        gl.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGLClearStencil)
    {
        gl.glStencilMask(0xFF);
        gl.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // With no known flag set, no mask has been changed either, so there is nothing to restore.
    if (mask == 0)
        return;
    gl.glClear(mask);
    // Put back the masks of the applied state objects.
    if ((flags & kGLClearColor) && m_Blend != nullptr)
    {
        const uint8_t m = m_Blend->target[0].writeMask;
        if (m != 0xF)
            gl.glColorMask((m & 8) != 0, (m & 4) != 0, (m & 2) != 0, (m & 1) != 0);
    }
    // The clear left depth writes on, so GL needs a call just for a state that has them off.
    // Skipping it would let later draws write depth while m_Depth says they can't.
    if ((flags & kGLClearDepth) && m_Depth != nullptr && !m_Depth->desc.depthWrite)
        gl.glDepthMask(GL_FALSE);
    if ((flags & kGLClearStencil) && m_Stencil != nullptr && m_Stencil->desc.writeMask != 0xFF)
        gl.glStencilMask(m_Stencil->desc.writeMask);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr)
        return;
    fb->SetRenderTarget(setup);
    // Runs after the target change, so the last value given to SetSRGBWrite carries over to the
    // new targets.
    ApplySRGBWrite();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->DiscardContents(surface);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    FramebufferStateGLES* fb = Framebuffer();
    // The index is checked against the number of colors in the current setup, so an index past the
    // last bound target gives null instead of a stale array entry.
    if (fb == nullptr || index < 0 || index >= fb->CurrentSetup().colorCount)
        return nullptr;
    return fb->CurrentSetup().color[index];
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    FramebufferStateGLES* fb = Framebuffer();
    return fb != nullptr ? fb->CurrentSetup().depth : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    FramebufferStateGLES* fb = Framebuffer();
    return fb != nullptr ? fb->CurrentSetup().colorCount : 0;
}

// Reads 8-bit pixels from the active target into dest, whose full size is destWidth by destHeight,
// at offset destX, destY. Returns false if there is no framebuffer; otherwise the result is that
// of the render-texture or back-buffer path.
bool GfxDeviceGLES::ReadbackPixels(int left, int bottom, int width, int height, uint8_t* dest, int destWidth,
                                   int destHeight, int destX, int destY)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr)
    {
        ErrorString(kReadbackOutOfBoundsText);
        return false;
    }
    // Flushes the framebuffer before the source is chosen and read, so the read comes after that
    // work.
    fb->Flush(false);
    if (!fb->ActiveIsBackBuffer())
        return ReadbackRenderTexture(left, bottom, width, height, dest, destWidth, destHeight, destX, destY);
    return fb->BackBuffer().Readback(left, bottom, width, height, dest, destWidth, destHeight, destX, destY);
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // The destination is exactly the size of the captured area, so rgba32 must have room for width
    // * height * 4 bytes.
    return ReadbackPixels(left, bottom, width, height, rgba32, width, height, 0, 0);
}

// Chooses between three routes: a float read with conversion, a direct read into the image, and an
// RGBA8 read with conversion. The source position isn't checked here, just the destination
// rectangle.
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                  int destY)
{
    // Read as RGBA8 into a temporary image, then convert into the destination's rectangle.
    if (image.data == nullptr || width <= 0 || height <= 0 || destX < 0 || destY < 0 || width > image.width - destX ||
        height > image.height - destY)
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    // A half or float image of a float target takes the texels as floats: the driver refuses an
    // 8-bit read of a float surface, and the 8-bit path would clamp them to 1.
    if ((image.format == kTexFormatRGBAHalf || image.format == kTexFormatRGBAFloat) && ActiveTargetIsFloat())
    {
        Image texels(width, height, kTexFormatRGBAFloat);
        if (texels.data == nullptr || !ReadActiveTarget(left, bottom, width, height, texels.data, true))
            return false;
        BlitImage(texels, ImageReferenceSubImage(image, destX, destY, width, height), kImageBlitNoScale);
        return true;
    }
    // RGBA8 rows packed at the image's width are read in place.
    if (image.format == kTexFormatRGBA32 && image.rowBytes == image.width * 4)
        return ReadbackPixels(left, bottom, width, height, image.data, image.width, image.height, destX, destY);
    Image pixels(width, height, kTexFormatRGBA32);
    if (pixels.data == nullptr || !ReadbackPixels(left, bottom, width, height, pixels.data, width, height, 0, 0))
        return false;
    // The temporary has the size of the requested rectangle, so the blit converts the format
    // without scaling and leaves pixels outside that rectangle alone.
    BlitImage(pixels, ImageReferenceSubImage(image, destX, destY, width, height), kImageBlitNoScale);
    return true;
}
