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
// Desktop GL's polygon modes and stereo back buffers (absent from the ES headers).
inline constexpr GLenum kGLPolygonModeLine = 0x1B01;  // GL_LINE
inline constexpr GLenum kGLPolygonModeFill = 0x1B02;  // GL_FILL
inline constexpr GLenum kGLBackLeft = 0x0402;         // GL_BACK_LEFT
inline constexpr GLenum kGLBackRight = 0x0403;        // GL_BACK_RIGHT

// A stencil state as GL takes it (engine description first, then its GL form).
struct StencilStateGLES
{
    GfxStencilState desc;
    GLenum func = GL_ALWAYS;
    GLenum passOp = GL_KEEP;
    GLenum failOp = GL_KEEP;
    GLenum zFailOp = GL_KEEP;
    GLenum backFunc = GL_ALWAYS;
    GLenum backPassOp = GL_KEEP;
    GLenum backFailOp = GL_KEEP;
    GLenum backZFailOp = GL_KEEP;
};

// Logs every pending GL error as "<label>: <error text>"; true when there was none. After eleven
// reports in one call it prints that it stops reporting and answers false.
inline constexpr int kGLErrorReportLimit = 10;
bool CheckGLError(const GLEntryPoints& gl, const char* label);

// What the OpenGL ES device has logged since the process started, for a tool whose run must fail
// when it did: the GL errors CheckGLError reported, and the GLSL programs (compute and blit ones
// included) that did not compile or link. Each is counted where its log line is written; any thread.
struct GLProblemCounts
{
    uint64_t glErrors = 0;
    uint64_t programFailures = 0;
};
GLProblemCounts GetGLProblemCounts();
void CountGLProgramFailure();

