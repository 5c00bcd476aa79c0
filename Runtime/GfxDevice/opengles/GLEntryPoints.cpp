/*
 * Resolves GL functions by name into a table of typed pointers and answers extension queries
 * through that table. One list header, included again under different macros, yields the name
 * array, the unconditional slots and the switch cases, so they share one order. LoadGLEntryPoints
 * stores the level, loads the unconditional slots, then lets LoadAliases fill gaps. That last step
 * calls HasGLExtension, which goes through the slots just loaded, so the order of the three steps
 * matters. The queries ask GL afresh on each call and need the table's context to be current.
 */
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

#include <cstring>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Indexed by GLEntryPointId. Both macros must emit a name here because both emit an enumerator;
// dropping one would shift the names behind it.
constexpr const char* kEntryPointNames[] = {
#define GL_ENTRY(slot, ret, params) #slot,
#define GL_ALIAS_SLOT(slot, ret, params) #slot,
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
};
// Ties the array's length to the enum, since LoadGLEntryPoints indexes it without a range check.
static_assert(sizeof(kEntryPointNames) / sizeof(kEntryPointNames[0]) == kGLEntryPointCount);

// The unconditional block: every GL_ENTRY slot, in the list's order.
constexpr GLEntryPointId kUnconditional[] = {
#define GL_ENTRY(slot, ret, params) GLEntryPointId::slot,
#define GL_ALIAS_SLOT(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
};

// An extension list longer than this is not believed (no context reports a tenth of it).
constexpr GLint kMaxExtensionCount = 65536;

// An installed resolver answers alone: when it returns null, the context layer is not asked as a
// second try.
void* Resolve(const GLEntryPointSet& api, const char* name)
{
    if (api.resolver != nullptr)
        return api.resolver(api.resolverUserData, name);
    return EAGLGetProcAddress(name);
}

// Three storing policies over the caller's own set, differing in how they treat a filled slot and
// a name that is not found. Each store is visible at once to the next Fill and the next extension
// query.
class Loader
{
public:
    explicit Loader(GLEntryPointSet& api) : m_Api(api) {}

    bool Has(const char* extension) const { return HasGLExtension(m_Api, extension); }
    int Level() const { return m_Api.level; }

    // Stores the look-up's result, null included.
    void Load(GLEntryPointId id, const char* name) { SetGLEntryPoint(m_Api.gl, id, Resolve(m_Api, name)); }
    // Stores the look-up's result when found, whatever the slot held.
    void Override(GLEntryPointId id, const char* name)
    {
        // A failed look-up leaves the slot alone, so a pointer loaded earlier survives a missing
        // vendor name.
        if (void* address = Resolve(m_Api, name))
            SetGLEntryPoint(m_Api.gl, id, address);
    }
    // Only a null slot is looked up; a found result is stored.
    void Fill(GLEntryPointId id, const char* name)
    {
        // A name that is not found leaves the slot null, so a later Fill of the same slot can try
        // another name.
        if (GetGLEntryPoint(m_Api.gl, id) == nullptr)
            Override(id, name);
    }

private:
    // A reference, so the set must outlive the loader.
    GLEntryPointSet& m_Api;
};

