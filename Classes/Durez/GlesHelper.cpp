/*
 * Builds, presents and destroys the GL objects of a display surface. The system buffer comes first
 * because it sets the colour format, then the target and multisampled buffers, then depth, which
 * attaches to the framebuffer those steps leave for drawing; the engine's buffer records wrap the
 * resulting names last. For a frame, PreparePresentGLES resolves and blits into the system buffer
 * and PresentGLES lets the layer read it. Buffer records, framebuffer binds and context notices go
 * through a replaceable service table, and capability flags shared by all surfaces decide
 * multisampling, depth format and discards.
 */
#include "Classes/Durez/GlesHelper.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "Classes/Durez/CVTextureCache.h"
#include "Classes/DurezAppController.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kColorFormatRGBA8 = 0x8058;   // GL_RGBA8_OES
constexpr uint32_t kDepth24Stencil8 = 0x88F0;    // GL_DEPTH24_STENCIL8_OES
constexpr uint32_t kDepthComponent24 = 0x81A6;   // GL_DEPTH_COMPONENT24_OES

// The flags start false, which means no multisampled buffers, depth without stencil and no
// discards until InitRenderingGLES has run.
struct Capabilities
{
    bool discard = false, msaa = false, packedDepthStencil = false;
};
Capabilities g_Caps;

// The entry points of the current context's level, loaded on first use (ES 3 without a context).
GLEntryPointSet& GLSet()
{
    // One table per API level, so moving between an ES 2 and an ES 3 context picks the matching
    // table instead of loading again. A level still at kGLContextLevelNone marks a table that has
    // not been loaded.
    static GLEntryPointSet es2, es3;
    EAGLContext* current = EAGLContext::CurrentContext();
    const bool three = current == nullptr || current->API() == EAGLRenderingAPI::OpenGLES3;
    GLEntryPointSet& set = three ? es3 : es2;
    if (set.level == kGLContextLevelNone)
        LoadGLEntryPoints(set, three ? kGLContextLevelES30 : kGLContextLevelES20);
    return set;
}

const GLEntryPoints& GL()
{
    return GLSet().gl;
}

// ES 2 has one framebuffer binding point for drawing and reading.
bool CurrentIsES3()
{
    EAGLContext* current = EAGLContext::CurrentContext();
    return current == nullptr || current->API() == EAGLRenderingAPI::OpenGLES3;
}

// Follows the context that is current, not the surface's, so it has to be asked inside the
// ContextSwitchGLES scope that makes the surface's context current.
GLenum DrawTarget()
{
    return CurrentIsES3() ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

GLenum ReadTarget()
{
    return CurrentIsES3() ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Asks the surface's own context. A surface without one counts as not ES 3, while CurrentIsES3
// takes a missing context for ES 3.
bool IsES3(const DurezDisplaySurfaceGLES& surface)
{
    return surface.context != nullptr && surface.context->API() == EAGLRenderingAPI::OpenGLES3;
}

using DiscardFn = void(GL_APIENTRY*)(GLenum, GLsizei, const GLenum*);
DiscardFn DiscardEXT()
{
    // Looked up once for the process; a null result is kept as well, so callers test it before the
    // call.
    static DiscardFn discard = reinterpret_cast<DiscardFn>(EAGLGetProcAddress("glDiscardFramebufferEXT"));
    return discard;
}

// Invalidate with API 3 or more, else the discard extension when there is one.
void Discard(const DurezDisplaySurfaceGLES& surface, GLenum target, std::initializer_list<GLenum> attachments)
{
    const std::vector<GLenum> list(attachments);
    // Doing nothing is a valid outcome here: a discard only tells the driver that contents need
    // not be kept, and no later step relies on them being gone.
    if (IsES3(surface))
        GL().glInvalidateFramebuffer(target, static_cast<GLsizei>(list.size()), list.data());
    else if (g_Caps.discard && DiscardEXT() != nullptr)
        DiscardEXT()(target, static_cast<GLsizei>(list.size()), list.data());
}

void MultisampleStorage(const DurezDisplaySurfaceGLES& surface, uint32_t format)
{
    // The APPLE multisample extension does not exist on this host's drivers; ES 3 has the core call.
    if (IsES3(surface))
        GL().glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface.msaaSampleCount, format,
                                              static_cast<GLsizei>(surface.renderWidth),
                                              static_cast<GLsizei>(surface.renderHeight));
}

// The name is taken by reference and zeroed, since a zero name is how the other functions tell
// that an object does not exist; a second call then deletes nothing.
void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        GL().glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        GL().glDeleteRenderbuffers(1, &name);
    name = 0;
}

