/*
 * Runs the life of the OpenGL device: it chooses a context level, creates the master context, sets
 * up the device on it, drives frames and rebuilds after a lost context. CreateGfxDeviceGLES is
 * registered as the factory during static initialization, and it constructs a device and calls
 * Init, which must succeed before the device is used. Activating a context supplies the
 * framebuffer that the frame, plug-in and present steps work on, and they skip that work while
 * there is none. Back buffer size, frame sink and recreation hook are file-wide settings made from
 * outside, while a locked list of live devices serves Find.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/SinglePassStereoGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int g_BackBufferWidth = 0;
int g_BackBufferHeight = 0;
FrameSink* g_FrameSink = nullptr;
GLESContextRecreatedHook g_ContextRecreated = nullptr;

// Every level that is not an ES level counts as desktop core here, so Init rejects unknown levels
// before it calls this.
GfxDeviceRenderer RendererForLevel(GLContextLevel level)
{
    if (level == kGLContextLevelES20)
        return GfxDeviceRenderer::OpenGLES20;
    if (IsGLESLevel(level))
        return GfxDeviceRenderer::OpenGLES3;
    return GfxDeviceRenderer::OpenGLCore;
}

// The size is taken or replaced as a pair: a configured 1920 by 0 is dropped whole and the
// screen's size is used. If there is no screen, or either of its sides is not positive, both
// defaults apply, so the result suits a back buffer provided the defaults are positive.
void BackBufferSize(int& width, int& height)
{
    width = g_BackBufferWidth;
    height = g_BackBufferHeight;
    if (width > 0 && height > 0)
        return;
    if (const HostScreen* screen = GetHostScreenPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    if (width <= 0 || height <= 0)
    {
        width = HostScreen::kDefaultWidth;
        height = HostScreen::kDefaultHeight;
    }
}

// The live devices of the class, for GfxDeviceGLES::Find.
std::mutex g_LiveDevicesMutex;
std::vector<GfxDeviceGLES*> g_LiveDevices;

// Registers the device with the core's creation seam when the program links this area.
struct RegisterGLESDevice
{
    RegisterGLESDevice() { SetGlesDeviceFactory(&CreateGfxDeviceGLES); }
} g_RegisterGLESDevice;
}  // namespace

GfxDeviceGLES::GfxDeviceGLES() : GfxThreadableDevice(kMemGfxDevice)
{
    // The sink is copied at construction, and PresentFrame reads the copy. A sink installed later
    // through SetGLESFrameSink does not reach this device by that call.
    m_Sink = g_FrameSink;
    std::lock_guard<std::mutex> lock(g_LiveDevicesMutex);
    g_LiveDevices.push_back(this);
}

// Compares addresses only and never reads through the argument, so a device of another class
// simply gives null. The lock covers the search, not the later use of the result.
GfxDeviceGLES* GfxDeviceGLES::Find(GfxDevice* device)
{
    if (device == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_LiveDevicesMutex);
    for (GfxDeviceGLES* live : g_LiveDevices)
        if (static_cast<GfxDevice*>(live) == device)
            return live;
    return nullptr;
}

// Also runs after a failed Init, when there may be no master context; the GL deletions below are
// then skipped. Leaving the live list comes first, so Find stops returning the device before its
// parts are torn down.
GfxDeviceGLES::~GfxDeviceGLES()
{
    {
        std::lock_guard<std::mutex> lock(g_LiveDevicesMutex);
        g_LiveDevices.erase(std::remove(g_LiveDevices.begin(), g_LiveDevices.end(), this), g_LiveDevices.end());
    }
    GraphicsCapsReleaseStrings(GetGraphicsCaps());
    // GL object names mean something only in their own context, so it has to be current before
    // anything is deleted.
    if (GetMasterGLContext() != nullptr)
        MakeMainGLContextCurrent();
    // The dynamic vertex buffer deletes its buffers through this device: it goes first.
    GfxDeviceReleaseResources(*this);
    if (GetMasterGLContext() != nullptr)
    {
        ReleaseTextures();
        DestroyProgramResources();
        for (GLuint& sampler : m_SamplerCache)
            if (sampler != 0)
                m_Api.DeleteSampler(sampler);
        // The back buffers are deleted while their context is current, then the context goes.
        m_Contexts.DestroyRegistry();
        DestroyMasterGLContext();
    }
}

// The order matters: the context must exist before m_Api reads its capabilities, and the back
// buffer size must be stored before SetActiveContext passes it on. Device state, textures and
// programs follow once a context is active. A false return leaves partial set-up behind, which the
// destructor clears.
bool GfxDeviceGLES::Init(GLContextLevel level, int width, int height)
{
    if (!IsGLESLevel(level) && !IsGLDesktopLevel(level))
    {
        ErrorStringMsg("OPENGL: no context level %d (levels 1 to 12 exist)", int(level));
        return false;
    }
    if (!CreateMasterGLContext(level == kGLContextLevelES20 ? 2 : 3))
    {
        // The context layer logged the EGL error.
        ErrorString("OPENGL: the OpenGL ES context could not be created or made current");
        return false;
    }
    m_Renderer = RendererForLevel(level);
    m_BackBufferWidth = width;
    m_BackBufferHeight = height;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are one shared object, so values left by an earlier device are wiped before
    // m_Api.Init fills them.
    caps = GraphicsCaps();
    caps.renderer = m_Renderer;
    caps.usesOpenGLDepthConvention = true;
    m_Api.Init(level, caps);
    if (m_Api.Caps().versionString.empty())
    {
        ErrorString("OPENGL: the context reports no version; it cannot be used");
        return false;
    }
    // The renderer is derived again because the level m_Api reports, not the one requested, is
    // what the device runs at.
    m_Renderer = RendererForLevel(m_Api.Level());
    caps.renderer = m_Renderer;
    if (!SetActiveContext(GLContextRegistry::kCurrentContextHandle))
        return false;
    const GraphicsCapsGLES& gles = m_Api.Caps();
    LogStringMsg("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 IsGLESLevel(m_Api.Level()) ? " ES " : " ", int(gles.majorVersion), int(gles.minorVersion),
                 GetGLDeviceTypeSuffix(m_Api.Level()), int(m_Api.ContextId()));
    InitDeviceState();
    InitTextures();
    InvalidateState();
    m_State.depthBias = 0.0f;
    m_State.slopeDepthBias = 0.0f;
    m_State.userBackface = false;
    m_State.stateDirty = true;
    CreateProgramResources();
    m_StereoImpl = std::make_unique<SinglePassStereoGLES>(*this);
    InstallSinglePassStereoImpl(m_StereoImpl.get());
    CheckGLError(m_Api.GL(), "OPENGL: context set-up");
    m_Initialized = true;
    return true;
}

// A null record returns before any device state is touched. On success the cached state is reset
// for the activated context, and the device's back buffer surfaces are switched to those of that
// context's framebuffer.
bool GfxDeviceGLES::SetActiveContext(uint32_t handle)
{
    GLContextRegistry::Record* record =
        m_Contexts.ActivateContext(m_Api, handle, m_BackBufferWidth, m_BackBufferHeight, &ImmediateClear, this);
    if (record == nullptr)
        return false;
    ResetDeviceState(false);
    ApplySRGBWrite();
    SetBackBufferColorDepthSurface(record->framebuffer->BackColor(), record->framebuffer->BackDepth());
    return true;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldMatrixChanged = true;
    // The base class part above always runs; the GL part needs an active context's framebuffer.
    if (Framebuffer() == nullptr)
        return;
    ResetDeviceState(true);
    ApplyFrontFace();
    ApplySRGBWrite();
}

void GfxDeviceGLES::BeforePluginRender()
{
    // Pending framebuffer work has to reach GL before foreign code issues its own calls.
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->Flush(false);
    CheckGLError(m_Api.GL(), "OPENGL NATIVE PLUG-IN ERROR");
}

void GfxDeviceGLES::AfterPluginRender()
{
    CheckGLError(m_Api.GL(), "OPENGL NATIVE PLUG-IN ERROR");
    // A plug-in may change any GL state behind the cache, so nothing cached can be relied on
    // afterwards.
    InvalidateState();
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    if (m_Api.Caps().appendDynamicGeometry)
        return NEW_WITH_LABEL(GenericDynamicVBO, m_MemLabel)(*this, GenericDynamicVBOMode::kAppend, 0x100000, 0x10000);
    return NEW_WITH_LABEL(GenericDynamicVBO, m_MemLabel)(*this, GenericDynamicVBOMode::kPerChunk, 0, 0);
}

void GfxDeviceGLES::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateDirty = true;
    if (FramebufferStateGLES* fb = Framebuffer())
    {
        // Each frame starts with the back buffer as the target, whatever the previous frame left
        // bound.
        RenderTargetSetup setup;
        setup.color[0] = fb->BackColor();
        setup.depth = fb->BackDepth();
        setup.colorCount = 1;
        fb->SetRenderTarget(setup);
        fb->ResetForFrame();
    }
}

void GfxDeviceGLES::EndFrame()
{
    if (FramebufferStateGLES* fb = Framebuffer())
        fb->InvalidateBackBufferDepth(true);
    if (m_BufferPool != nullptr)
        m_BufferPool->AdvanceFrame();
    CheckGLError(m_Api.GL(), "OPENGL: end of frame");
    m_State.insideFrame = false;
    m_State.stateDirty = true;
}

// Pending work is flushed and the present counted even when no sink takes the frame. The pixel
// readback is costly, so it happens only for a sink that wants frames and a back buffer that is
// not adopted.
void GfxDeviceGLES::PresentFrame()
{
    FramebufferStateGLES* fb = Framebuffer();
    if (fb == nullptr)
        return;
    fb->Flush(false);
    ++m_PresentCount;
    // A display surface's framebuffer is presented by its surface.
    if (m_Sink == nullptr || !m_Sink->WantsFrames() || fb->BackBuffer().IsAdopted())
        return;
    dynamic_array<uint8_t> frame;
    const GLBackBuffer& back = fb->BackBuffer();
    // Rows are tightly packed at four bytes per pixel: a width of 1280 gives a stride of 5120
    // bytes. A failed readback sends nothing to the sink.
    if (back.ReadFrameTopFirst(frame))
        m_Sink->Present(frame.data(), back.Width(), back.Height(), size_t(back.Width()) * 4);
}

void GfxDeviceGLES::SetStereoDrawBuffer(int eye)
{
    if (!m_Api.Caps().hasStereoscopic)
        return;
    const GLenum buffer = eye != 0 ? kGLBackRight : kGLBackLeft;
    GLSetDrawBuffers(m_Api, 1, &buffer);
}

bool GfxDeviceGLES::IsDeviceValid() const
{
    return IsPlatformDeviceValid();
}

// Returns false when the platform query fails or the new context cannot be activated. If no
// recreation is needed, only the cached state is invalidated.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreate = false;
    if (!PlatformRecreateQuery(&recreate))
        return false;
    if (recreate)
    {
        // The new context has none of the old one's objects.
        m_Contexts.ReleaseAllContexts();
        // The dynamic vertex buffer is made again on its next use.
        GfxDeviceReleaseResources(*this);
        ReleaseRandomWriteResources();
        ReleaseSkinningResources(true);
        ReleaseTimerQueries(true);
        ReleaseGpuSyncFences(true);
        if (m_BufferPool != nullptr)
            m_BufferPool->Clear(true);
        // The names are cleared, not deleted: they belonged to the lost context, and the same
        // numbers could name other samplers in the new one.
        for (GLuint& sampler : m_SamplerCache)
            sampler = 0;
        ReloadGraphicsResources(7);
        // Activation makes the new context's back buffer and vertex array.
        if (!SetActiveContext(GLContextRegistry::kCurrentContextHandle))
            return false;
        // The hook runs with the new context active and before InvalidateState, so GL state it
        // changes is covered by the reset below.
        if (g_ContextRecreated != nullptr)
            g_ContextRecreated();
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.GL().glFlush();
}

void GfxDeviceGLES::FinishCommands()
{
    m_Api.GL().glFinish();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    MakeMainGLContextCurrent();
}

// A GL context can be current on only one thread at a time, so it is unbound here for another
// thread to take. The flush comes first, as it needs the context current.
void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (IsDeviceValid())
        m_Api.GL().glFlush();
    ReleaseCurrentGLContext();
}

GLContextLevel GLContextLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPIValue)
{
    switch (renderer)
    {
        case GfxDeviceRenderer::OpenGLCore:
            return kGLContextLevelCore45;
        case GfxDeviceRenderer::OpenGLES20:
            return kGLContextLevelES20;
        case GfxDeviceRenderer::OpenGLES3:
            // API values 2 to 5 map to the level one lower, so 3 gives level 2. A value outside
            // that range, such as 0, selects ES 3.1 with the extension pack.
            return selectedAPIValue >= 2 && selectedAPIValue <= 5 ? GLContextLevel(selectedAPIValue - 1)
                                                                  : kGLContextLevelES31AEP;
        default:
            return kGLContextLevelNone;
    }
}

// Raises only an ES 3.0 request. A 3.2 context with 4 vertex storage blocks gives ES 3.1, while a
// 3.1 context with 0 blocks stays at ES 3.0, since ES 3.1 lets a driver offer none in the vertex
// stage.
GLContextLevel GLESHostContextLevel(GLContextLevel level, const GLESContextReport& context)
{
    if (level != kGLContextLevelES30)
        return level;
    const bool es31 = context.majorVersion > 3 || (context.majorVersion == 3 && context.minorVersion >= 1);
    return es31 && context.vertexStorageBlocks > 0 ? kGLContextLevelES31 : level;
}

// Works without a device, fetching its two entry points directly, because the level has to be
// settled before one exists. Without a current context or either entry point, the default report
// is returned.
GLESContextReport ReportCurrentGLESContext()
{
    GLESContextReport report;
    using GetIntegerFn = void (*)(GLenum, GLint*);
    using GetErrorFn = GLenum (*)();
    auto getInteger = reinterpret_cast<GetIntegerFn>(EAGLGetProcAddress("glGetIntegerv"));
    auto getError = reinterpret_cast<GetErrorFn>(EAGLGetProcAddress("glGetError"));
    if (getInteger == nullptr || getError == nullptr || GetCurrentEAGLContext() == nullptr)
        return report;
    // An ES 2.0 context knows neither version query; whatever it answers is dropped with its error.
    GLint major = 0, minor = 0;
    getInteger(GL_MAJOR_VERSION, &major);
    getInteger(GL_MINOR_VERSION, &minor);
    if (getError() != GL_NO_ERROR)
        return report;
    report.majorVersion = major;
    report.minorVersion = minor;
    // The vertex stage's storage blocks exist as a query from ES 3.1 on.
    if (major > 3 || (major == 3 && minor >= 1))
    {
        GLint blocks = 0;
        getInteger(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, &blocks);
        if (getError() == GL_NO_ERROR)
            report.vertexStorageBlocks = std::max<GLint>(blocks, 0);
    }
    return report;
}

// Returns null on failure. When Init fails, deleting the device also destroys the master context,
// if one was made.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer)
{
    // Renderer 11 is made only for the OpenGL ES 3 entry of the API list (value 3).
    GLContextLevel level = GLContextLevelForRenderer(renderer, int(GfxRenderingAPI::OpenGLES3));
    // That entry's context is ES 3.0 on the phone; a driver here gives its own ES 3 version under
    // it, and the device runs at what the context gives (Init makes or keeps the same context).
    if (level == kGLContextLevelES30)
    {
        if (!CreateMasterGLContext(3))
        {
            ErrorString("OPENGL: the OpenGL ES context could not be created or made current");
            return nullptr;
        }
        level = GLESHostContextLevel(level, ReportCurrentGLESContext());
    }
    int width = 0;
    int height = 0;
    BackBufferSize(width, height);
    GfxDeviceGLES* device = NEW_WITH_LABEL(GfxDeviceGLES, kMemGfxDevice)();
    if (device->Init(level, width, height))
        return device;
    DeleteWithLabel(device, kMemGfxDevice);
    return nullptr;
}

// Read only while a device is being created; an existing device keeps the size it was given.
void SetGLESBackBufferSize(int width, int height)
{
    g_BackBufferWidth = width;
    g_BackBufferHeight = height;
}

void SetGLESContextRecreatedHook(GLESContextRecreatedHook hook)
{
    g_ContextRecreated = hook;
}

void SetGLESFrameSink(FrameSink* sink)
{
    g_FrameSink = sink;
}

FrameSink* GetGLESFrameSink()
{
    return g_FrameSink;
}
