/*
 * Wraps single GL jobs so that callers need not repeat the capability tests, log handling and
 * rebinding around them. The functions take entry points and capabilities from the GLApi passed in
 * and keep no state of their own. A program is built by compiling and checking its shaders,
 * attaching them, letting the caller link, checking the link, then detaching and deleting the
 * shaders. Functions that delete through a name reference overwrite the name with kGLUnknownName,
 * which the attach, detach and delete functions skip just as they skip 0. Framebuffer work binds
 * through GLApi and puts the earlier bindings back before returning.
 */
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr GLenum kScaledResolveFastest = 0x90BA;  // GL_SCALED_RESOLVE_FASTEST_EXT
// Bit of shaderCaps that both draw functions test before they use an instanced entry point.
constexpr uint32_t kShaderCapsInstancing = 0x800;

// Relies on GL numbering its colour attachments consecutively: index 5 gives GL_COLOR_ATTACHMENT0
// + 2, the third attachment. Index 1 also ends in GL_NONE here, so GLBlitFramebuffer has to handle
// "keep the read buffer" before calling.
GLenum ReadBufferFor(int index)
{
    if (index == 2)
        return GL_BACK;
    if (index >= 3 && index <= 10)
        return GLenum(GL_COLOR_ATTACHMENT0 + (index - 3));
    return GL_NONE;
}

// Index 0 and any index outside the list fall to the default and blit colour alone.
GLbitfield BlitMask(int index)
{
    switch (index)
    {
        case 1: return GL_DEPTH_BUFFER_BIT;
        case 2: return GL_STENCIL_BUFFER_BIT;
        case 3: return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        default: return GL_COLOR_BUFFER_BIT;
    }
}

}  // namespace

GLenum TranslateTopology(int topology)
{
    switch (topology)
    {
        case 1: return GL_TRIANGLE_STRIP;
        case 2: return 0;
        case 3: return GL_LINES;
        case 4: return GL_LINE_STRIP;
        case 5: return GL_POINTS;
        default: return GL_TRIANGLES;
    }
}

