// The OpenGL ES device's render surfaces: colour and depth storage, aliases and release,
// resolves, grabs from the current target and read-back of render textures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SurfaceStorageGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// These bits are tested in the flags of a surface. The mip chain bit is ignored for multisample
// textures, and the shadow map bit matters only for depth surfaces kept in a texture.
constexpr uint32_t kSurfaceMipChain = 0x2;
constexpr uint32_t kSurfaceShadowMap = 0x8;
constexpr uint32_t kSurfaceMultisampleTexture = 0x4000;
// The one destination format for which ReadPixelsInto asks for float pixels, at 4 x 4 = 16 bytes
// each. All others are converted from bytes.
constexpr int kFormatRGBA32Float = 52;

// The texture target of a surface drawn into as a texture: multisample textures for the flag (or a
// multisampled 2D array without multiview), array and 3D targets for layered surfaces.
GLenum SurfaceTextureTarget(int dimension, bool multisampleTexture)
{
    // The caller sets the flag only for dimensions 2 and 5, so whatever is not 5 here is a plain
    // 2D surface.
    if (multisampleTexture)
        return dimension == 5 ? GLenum(GL_TEXTURE_2D_MULTISAMPLE_ARRAY) : GLenum(GL_TEXTURE_2D_MULTISAMPLE);
    return GetDefaultTextureTarget(dimension);
}
// Marks a surface that deliberately has no GL storage. Creating it succeeds, and its share counter
// stays null, so releasing it does nothing.
constexpr uint32_t kSurfacePlaceholder = 0x40;

// Compares against size - start because start + length could overflow. For start 10, length
// 2147483647 and size 100 the test is length <= 90, which fails cleanly. An empty span at the very
// end, such as 100, 0, 100, is accepted.
bool SpanInside(int start, int length, int size)
{
    return start >= 0 && length >= 0 && size >= 0 && start <= size && length <= size - start;
}
}  // namespace

int GfxDeviceGLES::GetRenderSurfaceRecordSize(bool)
{
    // Colour and depth surfaces use the same record, so the argument makes no difference.
    return kRenderSurfaceRecordSizeGLES;
}