// ---- The default services ----

void NoContextChange(EAGLContext*) {}
void NoTextureDeleted(uint32_t) {}
void BindFramebufferDirect(int32_t target, uint32_t framebuffer)
{
    // Target 1 is the read binding and any other value the draw binding. In ES 2 both are
    // GL_FRAMEBUFFER, so the later of two binds replaces the earlier one.
    GL().glBindFramebuffer(target == 1 ? ReadTarget() : DrawTarget(), framebuffer);
}

RenderBufferGLES* CreateWrapperDefault(RenderBufferGLES* existing, bool color, uint32_t texture, uint32_t renderbuffer,
                                       uint32_t format, const RenderBufferDescGLES& desc)
{
    // An existing record is overwritten in place and keeps its address. Its framebuffer returns to
    // 0 until the attach service sets it again.
    RenderBufferGLES* buffer = existing != nullptr ? existing : new RenderBufferGLES();
    *buffer = RenderBufferGLES{color, false, texture, renderbuffer, 0, format,
                               desc.width, desc.height, desc.depth, desc.samples, desc.flags};
    return buffer;
}

RenderBufferGLES* CreateDummyDefault(bool color, const RenderBufferDescGLES& desc)
{
    // Stands for a buffer without storage: the dummy flag is set and the GL names are 0, so only
    // the sizes and flags carry meaning.
    return new RenderBufferGLES{color, true, 0, 0, 0, 0, desc.width, desc.height, desc.depth, desc.samples, desc.flags};
}

void AttachDefault(RenderBufferGLES* color, RenderBufferGLES* depth, uint32_t framebuffer)
{
    if (color != nullptr)
        color->framebuffer = framebuffer;
    if (depth != nullptr)
        depth->framebuffer = framebuffer;
}

void DestroyDefault(RenderBufferGLES* buffer)
{
    delete buffer;
}

// A program that draws one texture over the viewport, per context (names are per sharegroup;
// the surfaces here keep one context each).
// The program of the context it was made in, known by the context's serial: a new context can take a
// destroyed one's address.
struct BlitProgram
{
    uint32_t contextSerial = 0;
    GLuint program = 0;
};

GLuint Compile(GLenum stage, const char* text)
{
    const GLEntryPoints& gl = GL();
    const GLuint shader = gl.glCreateShader(stage);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0)
    {
        ErrorString("GLES surface: the blit shader does not compile");
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint BlitProgramForCurrentContext()
{
    static BlitProgram cached;
    EAGLContext* context = EAGLContext::CurrentContext();
    const uint32_t serial = context != nullptr ? context->Serial() : 0;
    // With no context current the serial is 0, which also matches the untouched cache entry, so
    // the program name has to be non-zero too.
    if (cached.contextSerial == serial && cached.program != 0)
        return cached.program;
    // Without a #version line the text is GLSL ES 1.00, which ES 2 and ES 3 contexts both accept.
    // p * 0.5 + 0.5 turns clip coordinates into texture coordinates: -1 becomes 0, 0 becomes 0.5
    // and 1 becomes 1.
    static const char kVertex[] = "attribute vec2 p; varying vec2 uv;\n"
                                  "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
    static const char kFragment[] = "precision mediump float; varying vec2 uv; uniform sampler2D t;\n"
                                    "void main() { gl_FragColor = texture2D(t, uv); }\n";
    const GLEntryPoints& gl = GL();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs == 0 || fs == 0)
        return 0;
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    // A location binding takes effect at the next link, so it must come before glLinkProgram; the
    // draw then uses attribute 0 without looking it up.
    gl.glBindAttribLocation(program, 0, "p");
    gl.glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it until the program is gone.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0)
    {
        ErrorString("GLES surface: the blit program does not link");
        gl.glDeleteProgram(program);
        return 0;
    }
    // Stored only after a successful link, so a failed build is tried again at the next blit.
    cached = BlitProgram{serial, program};
    return program;
}

