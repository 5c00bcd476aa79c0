/*
 * Builds the GLSL text for a small textured-triangle program, compiles and links it, and draws
 * with it. CreateBlitProgram fills a BlitProgramGLES record with the program, its uniform
 * locations, two buffers and four state objects, and the draw functions read that record. BlitRect
 * turns a pixel rectangle into an offset and scale and wraps BlitScaled in a viewport and scissor
 * change, while Blit passes the whole texture. Both end in BlitScaled, which does nothing until
 * the record has a program. The GL calls need the context that made the record to be current.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The first placeholder takes the version line, because GLSL accepts #version only ahead of all
// other code; the second takes the macros that hide the differences between dialects.
constexpr char kVertexFormat[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
    "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
    "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The two later placeholders take an optional helper function and the output expression. Only
// kDefines defines DECLARE_FRAG_COLOR, so the ES 2.0 text skips the declaration and writes the
// built-in gl_FragColor.
constexpr char kFragmentFormat[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
constexpr char kES2Defines[] =
    "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR "
    "gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
constexpr char kDefines[] =
    "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 "
    "fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
// step() yields 0 or 1 per channel, so mix() picks the linear or the power branch without an if.
// For c = 0.002 the result is 0.002 * 12.92 = 0.0258.
constexpr char kToSRGB[] =
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
    "step(vec3(0.003130), c));\n}\n";

// One triangle over the clip square: (x, y, u, v), u and v running 0..1 across the square.
constexpr float kVertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
// 16-bit to match the GL_UNSIGNED_SHORT that BlitScaled passes to glDrawElements.
constexpr uint16_t kIndices[3] = {0, 1, 2};

// Formats twice: the first pass only measures, the second writes. A format with two placeholders
// ignores c and d, but one that reads them must not be given null, which is why BlitShaderText
// passes "" when there is no helper function.
std::string FormatText(const char* format, const char* a, const char* b, const char* c = nullptr,
                       const char* d = nullptr)
{
    const int size = std::snprintf(nullptr, 0, format, a, b, c, d);
    if (size <= 0)
        return std::string();
    // One extra char for the terminator snprintf writes; the returned string leaves it out.
    std::vector<char> text(size_t(size) + 1);
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    return std::string(text.data(), size_t(size));
}

}  // namespace

std::string BlitShaderText(GLContextLevel level, int stage, bool keepAlpha, bool toSRGB)
{
    // ES 2.0 gets no version line, so its text starts with an empty line and is compiled as GLSL
    // ES 1.00.
    const char* version = level == kGLContextLevelES20 ? "" : IsGLDesktopLevel(level) ? "#version 150" : "#version 300 es";
    const char* defines = level == kGLContextLevelES20 ? kES2Defines : kDefines;
    if (stage == 0)
        return FormatText(kVertexFormat, version, defines);
    // Without keepAlpha the output alpha is forced to 1. The sRGB conversion touches only rgb, so
    // a kept alpha passes through unchanged.
    const char* output = toSRGB ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    return FormatText(kFragmentFormat, version, defines, toSRGB ? kToSRGB : "", output);
}

// A record holds one variant. When it already has a program, keepAlpha and toSRGB are ignored, so
// another variant needs its own record or a DestroyBlitProgram first.
bool CreateBlitProgram(BlitProgramGLES& record, GfxDeviceGLES& device, bool keepAlpha, bool toSRGB)
{
    if (record.program != 0)
        return true;
    GLApi& api = device.Api();
    const GLEntryPoints& gl = api.GL();
    const std::string vsText = BlitShaderText(api.Level(), 0, keepAlpha, toSRGB);
    const std::string fsText = BlitShaderText(api.Level(), 4, keepAlpha, toSRGB);
    GLuint vs = GLCompileShader(api, GL_VERTEX_SHADER, vsText.c_str());
    GLuint fs = GLCompileShader(api, GL_FRAGMENT_SHADER, fsText.c_str());
    const bool compiled = CheckShaderCompiled(api, vs) && CheckShaderCompiled(api, fs);
    if (!compiled)
    {
        GLDeleteShader(api, vs);
        GLDeleteShader(api, fs);
        ErrorString("OPENGL: the blit program's shaders do not compile; blits draw nothing");
        return false;
    }
    GLuint program = GLCreateProgram(api, vs, 0, 0, 0, fs);
    // An attribute binding takes effect at the next link, so this has to precede glLinkProgram.
    // BlitScaled relies on location 0.
    gl.glBindAttribLocation(program, 0, "vertex");
    gl.glLinkProgram(program);
    GLDeleteShader(api, vs);
    GLDeleteShader(api, fs);
    if (!CheckProgramLinked(api, program))
        return false;
    // Set only after a successful link, since a non-zero program is what marks the record as
    // usable to BlitScaled and to a repeated create.
    record.program = program;
    record.texLocation = gl.glGetUniformLocation(program, "tex");
    record.uvOffsetAndScaleLocation = gl.glGetUniformLocation(program, "uvOffsetAndScale");

    gl.glGenBuffers(1, &record.vertexBuffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glGenBuffers(1, &record.indexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, record.indexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The state objects are made once here, so that a draw only has to apply them.
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 0;
    GfxStencilState stencil;
    stencil.enabled = false;
    stencil.func = 8;
    const GfxBlendState blend; // opaque
    GfxRasterState raster;
    raster.cullMode = 0;
    record.depth = device.CreateDepthState(depth);
    record.stencil = device.CreateStencilState(stencil);
    record.blend = device.CreateBlendState(blend);
    record.raster = device.CreateRasterState(raster);
    return true;
}

// Resets the record at the end, so a second call finds only zero names and deletes nothing, and
// CreateBlitProgram can fill the record again.
void DestroyBlitProgram(BlitProgramGLES& record, GfxDeviceGLES& device)
{
    const GLEntryPoints& gl = device.Api().GL();
    if (record.program != 0)
    {
        // GL puts off deleting a program that is current, so it is taken out of use first.
        device.Api().UseProgram(0);
        gl.glDeleteProgram(record.program);
    }
    if (record.vertexBuffer != 0)
        gl.glDeleteBuffers(1, &record.vertexBuffer);
    if (record.indexBuffer != 0)
        gl.glDeleteBuffers(1, &record.indexBuffer);
    record = BlitProgramGLES();
}

void Blit(BlitProgramGLES& record, GfxDeviceGLES& device, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BlitScaled(record, device, texture, whole);
}

void BlitScaled(BlitProgramGLES& record, GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    if (record.program == 0)
        return;
    // An id outside the table is logged by the look-up; without a GL texture there is nothing to draw.
    const TextureRecordGLES* tex = device.FindTextureRecord(texture);
    if (tex == nullptr || tex->name == 0)
        return;
    GLApi& api = device.Api();
    const GLEntryPoints& gl = api.GL();
    // Comes before the blit's own program, buffers and states, so that those are the last ones set
    // when the draw is issued.
    device.BeforeDrawCall();
    api.UseProgram(record.program);
    gl.glBindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    gl.glEnableVertexAttribArray(0);
    // One vec4 per vertex, 4 floats * 4 bytes = 16 bytes of stride. The null pointer is offset 0
    // in the buffer bound to GL_ARRAY_BUFFER at this moment, so the bind above must come first.
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, record.indexBuffer);
    device.SetTextureUnit(tex->name, tex->target, 0, -1);
    // The sampler takes a unit index, the same 0 as in SetTextureUnit. glUniform calls write to
    // the program in use, so they must follow UseProgram.
    gl.glUniform1i(record.texLocation, 0);
    gl.glUniform4fv(record.uvOffsetAndScaleLocation, 1, uvOffsetAndScale);
    device.SetBlendState(record.blend);
    device.SetRasterState(record.raster);
    device.SetDepthState(record.depth);
    device.SetStencilState(record.stencil, 0);
    gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    // The blit's attribute and buffers are not left for the engine's own vertex set-up to find.
    gl.glDisableVertexAttribArray(0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Divides by the texture size to get offset and scale. For a 256 x 128 texture and the rectangle
// (64, 32, 128, 64) the result is (0.25, 0.25, 0.5, 0.5), so u runs from 0.25 to 0.75 across the
// viewport. A size of zero or less divides by 1 instead.
void BlitRectUV(int srcWidth, int srcHeight, int srcX, int srcY, int srcW, int srcH, float out[4])
{
    const float w = srcWidth > 0 ? float(srcWidth) : 1.0f;
    const float h = srcHeight > 0 ? float(srcHeight) : 1.0f;
    out[0] = float(srcX) / w;
    out[1] = float(srcY) / h;
    out[2] = float(srcW) / w;
    out[3] = float(srcH) / h;
}

void BlitRect(BlitProgramGLES& record, GfxDeviceGLES& device, int srcWidth, int srcHeight, TextureID texture,
              int srcX, int srcY, int srcW, int srcH, int viewportX, int viewportY, int viewportW, int viewportH)
{
    float uv[4];
    BlitRectUV(srcWidth, srcHeight, srcX, srcY, srcW, srcH, uv);
    // Read before anything is changed, as these values are what gets put back after the draw.
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(RectInt{viewportX, viewportY, viewportW, viewportH});
    // A scissor rectangle left on would cut the destination.
    device.DisableScissor();
    BlitScaled(record, device, texture, uv);
    // Restored even when BlitScaled returned without drawing. A scissor that was off on entry
    // simply stays off.
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}