bool GfxDeviceGLES::CreateSurfaceStorage(RenderSurfaceBase* surface, int format, bool depth)
{
    // Back buffer surfaces have no storage record of their own, so they are turned away before the
    // record is touched.
    if (surface == nullptr || surface->isBackBuffer || !m_TextureObjects.IsReady())
        return false;
    SurfaceStorageGLES& storage = *GetSurfaceStorage(surface);
    // The old contents are overwritten, not released. A surface that already owns storage has to
    // go through ReleaseSurfaceStorage before it comes here again.
    storage = SurfaceStorageGLES{};
    storage.format = format;
    // The surface itself is changed, so later code sees the count really used. A request for 8
    // with a limit of 4 becomes 4, and 0 becomes 1, also where the caps report no maximum.
    surface->samples = std::clamp(surface->samples, 1, std::max(1, m_Api.Caps().maxSamples));
    if ((surface->flags & kSurfacePlaceholder) != 0)
        return true;  // a placeholder has no storage
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int width = surface->width;
    const int height = surface->height;
    // The render texture limit may be unknown (0), in which case the texture limit stands in for
    // it. With 4096 and 8192 the result is 4096. If both are 0, the size is not checked against a
    // maximum.
    const int limit = std::min(caps.maxRenderTextureSize > 0 ? caps.maxRenderTextureSize : caps.maxTextureSize,
                               caps.maxTextureSize);
    const GLTextureFormatRow& row = m_TextureObjects.Formats().Row(format);
    // An internal format of 0 in the row means that GL has no storage for this format here. From
    // this point on each failure also sets the native-failed flag on the surface.
    if (width < 1 || height < 1 || (limit > 0 && (width > limit || height > limit)) || row.internalFormat == 0)
    {
        ErrorStringMsg("OPENGL: a render surface of %d x %d in format %d cannot be made (largest side %d)", width,
                       height, format, limit);
        surface->flags |= kSurfaceCreateNativeFailed;
        return false;
    }
    const int dimension = surface->dimension == 0 ? 2 : surface->dimension;
    const GraphicsCapsGLES& gles = m_Api.Caps();
    // Multisample textures need a texture id, more than one sample and support by the context. In
    // addition the surface must ask for one, or be an array on a context without multisampled
    // multiview.
    const bool multisampleTexture =
        surface->textureID != kNoTextureID && surface->samples > 1 && gles.hasMultisampleTextures &&
        (dimension == 2 || dimension == 5) &&
        ((surface->flags & kSurfaceMultisampleTexture) != 0 || (dimension == 5 && !gles.hasMultiSampledMultiview));
    // Everything that fails this test gets a renderbuffer. A 2D surface with 4 samples and no
    // multisample flag lands there even though it has a texture id, and must be resolved into
    // another surface before it can be sampled.
    const bool asTexture = surface->textureID != kNoTextureID && (surface->samples <= 1 || multisampleTexture) &&
                           (!depth || gles.hasNativeDepthTexture);
    if (asTexture)
    {
        const bool layered = dimension == 3 || dimension == 5;
        // ES 2 has neither array nor 3D textures, so layered surfaces are refused there.
        if ((dimension != 2 && dimension != 4 && !layered) || (layered && m_Api.Level() == kGLContextLevelES20))
        {
            ErrorStringMsg("OPENGL: render textures of dimension %d are not made by this device", dimension);
            surface->flags |= kSurfaceCreateNativeFailed;
            return false;
        }
        TextureRecordGLES* record = GetOrCreateTextureRecord(surface->textureID);
        if (record == nullptr)
        {
            surface->flags |= kSurfaceCreateNativeFailed;
            return false;
        }
        // The id may still carry a texture from earlier use. It is deleted only if this device
        // owns it; a native one belongs to whoever supplied it.
        if (record->name != 0 && !record->native)
            m_TextureObjects.DeleteTexture(record->name);
        const GLenum target = SurfaceTextureTarget(dimension, multisampleTexture);
        const int layers = layered ? std::max(surface->depth, 1) : 1;
        // GL multisample textures have a single level, whatever the flags say. The layer count
        // enters the calculation only for dimension 3, because array layers do not shrink from
        // level to level.
        const int mips = (surface->flags & kSurfaceMipChain) != 0 && !multisampleTexture
                             ? CalculateMipMapCount3D(width, height, dimension == 3 ? layers : 1)
                             : 1;
        int levels = 0;
        record->name = m_TextureObjects.CreateTexture(target, format, mips, multisampleTexture ? surface->samples : 1,
                                                      width, height, layers, &levels);
        record->native = false;
        // Storage can fail in two ways: no level was made, or GL raised an error such as running
        // out of memory. Either way the texture and its record are removed, so the id does not
        // lead to a half-made texture.
        if (levels == 0 || !CheckGLError(m_Api.GL(), "OPENGL: render texture storage"))
        {
            m_TextureObjects.DeleteTexture(record->name);
            ForgetTextureRecord(surface->textureID, record);
            surface->flags |= kSurfaceCreateNativeFailed;
            return false;
        }
        record->target = target;
        record->format = format;
        record->width = width;
        record->height = height;
        record->depth = dimension == 4 ? 6 : layers;
        // The number of levels actually made is recorded, which need not be the number asked for.
        record->mipCount = levels;
        record->internalFormat = row.internalFormat;
        // Immutable storage cannot be respecified by GL, so code that wants another size or format
        // has to make a new texture.
        record->immutable = (row.flags & kGLTextureFormatStorage) != 0 || multisampleTexture;
        storage.textureName = record->name;
        storage.textureTarget = target;
        storage.mipCount = levels;
        if (multisampleTexture)
        {
            // Multisample textures have no sampler state.
            if (depth && GraphicsFormatHasStencil(format) && !gles.hasPackedDepthStencil)
                storage.stencilRenderbuffer =
                    GLCreateRenderbuffer(m_Api, GL_STENCIL_INDEX8, surface->samples, width, height);
            storage.shared = NEW_WITH_LABEL(std::atomic<int32_t>, kMemGfxDevice)(1);
            surface->flags &= ~kSurfaceCreateNativeFailed;
            return true;
        }
        // Sampler parameters are set through the texture target, so the new texture must be bound
        // there before ApplySamplerToTexture runs.
        SetTextureUnit(record->name, target, 0, -1);
        GLSamplerDesc sampler;
        sampler.filter = 2;
        sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
        sampler.anisotropy = 1;
        sampler.hasMipmaps = levels > 1;
        sampler.comparison = depth && (surface->flags & kSurfaceShadowMap) != 0 ? 0 : 2;
        m_TextureObjects.ApplySamplerToTexture(target, sampler, 1);
    }
    else
    {
        // This storage can be drawn into, resolved and read back, but it has no texture name.
        // Grabs into it are therefore refused by GrabIntoRenderTexture.
        storage.renderbuffer = GLCreateRenderbuffer(m_Api, row.internalFormat, surface->samples, width, height);
        if (storage.renderbuffer == 0)
        {
            surface->flags |= kSurfaceCreateNativeFailed;
            return false;
        }
    }
    // Without packed depth-stencil, the stencil bits live in a second renderbuffer. Its size and
    // sample count match the depth storage, as the attachments of one framebuffer have to agree.
    if (depth && GraphicsFormatHasStencil(format) && !m_Api.Caps().hasPackedDepthStencil)
        storage.stencilRenderbuffer = GLCreateRenderbuffer(m_Api, GL_STENCIL_INDEX8, surface->samples, width, height);
    // The counter starts at 1 for this surface and is made only after the failure exits above. A
    // null counter thus marks a surface with nothing to release.
    storage.shared = NEW_WITH_LABEL(std::atomic<int32_t>, kMemGfxDevice)(1);
    surface->flags &= ~kSurfaceCreateNativeFailed;
    return true;
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    // Formats that cannot serve as a colour target are replaced here, not refused.
    // CreateColorSurfaceStorage makes no such substitution and takes the format as given.
    if (format <= 0 || GraphicsFormatHasDepth(format) || GraphicsFormatIsCompressed(format))
        format = 8;
    return CreateColorSurfaceStorage(surface, format);
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    // A format without depth is replaced by one that depends on whether the context can pack depth
    // and stencil together.
    if (!GraphicsFormatHasDepth(depthFormat))
        depthFormat = m_Api.Caps().hasPackedDepthStencil ? 92 : 91;
    return CreateDepthSurfaceStorage(surface, depthFormat);
}

