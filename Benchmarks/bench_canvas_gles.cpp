// The OpenGL ES side of the canvas frame benchmarks (BenchCanvasGles.h): the device on llvmpipe and
// the plain GL draws of canvas quads ("UI/Default" compiled by hand, one vertex and one index buffer,
// one glDrawElements per run). Kept apart from the canvas side, whose mesh headers do not mix with
// the device's.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Benchmarks/BenchCanvasGles.h"
#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4.h"

// Draws canvas quads with bare GL calls on the engine's GLES device, to set beside the canvas's
// own rendering. BenchMakeRawCanvas links the program and uploads the geometry once; each draw
// function then sets its whole state through BindRawCanvas and issues one glDrawElements per run.
// One draw path takes consecutive index counts under a single texture, the other takes runs that
// carry their own texture, stencil and sample-add. The functions that build or read buffers
// invalidate the device's cached state afterwards, because they bind behind its back.
struct BenchRawCanvas
{
    GLuint program = 0, vertices = 0, indices = 0;
    // GL reports a missing uniform as -1 and ignores uploads to it, so a shader that lacks one of
    // these still draws.
    GLint objectToWorld = -1, viewProjection = -1, mainTex = -1, sampleAdd = -1;
    BenchRawLayout layout;
};

namespace
{
const GLEntryPoints& GL(GfxDevice& device)
{
    // The cast is unchecked: the device must be a GfxDeviceGLES, such as BenchMakeCanvasDevice
    // returns.
    return static_cast<GfxDeviceGLES&>(device).Api().GL();
}
} // namespace

std::unique_ptr<GfxDevice> BenchMakeCanvasDevice(int side)
{
    std::unique_ptr<GfxDeviceGLES> device(new GfxDeviceGLES());
    // On failure the half-made device is destroyed by its unique_ptr and the caller gets null.
    if (!device->Init(kGLContextLevelES30, side, side))
        return nullptr;
    return device;
}

BenchRawCanvas* BenchMakeRawCanvas(GfxDevice& device, const std::string& glslText, const void* vertices,
                                   size_t vertexBytes, const uint16_t* indices, size_t indexCount,
                                   BenchRawLayout layout)
{
    const GLEntryPoints& gl = GL(device);
    const GlslStageSources stages = SplitGlslStages(glslText);
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const std::string* sources[2] = {&stages.stage[kGlslStageVertex], &stages.stage[kGlslStageFragment]};
    auto raw = std::make_unique<BenchRawCanvas>();
    raw->layout = layout;
    raw->program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint stage = gl.glCreateShader(kinds[i]);
        const char* source = sources[i]->c_str();
        gl.glShaderSource(stage, 1, &source, nullptr);
        gl.glCompileShader(stage);
        gl.glAttachShader(raw->program, stage);
        // The shader is still attached, so GL only marks it here and frees it with the program.
        gl.glDeleteShader(stage);
    }
    // Attribute locations take effect at link time, so they are set before it. BindRawCanvas feeds
    // the same slots 0, 1 and 2.
    gl.glBindAttribLocation(raw->program, 0, "in_POSITION0");
    gl.glBindAttribLocation(raw->program, 1, "in_COLOR0");
    gl.glBindAttribLocation(raw->program, 2, "in_TEXCOORD0");
    gl.glLinkProgram(raw->program);
    GLint linked = GL_FALSE;
    // Compile status is not queried: a stage that failed to compile makes the link fail, which
    // returns null.
    gl.glGetProgramiv(raw->program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        gl.glDeleteProgram(raw->program);
        return nullptr;
    }
    raw->objectToWorld = gl.glGetUniformLocation(raw->program, "durez_ObjectToWorld");
    raw->viewProjection = gl.glGetUniformLocation(raw->program, "durez_MatrixVP");
    raw->mainTex = gl.glGetUniformLocation(raw->program, "_MainTex");
    raw->sampleAdd = gl.glGetUniformLocation(raw->program, "_TextureSampleAdd");
    gl.glGenBuffers(1, &raw->vertices);
    gl.glBindBuffer(GL_ARRAY_BUFFER, raw->vertices);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), vertices, GL_STATIC_DRAW);
    gl.glGenBuffers(1, &raw->indices);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw->indices);
    // Indices are 16-bit, so they reach vertices 0 to 65535; six of them take 12 bytes.
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint16_t)), indices,
                    GL_STATIC_DRAW);
    // The device's shadow no longer matches what was bound by hand.
    device.InvalidateState();
    // Ownership passes to the caller.
    return raw.release();
}

