#pragma once
// GLApi: the OpenGL ES device's window on one GL context: the entry points loaded for its level,
// the capabilities detected on it, and a shadow copy of the GL state the device changes most
// (enabled capabilities, cull mode, front face, stencil, texture unit and texture bindings,
// samplers, the program, framebuffer bindings, viewport and scissor). Each setter compares with
// the shadow and calls GL only for a change; ResetState brings GL and the shadow to known values
// (after a context switch, or when anything else may have touched GL).
//
// A context id names the context the shadow belongs to (the context layer's serial; 0xDEADDEAD
// none). Only the thread whose context is current calls it; it takes no locks.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLTranslation.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

inline constexpr uint32_t kGLNoContextId = 0xDEADDEAD;
inline constexpr GLuint kGLUnknownName = 0xFFFFFFFF;

// A stencil state as GL takes it (engine description first, then its GL form).
struct StencilStateGLES
{
    GfxStencilState desc;
    GLenum func = GL_ALWAYS;
    GLenum passOp = GL_KEEP;
    GLenum failOp = GL_KEEP;
    GLenum zFailOp = GL_KEEP;
};

// Logs every pending GL error as "<label>: <error text>"; true when there was none. After eleven
// reports in one call it prints that it stops reporting and answers false.
inline constexpr int kGLErrorReportLimit = 10;
bool CheckGLError(const GLEntryPoints& gl, const char* label);

enum class GLFramebufferTarget : uint8_t
{
    Draw = 0,
    Read = 1,
};

class GLApi
{
public:
    static constexpr int kMaxTextureUnits = 32;

    // Loads the entry points for `level` through `resolver` (the context layer's look-up when
    // null), detects the capabilities into `caps` (which the device keeps) and lowers the level
    // to the one the context has. The context must be current.
    void Init(GLContextLevel level, GraphicsCaps& caps, GLProcResolver resolver = nullptr,
              void* resolverUserData = nullptr);

    GLEntryPointSet& Entry() { return m_Entry; }
    const GLEntryPointSet& Entry() const { return m_Entry; }
    const GLEntryPoints& GL() const { return m_Entry.gl; }
    GLContextLevel Level() const { return m_Entry.level; }
    GraphicsCapsGLES& Caps() { return m_Caps; }
    const GraphicsCapsGLES& Caps() const { return m_Caps; }
    uint32_t ContextId() const { return m_ContextId; }
    void SetContextId(uint32_t id) { m_ContextId = id; }

    void Enable(GLCapability cap);
    void Disable(GLCapability cap);
    void SetEnabled(GLCapability cap, bool on) { on ? Enable(cap) : Disable(cap); }
    bool IsEnabled(GLCapability cap) const { return (m_EnabledCaps >> cap) & 1u; }
    // 0 no culling, 1 front faces, 2 back faces.
    void SetCullMode(int mode);
    int CullMode() const { return m_CullMode; }
    void SetFrontFace(GLenum face);
    GLenum FrontFace() const { return m_FrontFace; }
    // Skips when the record and reference are the ones applied last.
    void SetStencilState(const StencilStateGLES* state, int ref);
    void ActivateTextureUnit(int unit);
    void BindTexture(GLuint name, GLenum target);
    void BindSampler(int unit, GLuint sampler);
    // The active unit (-1 before the first) and the texture the shadow has bound on a unit.
    int ActiveTextureUnit() const { return m_ActiveUnit; }
    GLuint BoundTexture(int unit) const { return unit >= 0 && unit < kMaxTextureUnits ? m_BoundTexture[unit] : 0; }
    GLenum BoundTarget(int unit) const { return unit >= 0 && unit < kMaxTextureUnits ? m_BoundTarget[unit] : 0; }
    // GL unbinds a deleted texture from every unit: the shadow forgets it the same way.
    void UnbindTextureEverywhere(GLuint name);
    // A sampler object with the filter, the three wrap modes and, with anisotropic filtering, the
    // anisotropy (limited to `maxAnisoLevel`); 0 without sampler objects.
    GLuint CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy, int maxAnisoLevel);
    void DeleteSampler(GLuint& sampler);
    void UseProgram(GLuint program);
    void BindFramebuffer(GLFramebufferTarget target, GLuint name);
    GLuint GetFramebufferBinding(GLFramebufferTarget target) const { return m_Framebuffer[int(target)]; }
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    const RectInt& Viewport() const { return m_Viewport; }
    const RectInt& Scissor() const { return m_Scissor; }

    // Brings GL and the shadow to the defaults (depth test on with always and no writes, blending,
    // stencil, polygon offset and scissor off, back-face culling, clockwise front faces, texture 0
    // on every unit, program 0, `defaultFramebuffer` bound for drawing and 0 for reading).
    void ResetState(GLuint defaultFramebuffer);
    // Whether setters filter against the shadow (off while ResetState runs; tests may turn it off).
    bool CacheEnabled() const { return m_CacheEnabled; }

private:
    GLEntryPointSet m_Entry;
    GraphicsCapsGLES m_Caps;
    uint32_t m_ContextId = kGLNoContextId;
    bool m_CacheEnabled = false;
    uint32_t m_EnabledCaps = 0;
    int m_CullMode = -1;
    GLenum m_FrontFace = 0;
    const StencilStateGLES* m_Stencil = nullptr;
    int m_StencilRef = -1;
    int m_ActiveUnit = -1;
    GLuint m_BoundTexture[kMaxTextureUnits] = {};
    GLenum m_BoundTarget[kMaxTextureUnits] = {};
    GLuint m_BoundSampler[kMaxTextureUnits] = {};
    GLuint m_Program = kGLUnknownName;
    GLuint m_Framebuffer[2] = {kGLUnknownName, kGLUnknownName};
    RectInt m_Viewport{-1, -1, -1, -1};
    RectInt m_Scissor{-1, -1, -1, -1};
};