bool GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format)
{
    return CreateSurfaceStorage(surface, format, false);
}

bool GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat)
{
    return CreateSurfaceStorage(surface, depthFormat, true);
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // The base method has to run first: the counter raised below is the one found in the
    // destination's record after it. Each alias then needs its own release.
    GfxThreadableDevice::AliasRenderSurfacePlatform(destination, source);
    if (SurfaceStorageGLES* storage = GetSurfaceStorage(destination))
        if (storage->shared != nullptr)
            storage->shared->fetch_add(1);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    SurfaceStorageGLES* storage = GetSurfaceStorage(surface);
    if (storage == nullptr)
        return;
    // The contexts are told while the GL objects still exist, so they can let go of the surface
    // before its storage is deleted.
    m_Contexts.OnSurfaceDestroyed(surface);
    ReleaseSurfaceStorage(surface, storage);
}

void GfxDeviceGLES::ReleaseSurfaceStorage(RenderSurfaceBase* surface, SurfaceStorageGLES* storage)
{
    // Covers placeholders, failed creations and a second release, since each path below resets the
    // record and with it this pointer.
    if (storage->shared == nullptr)
        return;
    // fetch_sub returns the value before the subtraction. With two users the first release sees 2
    // and merely clears its own record; the second sees 1 and goes on to delete the objects.
    if (storage->shared->fetch_sub(1) > 1)
    {
        // Another surface still uses the storage.
        *storage = SurfaceStorageGLES{};
        return;
    }
    DeleteWithLabel(storage->shared, kMemGfxDevice);
    if (storage->native)
    {
        // The GL objects are the owner's; the id's record goes.
        if (TextureRecordGLES* record = FindTextureRecord(surface->textureID))
            if (record->native)
                ForgetTextureRecord(surface->textureID, record);
        *storage = SurfaceStorageGLES{};
        return;
    }
    if (storage->textureName != 0)
    {
        // The texture goes with its record, whichever id the record is under now.
        TextureRecordGLES* record = FindTextureRecord(surface->textureID);
        // The id may have been given another texture since. Deleting through the id is right only
        // while its record still names this texture; otherwise the texture is deleted by name and
        // the newer record is left alone.
        if (record != nullptr && record->name == storage->textureName)
            DeleteTexture(surface->textureID);
        else
        {
            GLuint name = storage->textureName;
            m_TextureObjects.DeleteTexture(name);
        }
    }
    GLDeleteRenderbuffer(m_Api, storage->renderbuffer);
    GLDeleteRenderbuffer(m_Api, storage->stencilRenderbuffer);
    *storage = SurfaceStorageGLES{};
}