uint32_t BenchBoundFramebuffer(GfxDevice& device)
{
    GLint bound = 0;
    GL(device).glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return uint32_t(bound);
}

namespace
{
// The program, its matrices and sample-add, the vertex layout (position, colour, first texture
// coordinate at the raw canvas's offsets) and both buffers bound for drawing into the framebuffer.
void BindRawCanvas(const GLEntryPoints& gl, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                   const Matrix4x4f& projection)
{
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glViewport(0, 0, side, side);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    // Alpha is weighted by itself like the colours: source alpha 0.5 over destination alpha 1
    // gives 0.25 + 0.5 = 0.75.
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glUseProgram(raw.program);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    gl.glUniformMatrix4fv(raw.objectToWorld, 1, GL_FALSE, identity.m_Data);
    gl.glUniformMatrix4fv(raw.viewProjection, 1, GL_FALSE, projection.m_Data);
    const float zero[4] = {0, 0, 0, 0};
    // BenchDrawRawRuns starts its cached sample-add at zero and relies on this upload.
    gl.glUniform4fv(raw.sampleAdd, 1, zero);
    gl.glActiveTexture(GL_TEXTURE0);
    // A sampler takes the unit's index, not the GL_TEXTURE0 enum. Unit 0 stays active, so the
    // callers' glBindTexture reaches this sampler.
    gl.glUniform1i(raw.mainTex, 0);
    // Bound before the pointer calls, because each glVertexAttribPointer captures the current
    // array buffer; its pointer argument is then a byte offset.
    gl.glBindBuffer(GL_ARRAY_BUFFER, raw.vertices);
    const BenchRawLayout& layout = raw.layout;
    const auto stride = GLsizei(layout.stride);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl.glEnableVertexAttribArray(1);
    // Normalised bytes: 255 reaches the shader as 1.0.
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(uintptr_t(layout.colour)));
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(uintptr_t(layout.uv)));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.indices);
}

GLuint NativeTexture(GfxDevice& device, TextureID texture)
{
    // The returned pointer carries the GL texture name as its integer value.
    return GLuint(uintptr_t(device.GetNativeTexturePointer(texture)));
}

// The engine's comparison and stencil operation codes in GL's terms.
GLenum CompareFunction(int32_t code)
{
    static const GLenum kFunctions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // Codes outside the table pass every pixel.
    return code >= 0 && code < 9 ? kFunctions[code] : GL_ALWAYS;
}

GLenum StencilOperation(int32_t code)
{
    static const GLenum kOperations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                         GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return code >= 0 && code < 8 ? kOperations[code] : GL_KEEP;
}

void ApplyStencil(const GLEntryPoints& gl, const BenchRawStencil& stencil)
{
    // Codes 0 and 8 both mean "always", so they need the stencil test only when an operation
    // writes. Compare 8 with operation 2 enables it and replaces on each pixel; compare 8 with
    // operation 0 disables it.
    const bool tests = stencil.compare != 8 && stencil.compare != 0;
    if (tests || stencil.operation != 0)
    {
        gl.glEnable(GL_STENCIL_TEST);
        gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, CompareFunction(stencil.compare), stencil.reference,
                                 GLuint(stencil.readMask));
        gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, StencilOperation(stencil.operation));
        gl.glStencilMask(GLuint(stencil.writeMask));
    }
    else
    {
        gl.glDisable(GL_STENCIL_TEST);
    }
    // For example 15 writes all channels, 14 leaves alpha untouched and 0 writes no colour.
    const int32_t mask = stencil.colorMask;
    // The engine's colour mask bits: alpha 1, blue 2, green 4, red 8.
    gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
}
} // namespace