// A vertex array object's name and the context that made it (vertex arrays are not shared).
struct GLVertexArrayHandle
{
    GLuint name = 0;
    uint32_t contextId = kGLNoContextId;
    bool operator==(const GLVertexArrayHandle&) const = default;
};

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
    // Lines instead of filled polygons, with the line polygon offset; only where the context has
    // polygon modes (desktop levels), else nothing.
    void SetWireframe(bool on);
    bool Wireframe() const { return m_Wireframe; }
    void SetFrontFace(GLenum face);
    GLenum FrontFace() const { return m_FrontFace; }
    // Skips when the record and reference are the ones applied last.
    void SetStencilState(const StencilStateGLES* state, int ref);
    void ActivateTextureUnit(int unit);
    void BindTexture(GLuint name, GLenum target);
    // ActivateTextureUnit, then BindTexture on that unit.
    void ActivateAndBindTexture(int unit, GLuint name, GLenum target);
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
    // glGenFramebuffers of one name (0 where the context has no framebuffer objects); nothing is
    // bound. The name belongs to the current context, like every framebuffer object.
    GLuint GenFramebuffer();
    void BindFramebuffer(GLFramebufferTarget target, GLuint name);
    GLuint GetFramebufferBinding(GLFramebufferTarget target) const { return m_Framebuffer[int(target)]; }
    // The GL target a draw or read binding goes to (GL_FRAMEBUFFER for both where the context has
    // one binding).
    GLenum GetFramebufferTarget(GLFramebufferTarget target) const;
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    const RectInt& Viewport() const { return m_Viewport; }
    const RectInt& Scissor() const { return m_Scissor; }

    // Buffers, vertex attributes and programs (GLApiBuffers.cpp). Buffer-target indices: 0 element
    // array, 1 array, 2 copy write, 3 copy read, 4 dispatch indirect, 5 draw indirect. Without free
    // buffer targets every data bind goes to the context's fixed target. Names 0 and 0xFFFFFFFF mean
    // no buffer.
    static constexpr int kBufferTargetCount = 6;
    static constexpr int kMaxUniformBufferBindings = 64;
    static constexpr int kMaxTransformFeedbackBufferBindings = 4;
    static constexpr int kMaxStorageBufferBindings = 24;
    static constexpr int kMaxAtomicCounterBufferBindings = 8;
    static constexpr int kMaxVertexAttribs = 32;
    // Binds `name` for data calls at `targetIndex` (after the fixed-target rule); answers the GL target.
    GLenum BindBuffer(GLuint name, int targetIndex);
    void UnbindBuffer(int targetIndex);
    // Binds the element array buffer (cached); sets the draw-state change flag.
    void BindElementArrayBuffer(GLuint name);
    // The indexed targets (glBindBufferBase), each cached per index; an index outside the shadow
    // is ignored.
    void BindUniformBuffer(int index, GLuint name);
    void BindTransformFeedbackBuffer(int index, GLuint name);
    void BindStorageBuffer(int index, GLuint name);
    void BindAtomicCounterBuffer(int index, GLuint name);
    // GL_DRAW_INDIRECT_BUFFER itself (indirect arguments never go to the fixed target).
    void BindDrawIndirectBuffer(GLuint name);
    void BindDispatchIndirectBuffer(GLuint name);
    // Forgets the attribute shadow (after a vertex array object was bound).
    void InvalidateVertexInput();
    // Vertex array objects (with hasVertexArrayObject and the entry points; else none and nothing):
    // a new one, bound (GL knows a name only once it was bound); binding one (skipped when it is the
    // bound one, or both are name 0); whether GL knows one. A vertex array belongs to the context
    // that made it: one of another context is bound and asked about as 0xFFFFFFFF, which GL refuses.
    GLVertexArrayHandle GenVertexArray();
    void BindVertexArray(GLVertexArrayHandle handle);
    bool IsVertexArray(GLVertexArrayHandle handle) const;
    GLVertexArrayHandle BoundVertexArray() const { return m_VertexArrayBinding; }
    // The current context's default vertex array, which ResetState binds (name 0: none).
    void SetDefaultVertexArray(GLVertexArrayHandle handle) { m_DefaultVertexArray = handle; }
    GLVertexArrayHandle DefaultVertexArray() const { return m_DefaultVertexArray; }
    // glGenBuffers, bind, glBufferData; the new name.
    GLuint CreateBuffer(int targetIndex, size_t size, const void* data, GLenum usageHint);
    // Re-specifies the storage of `name` (orphaning the old one); answers the name.
    GLuint BufferData(GLuint name, int targetIndex, size_t size, const void* data, GLenum usageHint);
    void BufferSubData(GLuint name, int targetIndex, size_t offset, size_t size, const void* data);
    void* MapBufferRange(GLuint name, int targetIndex, size_t offset, size_t length, GLbitfield access);
    void UnmapBuffer(GLuint name, int targetIndex);
    void FlushMappedBufferRange(GLuint name, int targetIndex, size_t offset, size_t length);
    void CopyBufferSubData(GLuint srcName, GLuint dstName, size_t srcOffset, size_t dstOffset, size_t size);
    // Zero bytes over the range (through a write mapping; glBufferSubData where mapping is missing).
    void ClearBuffer(GLuint name, int targetIndex, size_t offset, size_t size);
    // Unbinds the name everywhere the shadow shows it, deletes it and sets it to 0xFFFFFFFF.
    void DeleteBuffer(GLuint& name);
    GLuint BoundBuffer(int targetIndex) const { return m_BufferBinding[targetIndex]; }
    GLuint BoundUniformBuffer(int index) const { return m_UniformBufferBinding[index]; }
    GLuint BoundTransformFeedbackBuffer(int index) const { return m_TransformFeedbackBinding[index]; }
    GLuint BoundStorageBuffer(int index) const { return m_StorageBufferBinding[index]; }
    GLuint BoundAtomicCounterBuffer(int index) const { return m_AtomicCounterBinding[index]; }
    // Points attribute `index` at `buffer` (vertex format 0..12 of the engine, `components`, stride,
    // byte offset); a stride of 0 sets a constant value instead (the array stays disabled).
    void SetVertexAttrib(int index, GLuint buffer, int format, int components, int stride, size_t offset);
    void DisableVertexAttrib(int index);
    uint32_t EnabledAttribMask() const { return m_EnabledAttribMask; }
    // Changes whenever the attribute shadow or GL's attribute state changes.
    uint64_t VertexInputSerial() const { return m_VertexInputSerial; }
    // Makes `program` current (the tessellation flag is stored, not compared).
    void UseProgram(GLuint program, bool usesTessellation);
    GLuint CurrentProgram() const { return m_Program; }
    bool ProgramUsesTessellation() const { return m_ProgramUsesTessellation; }
    // Unbinds a current program, deletes it and sets it to 0xFFFFFFFF (0 and 0xFFFFFFFF ignored).
    void DeleteProgram(GLuint& program);
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(int count);
    // The flag element-array binds and program changes set (the device clears it).
    bool& DrawStateChanged() { return m_DrawStateChanged; }

    // Brings GL and the shadow to the defaults (depth test on with always and no writes, blending,
    // stencil, polygon offset and scissor off, back-face culling, clockwise front faces, texture 0
    // on every unit, program 0, `defaultFramebuffer` bound for drawing and 0 for reading, the
    // context's vertex array bound).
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
    bool m_Wireframe = false;
    GLenum m_FrontFace = 0;
    const StencilStateGLES* m_Stencil = nullptr;
    int m_StencilRef = -1;
    int m_ActiveUnit = -1;
    GLuint m_BoundTexture[kMaxTextureUnits] = {};
    GLenum m_BoundTarget[kMaxTextureUnits] = {};
    GLuint m_BoundSampler[kMaxTextureUnits] = {};
    GLuint m_Program = kGLUnknownName;
    GLuint m_Framebuffer[2] = {kGLUnknownName, kGLUnknownName};
    // Buffer, vertex-attribute and program shadow (GLApiBuffers.cpp).
    void ResetBufferState();
    struct VertexAttribRecord
    {
        GLuint buffer = 0;
        int16_t format = 0;
        int16_t components = 0;
        int32_t stride = -1;
        size_t offset = 0;
        bool operator==(const VertexAttribRecord&) const = default;
    };
    GLuint m_BufferBinding[kBufferTargetCount] = {kGLUnknownName, kGLUnknownName, kGLUnknownName,
                                                  kGLUnknownName, kGLUnknownName, kGLUnknownName};
    GLuint m_UniformBufferBinding[kMaxUniformBufferBindings] = {};
    GLuint m_TransformFeedbackBinding[kMaxTransformFeedbackBufferBindings] = {};
    GLuint m_StorageBufferBinding[kMaxStorageBufferBindings] = {};
    GLuint m_AtomicCounterBinding[kMaxAtomicCounterBufferBindings] = {};
    // glBindBufferBase through the shadow `bindings` of `count` entries.
    void BindIndexedBuffer(GLenum target, GLuint* bindings, int count, int index, GLuint name);
    VertexAttribRecord m_VertexAttrib[kMaxVertexAttribs];
    uint32_t m_EnabledAttribMask = 0;
    uint64_t m_VertexInputSerial = 0;
    GLVertexArrayHandle m_DefaultVertexArray;
    GLVertexArrayHandle m_VertexArrayBinding{kGLUnknownName, kGLNoContextId};
    bool m_ProgramUsesTessellation = false;
    uint32_t m_ClipDistanceMask = 0;
    bool m_DrawStateChanged = false;
    RectInt m_Viewport{-1, -1, -1, -1};
    RectInt m_Scissor{-1, -1, -1, -1};
};