// Draws the source's texture (a render target is always a texture) over the system framebuffer.
void BlitToSystemDefault(RenderBufferGLES* source, RenderBufferGLES* target, RenderBufferGLES*)
{
    // A renderbuffer cannot be sampled, so a source without a texture is skipped. For a
    // multisampled surface PreparePresentGLES passes the resolved buffer, which has one.
    if (source == nullptr || target == nullptr || source->texture == 0)
        return;
    const GLuint program = BlitProgramForCurrentContext();
    if (program == 0)
        return;
    const GLEntryPoints& gl = GL();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    gl.glViewport(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
    // Whatever the frame's drawing left enabled could reject, mix or clip the copied pixels, so
    // all three are turned off first.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glUseProgram(program);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, source->texture);
    gl.glUniform1i(gl.glGetUniformLocation(program, "t"), 0);
    // One triangle covers the whole viewport: the edge from (3,-1) to (-1,3) passes through (1,1),
    // so the square from -1 to 1 lies inside it and the parts beyond are clipped. There is no
    // diagonal seam as with two triangles.
    static const GLfloat kTriangle[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    // With no array buffer bound, the pointer given to glVertexAttribPointer is an address in
    // client memory; with one bound it would be read as an offset into that buffer.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kTriangle);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glDisableVertexAttribArray(0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glUseProgram(0);
}

bool NoCapturePending()
{
    return false;
}
void NoCapture() {}

const SurfaceServicesGLES kDefaults{NoContextChange,      NoTextureDeleted,   BindFramebufferDirect,
                                    CreateWrapperDefault, CreateDummyDefault, AttachDefault,
                                    DestroyDefault,       BlitToSystemDefault, NoCapturePending,
                                    NoCapture,            NotifyRenderDelegateFrameResolved};
// Holds a copy, so a table passed to SetSurfaceServicesGLES need not outlive that call.
SurfaceServicesGLES g_Services = kDefaults;

const SurfaceServicesGLES& S()
{
    return g_Services;
}

// The engine services the surface calls, through the installed table.
void ContextChangedGLES(EAGLContext* context)
{
    S().contextChanged(context);
}
void TextureDeletedGLES(uint32_t texture)
{
    S().textureDeleted(texture);
}
void BindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    S().bindFramebuffer(target, framebuffer);
}
RenderBufferGLES* CreateRenderBufferWrapperGLES(RenderBufferGLES* existing, bool color, uint32_t texture,
                                                uint32_t renderbuffer, uint32_t format,
                                                const RenderBufferDescGLES& desc)
{
    return S().createWrapper(existing, color, texture, renderbuffer, format, desc);
}
RenderBufferGLES* CreateDummyRenderBuffer(bool color, const RenderBufferDescGLES& desc)
{
    return S().createDummy(color, desc);
}
void AttachBuffersToFramebuffer(RenderBufferGLES* color, RenderBufferGLES* depth, uint32_t framebuffer)
{
    S().attach(color, depth, framebuffer);
}
void DestroyRenderBuffer(RenderBufferGLES* buffer)
{
    S().destroy(buffer);
}
void BlitToSystemBuffer(RenderBufferGLES* source, RenderBufferGLES* target, RenderBufferGLES* depth)
{
    S().blitToSystem(source, target, depth);
}
bool FrameCapturePending()
{
    return S().capturePending();
}
void CaptureFrame()
{
    S().capture();
}

RenderBufferDescGLES TargetDesc(const DurezDisplaySurfaceGLES& s)
{
    // Sample counts of 0 and 1 both give 1, so a surface without multisampling is described as
    // single-sampled, while 4 stays 4.
    return {s.renderWidth, s.renderHeight, 1, static_cast<uint32_t>(s.msaaSampleCount > 1 ? s.msaaSampleCount : 1), 1};
}

RenderBufferDescGLES SystemDesc(const DurezDisplaySurfaceGLES& s)
{
    // Single-sampled whatever msaaSampleCount says, because multisampled pixels are resolved
    // before they reach the system buffer.
    return {s.screenWidth, s.screenHeight, 1, 1, 1};
}

void DestroyBuffer(RenderBufferGLES*& buffer)
{
    if (buffer != nullptr)
        DestroyRenderBuffer(buffer);
    buffer = nullptr;
}
} // namespace

// ---- The layer ----

const GLEntryPoints& CurrentContextGL()
{
    return GL();
}