void GfxDeviceGLES::RestoreFramebufferBindings()
{
    const GLEntryPoints& gl = m_Api.GL();
    // Methods here bind framebuffers straight through GL, past the tracking in m_Api. The tracked
    // names therefore still describe the state to return to, with an unknown name taken as
    // framebuffer 0.
    auto name = [](GLuint n) { return n == kGLUnknownName ? 0u : n; };
    const GLuint draw = name(m_Api.GetFramebufferBinding(GLFramebufferTarget::Draw));
    // Such a context has a single framebuffer binding for both reading and drawing, so the draw
    // binding alone is restored.
    if (m_Api.Level() == kGLContextLevelES20 && !m_Api.Caps().hasReadDrawFramebuffers)
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, draw);
        return;
    }
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, name(m_Api.GetFramebufferBinding(GLFramebufferTarget::Read)));
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr || source == nullptr || destination == nullptr || source == destination)
        return;
    if (!source->isColor || !destination->isColor)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // A surface without storage (a placeholder, or one whose storage could not be made) has
    // nothing to resolve from or into; the back buffer's surfaces have no storage record.
    auto missing = [](const RenderSurfaceBase* s) { return !s->isBackBuffer && !SurfaceHasStorage(s); };
    if (missing(source) || missing(destination))
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Pending framebuffer work has to reach GL before the source is read, or the resolve would
    // miss it.
    fb->Flush(false);
    ResolveColorSurfaceGL(*fb, source, destination);
}

void GfxDeviceGLES::ResolveColorSurfaceGL(FramebufferStateGLES& fb, RenderSurfaceBase* source,
                                          RenderSurfaceBase* destination)
{
    const GLuint from = fb.GetFramebufferForColor(source);
    const GLuint to = fb.GetFramebufferForColor(destination);
    const SurfaceStorageGLES* target = GetSurfaceStorage(destination);
    if (from == 0 || to == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Only the area common to both surfaces is resolved, from the origin and without scaling: 1024
    // x 512 into 512 x 512 copies 512 x 512.
    const int width = std::min(source->width, destination->width);
    const int height = std::min(source->height, destination->height);
    const GLEntryPoints& gl = m_Api.GL();
    if (m_Api.Caps().hasBlitFramebuffer)
        GLBlitFramebufferSameSize(m_Api, from, kGLReadBufferColor0, to, width, height, kGLBlitColor);
    else if (target != nullptr && target->textureName != 0 && source->samples <= 1)
    {
        // Without framebuffer blits (ES 2, where nothing is multisampled): a texture copy.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, from);
        // glCopyTexSubImage2D writes to the texture bound on the active unit and reads from the
        // bound framebuffer, so both bindings must be in place before the copy.
        SetTextureUnit(target->textureName, target->textureTarget, 0, -1);
        gl.glCopyTexSubImage2D(target->textureTarget, 0, 0, 0, 0, 0, width, height);
    }
    else
        ErrorString("OPENGL: this context cannot resolve into a surface without a texture");
    RestoreFramebufferBindings();
}

bool GfxDeviceGLES::ResolveDepthSurfaceGL(const RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    FramebufferStateGLES* fb = Framebuffer();
    const SurfaceStorageGLES* from = GetSurfaceStorage(source);
    const SurfaceStorageGLES* to = GetSurfaceStorage(destination);
    if (fb == nullptr || !m_Api.Caps().hasBlitFramebuffer || from == nullptr || to == nullptr ||
        !SurfaceHasStorage(destination) || destination->isColor)
    {
        ErrorString("OPENGL: depth can be resolved only by framebuffer blits into a depth surface with storage");
        return false;
    }
    fb->Flush(false);
    // The pixels come from the framebuffer that is active now; the source argument supplies just
    // the size and format. It must therefore be the depth surface of the active setup, as
    // ResolveDepthIntoTexture ensures.
    const GLuint read = fb->ActiveFramebuffer();
    // The destination gets a framebuffer with depth alone, as no colour takes part in this blit.
    RenderTargetSetup setup;
    setup.depth = destination;
    setup.colorCount = 0;
    const GLuint draw = fb->GetOrCreateFramebuffer(setup);
    if (read == 0 || draw == 0)
        return false;
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    // Stencil is copied only when both sides have it. If one lacks it, depth alone is resolved.
    if (GraphicsFormatHasStencil(from->format) && GraphicsFormatHasStencil(to->format))
        bits |= GL_STENCIL_BUFFER_BIT;
    const int width = std::min(source->width, destination->width);
    const int height = std::min(source->height, destination->height);
    const GLEntryPoints& gl = m_Api.GL();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // GL permits nearest filtering only for depth and stencil blits.
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, bits, GL_NEAREST);
    RestoreFramebufferBindings();
    return CheckGLError(gl, "OPENGL: depth resolve");
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    // The source is taken from the active setup, which is why the first argument is unused.
    // Without an active depth surface the call does nothing.
    FramebufferStateGLES* fb = Framebuffer();
    if (fb != nullptr && fb->ActiveSetup().depth != nullptr)
        ResolveDepthSurfaceGL(fb->ActiveSetup().depth, depth);
}

