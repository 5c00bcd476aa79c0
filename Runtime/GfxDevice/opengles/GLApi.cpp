/*
 * Filters GL state changes through a shadow copy, so a setter reaches the driver only when the
 * requested value differs from the recorded one. Init loads the entry points and detects the
 * capabilities but leaves filtering off. ResetState then forces known values into both GL and the
 * shadow and turns filtering on, so it has to run after Init, and again whenever GL state may have
 * changed behind the shadow. Apart from the setters, CheckGLError drains the error queue into the
 * log and feeds process-wide counters that GetGLProblemCounts reads.
 */
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Both totals are shared by every GLApi object and only ever grow. Relaxed ordering is enough
// because each is a plain tally that publishes no other memory.
constinit std::atomic<uint64_t> g_GLErrorsReported{0};
constinit std::atomic<uint64_t> g_GLProgramFailures{0};

const char* GLErrorText(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW_KHR: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW_KHR: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}
}  // namespace

// GL can hold several error flags at once, so reading continues until GL_NO_ERROR. Errors left
// over from earlier calls are reported under this label too, so the label names the place of the
// check rather than the failing call. Without a glGetError entry point the answer is true.
bool CheckGLError(const GLEntryPoints& gl, const char* label)
{
    if (gl.glGetError == nullptr)
        return true;
    // A context that keeps answering errors (a lost one) is read a bounded number of times.
    for (int reported = 0;;)
    {
        const GLenum error = gl.glGetError();
        if (error == GL_NO_ERROR)
            return reported == 0;
        g_GLErrorsReported.fetch_add(1, std::memory_order_relaxed);
        if (label != nullptr)
            ErrorStringMsg("%s: %s", label, GLErrorText(error));
        else
            ErrorString(GLErrorText(error));
        // The increment comes before the comparison: with a limit of 10, the eleventh error is
        // still logged and counted, then the loop gives up.
        if (++reported > kGLErrorReportLimit)
        {
            LogStringMsg("GLES: error count exceeds %i, stop reporting errors\n", kGLErrorReportLimit);
            return false;
        }
    }
}

// The two loads are independent, so a count made between them by another thread may show in one
// field and not the other.
GLProblemCounts GetGLProblemCounts()
{
    GLProblemCounts counts;
    counts.glErrors = g_GLErrorsReported.load(std::memory_order_relaxed);
    counts.programFailures = g_GLProgramFailures.load(std::memory_order_relaxed);
    return counts;
}

void CountGLProgramFailure()
{
    g_GLProgramFailures.fetch_add(1, std::memory_order_relaxed);
}

// The entry points have to be loaded first, since detection works through them. Detection may
// change `detected`, and only that final value is stored as the level the other methods test.
void GLApi::Init(GLContextLevel level, GraphicsCaps& caps, GLProcResolver resolver, void* resolverUserData)
{
    m_Entry.resolver = resolver;
    m_Entry.resolverUserData = resolverUserData;
    LoadGLEntryPoints(m_Entry, level);
    GLContextLevel detected = level;
    DetectGLCaps(m_Entry, caps, m_Caps, detected);
    m_Entry.level = detected;
    // The shadow says nothing reliable about this context yet, so every setter calls GL until
    // ResetState has run.
    m_CacheEnabled = false;
}

// Each capability owns one bit of m_EnabledCaps, so GLCapability values must stay below 32. With
// filtering off the bit is still recorded, which lets ResetState build the shadow from ordinary
// calls.
void GLApi::Enable(GLCapability cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheEnabled && (m_EnabledCaps & bit))
        return;
    m_EnabledCaps |= bit;
    m_Entry.gl.glEnable(TranslateGLCapability(cap));
}

void GLApi::Disable(GLCapability cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheEnabled && !(m_EnabledCaps & bit))
        return;
    m_EnabledCaps &= ~bit;
    m_Entry.gl.glDisable(TranslateGLCapability(cap));
}