bool CAEAGLLayer::RenderbufferStorageFromDrawable(EAGLContext* context, CAEAGLLayer* layer)
{
    // The storage goes to whichever renderbuffer is bound in the current context, so the caller
    // binds it first and the context passed in must be the current one.
    if (context == nullptr || EAGLContext::CurrentContext() != context)
        return false;
    const GLEntryPoints& gl = GL();
    if (layer == nullptr)
    {
        // A null layer gives the storage back by shrinking it to 0 by 0;
        // DestroySystemRenderingSurfaceGLES does this before it deletes the name.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(layer->m_Width),
                             static_cast<GLsizei>(layer->m_Height));
    return true;
}

bool CAEAGLLayer::PresentRenderbuffer(EAGLContext* context)
{
    // The pixels come from the framebuffer bound for reading, not from the bound renderbuffer, so
    // the caller must bind the one that holds the drawable. A missing sink also gives false, which
    // PresentGLES tells apart by looking at the sink itself.
    if (context == nullptr || EAGLContext::CurrentContext() != context || sink == nullptr || m_Width == 0 ||
        m_Height == 0)
        return false;
    const GLEntryPoints& gl = GL();
    // Four bytes for each RGBA8 pixel and no padding: a width of 100 gives 400 bytes a row. The
    // cast comes first so that the product is computed in size_t.
    const size_t stride = size_t(m_Width) * 4;
    std::vector<uint8_t> pixels(stride * m_Height);
    // Rows must be packed exactly as the vector is sized. With an alignment of 8 left by other
    // code, a row of 3 pixels would take 16 bytes instead of 12 and the read would run past the
    // end.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height), GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    // GL's rows start at the bottom; the sink's at the top.
    std::vector<uint8_t> flipped(pixels.size());
    // With 3 rows, row 0 takes GL's row 2, row 1 keeps its place and row 2 takes GL's row 0.
    for (uint32_t row = 0; row < m_Height; ++row)
        std::memcpy(flipped.data() + row * stride, pixels.data() + (m_Height - 1 - row) * stride, stride);
    if (!sink->Present(flipped.data(), static_cast<int>(m_Width), static_cast<int>(m_Height), stride))
        return false;
    ++presented;
    return true;
}

// ---- Capabilities and contexts ----

void SetSurfaceServicesGLES(const SurfaceServicesGLES* services)
{
    // The table serves all surfaces, and a buffer is destroyed through whichever table is
    // installed at that moment. Buffers therefore have to be destroyed before the table changes,
    // the order ReleaseDisplaySurfaceGLES keeps.
    g_Services = services != nullptr ? *services : kDefaults;
}

const SurfaceServicesGLES& DefaultSurfaceServicesGLES()
{
    return kDefaults;
}

void InitRenderingGLES(int32_t api)
{
    AssertMsg(api == apiOpenGLES2 || api == apiOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == apiOpenGLES3)
    {
        // All three are core features in ES 3, so no extension is looked up and no context has to
        // be current.
        g_Caps = Capabilities{true, true, true};
        return;
    }
    // GLSet chooses by the current context, so an ES 2 context has to be current for the answers
    // to describe it; with none, the ES 3 set would be asked.
    const GLEntryPointSet& set = GLSet();
    g_Caps.discard = HasGLExtension(set, "GL_EXT_discard_framebuffer");
    g_Caps.msaa = HasGLExtension(set, "GL_APPLE_framebuffer_multisample");
    g_Caps.packedDepthStencil = HasGLExtension(set, "GL_OES_packed_depth_stencil");
}

bool GLESDiscardAvailable()
{
    return g_Caps.discard;
}
bool GLESMultisampleSupported()
{
    return g_Caps.msaa;
}
void SetSurfaceMultisampleSupported(bool supported)
{
    // Holds for all surfaces until InitRenderingGLES runs again. The flag is read when buffers are
    // built and again when a frame is resolved, so surfaces need a rebuild after it changes.
    g_Caps.msaa = supported;
}

bool GLESPackedDepthStencilSupported()
{
    return g_Caps.packedDepthStencil;
}

EAGLContext* CreateSharedContextGLES(EAGLContext* parent, int32_t api)
{
    // The parent's API wins over `api`, because contexts that share objects must use the same API.
    if (parent != nullptr)
        return EAGLContext::Create(parent->API(), parent);
    return EAGLContext::Create(api == apiOpenGLES3 ? EAGLRenderingAPI::OpenGLES3 : EAGLRenderingAPI::OpenGLES2);
}

