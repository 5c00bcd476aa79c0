/*
 * Keeps one master context for the process and tells a hook when these functions change the
 * current context. CreateMasterGLContext makes or reuses the master, IsPlatformDeviceValid turns a
 * reported reset or a simulated loss into its lost mark, and PlatformRecreateQuery replaces it
 * once that mark is set. Switching directly through EAGLContext bypasses the hook.
 */
#include "PlatformDependent/Linux/EAGL/GLContextServices.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
EAGLContext* g_Master = nullptr;
GLContextChangedHook g_ContextChanged = nullptr;
bool g_SimulatedLoss = false;

void NotifyContextChanged(EAGLContext* context)
{
    if (g_ContextChanged != nullptr)
        g_ContextChanged(context);
}

// Whether the current context reports a reset (robust contexts only; others answer no error).
bool ContextReportsReset()
{
    using ResetStatusFn = GLenum (*)();
    // Looked up once; a null result is kept and reads as no reset. The status describes the
    // current context, so IsPlatformDeviceValid first checks that the master is current.
    static ResetStatusFn status = reinterpret_cast<ResetStatusFn>(EAGLGetProcAddress("glGetGraphicsResetStatusKHR"));
    return status != nullptr && status() != GL_NO_ERROR;
}

bool MakeCurrent(EAGLContext* context)
{
    if (!EAGLContext::SetCurrentContext(context))
        return false;
    NotifyContextChanged(context);
    return true;
}
}  // namespace

bool CreateMasterGLContext(int apiVersion)
{
    if (apiVersion != 2 && apiVersion != 3)
    {
        ErrorStringMsg("EGL: no OpenGL ES %d context (versions 2 and 3 exist)", apiVersion);
        return false;
    }
    const EAGLRenderingAPI api = apiVersion == 3 ? EAGLRenderingAPI::OpenGLES3 : EAGLRenderingAPI::OpenGLES2;
    // A master of the same API that is not lost is reused; asking for it again just makes it
    // current and calls the hook again.
    if (g_Master != nullptr && (g_Master->API() != api || g_Master->IsLost()))
        DestroyMasterGLContext();
    if (g_Master == nullptr)
        g_Master = EAGLContext::Create(api);
    if (g_Master == nullptr)
        return false;
    return MakeCurrent(g_Master);
}

bool MakeMainGLContextCurrent()
{
    if (g_Master == nullptr)
        return CreateMasterGLContext(3);
    if (EAGLContext::CurrentContext() == g_Master)
        return true;
    return MakeCurrent(g_Master);
}

void ReleaseCurrentGLContext()
{
    if (EAGLContext::CurrentContext() == nullptr)
        return;
    if (EAGLContext::SetCurrentContext(nullptr))
        NotifyContextChanged(nullptr);
}

void DestroyMasterGLContext()
{
    if (g_Master == nullptr)
        return;
    // Read before the delete, because the destructor clears the current context.
    const bool wasCurrent = EAGLContext::CurrentContext() == g_Master;
    delete g_Master;
    g_Master = nullptr;
    // Left set, the flag would mark the next master lost at its first validity check.
    g_SimulatedLoss = false;
    if (wasCurrent)
        NotifyContextChanged(nullptr);
}

EAGLContext* GetMasterGLContext()
{
    return g_Master;
}

EAGLContext* GetCurrentEAGLContext()
{
    return EAGLContext::CurrentContext();
}

bool IsPlatformDeviceValid()
{
    if (g_Master == nullptr)
        return false;
    if (g_SimulatedLoss)
        g_Master->MarkLost();
    else if (!g_Master->IsLost() && EAGLContext::CurrentContext() == g_Master && ContextReportsReset())
        g_Master->MarkLost();
    return !g_Master->IsLost();
}

bool PlatformRecreateQuery(bool* recreate)
{
    if (recreate == nullptr)
        return false;
    *recreate = false;
    if (g_Master == nullptr || IsPlatformDeviceValid())
        return true;
    // Read before the master is deleted. If creation then fails, *recreate is already true, and
    // the false return tells the caller that no new context is ready.
    const int version = g_Master->API() == EAGLRenderingAPI::OpenGLES3 ? 3 : 2;
    DestroyMasterGLContext();
    *recreate = true;
    return CreateMasterGLContext(version);
}

void SimulateGLContextLoss()
{
    // Takes effect at the next IsPlatformDeviceValid, which marks the master lost.
    g_SimulatedLoss = true;
}

void SetGLContextChangedHook(GLContextChangedHook hook)
{
    g_ContextChanged = hook;
}