// Any mode other than 1 or 2 turns culling off. The face is chosen before the capability is
// enabled, and Enable filters on its own bit, so going from mode 1 to mode 2 costs only the
// glCullFace call.
void GLApi::SetCullMode(int mode)
{
    if (m_CacheEnabled && mode == m_CullMode)
        return;
    m_CullMode = mode;
    if (mode == 1 || mode == 2)
    {
        m_Entry.gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
    else
        Disable(kGLCapCullFace);
}

void GLApi::SetWireframe(bool on)
{
    // ES contexts have no polygon modes (the line offset capability with them).
    if (!m_Caps.hasPolygonMode || m_Entry.gl.glPolygonMode == nullptr)
        return;
    if (m_CacheEnabled && on == m_Wireframe)
        return;
    m_Wireframe = on;
    SetEnabled(kGLCapPolygonOffsetLine, on);
    m_Entry.gl.glPolygonMode(GL_FRONT_AND_BACK, on ? kGLPolygonModeLine : kGLPolygonModeFill);
}

void GLApi::SetFrontFace(GLenum face)
{
    if (m_CacheEnabled && face == m_FrontFace)
        return;
    m_FrontFace = face;
    m_Entry.gl.glFrontFace(face);
}

// Records are told apart by address, not content. A record must therefore stay unchanged while it
// is the applied one: editing it in place would be skipped, or would update only the compare
// functions.
void GLApi::SetStencilState(const StencilStateGLES* state, int ref)
{
    if (state == m_Stencil && ref == m_StencilRef)
        return;
    // The same state with another reference: only the compare functions carry the reference.
    const bool referenceOnly = m_CacheEnabled && state == m_Stencil;
    m_Stencil = state;
    m_StencilRef = ref;
    // Null is remembered but leaves GL's stencil settings as they are. The next real record then
    // differs from the shadow and is applied in full.
    if (state == nullptr)
        return;
    const GLEntryPoints& gl = m_Entry.gl;
    if (!referenceOnly)
        SetEnabled(kGLCapStencilTest, state->desc.enabled);
    gl.glStencilFuncSeparate(GL_FRONT, state->func, ref, state->desc.readMask);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunc, ref, state->desc.readMask);
    if (referenceOnly)
        return;
    gl.glStencilOpSeparate(GL_FRONT, state->failOp, state->zFailOp, state->passOp);
    gl.glStencilOpSeparate(GL_BACK, state->backFailOp, state->backZFailOp, state->backPassOp);
    gl.glStencilMask(state->desc.writeMask);
}

// An out-of-range unit is ignored and the previous unit stays active, which protects the
// fixed-size arrays that BindTexture indexes with m_ActiveUnit.
void GLApi::ActivateTextureUnit(int unit)
{
    if (unit < 0 || unit >= kMaxTextureUnits || (m_CacheEnabled && unit == m_ActiveUnit))
        return;
    m_ActiveUnit = unit;
    m_Entry.gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
}

void GLApi::BindTexture(GLuint name, GLenum target)
{
    // No unit has been selected yet, and -1 would index before the start of the arrays.
    if (m_ActiveUnit < 0)
        return;
    if (m_CacheEnabled && m_BoundTexture[m_ActiveUnit] == name && m_BoundTarget[m_ActiveUnit] == target)
        return;
    m_BoundTexture[m_ActiveUnit] = name;
    m_BoundTarget[m_ActiveUnit] = target;
    m_Entry.gl.glBindTexture(target, name);
}

void GLApi::ActivateAndBindTexture(int unit, GLuint name, GLenum target)
{
    ActivateTextureUnit(unit);
    BindTexture(name, target);
}

// glBindSampler takes the unit as an argument, so the active texture unit plays no part and is not
// changed.
void GLApi::BindSampler(int unit, GLuint sampler)
{
    if (unit < 0 || unit >= kMaxTextureUnits || !m_Caps.hasSamplerObjects)
        return;
    if (m_CacheEnabled && m_BoundSampler[unit] == sampler)
        return;
    m_BoundSampler[unit] = sampler;
    m_Entry.gl.glBindSampler(GLuint(unit), sampler);
}

// Only the shadow changes here. GL may hand the deleted name out again, and a stale entry would
// make the first bind of the new texture look redundant.
void GLApi::UnbindTextureEverywhere(GLuint name)
{
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        if (m_BoundTexture[unit] == name)
            m_BoundTexture[unit] = 0;
}

// The new sampler is configured by name and not bound to any unit. The caller owns it and releases
// it through DeleteSampler.
GLuint GLApi::CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy, int maxAnisoLevel)
{
    const GLEntryPoints& gl = m_Entry.gl;
    if (!m_Caps.hasSamplerObjects || gl.glGenSamplers == nullptr)
        return 0;
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(TranslateWrapMode(wrapU, m_Caps.hasMirrorOnce)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(TranslateWrapMode(wrapV, m_Caps.hasMirrorOnce)));
    if (m_Caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(TranslateWrapMode(wrapW, m_Caps.hasMirrorOnce)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(TranslateMagFilter(filter)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(TranslateMinFilter(filter, false)));
    // The request is capped by the context's maximum: 16 with a maximum of 8 sets 8. A maximum of
    // 1 or less leaves the parameter at GL's default.
    if (anisotropy >= 1 && maxAnisoLevel > 1)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, maxAnisoLevel));
    return sampler;
}

void GLApi::DeleteSampler(GLuint& sampler)
{
    if (sampler != 0 && sampler != kGLUnknownName && m_Entry.gl.glDeleteSamplers != nullptr)
        m_Entry.gl.glDeleteSamplers(1, &sampler);
    // The caller's variable is overwritten even when nothing was deleted, so a second call with it
    // does nothing.
    sampler = kGLUnknownName;
}

void GLApi::UseProgram(GLuint program)
{
    if (m_CacheEnabled && program == m_Program)
        return;
    m_Program = program;
    m_Entry.gl.glUseProgram(program);
}