// Switches without calling the contextChanged service, which ContextSwitchGLES does call.
void SetCurrentContextGLES(EAGLContext* context)
{
    EAGLContext::SetCurrentContext(context);
}

EAGLContext* CurrentContextGLES()
{
    return EAGLContext::CurrentContext();
}

ContextSwitchGLES::ContextSwitchGLES(EAGLContext* context) : m_Old(EAGLContext::CurrentContext()), m_New(context)
{
    // Switches and notifies only on a real change, so a scope nested in another of the same
    // context, as when a create function calls its destroy function, does nothing. A null context
    // leaves the current one in place.
    if (m_New != nullptr && m_Old != m_New)
    {
        EAGLContext::SetCurrentContext(m_New);
        ContextChangedGLES(m_New);
    }
}

ContextSwitchGLES::~ContextSwitchGLES()
{
    // The constructor's test again, so the old context comes back exactly when it was replaced.
    // m_Old may be null, which leaves no context current, and the service is told so.
    if (m_New != nullptr && m_Old != m_New)
    {
        EAGLContext::SetCurrentContext(m_Old);
        ContextChangedGLES(m_Old);
    }
}

// ---- System buffers ----

void CreateSystemRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface)
{
    // Frees the old names before new ones overwrite them. This also deletes a depth buffer that
    // was attached to the system framebuffer, so depth has to be built again after this step.
    DestroySystemRenderingSurfaceGLES(surface);
    ContextSwitchGLES scope(surface);
    const GLEntryPoints& gl = GL();
    if (surface.layer != nullptr)
    {
        surface.layer->opaque = true;
        surface.layer->retainedBacking = false;
        surface.layer->colorFormat = kEAGLColorFormatRGBA8;
    }
    // The multisampled colour buffer takes its format from here; a resolve needs matching formats
    // on both sides.
    surface.colorFormat = kColorFormatRGBA8;
    gl.glGenRenderbuffers(1, &surface.systemColorRenderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
    // The size is the layer's, not the surface's screen size, so the layer must have been sized
    // before; RebuildDisplaySurfaceGLES calls SetSize first.
    CAEAGLLayer::RenderbufferStorageFromDrawable(surface.context, surface.layer);
    gl.glGenFramebuffers(1, &surface.systemFramebuffer);
    BindFramebufferGLES(0, surface.systemFramebuffer);
    gl.glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 surface.systemColorRenderbuffer);
    surface.systemBuilt = true;
    ++surface.systemRebuilds;
}

void DestroySystemRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr)
        return;
    ContextSwitchGLES scope(surface);
    const GLEntryPoints& gl = GL();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebufferGLES(0, 0);
    if (surface.systemColorRenderbuffer != 0)
    {
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
        CAEAGLLayer::RenderbufferStorageFromDrawable(surface.context, nullptr);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(surface.systemColorRenderbuffer);
    }
    // Without a target or an MSAA framebuffer the depth buffer belonged to the system framebuffer.
    if (surface.targetFramebuffer == 0 && surface.msaaFramebuffer == 0)
        DeleteRenderbuffer(surface.depthRenderbuffer);
    DeleteFramebuffer(surface.systemFramebuffer);
    surface.systemBuilt = false;
}

// ---- Target and MSAA buffers ----

void CreateRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface)
{
    DestroyRenderingSurfaceGLES(surface);
    ContextSwitchGLES scope(surface);
    const GLEntryPoints& gl = GL();
    // A target texture is made only when the sizes differ or the texture cache is wanted.
    // Rendering 960 by 540 for a 1920 by 1080 screen needs one, which the present stretches to the
    // screen; at 1920 by 1080 without the cache the system framebuffer takes the frame and this
    // block is skipped.
    if (surface.renderWidth != surface.screenWidth || surface.renderHeight != surface.screenHeight ||
        surface.useTextureCache)
    {
        if (surface.useTextureCache)
            surface.textureCache = CreateCVTextureCache();
        // Tests the cache itself rather than the setting, so when none could be made an ordinary
        // texture is used instead.
        if (surface.textureCache != nullptr)
        {
            surface.textureCacheTexture = CreateCVTextureWithPixelBuffer(surface.textureCache, surface.renderWidth,
                                                                         surface.renderHeight, &surface.pixelBuffer);
            surface.targetColorTexture =
                surface.textureCacheTexture != nullptr ? GetGLTextureFromCVTextureCache(surface.textureCacheTexture) : 0;
        }
        else
            gl.glGenTextures(1, &surface.targetColorTexture);
        // The binds below go directly to GL and not through the services, so the texture that was
        // bound is remembered and put back at the end; otherwise a state cache would no longer
        // match GL.
        GLint bound = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glBindTexture(GL_TEXTURE_2D, surface.targetColorTexture);
        // The texture has a single level, and the default minification filter expects mipmaps,
        // which would leave it incomplete. Clamping is what ES 2 requires for sizes that are not
        // powers of two.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A texture from the cache already has the pixel buffer as its storage. The null data
        // pointer only allocates, leaving the contents undefined until the first frame is drawn.
        if (surface.textureCache == nullptr)
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(surface.renderWidth),
                            static_cast<GLsizei>(surface.renderHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &surface.targetFramebuffer);
        BindFramebufferGLES(0, surface.targetFramebuffer);
        gl.glFramebufferTexture2D(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetColorTexture,
                                  0);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    // The engine then draws into a framebuffer of its own, and the target or system framebuffer
    // receives only the resolved pixels.
    if (g_Caps.msaa && surface.msaaSampleCount >= 2)
    {
        gl.glGenRenderbuffers(1, &surface.msaaColorRenderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRenderbuffer);
        gl.glGenFramebuffers(1, &surface.msaaFramebuffer);
        BindFramebufferGLES(0, surface.msaaFramebuffer);
        MultisampleStorage(surface, surface.colorFormat);
        gl.glFramebufferRenderbuffer(DrawTarget(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     surface.msaaColorRenderbuffer);
    }
    ++surface.targetRebuilds;
}

void DestroyRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr)
        return;
    ContextSwitchGLES scope(surface);
    const GLEntryPoints& gl = GL();
    // A name from the texture cache belongs to the cache's texture object and goes with
    // ReleaseCVTexture below. A texture generated here is deleted, and the service is told because
    // GL may hand out the same name again.
    if (surface.targetColorTexture != 0 && surface.textureCache == nullptr)
    {
        gl.glDeleteTextures(1, &surface.targetColorTexture);
        TextureDeletedGLES(surface.targetColorTexture);
    }
    surface.targetColorTexture = 0;
    // Both bindings are cleared through the service before the framebuffers are deleted, so a
    // state cache does not go on holding a name that is about to be freed.
    BindFramebufferGLES(0, 0);
    BindFramebufferGLES(1, 0);
    // The texture and its pixel buffer go before the cache they were made with. Clearing the three
    // pointers lets the next build test textureCache afresh.
    ReleaseCVTexture(surface.textureCacheTexture);
    ReleaseCVPixelBuffer(surface.pixelBuffer);
    ReleaseCVTextureCache(surface.textureCache);
    surface.textureCacheTexture = nullptr;
    surface.pixelBuffer = nullptr;
    surface.textureCache = nullptr;
    DeleteFramebuffer(surface.targetFramebuffer);
    DeleteRenderbuffer(surface.msaaColorRenderbuffer);
    DeleteFramebuffer(surface.msaaFramebuffer);
}

// ---- Depth ----

uint32_t RenderFramebufferGLES(const DurezDisplaySurfaceGLES& surface)
{
    // The multisampled framebuffer comes first, then the target, then the system one. Depth
    // attaches to this result and the device takes it as its back buffer, so they agree on where
    // the engine draws.
    if (surface.msaaFramebuffer != 0)
        return surface.msaaFramebuffer;
    return surface.targetFramebuffer != 0 ? surface.targetFramebuffer : surface.systemFramebuffer;
}