GLuint GfxDeviceGLES::ReadableActiveFramebuffer(GLuint temporary[2])
{
    // Both names are cleared before any exit, so the caller can pass the pair to
    // DeleteTemporaryTarget whatever happened. Slot 0 holds the framebuffer, slot 1 its
    // renderbuffer.
    temporary[0] = temporary[1] = 0;
    FramebufferStateGLES* fb = Framebuffer();
    // The framebuffer state is used unchecked: callers must have made sure it exists and have
    // flushed it.
    const GLuint active = fb->ActiveFramebuffer();
    const RenderSurfaceBase* color = fb->ActiveSetup().colorCount > 0 ? fb->ActiveSetup().color[0] : nullptr;
    // Single-sampled targets can be read directly, and no temporary objects are made for them.
    if (color == nullptr || color->samples <= 1 || !m_Api.Caps().hasBlitFramebuffer)
        return active;
    // Multisampled: resolved into a single-sample copy first.
    const GLEntryPoints& gl = m_Api.GL();
    temporary[1] = GLCreateRenderbuffer(m_Api, GL_RGBA8, 1, color->width, color->height);
    if (temporary[1] == 0)
        return 0;
    gl.glGenFramebuffers(1, &temporary[0]);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary[0]);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, temporary[1]);
    // These bindings bypass the tracked state. Every caller has to finish with
    // RestoreFramebufferBindings, after it has deleted the temporaries.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, active);
    gl.glBlitFramebuffer(0, 0, color->width, color->height, 0, 0, color->width, color->height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    return temporary[0];
}

void GfxDeviceGLES::DeleteTemporaryTarget(GLuint temporary[2])
{
    const GLEntryPoints& gl = m_Api.GL();
    // Deleting a bound framebuffer makes GL fall back to binding 0, so the bindings are restored
    // after this call and not before it.
    if (temporary[0] != 0)
        gl.glDeleteFramebuffers(1, &temporary[0]);
    if (temporary[1] != 0)
        gl.glDeleteRenderbuffers(1, &temporary[1]);
    temporary[0] = temporary[1] = 0;
}

bool GfxDeviceGLES::ReadActiveTarget(int left, int bottom, int width, int height, void* rgba, bool asFloat)
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr)
        return false;
    // Draws and clears still pending must be in the target before its pixels are read.
    fb->Flush(false);
    // Byte reads of the back buffer take this shortcut with their own handling of the rectangle.
    // Float reads of it fall through and are refused below.
    if (fb->ActiveIsBackBuffer() && !asFloat)
        return fb->BackBuffer().Readback(left, bottom, width, height, static_cast<uint8_t*>(rgba), width, height, 0,
                                         0);
    const RenderSurfaceBase* color = fb->ActiveIsBackBuffer() || fb->ActiveSetup().colorCount == 0
                                         ? nullptr
                                         : fb->ActiveSetup().color[0];
    const SurfaceStorageGLES* storage = GetSurfaceStorage(color);
    if (asFloat && (storage == nullptr || !GraphicsFormatIsFloat(storage->format)))
    {
        ErrorString("OPENGL: float pixels can be read only from a render texture of a float format");
        return false;
    }
    if (color == nullptr || !SpanInside(left, width, color->width) || !SpanInside(bottom, height, color->height))
    {
        ErrorString(kReadbackOutOfBoundsText);
        return false;
    }
    // An empty rectangle counts as success, but only after the bounds test, so an empty one
    // outside the target still fails.
    if (width == 0 || height == 0)
        return true;
    GLuint temporary[2];
    const GLuint source = ReadableActiveFramebuffer(temporary);
    bool ok = source != 0;
    if (ok)
    {
        const GLEntryPoints& gl = m_Api.GL();
        gl.glBindFramebuffer(m_Api.Level() == kGLContextLevelES20 ? GLenum(GL_FRAMEBUFFER) : GLenum(GL_READ_FRAMEBUFFER),
                             source);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The buffer must hold width x height x 4 components, which is 4 bytes per pixel, or 16
        // for floats. GL delivers the bottom row first, so the row at the given bottom comes at
        // the start of the buffer.
        gl.glReadPixels(left, bottom, width, height, GL_RGBA, asFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, rgba);
        ok = CheckGLError(gl, "OPENGL: reading a render texture");
    }
    DeleteTemporaryTarget(temporary);
    RestoreFramebufferBindings();
    return ok;
}