GLuint GLApi::GenFramebuffer()
{
    GLuint name = 0;
    if (m_Entry.gl.glGenFramebuffers != nullptr)
        m_Entry.gl.glGenFramebuffers(1, &name);
    return name;
}

void GLApi::BindFramebuffer(GLFramebufferTarget target, GLuint name)
{
    GLuint& bound = m_Framebuffer[int(target)];
    if (m_CacheEnabled && bound == name)
        return;
    bound = name;
    const GLenum glTarget = GetFramebufferTarget(target);
    // One GL binding serves both uses here, so both shadow slots must follow it. Otherwise a later
    // read bind could be skipped against a name that the draw bind has already replaced.
    if (glTarget == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = name;
    m_Entry.gl.glBindFramebuffer(glTarget, name);
}

GLenum GLApi::GetFramebufferTarget(GLFramebufferTarget target) const
{
    // ES 2 has one framebuffer binding for both uses.
    if (m_Entry.level == kGLContextLevelES20 && !m_Caps.hasReadDrawFramebuffers)
        return GL_FRAMEBUFFER;
    return target == GLFramebufferTarget::Draw ? GLenum(GL_DRAW_FRAMEBUFFER) : GLenum(GL_READ_FRAMEBUFFER);
}

// The shadow keeps the rectangle as requested, while GL gets negative sizes raised to 0 because it
// rejects them. Repeating the same negative request is therefore still recognised as unchanged.
void GLApi::SetViewport(const RectInt& rect)
{
    if (m_CacheEnabled && rect == m_Viewport)
        return;
    m_Viewport = rect;
    m_Entry.gl.glViewport(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

void GLApi::SetScissor(const RectInt& rect)
{
    if (m_CacheEnabled && rect == m_Scissor)
        return;
    m_Scissor = rect;
    m_Entry.gl.glScissor(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
}

void GLApi::ResetState(GLuint defaultFramebuffer)
{
    const GLEntryPoints& gl = m_Entry.gl;
    // Filtering stays off until the last line, so each setter below reaches GL whatever the old
    // shadow held.
    m_CacheEnabled = false;
    m_EnabledCaps = 0;
    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    Enable(kGLCapDither);
    if (IsGLDesktopLevel(m_Entry.level) && m_Caps.hasMultiSample)
        Enable(kGLCapMultisample);
    if (m_Caps.hasSeamlessCubemap && IsGLDesktopLevel(m_Entry.level))
        Enable(kGLCapTextureCubeMapSeamless);
    if (m_Caps.hasProgramPointSize)
        Enable(kGLCapProgramPointSize);

    gl.glDepthMask(GL_FALSE);
    Enable(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // The stencil values above went straight to GL, so no record is the applied one now and the
    // next SetStencilState sends everything.
    m_Stencil = nullptr;
    m_StencilRef = -1;
    SetCullMode(2);
    SetFrontFace(GL_CW);
    SetWireframe(false);

    const int units = std::clamp(m_Caps.maxTexUnits, 1, int(kMaxTextureUnits));
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
    {
        // Units beyond the context's count keep this marker. It matches no real name, so a first
        // bind there is never filtered out.
        m_BoundSampler[unit] = kGLUnknownName;
        m_BoundTexture[unit] = kGLUnknownName;
        m_BoundTarget[unit] = 0;
    }
    if (m_Caps.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);
    // The vertex array goes first because the element buffer binding and the attribute arrays
    // reset below belong to whichever vertex array is bound. The context id and default vertex
    // array must already be set for this context.
    m_VertexArrayBinding = GLVertexArrayHandle{kGLUnknownName, kGLNoContextId};
    if (m_Caps.hasVertexArrayObject)
        BindVertexArray(m_DefaultVertexArray);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ResetBufferState();
    UseProgram(0);
    m_ActiveUnit = -1;
    // Counting down leaves unit 0 active at the end.
    for (int unit = units - 1; unit >= 0; --unit)
        ActivateAndBindTexture(unit, 0, GL_TEXTURE_2D);
    // Plain ES 2 has no unpack row length and would raise an error for it.
    if (m_Entry.level != kGLContextLevelES20)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_Framebuffer[0] = m_Framebuffer[1] = kGLUnknownName;
    BindFramebuffer(GLFramebufferTarget::Draw, defaultFramebuffer);
    // There is no window framebuffer: reads come from the back buffer too.
    if (m_Entry.level != kGLContextLevelES20 || m_Caps.hasReadDrawFramebuffers)
        BindFramebuffer(GLFramebufferTarget::Read, defaultFramebuffer);
    // No normal rectangle equals this one, so the next viewport and scissor calls get through.
    m_Viewport = RectInt{-1, -1, -1, -1};
    m_Scissor = RectInt{-1, -1, -1, -1};
    m_CacheEnabled = true;
}
