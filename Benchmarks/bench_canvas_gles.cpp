// The OpenGL ES side of bench_canvas: the device on llvmpipe and the plain GL draw of the overlay
// quads (the "UI/Default" text compiled by hand, one vertex and one index buffer, one glDrawElements
// per run). Kept apart from the canvas side, whose mesh headers do not mix with the device's.
#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/GlslProgramText.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4.h"

struct BenchRawCanvas
{
    GLuint program = 0, vertices = 0, indices = 0;
    GLint objectToWorld = -1, viewProjection = -1, mainTex = -1, sampleAdd = -1;
};

namespace
{
const GLEntryPoints& GL(GfxDevice& device)
{
    return static_cast<GfxDeviceGLES&>(device).Api().GL();
}
} // namespace

std::unique_ptr<GfxDevice> BenchMakeCanvasDevice(int side)
{
    std::unique_ptr<GfxDeviceGLES> device(new GfxDeviceGLES());
    if (!device->Init(kGLContextLevelES30, side, side))
        return nullptr;
    return device;
}

BenchRawCanvas* BenchMakeRawCanvas(GfxDevice& device, const std::string& glslText, const void* vertices,
                                   size_t vertexBytes, const uint16_t* indices, size_t indexCount)
{
    const GLEntryPoints& gl = GL(device);
    const GlslStageSources stages = SplitGlslStages(glslText);
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const std::string* sources[2] = {&stages.stage[kGlslStageVertex], &stages.stage[kGlslStageFragment]};
    auto raw = std::make_unique<BenchRawCanvas>();
    raw->program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint stage = gl.glCreateShader(kinds[i]);
        const char* source = sources[i]->c_str();
        gl.glShaderSource(stage, 1, &source, nullptr);
        gl.glCompileShader(stage);
        gl.glAttachShader(raw->program, stage);
        gl.glDeleteShader(stage);
    }
    gl.glBindAttribLocation(raw->program, 0, "in_POSITION0");
    gl.glBindAttribLocation(raw->program, 1, "in_COLOR0");
    gl.glBindAttribLocation(raw->program, 2, "in_TEXCOORD0");
    gl.glLinkProgram(raw->program);
    GLint linked = GL_FALSE;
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
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint16_t)), indices,
                    GL_STATIC_DRAW);
    // The device's shadow no longer matches what was bound by hand.
    device.InvalidateState();
    return raw.release();
}

uint32_t BenchBoundFramebuffer(GfxDevice& device)
{
    GLint bound = 0;
    GL(device).glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return uint32_t(bound);
}

void BenchDrawRawCanvas(GfxDevice& device, const BenchRawCanvas& raw, uint32_t framebuffer, int side,
                        TextureID texture, const uint32_t* runs, size_t runCount)
{
    const GLEntryPoints& gl = GL(device);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glViewport(0, 0, side, side);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glUseProgram(raw.program);
    // The canvas's origin is the display's centre, one unit a pixel.
    Matrix4x4f identity, projection;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4fSetIdentity(projection);
    projection.Get(0, 0) = 2.0f / float(side);
    projection.Get(1, 1) = 2.0f / float(side);
    gl.glUniformMatrix4fv(raw.objectToWorld, 1, GL_FALSE, identity.m_Data);
    gl.glUniformMatrix4fv(raw.viewProjection, 1, GL_FALSE, projection.m_Data);
    const float zero[4] = {0, 0, 0, 0};
    gl.glUniform4fv(raw.sampleAdd, 1, zero);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, GLuint(uintptr_t(device.GetNativeTexturePointer(texture))));
    gl.glUniform1i(raw.mainTex, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, raw.vertices);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.indices);
    size_t first = 0;
    for (size_t r = 0; r < runCount; ++r)
    {
        gl.glDrawElements(GL_TRIANGLES, GLsizei(runs[r]), GL_UNSIGNED_SHORT,
                          reinterpret_cast<const void*>(first * sizeof(uint16_t)));
        first += runs[r];
    }
}

void BenchFinishGL(GfxDevice& device)
{
    GL(device).glFinish();
}

void BenchReadFramebuffer(GfxDevice& device, uint32_t framebuffer, int side, uint8_t* rgba)
{
    const GLEntryPoints& gl = GL(device);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
