/*
 * Opens one EGL display for the process and makes, switches and destroys contexts on it. Creating
 * or switching a context goes through Display(), which runs OpenDisplay once; a failed opening is
 * not tried again, and later calls see EGL_NO_DISPLAY. Create takes process-wide serials from an
 * atomic counter, while the current context is remembered per thread and changes only when
 * eglMakeCurrent succeeds. The caller owns what Create returns.
 */
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Runtime/Logging/LogAssert.h"

#ifndef EGL_NO_CONFIG_KHR
#define EGL_NO_CONFIG_KHR ((EGLConfig)0)
#endif

namespace
{
constexpr uint32_t kNoContextSerial = 0;
constexpr uint32_t kFirstSerialMark = 1;
constexpr uint32_t kInvalidSerial = 0xDEADDEAD;

std::atomic<uint32_t> g_LastSerial{kFirstSerialMark};

std::once_flag g_DisplayOnce;
EGLDisplay g_Display = EGL_NO_DISPLAY;

thread_local EAGLContext* t_Current = nullptr;

void LogEGLFailure(const char* call, EGLint error)
{
    ErrorStringMsg("EGL: %s failed: %s (0x%04X)", call, EGLErrorName(error), unsigned(error));
}

// Looks for a whole word in a space-separated list, where a substring search could match part of a
// longer name: for ABC in "ABCD ABC" the first word has length 4, not 3, and the second matches. A
// null list holds nothing.
bool HasToken(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; *p != '\0';)
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == n && std::strncmp(p, name, n) == 0)
            return true;
        p = end;
    }
    return false;
}

void OpenDisplay()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasToken(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        const EGLint error = eglGetError();
        ErrorStringMsg("EGL: the surfaceless platform is not available (%s)",
                       clientExtensions == nullptr ? EGLErrorName(error) : "no EGL_MESA_platform_surfaceless");
        return;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        LogEGLFailure("eglGetPlatformDisplay", eglGetError());
        return;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        LogEGLFailure("eglInitialize", eglGetError());
        return;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // Version 1.5 becomes 105 and 1.4 becomes 104. Both extensions are relied on later: Create
    // passes no config, and SetCurrentContext passes no surfaces.
    if (major * 100 + minor < 105 || !HasToken(extensions, "EGL_KHR_no_config_context") ||
        !HasToken(extensions, "EGL_KHR_surfaceless_context"))
    {
        ErrorStringMsg("EGL: display %d.%d lacks EGL 1.5 with config-less, surfaceless contexts", int(major),
                       int(minor));
        eglTerminate(display);
        return;
    }
    // The bound API is per-thread state in EGL; threads other than this one rely on its initial
    // value, which is OpenGL ES.
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        LogEGLFailure("eglBindAPI", eglGetError());
        eglTerminate(display);
        return;
    }
    // Set last, so every early return above leaves EGL_NO_DISPLAY for callers to test.
    g_Display = display;
}

EGLDisplay Display()
{
    std::call_once(g_DisplayOnce, OpenDisplay);
    return g_Display;
}
}  // namespace

uint32_t NextEAGLContextSerial(uint32_t previous)
{
    // Unsigned wrap is expected: 0xFFFFFFFF steps to 0, then 1, and gives 2; 0xDEADDEAC gives
    // 0xDEADDEAE. A loop is needed because two of the marks are adjacent.
    uint32_t next = previous + 1;
    while (next == kNoContextSerial || next == kFirstSerialMark || next == kInvalidSerial)
        ++next;
    return next;
}

const char* EGLErrorName(int32_t error)
{
    switch (error)
    {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: return "unknown EGL error";
    }
}

bool EAGLDisplayAvailable()
{
    return Display() != EGL_NO_DISPLAY;
}

void* EAGLGetProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// EGL keeps the error per thread and replaces it with each call, so ask on the thread that made
// the failing call, before any other EGL call.
int32_t EAGLTakeError()
{
    return eglGetError();
}

EAGLContext::EAGLContext(EAGLRenderingAPI api, void* handle, uint32_t serial, uint32_t sharegroupSerial)
    : m_API(api), m_Handle(handle), m_Serial(serial), m_SharegroupSerial(sharegroupSerial)
{
}

EAGLContext* EAGLContext::Create(EAGLRenderingAPI api, EAGLContext* sharegroupOf)
{
    if (api != EAGLRenderingAPI::OpenGLES2 && api != EAGLRenderingAPI::OpenGLES3)
    {
        ErrorStringMsg("EGL: rendering API %d is not OpenGL ES 2 or 3", int(api));
        return nullptr;
    }
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == EAGLRenderingAPI::OpenGLES3 ? 3 : 2,
                                 EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext share = sharegroupOf != nullptr ? static_cast<EGLContext>(sharegroupOf->m_Handle) : EGL_NO_CONTEXT;
    EGLContext handle = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
    if (handle == EGL_NO_CONTEXT)
    {
        LogEGLFailure("eglCreateContext", eglGetError());
        return nullptr;
    }
    uint32_t previous = g_LastSerial.load(std::memory_order_relaxed);
    uint32_t serial = NextEAGLContextSerial(previous);
    // A failed exchange reloads previous with the stored value, so the serial has to be worked out
    // again. Relaxed order is enough because only uniqueness matters; no other data is published
    // through the counter.
    while (!g_LastSerial.compare_exchange_weak(previous, serial, std::memory_order_relaxed))
        serial = NextEAGLContextSerial(previous);
    // The group serial is inherited along a chain: if context 2 stands alone, 3 shares with 2 and
    // 4 shares with 3, all three carry group 2.
    const uint32_t group = sharegroupOf != nullptr ? sharegroupOf->m_SharegroupSerial : serial;
    return new EAGLContext(api, handle, serial, group);
}

EAGLContext::~EAGLContext()
{
    // Without this, t_Current would keep pointing at the deleted object. It covers the calling
    // thread only, so delete a context on the thread where it is current.
    if (t_Current == this)
        SetCurrentContext(nullptr);
    if (eglDestroyContext(g_Display, static_cast<EGLContext>(m_Handle)) != EGL_TRUE)
        LogEGLFailure("eglDestroyContext", eglGetError());
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    EGLDisplay display = Display();
    // With no display no context can be current, so clearing succeeds and setting fails.
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    EGLContext handle = context != nullptr ? static_cast<EGLContext>(context->m_Handle) : EGL_NO_CONTEXT;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, handle) != EGL_TRUE)
    {
        // Reading the error clears it, so it is kept for both the log and the loss test.
        const EGLint error = eglGetError();
        LogEGLFailure("eglMakeCurrent", error);
        if (error == EGL_CONTEXT_LOST && context != nullptr)
            context->MarkLost();
        return false;
    }
    t_Current = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_Current;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EAGL_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EAGL_LEAK_CHECKED 1
#endif
#if defined(EAGL_LEAK_CHECKED)
// The GL driver and its dispatch keep allocations for the life of the process, and so does the
// D-Bus library that SDL's X11 video driver opens (its global memory goes only with dbus_shutdown,
// which SDL never calls); the leak check ignores what they hold (and only what they hold).
extern "C" const char* __lsan_default_suppressions()
{
    // Each pattern matches as a substring, so libgallium and libLLVM without a suffix also cover
    // versioned file names.
    return "leak:libEGL_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libGLdispatch.so\n"
           "leak:libEGL.so\nleak:libGLESv2.so\nleak:libLLVM\nleak:libglapi.so\nleak:libdbus-1.so\n";
}
#endif
