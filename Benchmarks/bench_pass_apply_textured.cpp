// TexturedQuad256: the material frame of frame-run --material on the OpenGL ES device (surfaceless
// EGL, the software rasteriser, ES 3.0): a 256 x 256 render texture made active and cleared, the
// sample textured shader's pass set up for a material over a point-filtered 256 x 256 texture, one
// quad from a device vertex buffer, and Texture2D.ReadPixels into a readable texture.
// TexturedQuad256/Engine draws it through MaterialFrame (Tools/FrameRun), as frame-run does;
// TexturedQuad256/RawGLES draws the same quad with the same program text and texels through plain
// GLES calls on the same context (its own framebuffer with a depth buffer, program, texture, vertex
// array and glReadPixels). The fixture checks that both frames give the same pixels before timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchGlesMaterialEngine.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/FrameRun/MaterialFrame.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Side of the texture, the render target and the quad alike, so one texel falls on one pixel.
constexpr int kSide = 256;
// Side of one check in texels: 256 / 32 gives 8 checks each way.
constexpr int kCheck = 32;

// A file that cannot be opened gives an empty string, in which Stage then finds nothing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One stage of a program text holding both ("#ifdef VERTEX ... #endif #ifdef FRAGMENT ... #endif").
std::string Stage(const std::string& text, const char* stage)
{
    // The newline is part of the marker, so the line must end right after the stage name. The text
    // runs to the first "#endif" after it, so a stage must not contain a conditional block of its
    // own. A missing marker or end gives an empty string.
    const std::string open = std::string("#ifdef ") + stage + "\n";
    const size_t from = text.find(open);
    if (from == std::string::npos)
        return std::string();
    const size_t begin = from + open.size();
    const size_t end = text.find("#endif", begin);
    return end == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

template <class T>
T* MakeObject()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The texels of a 256 x 256 checker with a gradient, so a flipped or shifted frame shows.
std::vector<uint8_t> CheckerTexels()
{
    std::vector<uint8_t> texels(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // Rows are packed without padding, four bytes a texel. Texel (40, 70) starts at byte
            // (70 * 256 + 40) * 4 = 71840 and lies in check i = 1, j = 2; the sum is odd, so its
            // colour is 68, 96, 230, 255. The largest red or green is 40 + 7 * 28 = 236, which
            // still fits a byte.
            uint8_t* p = &texels[(size_t(y) * kSide + size_t(x)) * 4];
            const int i = x / kCheck, j = y / kCheck;
            p[0] = uint8_t(40 + i * 28);
            p[1] = uint8_t(40 + j * 28);
            p[2] = uint8_t(((i + j) & 1) != 0 ? 230 : 20);
            p[3] = 255;
        }
    return texels;
}

// The plain GLES objects of the baseline: framebuffer with colour texture and depth buffer, the
// program, the sampled texture and a vertex array over the quad's buffer.
struct RawQuad
{
    GLuint framebuffer = 0, color = 0, depth = 0, program = 0, texture = 0, buffer = 0, vertexArray = 0;
    // -1 is what GL returns for a uniform the program does not have, and setting a uniform at -1
    // is silently ignored.
    GLint world = -1, viewProjection = -1, scaleOffset = -1;
    // Sized once for 256 * 256 * 4 = 262144 bytes, so reading a frame back allocates nothing.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kSide) * kSide * 4);
};

// Holds both ways of drawing the quad over one device and one context. Start builds them in order
// of need and then compares their output; the benchmarks afterwards only draw. Since the context
// is shared, whatever calls GL directly must be followed by InvalidateState before the device
// draws again.
struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Shader* shader = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    MaterialFrame frame;
    RawQuad raw;

    bool Start()
    {
        if (!StartGlesMaterialEngine(device))
            return false;
        device->BeginFrame();
        // The chain stops at the first failure, and its order matters: the material needs the
        // shader, and the comparison needs both the prepared frame and the raw objects.
        return MakeShader() && MakeTextureAndMaterial() && frame.Prepare(*device, kSide, kSide) && MakeRaw() &&
               SameFrames();
    }

    bool MakeShader()
    {
        shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-textured.json");
        return shader != nullptr && shader->IsSupported();
    }

    bool MakeTextureAndMaterial()
    {
        texture = MakeObject<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1))
            return false;
        const std::vector<uint8_t> texels = CheckerTexels();
        // The texels are written to the texture's own memory first; Texture2DApply comes after,
        // once the data and the filter setting are both in place.
        std::copy(texels.begin(), texels.end(), texture->GetSharedData()->imageData.data());
        texture->GetSettings().m_FilterMode = 0;
        texture->ApplySettings();
        Texture2DApply(*texture, false, false);
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return false;
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), texture);
        return true;
    }

    bool MakeRaw()
    {
        // The entry points come from the device, so the baseline's objects live in the same
        // context as the engine's.
        const GLEntryPoints& gl = device->Api().GL();
        const std::string text = ReadText(std::string(SAMPLE_SHADERS) + "/sample-textured-es3.glsl");
        const std::string stages[2] = {Stage(text, "VERTEX"), Stage(text, "FRAGMENT")};
        raw.program = gl.glCreateProgram();
        const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        // Compile results are not read here, since a stage that failed to compile makes the link
        // below fail. Deleting an attached shader only marks it; GL keeps it as long as the
        // program holds it.
        for (int i = 0; i < 2; ++i)
        {
            const GLuint stage = gl.glCreateShader(kinds[i]);
            const char* source = stages[i].c_str();
            gl.glShaderSource(stage, 1, &source, nullptr);
            gl.glCompileShader(stage);
            gl.glAttachShader(raw.program, stage);
            gl.glDeleteShader(stage);
        }
        // Attribute locations take effect at the next link, so they are bound before it. 0 and 1
        // are the indices the vertex array uses below.
        gl.glBindAttribLocation(raw.program, 0, "in_POSITION0");
        gl.glBindAttribLocation(raw.program, 1, "in_TEXCOORD0");
        gl.glLinkProgram(raw.program);
        GLint linked = 0;
        gl.glGetProgramiv(raw.program, GL_LINK_STATUS, &linked);
        if (linked == 0)
            return false;
        raw.world = gl.glGetUniformLocation(raw.program, "durez_ObjectToWorld");
        raw.viewProjection = gl.glGetUniformLocation(raw.program, "durez_MatrixVP");
        raw.scaleOffset = gl.glGetUniformLocation(raw.program, "_MainTex_ST");
        // glUniform1i writes to the program in use, so the program is made current first. The
        // sampler's unit, 0, is kept in the program and matches the GL_TEXTURE0 that DrawRaw binds
        // to, so it is set just once.
        gl.glUseProgram(raw.program);
        gl.glUniform1i(gl.glGetUniformLocation(raw.program, "_MainTex"), 0);

        const std::vector<uint8_t> texels = CheckerTexels();
        gl.glGenTextures(1, &raw.texture);
        gl.glBindTexture(GL_TEXTURE_2D, raw.texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The default minifying filter expects mipmaps. This texture has one level, so without
        // this line it would be incomplete and sample as black.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        gl.glGenTextures(1, &raw.color);
        gl.glBindTexture(GL_TEXTURE_2D, raw.color);
        // A null pointer allocates the storage without filling it. This texture is drawn to and
        // not sampled, so it needs no filter settings.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenRenderbuffers(1, &raw.depth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, raw.depth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSide, kSide);
        gl.glGenFramebuffers(1, &raw.framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, raw.color, 0);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, raw.depth);
        // The result is kept and returned at the end, so the bindings are put back and the
        // device's cache is invalidated even when the framebuffer is incomplete.
        const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        const float s = float(kSide);
        // Two triangles, each row x, y, z, u, v. Positions are in pixels from 0 to 256, and (u, v)
        // = (0, 0) sits at the origin corner.
        const float quad[6][5] = {{0, 0, 0, 0, 0}, {0, s, 0, 0, 1}, {s, s, 0, 1, 1},
                                  {0, 0, 0, 0, 0}, {s, s, 0, 1, 1}, {s, 0, 0, 1, 0}};
        gl.glGenVertexArrays(1, &raw.vertexArray);
        gl.glBindVertexArray(raw.vertexArray);
        gl.glGenBuffers(1, &raw.buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, raw.buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        // A row is five floats, 20 bytes, and the texture coordinates start after three of them,
        // at byte 12. Each call records the buffer bound at that moment in the vertex array, so
        // the buffer must be bound first and DrawRaw need only bind the vertex array.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        gl.glBindVertexArray(0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        device->InvalidateState(); // the device's cached bindings no longer hold
        return complete && gl.glGetError() == GL_NO_ERROR;
    }

    // The raw frame goes first, then the device forgets its cached state and draws its own. The
    // match must be exact to the byte, alpha included. The null check precedes std::equal, which
    // reads as many bytes from Pixels() as raw.pixels holds.
    bool SameFrames()
    {
        DrawRaw();
        device->InvalidateState();
        const bool drawn = frame.Draw(*material, 0);
        return drawn && frame.Pixels() != nullptr &&
               std::equal(raw.pixels.begin(), raw.pixels.end(), frame.Pixels());
    }

    void DrawRaw()
    {
        const GLEntryPoints& gl = device->Api().GL();
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The orthographic projection over [0, 256) in x and y, depth -1 to 1.
        static const float kOrtho[16] = {2.0f / kSide, 0, 0, 0, 0, 2.0f / kSide, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        static const float kScaleOffset[4] = {1, 1, 0, 0};
        // Everything the draw depends on is set anew each time, because the engine may have used
        // the context in between and left other state behind.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffer);
        gl.glViewport(0, 0, kSide, kSide);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_DEPTH_TEST);
        // The scissor test and the write masks limit glClear as well as drawing, so they are
        // opened up before the clear.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0, 0, 0, 0);
        gl.glClearDepthf(1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glUseProgram(raw.program);
        gl.glUniformMatrix4fv(raw.world, 1, GL_FALSE, kIdentity);
        // GL_FALSE means the matrix is already in column order, so its last four numbers are the
        // translation. x = 0 maps to -1 and x = 256 to 256 * 2 / 256 - 1 = 1, the two edges of the
        // viewport.
        gl.glUniformMatrix4fv(raw.viewProjection, 1, GL_FALSE, kOrtho);
        gl.glUniform4fv(raw.scaleOffset, 1, kScaleOffset);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, raw.texture);
        gl.glBindVertexArray(raw.vertexArray);
        gl.glDrawArrays(GL_TRIANGLES, 0, 6);
        gl.glBindVertexArray(0);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Reading into client memory cannot return before the quad is drawn, so each timed frame
        // includes the rendering itself and not just the issuing of commands. A row is 1024 bytes,
        // a multiple of the pack alignment of 4, so no padding appears between rows.
        gl.glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, raw.pixels.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

Fixture* GetFixture()
{
    // Both benchmarks take their fixture here and treat null as a failed setup, which they report
    // as a skip.
    return LazyBenchmarkFixture<Fixture>();
}

void BM_TexturedQuad256_Engine(benchmark::State& state)
{
    Fixture* f = GetFixture();
    if (f == nullptr)
    {
        state.SkipWithError("no OpenGL ES device, sample shader or matching frames");
        return;
    }
    f->device->InvalidateState(); // the baseline may have run on the context before
    for (auto _ : state)
        if (!f->frame.Draw(*f->material, 0))
        {
            // SkipWithError records the failure but does not leave the loop, hence the break.
            state.SkipWithError("the material frame failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
}

void BM_TexturedQuad256_RawGLES(benchmark::State& state)
{
    Fixture* f = GetFixture();
    if (f == nullptr)
    {
        state.SkipWithError("no OpenGL ES device, sample shader or matching frames");
        return;
    }
    // No invalidation is needed before this loop, since DrawRaw relies on GL state it sets itself
    // and not on the device's cache.
    for (auto _ : state)
        f->DrawRaw();
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// The unit changes only how the times are printed; both cases use the same one so the rows read
// side by side.
BENCHMARK(BM_TexturedQuad256_Engine)->Name("BM_TexturedQuad256/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedQuad256_RawGLES)->Name("BM_TexturedQuad256/RawGLES")->Unit(benchmark::kMicrosecond);