// The instanced call needs both a count above 1 and the capability bit. Otherwise the plain call
// runs and the geometry is drawn once, whatever `instances` says.
void GLDrawArrays(GLApi& api, int topology, int first, int count, int instances)
{
    const GLEntryPoints& gl = api.GL();
    const GLenum mode = TranslateTopology(topology);
    if (instances > 1 && (api.Caps().shaderCaps & kShaderCapsInstancing) != 0)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLDrawElements(GLApi& api, int topology, size_t offset, int count, int baseVertex, int instances,
                    int indexSize)
{
    const GLEntryPoints& gl = api.GL();
    // This test comes before any GL call, so a refused draw leaves GL untouched and costs only the
    // warning.
    if (indexSize == 4 && !api.Caps().has32BitIndexBuffer)
    {
        WarningString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const GLenum mode = TranslateTopology(topology);
    const GLenum type = indexSize == 4 ? GLenum(GL_UNSIGNED_INT) : GLenum(GL_UNSIGNED_SHORT);
    // With an index buffer bound, GL reads this pointer argument as a byte offset into it, not as
    // an address. To start at the 300th 16-bit index, counted from 0, `offset` must be 600.
    const void* indices = reinterpret_cast<const void*>(offset);
    const bool instanced = instances > 1 && (api.Caps().shaderCaps & kShaderCapsInstancing) != 0;
    // Base vertex and instancing are independent, which gives four entry points. Without
    // hasDrawBaseVertex a non-zero base falls through to the two calls below, which use the
    // indices as they are stored.
    if (baseVertex != 0 && api.Caps().hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, type, indices, instances);
    else
        gl.glDrawElements(mode, count, type, indices);
}

// The program and the buffers that receive the output must already be bound, since GL rejects the
// begin call without them. The capture mode names the primitives that come out of the last vertex
// stage, while the draw mode names what goes in. The two differ under tessellation, where the
// input has to be GL_PATCHES.
void GLDrawTransformFeedback(GLApi& api, int topology, int count)
{
    const GLEntryPoints& gl = api.GL();
    const GLenum mode = TranslateTopology(topology);
    gl.glBeginTransformFeedback(mode);
    gl.glDrawArrays(api.ProgramUsesTessellation() ? GLenum(GL_PATCHES) : mode, 0, count);
    gl.glEndTransformFeedback();
}

// The clear values are set only for the buffers named in `mask`, so `color` is not read unless the
// colour bit is present. After an alpha-only clear all four colour channels are writable, whatever
// the mask was before the call.
void GLClear(GLApi& api, GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil)
{
    if (mask == 0)
        return;
    const GLEntryPoints& gl = api.GL();
    // glClear obeys the colour write mask, so masking off red, green and blue keeps their contents
    // while alpha is cleared.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // Desktop GL traditionally takes the depth as a double and ES as a float. The float form
        // is also used when the double entry point was not loaded.
        if (api.Caps().hasClearDepthf || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Returns the shader name without looking at the result. CheckShaderCompiled has to follow,
// because GL reports a failed compile only through the shader's status. The null length array
// tells GL that `source` is null-terminated.
GLuint GLCompileShader(GLApi& api, GLenum stage, const char* source)
{
    const GLEntryPoints& gl = api.GL();
    const GLuint shader = gl.glCreateShader(stage);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure the shader is gone and the caller's variable is changed, so the old name must not be
// used again. The log has to be read before GLDeleteShader, which would discard it.
bool CheckShaderCompiled(GLApi& api, GLuint& shader)
{
    const GLEntryPoints& gl = api.GL();
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    CountGLProgramFailure();
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // The log is read into a buffer of the length GL reported (bounded).
        std::vector<char> log(size_t(std::min(length, 1 << 20)) + 1, '\0');
        // One extra zeroed byte keeps the text terminated whatever GL writes. A reported length of
        // 200 gives a buffer of 201 and a limit of 200, and lengths above 1 << 20 are cut there.
        gl.glGetShaderInfoLog(shader, GLsizei(log.size() - 1), nullptr, log.data());
        ErrorStringMsg("%s\n", log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    GLDeleteShader(api, shader);
    return false;
}

// Stages that are not used are passed as 0. A shader that failed its check holds kGLUnknownName
// and is skipped too, so the program is still created and the fault shows up at link time or
// later.
GLuint GLCreateProgram(GLApi& api, GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs)
{
    const GLEntryPoints& gl = api.GL();
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : {vs, tcs, tes, gs, fs})
        if (shader != 0 && shader != kGLUnknownName)
            gl.glAttachShader(program, shader);
    return program;
}

GLuint GLCreateEmptyProgram(GLApi& api)
{
    return api.GL().glCreateProgram();
}

// Takes the same names as GLCreateProgram and skips the same values. GL keeps a deleted shader
// alive while it is attached to a program, so its storage is released only once it is detached.
void GLDetachShaders(GLApi& api, GLuint program, GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs)
{
    const GLEntryPoints& gl = api.GL();
    for (GLuint shader : {vs, tcs, tes, gs, fs})
        if (shader != 0 && shader != kGLUnknownName)
            gl.glDetachShader(program, shader);
}

bool CheckProgramLinked(GLApi& api, GLuint& program)
{
    const GLEntryPoints& gl = api.GL();
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    CountGLProgramFailure();
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        std::vector<char> log(size_t(std::min(length, 1 << 20)) + 1, '\0');
        gl.glGetProgramInfoLog(program, GLsizei(log.size() - 1), nullptr, log.data());
        ErrorStringMsg("-------- GLSL link error: %s\n\n", log.data());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    // GL only marks a program for deletion while it is current. Unbinding through GLApi first lets
    // the delete take effect at once and keeps GLApi informed of the change.
    api.UseProgram(0);
    gl.glDeleteProgram(program);
    program = kGLUnknownName;
    return false;
}

void GLDeleteShader(GLApi& api, GLuint& shader)
{
    if (shader == 0 || shader == kGLUnknownName)
        return;
    api.GL().glDeleteShader(shader);
    shader = kGLUnknownName;
}

// The array follows the kind numbers, so a new kind needs its entry at the matching position and a
// larger kGLObjectLabelKindCount. Kind 7, for instance, gives GL_TEXTURE.
GLenum GetObjectLabelType(int kind)
{
    static constexpr GLenum kIds[kGLObjectLabelKindCount] = {GL_BUFFER_OBJECT_EXT,
                                                             GL_SHADER_OBJECT_EXT,
                                                             GL_PROGRAM_OBJECT_EXT,
                                                             GL_VERTEX_ARRAY_OBJECT_EXT,
                                                             GL_QUERY_OBJECT_EXT,
                                                             GL_TRANSFORM_FEEDBACK,
                                                             GL_SAMPLER,
                                                             GL_TEXTURE,
                                                             GL_RENDERBUFFER,
                                                             GL_FRAMEBUFFER};
    return kind >= 0 && kind < kGLObjectLabelKindCount ? kIds[kind] : 0;
}

void GLSetObjectLabel(GLApi& api, int kind, GLuint name, const char* label)
{
    const GLenum identifier = GetObjectLabelType(kind);
    if (!api.Caps().hasDebugLabels || identifier == 0 || label == nullptr)
        return;
    const GLEntryPoints& gl = api.GL();
    // The length 0 tells GL that the label is null-terminated. The entry point is tested as well
    // as the capability.
    if (gl.glLabelObject != nullptr)
        gl.glLabelObject(identifier, name, 0, label);
}

GLuint GLCreateRenderbuffer(GLApi& api, GLenum internalFormat, int samples, int width, int height)
{
    const GLEntryPoints& gl = api.GL();
    // GL holds an error until it is asked for. Checking here reports older errors under their own
    // label, so that the check after the allocation speaks for the storage call.
    CheckGLError(gl, "OPENGL: before renderbuffer storage");
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples > 1 && api.Caps().hasMultiSample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    // Unbound before the result is checked, so both the success and the failure path leave no
    // renderbuffer bound.
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!CheckGLError(gl, "OPENGL: renderbuffer storage"))
    {
        gl.glDeleteRenderbuffers(1, &name);
        return 0;
    }
    return name;
}

void GLDeleteRenderbuffer(GLApi& api, GLuint& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLUnknownName)
        return;
    const GLEntryPoints& gl = api.GL();
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLUnknownName;
}

// Copies `from` of the source to `to` of the destination. Equal sizes use nearest filtering and
// differing sizes linear, except that a multisampled source needs either the scaled-resolve filter
// or a detour through `intermediate`. That framebuffer must cover the source rectangle at its
// original coordinates. The previous draw and read bindings return at the end, an unknown one as
// 0.
void GLBlitFramebuffer(GLApi& api, GLuint source, int readBufferIndex, GLuint destination, GLuint intermediate,
                       const GLBlitRect& from, const GLBlitRect& to, int maskIndex)
{
    if (!api.Caps().hasBlitFramebuffer)
        return;
    const GLEntryPoints& gl = api.GL();
    const GLuint draw = api.GetFramebufferBinding(GLFramebufferTarget::Draw);
    const GLuint read = api.GetFramebufferBinding(GLFramebufferTarget::Read);
    // GL_SAMPLE_BUFFERS describes the framebuffer bound for drawing, so the source is bound there
    // briefly just to learn whether it is multisampled.
    api.BindFramebuffer(GLFramebufferTarget::Draw, source);
    GLint sampleBuffers = 0;
    gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    const bool sameSize = from.width == to.width && from.height == to.height;
    const bool scaledMultisample = !sameSize && sampleBuffers > 0;
    GLenum filter = sameSize ? GLenum(GL_NEAREST) : GLenum(GL_LINEAR);
    if (scaledMultisample)
        filter = kScaledResolveFastest;
    // Must be read before the source is bound for reading, as the read buffer belongs to the
    // framebuffer then bound.
    GLint readBuffer = GL_NONE;
    gl.glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    api.BindFramebuffer(GLFramebufferTarget::Read, source);
    // The default framebuffer has no colour attachments, so source 0 reads the back buffer
    // whatever the index, unless index 1 leaves the choice alone.
    if (readBufferIndex != 1)
        gl.glReadBuffer(source == 0 ? GLenum(GL_BACK) : ReadBufferFor(readBufferIndex));
    const GLbitfield mask = BlitMask(maskIndex);
    // GL takes corners rather than sizes: x 10 with width 100 ends at 110.
    const GLint x1 = from.x + from.width;
    const GLint y1 = from.y + from.height;
    if (scaledMultisample && !api.Caps().hasScaledMultisampleResolve && intermediate != 0)
    {
        // Resolved at its own size first, then scaled from the single-sample copy.
        api.BindFramebuffer(GLFramebufferTarget::Draw, intermediate);
        // GL resolves samples only between rectangles of equal size, so both sides use the source
        // coordinates. The second blit then reads single-sample data and may scale with linear
        // filtering.
        gl.glBlitFramebuffer(from.x, from.y, x1, y1, from.x, from.y, x1, y1, mask, GL_NEAREST);
        api.BindFramebuffer(GLFramebufferTarget::Read, intermediate);
        filter = GL_LINEAR;
    }
    api.BindFramebuffer(GLFramebufferTarget::Draw, destination);
    gl.glBlitFramebuffer(from.x, from.y, x1, y1, to.x, to.y, to.x + to.width, to.y + to.height, mask, filter);
    api.BindFramebuffer(GLFramebufferTarget::Read, read == kGLUnknownName ? 0 : read);
    // Puts back the value saved above on the framebuffer it was read from. This matters when that
    // framebuffer is also the source, whose read buffer was changed for the blit. Index 1 changed
    // nothing, so nothing is restored.
    if (readBufferIndex != 1 && read != kGLUnknownName && read != 0)
        gl.glReadBuffer(GLenum(readBuffer));
    api.BindFramebuffer(GLFramebufferTarget::Draw, draw == kGLUnknownName ? 0 : draw);
}

void GLBlitFramebufferSameSize(GLApi& api, GLuint source, int readBufferIndex, GLuint destination, int width,
                               int height, int maskIndex)
{
    if (!api.Caps().hasBlitFramebuffer)
        return;
    // Using one rectangle for both sides keeps the blit on the nearest-filter path, where an
    // intermediate is never needed.
    const GLBlitRect rect{0, 0, width, height};
    GLBlitFramebuffer(api, source, readBufferIndex, destination, 0, rect, rect, maskIndex);
}

// Without the entry point the default answer, GL_NONE and name 0, is returned. GL_FRAMEBUFFER in
// the queries means the draw target, which is why the framebuffer is bound there.
GLFramebufferAttachmentInfo GLQueryFramebufferAttachment(GLApi& api, GLuint framebuffer, GLenum attachment)
{
    GLFramebufferAttachmentInfo info;
    const GLEntryPoints& gl = api.GL();
    if (gl.glGetFramebufferAttachmentParameteriv == nullptr)
        return info;
    const GLuint draw = api.GetFramebufferBinding(GLFramebufferTarget::Draw);
    api.BindFramebuffer(GLFramebufferTarget::Draw, framebuffer);
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                             &info.objectType);
    // With nothing attached there is no name to ask for, so objectName keeps its 0.
    if (info.objectType != GL_NONE)
        gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                 &info.objectName);
    api.BindFramebuffer(GLFramebufferTarget::Draw, draw == kGLUnknownName ? 0 : draw);
    return info;
}

// Binds nothing itself: the caller must have the default framebuffer bound, or the numbers
// describe another one.
GLDefaultFramebufferInfo GLQueryDefaultFramebuffer(GLApi& api)
{
    GLDefaultFramebufferInfo info;
    const GLEntryPoints& gl = api.GL();
    gl.glGetIntegerv(GL_RED_BITS, &info.redBits);
    gl.glGetIntegerv(GL_GREEN_BITS, &info.greenBits);
    gl.glGetIntegerv(GL_BLUE_BITS, &info.blueBits);
    gl.glGetIntegerv(GL_ALPHA_BITS, &info.alphaBits);
    gl.glGetIntegerv(GL_DEPTH_BITS, &info.depthBits);
    gl.glGetIntegerv(GL_STENCIL_BITS, &info.stencilBits);
    if (api.Caps().hasMultiSample)
    {
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &info.sampleBuffers);
        gl.glGetIntegerv(GL_SAMPLES, &info.samples);
    }
    if (api.Caps().hasCoverageSampleNV)
    {
        gl.glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &info.coverageSamples);
        gl.glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &info.coverageBuffers);
    }
    return info;
}

void GLSetDrawBuffers(GLApi& api, int count, const GLenum* list)
{
    const GLEntryPoints& gl = api.GL();
    if (count <= 0 || list == nullptr)
        return;
    // ES has no single-buffer glDrawBuffer, so even a list of one goes through glDrawBuffers
    // there, as it does where the entry point was not loaded.
    if (count > 1 || IsGLESLevel(api.Level()) || gl.glDrawBuffer == nullptr)
        gl.glDrawBuffers(count, list);
    else
        gl.glDrawBuffer(list[0]);
}

const char* GLGetString(GLApi& api, int which)
{
    if (which < 0 || which > 3)
        return "";
    // The four string names are consecutive in GL, starting at GL_VENDOR, so index 2 gives
    // GL_VERSION.
    const GLubyte* text = api.GL().glGetString(GLenum(GL_VENDOR + which));
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// A flush hands the queued commands over and returns, while a finish blocks until GL has completed
// them.
void GLSubmit(GLApi& api, int kind)
{
    if (kind == 0)
        api.GL().glFlush();
    else if (kind == 1)
        api.GL().glFinish();
}