void CreateDepthBufferGLES(DurezDisplaySurfaceGLES& surface)
{
    DestroyDepthBufferGLES(surface);
    // The old depth buffer is already gone here, so turning the setting on also frees it. The name
    // stays 0, which makes CreateEngineBuffersGLES use a dummy.
    if (surface.disableDepthAndStencil)
        return;
    ContextSwitchGLES scope(surface);
    const GLEntryPoints& gl = GL();
    surface.depthFormat = g_Caps.packedDepthStencil ? kDepth24Stencil8 : kDepthComponent24;
    gl.glGenRenderbuffers(1, &surface.depthRenderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer);
    // Attachments of one framebuffer need equal sample counts, or it is incomplete. This test is
    // therefore the exact opposite of the one that makes the multisampled colour buffer: a count
    // of 1 gets plain storage, 2 or more multisampled.
    if (!g_Caps.msaa || surface.msaaSampleCount <= 1)
        gl.glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, static_cast<GLsizei>(surface.renderWidth),
                                 static_cast<GLsizei>(surface.renderHeight));
    else
        MultisampleStorage(surface, surface.depthFormat);
    BindFramebufferGLES(0, RenderFramebufferGLES(surface));
    gl.glFramebufferRenderbuffer(DrawTarget(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer);
    // The packed format holds depth and stencil in one renderbuffer, which is attached at both
    // points; the depth-only format leaves the surface without stencil.
    if (g_Caps.packedDepthStencil)
        gl.glFramebufferRenderbuffer(DrawTarget(), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     surface.depthRenderbuffer);
    ++surface.depthRebuilds;
}

void DestroyDepthBufferGLES(DurezDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr || surface.depthRenderbuffer == 0)
        return;
    ContextSwitchGLES scope(surface);
    DeleteRenderbuffer(surface.depthRenderbuffer);
}

// ---- Engine buffers ----

void CreateEngineBuffersGLES(DurezDisplaySurfaceGLES& surface)
{
    ContextSwitchGLES scope(surface);
    uint32_t texture = 0, renderbuffer = 0;
    const uint32_t framebuffer = RenderFramebufferGLES(surface);
    // Goes in the same order as RenderFramebufferGLES, so the name wrapped is the colour
    // attachment of `framebuffer`. Only one of texture and renderbuffer is set.
    if (surface.msaaFramebuffer != 0)
        renderbuffer = surface.msaaColorRenderbuffer;
    else if (surface.targetFramebuffer != 0)
        texture = surface.targetColorTexture;
    else
        renderbuffer = surface.systemColorRenderbuffer;
    const RenderBufferDescGLES target = TargetDesc(surface);
    surface.engineColorBuffer = CreateRenderBufferWrapperGLES(surface.EngineColor(), true, texture,
                                                              renderbuffer, surface.colorFormat, target);
    if (surface.depthRenderbuffer != 0)
        surface.engineDepthBuffer = CreateRenderBufferWrapperGLES(
            surface.EngineDepth(), false, 0, surface.depthRenderbuffer, surface.depthFormat, target);
    else
    {
        // A dummy is a new record each time, so a wrapper or dummy from the last build is
        // destroyed first.
        RenderBufferGLES* old = surface.EngineDepth();
        DestroyBuffer(old);
        surface.engineDepthBuffer = CreateDummyRenderBuffer(false, target);
    }
    AttachBuffersToFramebuffer(surface.EngineColor(), surface.EngineDepth(), framebuffer);

    DestroyBuffer(surface.systemColorBuffer);
    DestroyBuffer(surface.systemDepthBuffer);
    // Separate system records are needed only when the engine draws elsewhere. Otherwise its own
    // colour record already wraps the system renderbuffer, and these two stay null.
    if (surface.msaaFramebuffer != 0 || surface.targetFramebuffer != 0)
    {
        const RenderBufferDescGLES system = SystemDesc(surface);
        surface.systemColorBuffer = CreateRenderBufferWrapperGLES(
            nullptr, true, 0, surface.systemColorRenderbuffer, surface.colorFormat, system);
        surface.systemDepthBuffer = CreateDummyRenderBuffer(false, system);
        AttachBuffersToFramebuffer(surface.systemColorBuffer, surface.systemDepthBuffer,
                                   surface.systemFramebuffer);
    }
    DestroyBuffer(surface.resolvedColorBuffer);
    // With 4 samples at a reduced render size, for example, both framebuffers exist: the engine's
    // colour record wraps the multisampled renderbuffer, so this one wraps the texture the resolve
    // fills and the blit samples.
    if (surface.msaaFramebuffer != 0 && surface.targetFramebuffer != 0)
    {
        surface.resolvedColorBuffer = CreateRenderBufferWrapperGLES(nullptr, true, surface.targetColorTexture,
                                                                    0, surface.colorFormat, target);
        AttachBuffersToFramebuffer(surface.resolvedColorBuffer, nullptr, surface.targetFramebuffer);
    }
    ++surface.engineBufferRebuilds;
}

