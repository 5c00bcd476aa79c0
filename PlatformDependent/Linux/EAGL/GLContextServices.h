#pragma once
// The master OpenGL ES context the device runs on and the services around it: creating it, making
// it current, releasing it, whether it is still valid, and re-creating it after a loss. Main
// thread (or the thread that runs device commands).

#include <cstdint>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"

// Creates the master context of `apiVersion` (2 or 3) unless one of that version exists, makes it
// current and tells the installed context-change hook. False, with the EGL error logged, when it
// cannot be created or made current.
bool CreateMasterGLContext(int apiVersion);
// Makes the master context current, creating an ES 3 one first when there is none. False when
// that fails.
bool MakeMainGLContextCurrent();
// Makes no context current on the calling thread.
void ReleaseCurrentGLContext();
// Destroys the master context (none is current afterwards).
void DestroyMasterGLContext();
// The master context, or null.
EAGLContext* GetMasterGLContext();
// The context current on the calling thread through this layer, or null.
EAGLContext* GetCurrentEAGLContext();

// False once the master context is lost (EGL reported EGL_CONTEXT_LOST, the context reported a
// reset, or a loss was simulated) or when there is none.
bool IsPlatformDeviceValid();
// Writes whether the device must be re-created; when the master context is lost, first re-creates
// it (same version, made current). Answers false when a lost context could not be re-created.
bool PlatformRecreateQuery(bool* recreate);
// For tests: the next IsPlatformDeviceValid finds the master context lost.
void SimulateGLContextLoss();

// Called with the new current context (or null) whenever these services change it; the device's
// state caches follow the context through it. Null removes the hook.
using GLContextChangedHook = void (*)(EAGLContext* context);
void SetGLContextChangedHook(GLContextChangedHook hook);
