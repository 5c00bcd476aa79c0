#pragma once
// One GL task each, on a context's GLApi: draws with the engine's topologies and index sizes,
// clears, shader and program building with their failure logs, object labels, renderbuffers,
// framebuffer blits (scaled multisample sources through an intermediate where the context cannot
// resolve and scale at once), string queries and submission. They keep the state cache right
// where they touch cached state (framebuffer bindings).

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLApi.h"

// Engine topologies: 0 triangles, 1 triangle strip, 2 quads (no GL form: 0), 3 lines, 4 line
// strip, 5 points; other values give triangles.
GLenum TranslateTopology(int topology);
inline constexpr int kGLTopologyPoints = 5;

void GLDrawArrays(GLApi& api, int topology, int first, int count, int instances);
// `indexSize` 4 draws 32-bit indices (refused, with a warning, where the context has none), else
// 16-bit; a base vertex is dropped where the context cannot offset indices.
void GLDrawElements(GLApi& api, int topology, size_t offset, int count, int baseVertex, int instances,
                    int indexSize);
// glBeginTransformFeedback, glDrawArrays of `count` vertices from 0 (patches for a program that
// tessellates), glEndTransformFeedback.
void GLDrawTransformFeedback(GLApi& api, int topology, int count);
// Nothing for mask 0; `alphaOnly` clears only alpha. Colour, depth and stencil by GL's bits.
void GLClear(GLApi& api, GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil);

GLuint GLCompileShader(GLApi& api, GLenum stage, const char* source);
// True when compiled; otherwise the info log is logged (or "GLSL compilation failed, no infolog
// provided"), the shader deleted and the name made kGLUnknownName.
bool CheckShaderCompiled(GLApi& api, GLuint& shader);
// A program with the non-zero shaders attached (vertex, tessellation control and evaluation,
// geometry, fragment), not yet linked.
GLuint GLCreateProgram(GLApi& api, GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs);
// A program with nothing attached.
GLuint GLCreateEmptyProgram(GLApi& api);
// Detaches the non-zero shaders (after linking, so that deleting them frees them).
void GLDetachShaders(GLApi& api, GLuint program, GLuint vs, GLuint tcs, GLuint tes, GLuint gs, GLuint fs);
// True when linked; otherwise "-------- GLSL link error: <log>" (or the no-log text) is logged and
// the program deleted (made kGLUnknownName).
bool CheckProgramLinked(GLApi& api, GLuint& program);
void GLDeleteShader(GLApi& api, GLuint& shader);

// Object kinds: 0 buffer, 1 shader, 2 program, 3 vertex array, 4 query, 5 transform feedback,
// 6 sampler, 7 texture, 8 renderbuffer, 9 framebuffer. The identifier GL labels a kind's objects
// under (0 for a kind outside the list); labels are set only with debug labels.
inline constexpr int kGLObjectLabelKindCount = 10;
GLenum GetObjectLabelType(int kind);
void GLSetObjectLabel(GLApi& api, int kind, GLuint name, const char* label);

// A renderbuffer of the format, multisampled when `samples` > 1 and the context multisamples; 0,
// with the GL error logged, when GL refuses the storage.
GLuint GLCreateRenderbuffer(GLApi& api, GLenum internalFormat, int samples, int width, int height);
void GLDeleteRenderbuffer(GLApi& api, GLuint& renderbuffer);

// Blit mask indices: 0 colour, 1 depth, 2 stencil, 3 colour and depth. Read-buffer index 1 keeps
// the source's read buffer, 0 none, 2 the back buffer, 3..10 colour attachments 0..7.
inline constexpr int kGLBlitColor = 0;
inline constexpr int kGLReadBufferColor0 = 3;
struct GLBlitRect
{
    int x, y, width, height;
};
void GLBlitFramebuffer(GLApi& api, GLuint source, int readBufferIndex, GLuint destination, GLuint intermediate,
                       const GLBlitRect& from, const GLBlitRect& to, int maskIndex);

// The same blit over (0, 0, width, height) on both sides, with no intermediate; only where the
// context blits framebuffers.
void GLBlitFramebufferSameSize(GLApi& api, GLuint source, int readBufferIndex, GLuint destination, int width,
                               int height, int maskIndex);

// What is attached at `attachment` of a framebuffer: GL's object type (GL_NONE, GL_TEXTURE or
// GL_RENDERBUFFER) and the object's name. The draw binding is restored afterwards.
struct GLFramebufferAttachmentInfo
{
    GLint objectType = 0;
    GLint framebufferTarget = GL_FRAMEBUFFER;
    GLint objectName = 0;
    GLint reserved[2] = {};
};
GLFramebufferAttachmentInfo GLQueryFramebufferAttachment(GLApi& api, GLuint framebuffer, GLenum attachment);

// The bound (default) framebuffer's bit depths and samples; the sample counts only where the
// context multisamples, the coverage ones only with coverage sampling. Zero when not asked.
struct GLDefaultFramebufferInfo
{
    GLint redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    GLint depthBits = 0, stencilBits = 0;
    GLint sampleBuffers = 0, samples = 0;
    GLint coverageSamples = 0, coverageBuffers = 0;
};
GLDefaultFramebufferInfo GLQueryDefaultFramebuffer(GLApi& api);

// glDrawBuffers(count, list) with more than one buffer or at ES levels, else glDrawBuffer(list[0]).
void GLSetDrawBuffers(GLApi& api, int count, const GLenum* list);

// 0 vendor, 1 renderer, 2 version, 3 extensions; "" for a null answer or another index.
const char* GLGetString(GLApi& api, int which);
// 0 flush, 1 finish, anything else nothing.
void GLSubmit(GLApi& api, int kind);
