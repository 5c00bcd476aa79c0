#pragma once
// The context layer the OpenGL ES device runs on: an EAGLContext-shaped object over EGL 1.5 on
// the surfaceless platform (no window system, no server). Contexts are created without a config
// and made current without a surface; the device renders into framebuffer objects of its own. A
// sharegroup is a shared context: a context created with another's sharegroup shares its objects.
//
// The EGL display is opened once, on first use, and kept for the life of the process. Every
// failure logs the EGL error ("EGL: <call> failed: <error name> (0x....)") and answers a failure
// value; nothing aborts.

#include <cstdint>

enum class EAGLRenderingAPI : int32_t
{
    OpenGLES2 = 2,
    OpenGLES3 = 3,
};

// Serials name contexts to the GL state caches: 32-bit, never 0, 1 or 0xDEADDEAD (the caches'
// "no context" and "invalid" marks). The one after `previous`, skipping those three.
uint32_t NextEAGLContextSerial(uint32_t previous);

// The text of an EGL error code ("EGL_BAD_ACCESS", ...; "unknown EGL error" otherwise).
const char* EGLErrorName(int32_t error);

class EAGLContext
{
public:
    // A new context of `api` (ES 2 asks for 2.0, ES 3 for 3.0; the driver gives the highest
    // version compatible with it), sharing `sharegroupOf`'s objects when given. Null on failure,
    // with the EGL error logged.
    static EAGLContext* Create(EAGLRenderingAPI api, EAGLContext* sharegroupOf = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    // Makes `context` current on the calling thread (null makes none current). False, with the
    // EGL error logged, when EGL refuses; a refusal with EGL_CONTEXT_LOST marks the context lost.
    static bool SetCurrentContext(EAGLContext* context);
    // The context current on the calling thread through this layer, or null.
    static EAGLContext* CurrentContext();

    EAGLRenderingAPI API() const { return m_API; }
    uint32_t Serial() const { return m_Serial; }
    // The sharegroup's serial: the serial of the first context of the group (this one's own when
    // it was created alone); contexts with the same sharegroup serial share their objects.
    uint32_t SharegroupSerial() const { return m_SharegroupSerial; }
    bool IsLost() const { return m_Lost; }
    void MarkLost() { m_Lost = true; }
    void* NativeHandle() const { return m_Handle; }

private:
    EAGLContext(EAGLRenderingAPI api, void* handle, uint32_t serial, uint32_t sharegroupSerial);

    EAGLRenderingAPI m_API;
    void* m_Handle;
    uint32_t m_Serial;
    uint32_t m_SharegroupSerial;
    bool m_Lost = false;
};

// Whether the EGL display could be opened and initialised (opens it on first call; logs why not).
bool EAGLDisplayAvailable();
// The address of a GL or EGL entry point by name, through eglGetProcAddress (null when the name
// is unknown to EGL; note that the dispatch layer answers many unknown GL names with a no-op).
void* EAGLGetProcAddress(const char* name);
// The last EGL error code and clears it (EGL_SUCCESS when none).
int32_t EAGLTakeError();