bool GfxDeviceGLES::ActiveTargetIsFloat()
{
    FramebufferStateGLES* fb = Framebuffer();
    // These are the cases in which ReadActiveTarget would refuse a float read, so a caller can ask
    // here first.
    if (fb == nullptr || fb->ActiveIsBackBuffer() || fb->ActiveSetup().colorCount == 0)
        return false;
    const SurfaceStorageGLES* storage = GetSurfaceStorage(fb->ActiveSetup().color[0]);
    return storage != nullptr && GraphicsFormatIsFloat(storage->format);
}

bool GfxDeviceGLES::ReadbackRenderTexture(int left, int bottom, int width, int height, uint8_t* dest, int destWidth,
                                          int destHeight, int destX, int destY)
{
    // Only the destination rectangle is tested here; ReadActiveTarget tests the source one. The
    // image is taken to have 4 bytes per pixel and no padding between rows.
    if (dest == nullptr || !SpanInside(destX, width, destWidth) || !SpanInside(destY, height, destHeight))
    {
        ErrorString(kReadbackOutOfBoundsText);
        return false;
    }
    // Whole destination rows are read in place.
    if (destX == 0 && width == destWidth)
        return ReadActiveTarget(left, bottom, width, height, dest + size_t(destY) * size_t(destWidth) * 4);
    std::vector<uint8_t> rows(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    if (!ReadActiveTarget(left, bottom, width, height, rows.data()))
        return false;
    const size_t rowBytes = size_t(width) * 4;
    // Each row goes to its place inside the wider image. With destWidth 100, destX 10 and destY 2,
    // row 1 starts at (3 x 100 + 10) x 4 = byte 1240.
    for (int y = 0; y < height; ++y)
        std::memcpy(dest + ((size_t(destY) + size_t(y)) * size_t(destWidth) + size_t(destX)) * 4,
                    rows.data() + rowBytes * size_t(y), rowBytes);
    return true;
}

bool GfxDeviceGLES::ReadPixelsInto(int left, int bottom, int width, int height, int destFormat, uint8_t* dest,
                                   size_t destRowBytes)
{
    if (destFormat == kFormatRGBA32Float)
    {
        // Float targets read as four 32-bit floats per pixel, straight into the image's rows.
        const size_t row = size_t(std::max(width, 0)) * 16;
        // The row stride may exceed the pixel data but not fall short of it. The height cannot be
        // checked against the image, so the caller must supply room for that many rows.
        if (dest == nullptr || width < 0 || height < 0 || destRowBytes < row)
        {
            ErrorString(kReadbackOutOfBoundsText);
            return false;
        }
        std::vector<float> pixels(size_t(width) * size_t(height) * 4);
        if (!ReadActiveTarget(left, bottom, width, height, pixels.data(), true))
            return false;
        // The source offset counts floats and the destination offset bytes. For a width of 8, a
        // row is 32 floats in the first and 128 bytes in the copy.
        for (int y = 0; y < height; ++y)
            std::memcpy(dest + size_t(y) * destRowBytes, pixels.data() + size_t(y) * size_t(width) * 4, row);
        return true;
    }
    if (!GraphicsFormatIsConvertibleRGBA8(destFormat))
    {
        ErrorStringMsg("OPENGL: pixels cannot be read into an image of format %d", destFormat);
        return false;
    }
    if (dest == nullptr || width < 0 || height < 0 || destRowBytes < GraphicsFormatRowBytes(destFormat, width))
    {
        ErrorString(kReadbackOutOfBoundsText);
        return false;
    }
    // Read as RGBA8 (the format GL always reads), then into the image's format row by row.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!ReadActiveTarget(left, bottom, width, height, rgba.data()))
        return false;
    // Rows are converted one at a time because the image's stride may include padding, while the
    // pixels read are packed tightly.
    for (int y = 0; y < height; ++y)
        ConvertPixelsFromRGBA8(destFormat, rgba.data() + size_t(y) * size_t(width) * 4, size_t(width),
                               dest + size_t(y) * destRowBytes);
    return true;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                          int height)
{
    FramebufferStateGLES* fb = Framebuffer();
    SurfaceStorageGLES* storage = GetSurfaceStorage(color);
    // The grab ends in a texture copy, a blit or an upload, and the surface has to own a texture
    // for it to be accepted. Renderbuffer surfaces stop here.
    if (fb == nullptr || storage == nullptr || storage->textureName == 0)
    {
        ErrorString("OPENGL: a grab needs a colour surface with a texture");
        return;
    }
    fb->Flush(false);
    GrabIntoSurface(fb, color, storage, x, y, width, height);
}

void GfxDeviceGLES::GrabIntoSurface(FramebufferStateGLES* fb, RenderSurfaceBase* color,
                                    const SurfaceStorageGLES* storage, int x, int y, int width, int height)
{
    const RenderSurfaceBase* source =
        fb->ActiveIsBackBuffer() ? fb->BackColor() : (fb->ActiveSetup().colorCount > 0 ? fb->ActiveSetup().color[0] : nullptr);
    // The rectangle is placed at the origin of the destination, so there only its size needs to
    // fit. In the source, its position counts as well.
    if (source == nullptr || !SpanInside(x, width, source->width) || !SpanInside(y, height, source->height) ||
        width > color->width || height > color->height)
    {
        ErrorStringMsg("OPENGL: the grab of (%d, %d) %d x %d leaves the current target or the destination", x, y,
                       width, height);
        return;
    }
    if (width == 0 || height == 0)
        return;
    const GLEntryPoints& gl = m_Api.GL();
    const int format = storage->format;
    // GL copies into formats whose channels the target has; other formats go through RGBA8.
    const bool direct = format == 8 || format == 88 || format == 7 || format == 5 || format == 6 || format == 53;
    if (direct)
    {
        GLuint temporary[2] = {0, 0};
        const GLuint read = fb->ActiveIsBackBuffer() ? fb->BackBuffer().Framebuffer() : ReadableActiveFramebuffer(temporary);
        // Without separate read and draw targets in ES 2, the one framebuffer binding also decides
        // where a copy reads from.
        gl.glBindFramebuffer(m_Api.Level() == kGLContextLevelES20 ? GLenum(GL_FRAMEBUFFER) : GLenum(GL_READ_FRAMEBUFFER),
                             read);
        SetTextureUnit(storage->textureName, storage->textureTarget, 0, -1);
        // Copies from (x, y) of the target to (0, 0) in level 0 of the texture; other mip levels
        // are not touched.
        gl.glCopyTexSubImage2D(storage->textureTarget, 0, 0, 0, x, y, width, height);
        DeleteTemporaryTarget(temporary);
        RestoreFramebufferBindings();
        CheckGLError(gl, "OPENGL: grab");
        return;
    }
    if (m_Api.Caps().hasBlitFramebuffer && !GraphicsFormatHasDepth(format) && GraphicsFormatIsFloat(format))
    {
        // Float destinations take the colour through a framebuffer blit (GL converts fixed-point
        // sources; a copy would need matching component types).
        GLuint temporary[2] = {0, 0};
        const GLuint read = fb->ActiveIsBackBuffer() ? fb->BackBuffer().Framebuffer() : ReadableActiveFramebuffer(temporary);
        const GLuint draw = fb->GetFramebufferForColor(color);
        if (read != 0 && draw != 0)
        {
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
            // Both rectangles have the same size, so the blit moves pixels without scaling and
            // nearest filtering loses nothing.
            gl.glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        DeleteTemporaryTarget(temporary);
        RestoreFramebufferBindings();
        CheckGLError(gl, "OPENGL: grab");
        return;
    }
    if (!GraphicsFormatIsConvertibleRGBA8(format))
    {
        ErrorStringMsg("OPENGL: the current target cannot be grabbed into format %d", format);
        return;
    }
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!ReadActiveTarget(x, y, width, height, rgba.data()))
        return;
    std::vector<uint8_t> converted(GraphicsFormatImageBytes(format, width, height));
    // Both images are packed without row padding, so the whole rectangle is converted as one run
    // of width x height pixels.
    ConvertPixelsFromRGBA8(format, rgba.data(), size_t(width) * size_t(height), converted.data());
    m_TextureObjects.UploadTextureRegion(storage->textureName, storage->textureTarget, format, 0, 0, 0, 0, width,
                                         height, 1, converted.size(), converted.data());
}

RenderSurfaceBase* GfxDeviceGLES::WrapNativeRenderTexture(RenderSurfaceBase* surface,
                                                          const NativeSurfaceDescGLES& desc)
{
    if (surface == nullptr)
        surface = AllocRenderSurface(desc.color);
    if (surface == nullptr)
        return nullptr;
    // The flags are replaced as a whole. For a placeholder nothing else is filled in, and the
    // surface is returned with its other fields as they were.
    surface->flags = desc.flags;
    if ((desc.flags & kSurfacePlaceholder) != 0)
        return surface;
    surface->textureID = desc.texture;
    surface->dimension = desc.dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth;
    surface->samples = std::clamp(desc.samples, 1, std::max(1, m_Api.Caps().maxSamples));
    surface->isBackBuffer = desc.backBuffer ? 1 : 0;
    surface->isColor = desc.color ? 1 : 0;
    if (surface->isBackBuffer)
        return surface;  // the back buffer's surfaces carry no storage of their own
    // A description without an internal format is taken to be GL_RGBA8.
    const int format = GraphicsFormatFromGLInternalFormat(desc.internalFormat != 0 ? desc.internalFormat : GL_RGBA8);
    SurfaceStorageGLES& storage = *GetSurfaceStorage(surface);
    storage = SurfaceStorageGLES{};
    storage.format = format;
    // Tells ReleaseSurfaceStorage that the GL objects belong to someone else: at the last release
    // only the id's record goes, and the texture and renderbuffer survive.
    storage.native = true;
    storage.renderbuffer = desc.renderbuffer;
    storage.textureName = desc.texture2D;
    storage.textureTarget = desc.texture2D != 0 ? GLenum(GL_TEXTURE_2D) : 0;
    storage.shared = NEW_WITH_LABEL(std::atomic<int32_t>, kMemGfxDevice)(1);
    if (desc.texture != kNoTextureID)
    {
        if (TextureRecordGLES* record = GetOrCreateTextureRecord(desc.texture))
        {
            // Only a supplied texture replaces the name in the record. For a renderbuffer alone,
            // the format and size are updated and the name stays as it was.
            if (desc.texture2D != 0)
            {
                if (record->name != 0 && !record->native)
                    m_TextureObjects.DeleteTexture(record->name);
                record->name = desc.texture2D;
                record->target = GL_TEXTURE_2D;
                record->native = true;
            }
            record->format = format;
            record->width = desc.width;
            record->height = desc.height;
            record->depth = 1;
            record->mipCount = 1;
        }
    }
    return surface;
}

TextureID GfxDeviceGLES::WrapNativeTexture(GLuint name, TextureID texture, const RenderSurfaceBase* model)
{
    if (name == 0 || name == kGLUnknownName)
    {
        ErrorString("OPENGL: no native texture to wrap");
        return kNoTextureID;
    }
    if (texture == kNoTextureID)
        texture = CreateTextureID();
    // An id passed in may already have a record. It is then reused, and a texture owned by the
    // device is deleted before the native name takes its place.
    TextureRecordGLES* record = GetOrCreateTextureRecord(texture);
    if (record == nullptr)
        return kNoTextureID;
    if (record->name != 0 && !record->native)
        m_TextureObjects.DeleteTexture(record->name);
    const SurfaceStorageGLES* storage = GetSurfaceStorage(model);
    record->name = name;
    record->target = GL_TEXTURE_2D;
    // Keeps the device from deleting the texture when the id is given another one, since its owner
    // remains responsible for it.
    record->native = true;
    record->immutable = false;
    // Format and size are copied from the model, not queried from GL, so the model has to match
    // the texture. Without one the record says 1 x 1 and the default colour format.
    record->format = storage != nullptr && storage->format != 0 ? storage->format : 8;
    record->width = model != nullptr ? model->width : 1;
    record->height = model != nullptr ? model->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return texture;
}

TextureID GfxDeviceGLES::WrapFramebufferColorTexture(uint32_t framebuffer, const RenderSurfaceBase* model)
{
    if (framebuffer == 0)
    {
        ErrorString("OPENGL: the default framebuffer has no colour texture to wrap");
        return kNoTextureID;
    }
    const GLFramebufferAttachmentInfo info = GLQueryFramebufferAttachment(m_Api, framebuffer, GL_COLOR_ATTACHMENT0);
    // The attachment may also be a renderbuffer or absent, and neither has a texture name that
    // could be put under an id.
    if (info.objectType != GL_TEXTURE || info.objectName <= 0)
    {
        ErrorString("OPENGL: the framebuffer's colour attachment is not a texture");
        return kNoTextureID;
    }
    // A new id is made for each call. The texture stays the property of the framebuffer's owner,
    // as with any other wrapped name.
    return WrapNativeTexture(GLuint(info.objectName), kNoTextureID, model);
}