// Tries extension and vendor names for slots that are still empty. Since Fill skips a filled slot,
// the order of the calls for one slot is its order of preference, and moving a line can change
// which function gets used. In a fresh table a GL_ALIAS_SLOT gets its first pointer here, as
// kUnconditional leaves it out.
void LoadAliases(Loader& l)
{
    using E = GLEntryPointId;
    const int level = l.Level();
    // The extension is asked for first because a GL look-up may return an address even for a
    // function the context does not support.
    if (l.Has("GL_ARB_draw_buffers_blend"))
    {
        l.Fill(E::glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        l.Fill(E::glBlendEquationi, "glBlendEquationiARB");
        l.Fill(E::glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    l.Load(E::glGetTextureParameteriv, "glGetTextureParameteriv");
    l.Load(E::glGetTextureLevelParameteriv, "glGetTextureLevelParameteriv");

    // Multisampling: the EXT renderbuffer storage wins over the core one.
    l.Override(E::glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
    l.Fill(E::glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    // The IMG, APPLE and NV storage names count only when both the core and the EXT look-ups
    // failed; otherwise the slot is filled and these calls do nothing.
    l.Fill(E::glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    l.Fill(E::glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    l.Fill(E::glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    l.Fill(E::glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    l.Fill(E::glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // Debug output: the KHR names at ES levels, the core names at desktop levels.
    if (IsGLESLevel(level) || IsGLDesktopLevel(level))
    {
        // KHR_debug gives its functions a KHR suffix on ES and none on desktop GL, so the level
        // picks the spelling. Level 0 is neither and skips the block.
        const bool es = IsGLESLevel(level);
        l.Fill(E::glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl");
        l.Fill(E::glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback");
        l.Fill(E::glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert");
        l.Fill(E::glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel");
        l.Fill(E::glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel");
        l.Fill(E::glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup");
        l.Fill(E::glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup");
    }
    // No extension is asked for here: where a name does not resolve, the slot just stays null.
    l.Fill(E::glPushGroupMarker, "glPushGroupMarkerEXT");
    l.Fill(E::glPopGroupMarker, "glPopGroupMarkerEXT");
    l.Fill(E::glLabelObject, "glLabelObjectEXT");
    l.Fill(E::glGetObjectLabelEXT, "glGetObjectLabelEXT");

    // Timer queries.
    for (const char* result : {"glGetQueryObjectui64vEXT", "glGetQueryObjectui64vNV"})
    {
        // The first four names are the same in both passes, so the second pass matters only for
        // the result getter: the NV name is tried when the EXT one left the slot null.
        l.Fill(E::glGenQueries, "glGenQueriesEXT");
        l.Fill(E::glDeleteQueries, "glDeleteQueriesEXT");
        l.Fill(E::glBeginQuery, "glBeginQueryEXT");
        l.Fill(E::glEndQuery, "glEndQueryEXT");
        l.Fill(E::glGetQueryObjectui64v, result);
    }

    // Levels 3 and 4 use the EXT name and levels 10 to 12 the core one; at other levels this step
    // leaves the slot as it is.
    if (level == kGLContextLevelES31 || level == kGLContextLevelES31AEP)
        l.Fill(E::glTexBuffer, "glTexBufferEXT");
    else if (level >= kGLContextLevelCore43 && level <= kGLContextLevelCore45)
        l.Fill(E::glTexBuffer, "glTexBuffer");

    // The first branch that applies is final: if its name does not resolve, the OES or EXT
    // spelling is not tried, even when that extension is reported too.
    if ((level >= kGLContextLevelCore43 && level <= kGLContextLevelCore45) || l.Has("GL_ARB_texture_view"))
        l.Fill(E::glTextureView, "glTextureView");
    else if (l.Has("GL_OES_texture_view"))
        l.Fill(E::glTextureView, "glTextureViewOES");
    else if (l.Has("GL_EXT_texture_view"))
        l.Fill(E::glTextureView, "glTextureViewEXT");

    // ES 2.0 has 3D textures and vertex-array objects only as extensions, hence the OES names here
    // and in the next block.
    if (l.Has("GL_OES_texture_3D"))
    {
        l.Fill(E::glTexImage3D, "glTexImage3DOES");
        l.Fill(E::glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (l.Has("GL_OES_vertex_array_object"))
    {
        l.Fill(E::glBindVertexArray, "glBindVertexArrayOES");
        l.Fill(E::glDeleteVertexArrays, "glDeleteVertexArraysOES");
        l.Fill(E::glGenVertexArrays, "glGenVertexArraysOES");
        l.Fill(E::glIsVertexArray, "glIsVertexArrayOES");
    }
    if (l.Has("GL_EXT_draw_buffers"))
        l.Fill(E::glDrawBuffers, "glDrawBuffersEXT");
    else if (l.Has("GL_NV_draw_buffers"))
        l.Fill(E::glDrawBuffers, "glDrawBuffersNV");
    if (l.Has("GL_NV_read_buffer"))
        l.Fill(E::glReadBuffer, "glReadBufferNV");
    if (l.Has("GL_NV_framebuffer_blit"))
        l.Fill(E::glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same parameters as glInvalidateFramebuffer (target, count,
    // attachment list), so it can stand in the same typed slot.
    if (l.Has("GL_EXT_discard_framebuffer"))
        l.Fill(E::glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (l.Has("GL_EXT_map_buffer_range"))
    {
        l.Fill(E::glMapBufferRange, "glMapBufferRangeEXT");
        l.Fill(E::glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // Two spellings for one slot: the EXT name is looked up only when the OES one did not
        // resolve.
        l.Fill(E::glUnmapBuffer, "glUnmapBufferOES");
        l.Fill(E::glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (l.Has("GL_OES_map_buffer"))
    {
        l.Fill(E::glMapBuffer, "glMapBufferOES");
        l.Fill(E::glUnmapBuffer, "glUnmapBufferOES");
    }
    if (l.Has("GL_OES_get_program_binary"))
    {
        l.Fill(E::glGetProgramBinary, "glGetProgramBinaryOES");
        l.Fill(E::glProgramBinary, "glProgramBinaryOES");
    }
    // Where both extensions are reported the OES name is chosen, as in the tessellation and
    // base-vertex blocks below.
    if (l.Has("GL_OES_copy_image"))
        l.Fill(E::glCopyImageSubData, "glCopyImageSubDataOES");
    else if (l.Has("GL_EXT_copy_image"))
        l.Fill(E::glCopyImageSubData, "glCopyImageSubDataEXT");
    if (l.Has("GL_OES_tessellation_shader"))
        l.Fill(E::glPatchParameteri, "glPatchParameteriOES");
    else if (l.Has("GL_EXT_tessellation_shader"))
        l.Fill(E::glPatchParameteri, "glPatchParameteriEXT");
    if (l.Has("GL_OES_draw_elements_base_vertex"))
    {
        l.Fill(E::glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        l.Fill(E::glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (l.Has("GL_EXT_draw_elements_base_vertex"))
    {
        l.Fill(E::glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        l.Fill(E::glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (l.Has("GL_ARB_sparse_texture"))
        l.Fill(E::glTexPageCommitment, "glTexPageCommitmentARB");
    else if (l.Has("GL_EXT_sparse_texture"))
        l.Fill(E::glTexPageCommitment, "glTexPageCommitmentEXT");
    if (l.Has("GL_EXT_texture_storage"))
    {
        l.Fill(E::glTexStorage2D, "glTexStorage2DEXT");
        l.Fill(E::glTexStorage3D, "glTexStorage3DEXT");
    }
    if (l.Has("GL_KHR_blend_equation_advanced"))
        l.Fill(E::glBlendBarrier, "glBlendBarrierKHR");
    else if (l.Has("GL_NV_blend_equation_advanced"))
        l.Fill(E::glBlendBarrier, "glBlendBarrierNV");
    // Covers levels 2 to 4, so ES 2.0 and desktop contexts skip it whatever they report. The
    // multisampled variant is nested because it builds on the base extension.
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP && l.Has("GL_OVR_multiview"))
    {
        l.Fill(E::glFramebufferTextureMultiview, "glFramebufferTextureMultiviewOVR");
        if (l.Has("GL_OVR_multiview_multisampled_render_to_texture"))
            l.Fill(E::glFramebufferTextureMultisampleMultiview, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    l.Fill(E::glTexImage2DMultisample, "glTexImage2DMultisample");
    l.Fill(E::glTexStorage2DMultisample, "glTexStorage2DMultisample");
    if (l.Has("GL_ARB_direct_state_access"))
        l.Fill(E::glGetTextureParameteriv, "glGetTextureParameteriv");
}

// glGetString and glGetStringi return null on an error, which the string searches and appends here
// could not take. The text is not copied; it stays GL's.
const char* StringOrEmpty(const GLubyte* text)
{
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Gives callers a count they can loop over without further checks: a reported -1 becomes 0, 300
// stays 300 and 100000 becomes 65536.
GLint ExtensionCount(const GLEntryPointSet& api)
{
    // Testing glGetStringi here as well lets the loops call it unchecked, since a count above 0
    // proves that the slot is filled.
    if (api.gl.glGetIntegerv == nullptr || api.gl.glGetStringi == nullptr)
        return 0;
    // Starts at 0 because a failing glGetIntegerv leaves the variable untouched.
    GLint count = 0;
    api.gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (count < 0)
        return 0;
    return count < kMaxExtensionCount ? count : kMaxExtensionCount;
}

// For level 1 only: core desktop profiles reject GL_EXTENSIONS in glGetString and return null.
const char* LevelOneExtensions(const GLEntryPointSet& api)
{
    return api.gl.glGetString != nullptr ? StringOrEmpty(api.gl.glGetString(GL_EXTENSIONS)) : "";
}
}  // namespace

const char* GetGLEntryPointName(GLEntryPointId id)
{
    return size_t(id) < kGLEntryPointCount ? kEntryPointNames[size_t(id)] : nullptr;
}

void* GetGLEntryPoint(const GLEntryPoints& table, GLEntryPointId id)
{
    // The cases come from the same list as the enum, so only Count or a value beyond it reaches
    // the default.
    switch (id)
    {
#define GL_ENTRY(slot, ret, params)                                                                          \
    case GLEntryPointId::slot: return reinterpret_cast<void*>(table.slot);
#define GL_ALIAS_SLOT(slot, ret, params) GL_ENTRY(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
        default: return nullptr;
    }
}

// The cast takes the slot's own type from the table, so nothing checks that the address fits it.
// Null is stored like any other value, and an id out of range is ignored.
void SetGLEntryPoint(GLEntryPoints& table, GLEntryPointId id, void* address)
{
    switch (id)
    {
#define GL_ENTRY(slot, ret, params)                                                                          \
    case GLEntryPointId::slot:                                                                               \
        table.slot = reinterpret_cast<decltype(table.slot)>(address);                                        \
        return;
#define GL_ALIAS_SLOT(slot, ret, params) GL_ENTRY(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
        default: return;
    }
}

void LoadGLEntryPoints(GLEntryPointSet& api, GLContextLevel level)
{
    // Must come first: HasGLExtension reads the level to choose between the single string and the
    // indexed list.
    api.level = level;
    Loader loader(api);
    // Has to finish before the aliases, whose extension queries call glGetString, glGetIntegerv
    // and glGetStringi through these slots.
    for (GLEntryPointId id : kUnconditional)
        loader.Load(id, kEntryPointNames[size_t(id)]);
    LoadAliases(loader);
}

bool HasGLExtension(const GLEntryPointSet& api, const char* name)
{
    // An empty name must be refused: strstr finds it at once, and in an empty list it would pass
    // as a whole entry. The option makes each query false, so the aliases that depend on an
    // extension are not loaded either.
    if (name == nullptr || name[0] == '\0' || HasCommandLineArgument(kNoExtensionsOption))
        return false;
    if (api.level != kGLContextLevelES20)
    {
        // Nothing is cached: a name that is absent costs one GL call per extension, so repeated
        // queries are better kept by the caller.
        const GLint count = ExtensionCount(api);
        for (GLint i = 0; i < count; ++i)
        {
            const GLubyte* extension = api.gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
            if (extension != nullptr && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
                return true;
        }
        return false;
    }
    // One string of names separated by spaces: the name counts only as a whole entry, wherever it
    // stands (a longer name it begins, or ends, is another extension).
    const char* list = LevelOneExtensions(api);
    const size_t length = std::strlen(name);
    // Searching "GL_EXT_texture" in "GL_EXT_texture_rg GL_EXT_texture": the hit at 0 is followed
    // by '_' and rejected; the search resumes at 1, and the hit at 18 follows a space and ends the
    // string, so it counts.
    for (const char* found = std::strstr(list, name); found != nullptr; found = std::strstr(found + 1, name))
    {
        // The start test comes first so that found[-1] is not read before the list. found[length]
        // is at worst the terminator, as strstr has matched the characters before it.
        const bool startsEntry = found == list || found[-1] == ' ';
        const char after = found[length];
        if (startsEntry && (after == '\0' || after == ' '))
            return true;
    }
    return false;
}

// Does not consult the "no-extensions" option, so names can appear here that HasGLExtension
// denies.
core::string GetGLExtensionsString(const GLEntryPointSet& api)
{
    if (api.level == kGLContextLevelES20)
        return core::string(LevelOneExtensions(api));
    core::string result;
    const GLint count = ExtensionCount(api);
    for (GLint i = 0; i < count; ++i)
    {
        result += " ";
        // Entries "A" and "B" give " A B", with a leading space; a null entry adds only its space.
        result += StringOrEmpty(api.gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
    }
    return result;
}

const char* GetGLDeviceTypeSuffix(int32_t level)
{
    // Indexed by the level's number, so both tables must keep the order of GLContextLevel and hold
    // 13 entries, 0 to 12.
    static constexpr const char* kPlain[] = {
        " <OpenGL>",      " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
        " <OpenGL 3.2>",  " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
        " <OpenGL 4.3>",  " <OpenGL 4.4>",    " <OpenGL 4.5>",
    };
    static constexpr const char* kClamped[] = {
        " <OpenGL>",
        " <OpenGL ES 2.0 (no extensions)>",
        " <OpenGL ES 3.0 (no extensions)>",
        " <OpenGL ES 3.1 (no extensions)>",
        " <OpenGL ES 3.1 AEP (no extensions)>",
        " <OpenGL 3.2 (no extensions)>",
        " <OpenGL 3.3 (no extensions)>",
        " <OpenGL 4.0 (no extensions)>",
        " <OpenGL 4.1 (no extensions)>",
        " <OpenGL 4.2 (no extensions)>",
        " <OpenGL 4.3 (no extensions)>",
        " <OpenGL 4.4 (no extensions)>",
        " <OpenGL 4.5 (no extensions)>",
    };
    // Guards both tables: levels below 1 or above 12 give " <OpenGL>", even with the option set.
    // Level 2 gives " <OpenGL ES 3.0>", or " <OpenGL ES 3.0 (no extensions)>" with it.
    if (level <= kGLContextLevelNone || level > kGLContextLevelCore45)
        return kPlain[0];
    return HasCommandLineArgument(kForceClampedOption) ? kClamped[level] : kPlain[level];
}