void DestroyEngineBuffersGLES(DurezDisplaySurfaceGLES& surface)
{
    // DestroyBuffer clears only these local pointers, so the surface's two fields are set to null
    // separately below.
    RenderBufferGLES* color = surface.EngineColor();
    RenderBufferGLES* depth = surface.EngineDepth();
    DestroyBuffer(color);
    DestroyBuffer(surface.systemColorBuffer);
    DestroyBuffer(depth);
    DestroyBuffer(surface.systemDepthBuffer);
    DestroyBuffer(surface.resolvedColorBuffer);
    surface.engineColorBuffer = nullptr;
    surface.engineDepthBuffer = nullptr;
}

// ---- Present ----

void PreparePresentGLES(DurezDisplaySurfaceGLES& surface)
{
    {
        ContextSwitchGLES scope(surface);
        if (g_Caps.msaa && surface.msaaSampleCount > 1 && surface.msaaFramebuffer != 0)
        {
            BindFramebufferGLES(1, surface.msaaFramebuffer);
            BindFramebufferGLES(0, surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                                  : surface.systemFramebuffer);
            // The resolve copies colour alone, so depth and stencil are given up before it and a
            // tile-based GPU need not write them to memory.
            Discard(surface, ReadTarget(), {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
            // The two rectangles are equal because a multisample resolve cannot scale; any stretch
            // to the screen size is left to the blit below.
            if (IsES3(surface))
                GL().glBlitFramebuffer(0, 0, static_cast<GLint>(surface.renderWidth),
                                       static_cast<GLint>(surface.renderHeight), 0, 0,
                                       static_cast<GLint>(surface.renderWidth),
                                       static_cast<GLint>(surface.renderHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // Comes after the resolve and reads the single-sampled framebuffer, since pixels cannot be
        // read back from a multisampled one.
        if (surface.allowScreenCapture && FrameCapturePending())
        {
            BindFramebufferGLES(1, surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                                  : surface.systemFramebuffer);
            CaptureFrame();
        }
    }
    // Called after the resolve and before the blit, with the scope above closed, so the caller's
    // own context is current again.
    S().frameResolved();
    // Without a target texture the frame is already in the system buffer, drawn there by the
    // engine or put there by the resolve.
    if (surface.targetColorTexture != 0)
    {
        ContextSwitchGLES scope(surface);
        AssertMsg(surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr,
                  "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // Without multisampling there is no resolved buffer, and the engine's colour record is
        // itself the one that wraps the target texture.
        if (surface.systemColorBuffer != nullptr && surface.systemDepthBuffer != nullptr)
            BlitToSystemBuffer(surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer
                                                                      : surface.EngineColor(),
                               surface.systemColorBuffer, surface.systemDepthBuffer);
    }
    if (g_Caps.discard)
    {
        ContextSwitchGLES scope(surface);
        if (surface.msaaFramebuffer != 0)
        {
            BindFramebufferGLES(1, surface.msaaFramebuffer);
            Discard(surface, ReadTarget(), {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        if (surface.targetFramebuffer != 0)
        {
            BindFramebufferGLES(0, surface.targetFramebuffer);
            // GL_FRAMEBUFFER means the draw binding in ES 3 and the single binding in ES 2, so in
            // both it is the framebuffer bound just above.
            Discard(surface, GL_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        BindFramebufferGLES(0, surface.systemFramebuffer);
        // Only depth and stencil are dropped here: PresentGLES still has to read the system
        // buffer's colour.
        Discard(surface, DrawTarget(), {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
    }
}

void PresentGLES(DurezDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr || surface.systemColorRenderbuffer == 0)
        return;
    ContextSwitchGLES scope(surface);
    GL().glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
    // The layer reads the renderbuffer through the system framebuffer.
    BindFramebufferGLES(1, surface.systemFramebuffer);
    // Presented when the layer took the renderbuffer: always without a frame sink (there is nothing to
    // read it into), with one when the sink took the frame.
    if (surface.layer != nullptr &&
        (surface.layer->PresentRenderbuffer(surface.context) || surface.layer->sink == nullptr))
        ++surface.presents;
}