void BenchDrawRawCanvas(GfxDevice& device, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                        TextureID texture, const uint32_t* runs, size_t runCount)
{
    const GLEntryPoints& gl = GL(device);
    // The canvas's origin is the display's centre, one unit a pixel.
    Matrix4x4f projection;
    Matrix4x4fSetIdentity(projection);
    // With a side of 800, x = 400 maps to clip coordinate 1 and x = -400 to -1.
    projection.Get(0, 0) = 2.0f / float(side);
    projection.Get(1, 1) = 2.0f / float(side);
    BindRawCanvas(gl, raw, framebuffer, side, projection);
    gl.glBindTexture(GL_TEXTURE_2D, NativeTexture(device, texture));
    // Runs lie back to back in the index buffer: counts {6, 12} draw from index 0, then from index
    // 6, which is byte 12.
    size_t first = 0;
    for (size_t r = 0; r < runCount; ++r)
    {
        gl.glDrawElements(GL_TRIANGLES, GLsizei(runs[r]), GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(first * sizeof(uint16_t)));
        first += runs[r];
    }
}

// Changes stencil, texture and sample-add only when a run differs from the one before. Each run
// names its own first index, so runs need not be contiguous.
void BenchDrawRawRuns(GfxDevice& device, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                      const Matrix4x4f& projection, const BenchRawRun* runs, size_t runCount)
{
    const GLEntryPoints& gl = GL(device);
    BindRawCanvas(gl, raw, framebuffer, side, projection);
    TextureID bound = 0;
    float sampleAdd[4] = {0, 0, 0, 0};
    // Null until the first run, which therefore always applies its stencil and colour mask.
    const BenchRawStencil* stencil = nullptr;
    for (size_t r = 0; r < runCount; ++r)
    {
        const BenchRawRun& run = runs[r];
        // Compares raw bytes, and keeps a pointer into the caller's runs rather than a copy.
        if (stencil == nullptr || std::memcmp(stencil, &run.stencil, sizeof(run.stencil)) != 0)
        {
            ApplyStencil(gl, run.stencil);
            stencil = &run.stencil;
        }
        if (run.texture != bound)
        {
            gl.glBindTexture(GL_TEXTURE_2D, NativeTexture(device, run.texture));
            bound = run.texture;
        }
        if (std::memcmp(sampleAdd, run.sampleAdd, sizeof(sampleAdd)) != 0)
        {
            gl.glUniform4fv(raw.sampleAdd, 1, run.sampleAdd);
            std::memcpy(sampleAdd, run.sampleAdd, sizeof(sampleAdd));
        }
        gl.glDrawElements(GL_TRIANGLES, GLsizei(run.indexCount), GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(size_t(run.firstIndex) * sizeof(uint16_t)));
    }
    // The masks also limit later clears and draws, so they are opened again for whoever uses the
    // context next.
    gl.glDisable(GL_STENCIL_TEST);
    gl.glStencilMask(0xFF);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Copies the first bytes of a buffer to out. Returns false for a null buffer, one without a data
// buffer, a zero size or a failed map.
bool BenchReadBuffer(GfxDevice& device, GfxBuffer* buffer, size_t bytes, void* out)
{
    auto* gles = static_cast<BufferGLES*>(buffer);
    if (gles == nullptr || gles->dataBuffer == nullptr || bytes == 0)
        return false;
    const GLEntryPoints& gl = GL(device);
    // The copy-read target leaves the vertex and index bindings alone.
    gl.glBindBuffer(GL_COPY_READ_BUFFER, gles->dataBuffer->GetName());
    const void* mapped = gl.glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(out, mapped, bytes);
    // glUnmapBuffer returns false if the contents were lost while mapped, so out may already be
    // written when the result is false.
    const bool unmapped = mapped != nullptr && gl.glUnmapBuffer(GL_COPY_READ_BUFFER) == GL_TRUE;
    gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    device.InvalidateState();
    return unmapped;
}

void BenchFinishGL(GfxDevice& device)
{
    // Blocks until the GPU has completed every command issued so far.
    GL(device).glFinish();
}

void BenchReadFramebuffer(GfxDevice& device, uint32_t framebuffer, int side, uint8_t* rgba)
{
    const GLEntryPoints& gl = GL(device);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // rgba must hold side * side * 4 bytes, 262144 for a side of 256. GL returns the bottom row
    // first.
    gl.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
