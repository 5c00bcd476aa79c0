// Render surfaces on the OpenGL ES device, on the driver at ES 3.2, 3.0 and 2.0: a 64 x 64 render
// texture with depth drawn into and sampled back, a multisampled surface resolved into a texture,
// RGBA8 targets read into RGB24 images, grabs of the back buffer, sample counts limited to the
// context's, aliases sharing one storage, targets without storage refused, mip levels where the
// context cannot render into them, the active target destroyed, and resolves refused.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/SurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr int kSize = 64;

struct DeviceDeleter
{
    void operator()(GfxDeviceGLES* d) const { delete d; }
};

// A solid-colour program drawing clip-space triangles at a given depth (the test's own, straight
// through GL: the device's program layer is not needed for it).
class SolidProgram
{
public:
    explicit SolidProgram(GfxDeviceGLES& device) : m_Device(device), m_GL(device.Api().GL())
    {
        const bool es2 = device.Api().Level() == kGLContextLevelES20;
        const std::string version = es2 ? "" : "#version 300 es\n";
        const std::string vs = version + (es2 ? "attribute" : "in") +
                               " vec2 position;\nuniform float z;\nvoid main() { gl_Position = vec4(position, z, 1.0); }\n";
        const std::string fs = version + "precision mediump float;\nuniform vec4 color;\n" +
                               (es2 ? "void main() { gl_FragColor = color; }\n"
                                    : "out vec4 outColor;\nvoid main() { outColor = color; }\n");
        m_Program = m_GL.glCreateProgram();
        for (const auto& [stage, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, {GLenum(GL_FRAGMENT_SHADER), fs}})
        {
            const GLuint shader = m_GL.glCreateShader(stage);
            const char* source = text.c_str();
            m_GL.glShaderSource(shader, 1, &source, nullptr);
            m_GL.glCompileShader(shader);
            m_GL.glAttachShader(m_Program, shader);
            m_GL.glDeleteShader(shader);
        }
        m_GL.glBindAttribLocation(m_Program, 0, "position");
        m_GL.glLinkProgram(m_Program);
        GLint linked = 0;
        m_GL.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, 1);
        m_GL.glGenBuffers(1, &m_Buffer);
    }
    ~SolidProgram()
    {
        m_Device.Api().UseProgram(0);
        m_GL.glDeleteProgram(m_Program);
        m_GL.glDeleteBuffers(1, &m_Buffer);
    }
    void Draw(const std::vector<float>& xy, float z, const float color[4])
    {
        GfxRasterState noCulling;
        noCulling.cullMode = 0;
        m_Device.SetRasterState(m_Device.CreateRasterState(noCulling));
        m_Device.BeforeDrawCall();
        m_Device.Api().UseProgram(m_Program);
        m_GL.glUniform1fv(m_GL.glGetUniformLocation(m_Program, "z"), 1, &z);
        m_GL.glUniform4fv(m_GL.glGetUniformLocation(m_Program, "color"), 1, color);
        m_GL.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        m_GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xy.size() * sizeof(float)), xy.data(), GL_STREAM_DRAW);
        m_GL.glEnableVertexAttribArray(0);
        m_GL.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        m_GL.glDrawArrays(GL_TRIANGLES, 0, GLsizei(xy.size() / 2));
        m_GL.glDisableVertexAttribArray(0);
        m_GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

private:
    GfxDeviceGLES& m_Device;
    const GLEntryPoints& m_GL;
    GLuint m_Program = 0;
    GLuint m_Buffer = 0;
};

const std::vector<float> kFullQuad = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};

class SurfacesOnDriver : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ReleaseTextureID(AllocTextureID()); }
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), kSize, kSize));
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (!device)
            return;
        device->EndFrame();
        for (RenderSurfaceBase*& surface : surfaces)
            device->DestroyRenderSurface(surface);
        for (TextureID id : ids)
            device->FreeTextureID(id);
        device.reset();
        ClearGlobalTextureMap();
    }
    RenderSurfaceBase* Color(int samples, bool texture, int format = 8, int width = kSize, int height = kSize)
    {
        TextureID id = kNoTextureID;
        if (texture)
            ids.push_back(id = device->CreateTextureID());
        RenderSurfaceBase* s = device->CreateRenderColorSurface(id, width, height, samples, 1, 2, format, 0);
        surfaces.push_back(s);
        return s;
    }
    RenderSurfaceBase* Depth()
    {
        RenderSurfaceBase* s = device->CreateRenderDepthSurface(kNoTextureID, kSize, kSize, 1, 2, 92, 0);
        surfaces.push_back(s);
        return s;
    }
    // A colour texture surface with a mip chain, a setup drawing into one of its levels, and the
    // level attached at colour 0 of the bound framebuffer (-1 with the back buffer's bound).
    RenderSurfaceBase* MipChainColor(int size)
    {
        ids.push_back(device->CreateTextureID());
        RenderSurfaceBase* s = device->CreateRenderColorSurface(ids.back(), size, size, 1, 1, 2, 8, 0x2);
        surfaces.push_back(s);
        return s;
    }
    static RenderTargetSetup LevelTarget(RenderSurfaceBase* color, int level)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.mipLevel = level;
        setup.colorLoadAction[0] = kLoadActionLoad;
        return setup;
    }
    GLint AttachedLevel()
    {
        const GLEntryPoints& gl = device->Api().GL();
        GLint bound = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (bound == 0 || GLuint(bound) == device->GetCurrentFramebufferState()->DefaultFramebuffer())
            return -1;
        GLint level = -1;
        gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
        return level;
    }
    void Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = kLoadActionLoad;
        setup.depthLoadAction = kLoadActionLoad;
        device->SetRenderTargets(setup);
    }
    std::vector<uint8_t> Read(int width = kSize, int height = kSize)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, width, height, pixels.data(), width, height, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& p, int x, int y, int width = kSize)
    {
        return &p[(size_t(y) * width + size_t(x)) * 4];
    }
    void Clear(float r, float g, float b)
    {
        device->Clear(kGLClearAll, ColorRGBAf(r, g, b, 1.0f), 1.0f, 0);
    }
    // For a white lower-right triangle over black: checks a pixel on each side of the diagonal and
    // answers how many diagonal pixels are partly covered.
    static int DiagonalPartlyCovered(const std::vector<uint8_t>& pixels)
    {
        EXPECT_EQ(At(pixels, 60, 3)[0], 255);
        EXPECT_EQ(At(pixels, 3, 60)[0], 0);
        int partial = 0;
        for (int i = 0; i < kSize; ++i)
        {
            const int v = At(pixels, i, i)[0];
            partial += v > 0 && v < 255;
        }
        return partial;
    }

    std::unique_ptr<GfxDeviceGLES, DeviceDeleter> device;
    std::vector<RenderSurfaceBase*> surfaces;
    std::vector<TextureID> ids;
};

TEST_F(SurfacesOnDriver, ARenderTextureWithDepthDrawnIntoThenSampled)
{
    LogCapture capture;
    RenderSurfaceBase* color = Color(1, true);
    RenderSurfaceBase* depth = Depth();
    ASSERT_TRUE(SurfaceHasStorage(color));
    ASSERT_TRUE(SurfaceHasStorage(depth));
    Target(color, depth);
    Clear(0.0f, 0.0f, 1.0f);
    // The left half's depth nearer than the quad, the right half's farther.
    device->SetScissorRect(RectInt{0, 0, kSize / 2, kSize});
    device->Clear(kGLClearDepth, ColorRGBAf(), 0.25f, 0);
    device->DisableScissor();
    GfxDepthState less;
    less.depthWrite = true;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    {
        SolidProgram solid(*device);
        const float red[4] = {1, 0, 0, 1};
        solid.Draw(kFullQuad, 0.0f, red);  // depth 0.5
    }
    std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(At(pixels, 10, 30)[2], 255);  // behind the cleared depth: blue stays
    EXPECT_EQ(At(pixels, 10, 30)[0], 0);
    EXPECT_EQ(At(pixels, 50, 30)[0], 255);  // in front: red
    EXPECT_EQ(At(pixels, 50, 30)[2], 0);

    // The render texture sampled into the back buffer.
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    Clear(0.0f, 0.0f, 0.0f);
    GfxTextureSamplerParams point;
    point.filterMode = 0;
    device->SetTextureParams(color->textureID, point);
    const float whole[4] = {0, 0, 1, 1};
    device->BlitTexture(color->textureID, whole);
    pixels = Read();
    EXPECT_EQ(At(pixels, 10, 30)[2], 255);
    EXPECT_EQ(At(pixels, 50, 30)[0], 255);
    EXPECT_EQ(capture.Count("OPENGL"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(SurfacesOnDriver, AMultisampledSurfaceResolvedIntoATexture)
{
    const int maxSamples = device->Api().Caps().maxSamples;
    RenderSurfaceBase* msaa = Color(4, false);
    RenderSurfaceBase* resolved = Color(1, true);
    EXPECT_EQ(msaa->samples, std::min(4, std::max(1, maxSamples)));
    Target(msaa, nullptr);
    Clear(0.0f, 0.0f, 0.0f);
    {
        // A triangle over the lower-right half: its diagonal crosses pixel centres' neighbours.
        SolidProgram solid(*device);
        const float white[4] = {1, 1, 1, 1};
        solid.Draw({-1, -1, 1, -1, 1, 1}, 0.0f, white);
    }
    device->ResolveColorSurface(msaa, resolved);
    // Reading the multisampled target itself resolves it first.
    const std::vector<uint8_t> direct = Read();
    Target(resolved, nullptr);
    const std::vector<uint8_t> pixels = Read();
    const int partial = DiagonalPartlyCovered(pixels);
    if (msaa->samples >= 4)
        EXPECT_GT(partial, kSize / 2) << "diagonal pixels should be partly covered";
    else
        EXPECT_EQ(partial, 0);
    EXPECT_EQ(direct, pixels);
}

// A colour surface flagged as a multisample texture gets a multisample texture (ES 3.1), is drawn
// into with coverage and resolves like a multisampled renderbuffer.
TEST_F(SurfacesOnDriver, AMultisampleTextureIsDrawnIntoAndResolved)
{
    if (!DriverIsES32())
        GTEST_SKIP() << "multisample textures need ES 3.1";
    device->EndFrame();
    device.reset(new GfxDeviceGLES());
    ASSERT_TRUE(device->Init(kGLContextLevelES31, kSize, kSize));
    device->BeginFrame();
    const TextureID id = device->CreateTextureID();
    ids.push_back(id);
    RenderSurfaceBase* msaa = device->CreateRenderColorSurface(id, kSize, kSize, 4, 1, 2, 8, 0x4000);
    surfaces.push_back(msaa);
    ASSERT_TRUE(SurfaceHasStorage(msaa));
    const TextureRecordGLES* record = device->FindTextureRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, GLenum(GL_TEXTURE_2D_MULTISAMPLE));
    EXPECT_EQ(GetSurfaceStorage(msaa)->renderbuffer, 0u);
    RenderSurfaceBase* resolved = Color(1, true);
    Target(msaa, nullptr);
    Clear(0.0f, 0.0f, 0.0f);
    {
        SolidProgram solid(*device);
        const float white[4] = {1, 1, 1, 1};
        solid.Draw({-1, -1, 1, -1, 1, 1}, 0.0f, white);
    }
    LogCapture capture;
    device->ResolveColorSurface(msaa, resolved);
    Target(resolved, nullptr);
    const std::vector<uint8_t> pixels = Read();
    const int partial = DiagonalPartlyCovered(pixels);
    EXPECT_GT(partial, kSize / 2) << "diagonal pixels should be partly covered";
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// Layered surfaces (2D arrays and 3D textures) are drawn into slice by slice; each slice keeps its
// own contents.
TEST_F(SurfacesOnDriver, EachSliceOfALayeredSurfaceIsItsOwnTarget)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "layered textures need ES 3";
    struct Case
    {
        int dimension;
        GLenum target;
    };
    const Case cases[] = {{5, GL_TEXTURE_2D_ARRAY}, {3, GL_TEXTURE_3D}};
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases)
    {
        const TextureID id = device->CreateTextureID();
        ids.push_back(id);
        RenderSurfaceBase* layered = device->CreateRenderColorSurface(id, 16, 16, 1, 3, c.dimension, 8, 0);
        surfaces.push_back(layered);
        ASSERT_TRUE(SurfaceHasStorage(layered)) << c.dimension;
        const TextureRecordGLES* record = device->FindTextureRecord(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->target, c.target);
        EXPECT_EQ(record->depth, 3);
        RenderTargetSetup setup;
        setup.color[0] = layered;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = kLoadActionLoad;
        for (int slice : {1, 2, 0})
        {
            setup.depthSlice = slice;
            device->SetRenderTargets(setup);
            Clear(colours[slice][0], colours[slice][1], colours[slice][2]);
        }
        for (int slice = 0; slice < 3; ++slice)
        {
            setup.depthSlice = slice;
            device->SetRenderTargets(setup);
            const std::vector<uint8_t> pixels = Read(16, 16);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(At(pixels, 8, 8, 16)[channel], uint8_t(colours[slice][channel] * 255))
                    << c.dimension << " slice " << slice;
        }
        // One framebuffer per slice.
        EXPECT_GE(device->GetCurrentFramebufferState()->FramebufferCount(), 3u);
    }
}

// A float render texture reads back as floats, exactly; floats from an 8-bit target are refused.
TEST_F(SurfacesOnDriver, AFloatTargetReadsBackAsFloats)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "float render targets need ES 3";
    LogCapture capture;
    float pixels[4 * 4 * 4];
    std::fill(std::begin(pixels), std::end(pixels), -1.0f);
    // The back buffer is 8-bit.
    EXPECT_FALSE(device->ReadPixelsInto(0, 0, 4, 4, 52, reinterpret_cast<uint8_t*>(pixels), 4 * 16));
    EXPECT_EQ(capture.Count("float pixels can be read only"), 1u);

    RenderSurfaceBase* target = Color(1, true, 52, 8, 8);
    ASSERT_TRUE(SurfaceHasStorage(target));
    Target(target, nullptr);
    device->Clear(kGLClearColor, ColorRGBAf(0.25f, -2.5f, 1000.0f, 0.125f), 1.0f, 0);
    ASSERT_TRUE(device->ReadPixelsInto(2, 2, 4, 4, 52, reinterpret_cast<uint8_t*>(pixels), 4 * 16));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixels[i * 4 + 0], 0.25f) << i;
        EXPECT_EQ(pixels[i * 4 + 1], -2.5f) << i;
        EXPECT_EQ(pixels[i * 4 + 2], 1000.0f) << i;
        EXPECT_EQ(pixels[i * 4 + 3], 0.125f) << i;
    }
    // Rows too short for four floats a pixel, and rectangles outside the target, are refused.
    EXPECT_FALSE(device->ReadPixelsInto(0, 0, 4, 4, 52, reinterpret_cast<uint8_t*>(pixels), 4 * 15));
    EXPECT_FALSE(device->ReadPixelsInto(6, 0, 4, 4, 52, reinterpret_cast<uint8_t*>(pixels), 4 * 16));
    EXPECT_EQ(capture.Count("Reading pixels out of bounds"), 2u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// A half or float image takes a float target's texels as they are (above 1 and below 0 too) into
// its rectangle, with no driver error; the texels around the rectangle are left alone.
TEST_F(SurfacesOnDriver, AHalfOrFloatImageTakesAFloatTargetsTexelsAsTheyAre)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "float render targets need ES 3";
    LogCapture capture;
    const float colour[4] = {0.25f, -2.5f, 12.0f, 0.5f};
    // Graphics formats 52 (four 32-bit floats) and 48 (four halves).
    for (int targetFormat : {52, 48})
    {
        RenderSurfaceBase* target = Color(1, true, targetFormat, 8, 8);
        ASSERT_TRUE(SurfaceHasStorage(target)) << targetFormat;
        Target(target, nullptr);
        device->Clear(kGLClearColor, ColorRGBAf(colour[0], colour[1], colour[2], colour[3]), 1.0f, 0);
        for (TextureFormat imageFormat : {kTexFormatRGBAHalf, kTexFormatRGBAFloat})
        {
            Image image(6, 5, imageFormat);
            ASSERT_NE(image.data, nullptr);
            std::memset(image.data, 0, size_t(image.rowBytes) * 5);
            ASSERT_TRUE(device->ReadbackImage(image, 2, 2, 4, 3, 1, 2)) << targetFormat << " " << imageFormat;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                {
                    const bool inside = x >= 1 && x < 5 && y >= 2 && y < 5;
                    const uint8_t* texel = static_cast<const uint8_t*>(image.data) +
                                           size_t(y) * size_t(image.rowBytes) +
                                           size_t(x) * (imageFormat == kTexFormatRGBAHalf ? 8 : 16);
                    for (int c = 0; c < 4; ++c)
                    {
                        float value = 0.0f;
                        if (imageFormat == kTexFormatRGBAHalf)
                        {
                            uint16_t half = 0;
                            std::memcpy(&half, texel + 2 * c, 2);
                            value = HalfToFloat(half);
                        }
                        else
                            std::memcpy(&value, texel + 4 * c, 4);
                        EXPECT_EQ(value, inside ? colour[c] : 0.0f)
                            << targetFormat << " " << imageFormat << " texel " << x << ", " << y
                            << " channel " << c;
                    }
                }
        }
    }
    EXPECT_EQ(capture.Count("OPENGL"), 0u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// The depth of a multisampled target resolved into a depth texture: a quad drawn against it is
// hidden where the resolved depth is nearer.
TEST_F(SurfacesOnDriver, MultisampledDepthResolvedIntoADepthTexture)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "depth resolves need framebuffer blits (ES 3)";
    LogCapture capture;
    RenderSurfaceBase* msaaColor = Color(4, false);
    RenderSurfaceBase* msaaDepth = device->CreateRenderDepthSurface(kNoTextureID, kSize, kSize, 4, 2, 92, 0);
    surfaces.push_back(msaaDepth);
    Target(msaaColor, msaaDepth);
    Clear(0.0f, 0.0f, 1.0f);
    device->SetScissorRect(RectInt{0, 0, kSize / 2, kSize});
    device->Clear(kGLClearDepth, ColorRGBAf(), 0.25f, 0);
    device->DisableScissor();

    const TextureID id = device->CreateTextureID();
    ids.push_back(id);
    RenderSurfaceBase* resolved = device->CreateRenderDepthSurface(id, kSize, kSize, 1, 2, 92, 0);
    surfaces.push_back(resolved);
    ASSERT_TRUE(SurfaceHasStorage(resolved));
    device->ResolveDepthIntoTexture(nullptr, resolved);

    RenderSurfaceBase* color = Color(1, true);
    Target(color, resolved);
    device->Clear(kGLClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);  // the resolved depth stays
    GfxDepthState less;
    less.depthWrite = false;
    less.depthFunc = 2;
    device->SetDepthState(device->CreateDepthState(less));
    {
        SolidProgram solid(*device);
        const float red[4] = {1, 0, 0, 1};
        solid.Draw(kFullQuad, 0.0f, red);  // depth 0.5
    }
    const std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(At(pixels, 10, 30)[0], 0);  // behind the resolved 0.25
    EXPECT_EQ(At(pixels, 10, 30)[2], 255);
    EXPECT_EQ(At(pixels, 50, 30)[0], 255);  // in front of the cleared 1.0
    EXPECT_EQ(capture.Count("GL error"), 0u);

    // A colour surface is no depth destination.
    EXPECT_FALSE(device->ResolveDepthSurfaceGL(msaaDepth, color));
    EXPECT_EQ(capture.Count("depth can be resolved only"), 1u);
}

// A multisampled depth resolved into a depth texture, then its region copied into the right half
// of a texture twice as wide and into the second slice of a 2D array (as the VR device copies an
// eye's depth into its headset's textures): the copied depth holds draws back where it was 0.25,
// and the parts never copied keep their cleared 1.0.
TEST_F(SurfacesOnDriver, AResolvedDepthCopiedIntoAPartAndIntoASlice)
{
    if (DriverHeldToES2() || device->Api().Caps().copyTextureSupport == 0)
        GTEST_SKIP() << "depth resolves and image copies need ES 3 with image copies";
    LogCapture capture;
    RenderSurfaceBase* msaaColor = Color(4, false);
    RenderSurfaceBase* msaaDepth = device->CreateRenderDepthSurface(kNoTextureID, kSize, kSize, 4, 2, 92, 0);
    surfaces.push_back(msaaDepth);
    Target(msaaColor, msaaDepth);
    Clear(0.0f, 0.0f, 1.0f);
    device->SetScissorRect(RectInt{0, 0, kSize / 2, kSize});
    device->Clear(kGLClearDepth, ColorRGBAf(), 0.25f, 0);
    device->DisableScissor();
    const TextureID resolvedID = device->CreateTextureID();
    ids.push_back(resolvedID);
    RenderSurfaceBase* resolved = device->CreateRenderDepthSurface(resolvedID, kSize, kSize, 1, 2, 92, 0);
    surfaces.push_back(resolved);
    device->ResolveDepthIntoTexture(nullptr, resolved);

    struct Case
    {
        const char* label;
        int width, dimension, layers, slice, x;
    };
    const Case cases[] = {{"the right half of a double-wide texture", 2 * kSize, 2, 1, 0, kSize},
                          {"the second slice of an array", kSize, 5, 2, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const TextureID colorID = device->CreateTextureID();
        const TextureID depthID = device->CreateTextureID();
        ids.push_back(colorID);
        ids.push_back(depthID);
        RenderSurfaceBase* color =
            device->CreateRenderColorSurface(colorID, c.width, kSize, 1, c.layers, c.dimension, 8, 0);
        RenderSurfaceBase* depth =
            device->CreateRenderDepthSurface(depthID, c.width, kSize, 1, c.dimension, 92, 0, c.layers);
        surfaces.push_back(color);
        surfaces.push_back(depth);
        ASSERT_TRUE(SurfaceHasStorage(depth));
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = kLoadActionLoad;
        setup.depthLoadAction = kLoadActionLoad;
        for (int slice = 0; slice < c.layers; ++slice)
        {
            setup.depthSlice = slice;
            device->SetRenderTargets(setup);
            device->SetViewport(RectInt{0, 0, c.width, kSize});
            device->Clear(kGLClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        }
        device->CopyTextureRegion(resolvedID, 0, 0, 0, 0, kSize, kSize, depthID, c.slice, 0, c.x, 0);

        setup.depthSlice = c.slice;
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, c.width, kSize});
        GfxDepthState less;
        less.depthWrite = false;
        less.depthFunc = 2;
        device->SetDepthState(device->CreateDepthState(less));
        {
            SolidProgram solid(*device);
            const float red[4] = {1, 0, 0, 1};
            solid.Draw(kFullQuad, 0.0f, red); // depth 0.5
        }
        const std::vector<uint8_t> pixels = Read(c.width, kSize);
        EXPECT_EQ(At(pixels, c.x + 10, 30, c.width)[0], 0) << "behind the copied 0.25";
        EXPECT_EQ(At(pixels, c.x + 10, 30, c.width)[2], 255);
        EXPECT_EQ(At(pixels, c.x + 50, 30, c.width)[0], 255) << "in front of the copied 1.0";
        if (c.x > 0)
        {
            EXPECT_EQ(At(pixels, 10, 30, c.width)[0], 255) << "the left half was not copied into";
        }
        if (c.layers > 1)
        {
            setup.depthSlice = 0;
            device->SetRenderTargets(setup);
            device->SetViewport(RectInt{0, 0, c.width, kSize});
            SolidProgram solid(*device);
            const float red[4] = {1, 0, 0, 1};
            solid.Draw(kFullQuad, 0.0f, red);
            EXPECT_EQ(At(Read(c.width, kSize), 10, 30, c.width)[0], 255) << "the first slice was not copied into";
        }
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_EQ(capture.Count("CopyTexture"), 0u);
}

TEST_F(SurfacesOnDriver, SampleCountsAreLimitedToTheContexts)
{
    RenderSurfaceBase* s = Color(64, false);
    EXPECT_EQ(s->samples, std::max(1, device->Api().Caps().maxSamples));
    EXPECT_LE(s->samples, 64);
}

TEST_F(SurfacesOnDriver, AnRGBA8TargetReadIntoAnRGB24Image)
{
    RenderSurfaceBase* color = Color(1, true);
    Target(color, nullptr);
    Clear(10.0f / 255, 20.0f / 255, 30.0f / 255);
    device->SetScissorRect(RectInt{2, 1, 1, 1});
    device->Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();
    // A 4 x 2 rectangle into rows of 16 bytes (12 used).
    std::vector<uint8_t> image(16 * 2, 0xEE);
    ASSERT_TRUE(device->ReadPixelsInto(0, 0, 4, 2, 7, image.data(), 16));
    EXPECT_EQ(image[0], 10);
    EXPECT_EQ(image[1], 20);
    EXPECT_EQ(image[2], 30);
    EXPECT_EQ(image[16 + 6], 255);  // (2, 1)
    EXPECT_EQ(image[16 + 7], 128);
    EXPECT_EQ(image[16 + 8], 0);
    EXPECT_EQ(image[12], 0xEE);  // past the row's pixels: untouched

    LogCapture capture;
    EXPECT_FALSE(device->ReadPixelsInto(0, 0, 4, 2, 7, image.data(), 11));  // rows too short
    EXPECT_FALSE(device->ReadPixelsInto(62, 0, 4, 2, 7, image.data(), 16));  // leaves the target
    EXPECT_EQ(capture.Count("Reading pixels out of bounds of the current active render texture"), 2u);
    // Floats only from a float target; formats without a conversion not at all.
    EXPECT_FALSE(device->ReadPixelsInto(0, 0, 4, 2, 52, image.data(), 256));
    EXPECT_EQ(capture.Count("float pixels can be read only from a render texture of a float format"), 1u);
    EXPECT_FALSE(device->ReadPixelsInto(0, 0, 4, 2, 90, image.data(), 256));
    EXPECT_EQ(capture.Count("cannot be read into an image of format 90"), 1u);
}

TEST_F(SurfacesOnDriver, GrabbingTheBackBufferIntoATexture)
{
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    Clear(0.1f, 0.2f, 0.4f);
    device->SetScissorRect(RectInt{16, 16, 32, 32});
    device->Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();
    RenderSurfaceBase* grab = Color(1, true, 8, 32, 32);
    RenderSurfaceBase* grabRGB = Color(1, true, 7, 32, 32);
    // The 32 x 32 from (8, 8): a 8-pixel blue frame, then orange.
    device->GrabIntoRenderTexture(grab, nullptr, 8, 8, 32, 32);
    device->GrabIntoRenderTexture(grabRGB, nullptr, 8, 8, 32, 32);
    LogCapture capture;
    device->GrabIntoRenderTexture(grab, nullptr, 40, 40, 32, 32);  // leaves the back buffer
    EXPECT_EQ(capture.Count("leaves the current target"), 1u);
    for (RenderSurfaceBase* surface : {grab, grabRGB})
    {
        Target(surface, nullptr);
        const std::vector<uint8_t> pixels = Read(32, 32);
        EXPECT_EQ(At(pixels, 2, 2, 32)[0], 26);
        EXPECT_EQ(At(pixels, 2, 2, 32)[2], 102);
        EXPECT_EQ(At(pixels, 20, 20, 32)[0], 255);
        EXPECT_EQ(At(pixels, 20, 20, 32)[1], 128);
        device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    }
}

// A float destination takes the grab through a framebuffer blit (no copy between the component
// types exists), from the back buffer and from a multisampled render texture.
TEST_F(SurfacesOnDriver, GrabbingIntoAFloatTextureBlitsTheColour)
{
    if (DriverHeldToES2())
        GTEST_SKIP() << "float targets and framebuffer blits need ES 3";
    LogCapture capture;
    RenderSurfaceBase* msaa = Color(4, false);
    RenderSurfaceBase* grab = Color(1, true, 52, 32, 32);
    for (bool fromBackBuffer : {true, false})
    {
        if (fromBackBuffer)
            device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
        else
            Target(msaa, nullptr);
        Clear(0.0f, 0.0f, 1.0f);
        device->SetScissorRect(RectInt{16, 16, 32, 32});
        device->Clear(kGLClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
        device->DisableScissor();
        device->GrabIntoRenderTexture(grab, nullptr, 8, 8, 32, 32);
        Target(grab, nullptr);
        float pixels[32 * 32 * 4];
        ASSERT_TRUE(device->ReadPixelsInto(0, 0, 32, 32, 52, reinterpret_cast<uint8_t*>(pixels), 32 * 16));
        const float* frame = &pixels[(2 * 32 + 2) * 4];
        const float* inside = &pixels[(20 * 32 + 20) * 4];
        EXPECT_EQ(frame[0], 0.0f) << fromBackBuffer;
        EXPECT_EQ(frame[2], 1.0f) << fromBackBuffer;
        EXPECT_EQ(inside[0], 1.0f) << fromBackBuffer;
        EXPECT_NEAR(inside[1], 0.5f, 1.0f / 255) << fromBackBuffer;
        EXPECT_EQ(inside[2], 0.0f) << fromBackBuffer;
    }
    EXPECT_EQ(capture.Count("OPENGL"), 0u);
}

TEST_F(SurfacesOnDriver, AliasesShareOneStorageUntilTheLastGoes)
{
    RenderSurfaceBase* color = Color(1, true);
    const GLuint name = GetSurfaceStorage(color)->textureName;
    ASSERT_NE(name, 0u);
    RenderSurfaceBase* alias = device->AllocRenderSurface(true);
    device->AliasRenderSurfacePlatform(alias, color);
    EXPECT_EQ(GetSurfaceStorage(alias)->shared, GetSurfaceStorage(color)->shared);
    EXPECT_EQ(GetSurfaceStorage(color)->shared->load(), 2);

    // The first release keeps the texture.
    Target(alias, nullptr);
    device->DestroyRenderSurface(alias);
    EXPECT_EQ(device->GetNativeTexturePointer(color->textureID), reinterpret_cast<void*>(uintptr_t(name)));
    EXPECT_EQ(GetSurfaceStorage(color)->shared->load(), 1);
    Target(color, nullptr);
    Clear(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(At(Read(), 5, 5)[1], 255);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));

    // The last deletes the texture and its record.
    const TextureID id = color->textureID;
    for (RenderSurfaceBase*& s : surfaces)
        if (s == color)
            device->DestroyRenderSurface(s);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(id), nullptr);
}

TEST_F(SurfacesOnDriver, TargetsWithoutStorageAreRefused)
{
    LogCapture capture;
    RenderSurfaceBase* placeholder =
        device->CreateRenderColorSurface(kNoTextureID, kSize, kSize, 1, 1, 2, 8, 0x40);
    surfaces.push_back(placeholder);
    EXPECT_FALSE(SurfaceHasStorage(placeholder));
    Target(placeholder, nullptr);
    EXPECT_EQ(capture.Count("cannot be drawn into; drawing to the back buffer"), 1u);
    EXPECT_TRUE(device->GetActiveRenderColorSurface(0)->isBackBuffer);
    // Too large for the context.
    RenderSurfaceBase* huge = Color(1, true, 8, GetGraphicsCaps().maxTextureSize + 1, 4);
    EXPECT_FALSE(SurfaceHasStorage(huge));
    EXPECT_EQ(capture.Count("cannot be made"), 1u);
}
TEST_F(SurfacesOnDriver, NativeRenderbuffersAndTexturesAreWrappedNotOwned)
{
    const GLEntryPoints& gl = device->Api().GL();
    // A native renderbuffer as a render target.
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    NativeSurfaceDescGLES desc;
    desc.width = desc.height = kSize;
    desc.renderbuffer = renderbuffer;
    desc.internalFormat = GL_RGBA8;
    desc.samples = 64;
    RenderSurfaceBase* wrapped = device->WrapNativeRenderTexture(nullptr, desc);
    surfaces.push_back(wrapped);
    ASSERT_TRUE(SurfaceHasStorage(wrapped));
    EXPECT_EQ(GetSurfaceStorage(wrapped)->format, 8);
    EXPECT_LE(wrapped->samples, std::max(1, device->Api().Caps().maxSamples));
    Target(wrapped, nullptr);
    Clear(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(At(Read(), 3, 3)[2], 255);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    for (RenderSurfaceBase*& s : surfaces)
        if (s == wrapped)
            device->DestroyRenderSurface(s);
    // Still the owner's: storage can be read back through a framebuffer of our own.
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint8_t pixel[4] = {};
    gl.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 255);
    gl.glDeleteFramebuffers(1, &fb);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    device->InvalidateState();

    // A native texture under a new id, sampled by the blit.
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t yellow[4] = {255, 255, 0, 255};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, yellow);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    device->InvalidateState();
    const TextureID id = device->WrapNativeTexture(texture, kNoTextureID, nullptr);
    ASSERT_NE(id, kNoTextureID);
    ids.push_back(id);
    EXPECT_EQ(GLuint(uintptr_t(device->GetNativeTexturePointer(id))), texture);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    Clear(0.0f, 0.0f, 0.0f);
    const float whole[4] = {0, 0, 1, 1};
    device->BlitTexture(id, whole);
    EXPECT_EQ(At(Read(), 30, 30)[1], 255);
    // Deleting the id leaves the native texture alone.
    device->DeleteTexture(id);
    device->BlitTexture(id, whole);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &width);
    EXPECT_EQ(width, GL_NEAREST);  // the texture object is still there
    gl.glDeleteTextures(1, &texture);
    device->InvalidateState();
    LogCapture capture;
    EXPECT_EQ(device->WrapNativeTexture(0, kNoTextureID, nullptr), kNoTextureID);
    EXPECT_EQ(capture.Count("no native texture to wrap"), 1u);
}
// A native framebuffer's colour texture is wrapped under a new id that samples it; a framebuffer
// whose colour is a renderbuffer, or the default framebuffer, gives no id and says why.
TEST_F(SurfacesOnDriver, AFramebuffersColourTextureIsWrappedAsATexture)
{
    const GLEntryPoints& gl = device->Api().GL();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t cyan[4] = {0, 255, 255, 255};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, cyan);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4);
    GLuint framebuffers[2] = {};
    gl.glGenFramebuffers(2, framebuffers);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    device->InvalidateState();

    const TextureID id = device->WrapFramebufferColorTexture(framebuffers[0], nullptr);
    ASSERT_NE(id, kNoTextureID);
    EXPECT_EQ(GLuint(uintptr_t(device->GetNativeTexturePointer(id))), texture);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    Clear(0.0f, 0.0f, 0.0f);
    const float whole[4] = {0, 0, 1, 1};
    device->BlitTexture(id, whole);
    const std::vector<uint8_t> pixels = Read();
    const uint8_t* pixel = At(pixels, 30, 30);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 255);
    device->DeleteTexture(id);
    {
        LogCapture capture;
        EXPECT_EQ(device->WrapFramebufferColorTexture(framebuffers[1], nullptr), kNoTextureID);
        EXPECT_EQ(capture.Count("colour attachment is not a texture"), 1u);
        EXPECT_EQ(device->WrapFramebufferColorTexture(0, nullptr), kNoTextureID);
        EXPECT_EQ(capture.Count("default framebuffer has no colour texture"), 1u);
    }
    gl.glDeleteFramebuffers(2, framebuffers);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    gl.glDeleteTextures(1, &texture);
    device->InvalidateState();
}

// A surface that goes while its framebuffer object is cached in another context (sharing the
// master's objects) leaves that cache at once; the object is deleted in its own context when that
// context is next activated, never on the current one.
TEST_F(SurfacesOnDriver, ASurfaceGoingAwayLeavesEveryContextsFramebufferCache)
{
    RenderSurfaceBase* color = Color(1, true);
    GLContextRegistry& registry = device->ContextRegistry();
    EAGLContext* other = EAGLContext::Create(
        DriverHeldToES2() ? EAGLRenderingAPI::OpenGLES2 : EAGLRenderingAPI::OpenGLES3, GetMasterGLContext());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    ASSERT_TRUE(device->SetActiveContext(other->Serial()));
    FramebufferStateGLES* otherState = registry.CurrentFramebufferState();
    Target(color, nullptr);
    Clear(1, 0, 0);
    EXPECT_EQ(At(Read(), 4, 4)[0], 255);
    EXPECT_EQ(otherState->FramebufferCount(), 1u);

    ASSERT_TRUE(MakeMainGLContextCurrent());
    ASSERT_TRUE(device->SetActiveContext(GLContextRegistry::kCurrentContextHandle));
    FramebufferStateGLES* mainState = registry.CurrentFramebufferState();
    Target(color, nullptr);
    Clear(0, 1, 0);
    EXPECT_EQ(mainState->FramebufferCount(), 1u);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->DestroyRenderSurface(surfaces.back());
        surfaces.pop_back();
        // The main context's object goes now; the other's is not deleted here.
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 1u);
    }
    EXPECT_EQ(mainState->FramebufferCount(), 0u);
    EXPECT_EQ(otherState->FramebufferCount(), 0u);
    EXPECT_EQ(otherState->PendingRemovalCount(), 1u);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(other));
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        ASSERT_TRUE(device->SetActiveContext(other->Serial()));
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 1u);
    }
    EXPECT_EQ(otherState->PendingRemovalCount(), 0u);
    // The other context draws into its back buffer again.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), registry.Current()->framebuffer->BackColor());
    ASSERT_TRUE(MakeMainGLContextCurrent());
    ASSERT_TRUE(device->SetActiveContext(GLContextRegistry::kCurrentContextHandle));
    delete other;
}

TEST(FramebufferKeys, EqualOnlyForTheSameAttachmentsAndImage)
{
    RenderSurfaceBase a, b, d, e;
    RenderTargetSetup base;
    base.color[0] = &a;
    base.colorCount = 1;
    base.depth = &d;
    const FramebufferKey baseKey = FramebufferStateGLES::MakeFramebufferKey(base);

    // A colour slot past the count is left over from an earlier target: it names nothing.
    RenderTargetSetup stale = base;
    stale.color[1] = &b;
    stale.colorLoadAction[0] = kLoadActionDontCare;
    stale.flags = 0x40;
    EXPECT_TRUE(FramebufferStateGLES::MakeFramebufferKey(stale) == baseKey);

    struct Case
    {
        const char* what;
        void (*change)(RenderTargetSetup&, RenderSurfaceBase*, RenderSurfaceBase*);
    };
    const Case cases[] = {
        {"another colour", [](RenderTargetSetup& s, RenderSurfaceBase* other, RenderSurfaceBase*) { s.color[0] = other; }},
        {"a second colour", [](RenderTargetSetup& s, RenderSurfaceBase* other, RenderSurfaceBase*) {
             s.color[1] = other;
             s.colorCount = 2;
         }},
        {"no depth", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase*) { s.depth = nullptr; }},
        {"another depth", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase* depth) { s.depth = depth; }},
        {"mip 1", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase*) { s.mipLevel = 1; }},
        {"face 0", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase*) { s.cubemapFace = 0; }},
        {"slice 3", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase*) { s.depthSlice = 3; }},
        {"every layer", [](RenderTargetSetup& s, RenderSurfaceBase*, RenderSurfaceBase*) { s.depthSlice = -1; }},
    };
    for (const Case& c : cases)
    {
        RenderTargetSetup changed = base;
        c.change(changed, &b, &e);
        EXPECT_FALSE(FramebufferStateGLES::MakeFramebufferKey(changed) == baseKey) << c.what;
    }
    // Two colours in the other order are another framebuffer (attachment i is colour i).
    RenderTargetSetup ab = base, ba = base;
    ab.color[1] = &b;
    ab.colorCount = ba.colorCount = 2;
    ba.color[0] = &b;
    ba.color[1] = &a;
    EXPECT_FALSE(FramebufferStateGLES::MakeFramebufferKey(ab) == FramebufferStateGLES::MakeFramebufferKey(ba));

    EXPECT_TRUE(baseKey.Uses(&a));
    EXPECT_TRUE(baseKey.Uses(&d));
    EXPECT_FALSE(baseKey.Uses(&b));
    EXPECT_FALSE(FramebufferStateGLES::MakeFramebufferKey(stale).Uses(&b));
}

TEST_F(SurfacesOnDriver, DiscardedDepthLeavesNoErrorBehindAtAnyVersion)
{
    RenderSurfaceBase* first = Color(1, true);
    RenderSurfaceBase* depth = Depth();
    RenderSurfaceBase* second = Color(1, true);
    const GLEntryPoints& gl = device->Api().GL();
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    LogCapture capture;
    // Each switch away from the first target discards its depth; the colour is kept.
    for (int round = 0; round < 3; ++round)
    {
        RenderTargetSetup setup;
        setup.color[0] = first;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = kLoadActionLoad;
        setup.depthLoadAction = kLoadActionLoad;
        setup.depthStoreAction = kStoreActionDontCare;
        device->SetRenderTargets(setup);
        Clear(0.0f, 1.0f, 0.0f);
        Target(second, nullptr);
        Clear(1.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(capture.Count("GL error"), 0u);
    EXPECT_LE(capture.Count("framebuffer invalidation fails"), 1u);
    Target(first, nullptr);
    const std::vector<uint8_t> pixels = Read();
    EXPECT_EQ(At(pixels, 5, 5)[1], 255);
    EXPECT_EQ(At(pixels, 5, 5)[0], 0);
}


// Rendering into mip level 1 attaches level 1 where the context renders into mip levels, and level 0
// with a warning, each time a framebuffer is made, where it cannot.
TEST_F(SurfacesOnDriver, AMipLevelIsAttachedOnlyWhereTheContextRendersIntoIt)
{
    const GLEntryPoints& gl = device->Api().GL();
    GraphicsCapsGLES& caps = device->Api().Caps();
    const bool saved = caps.hasRenderToMipLevels;
    const char* const kWarning = "Warning: Rendering to mipmap levels other than zero is not supported on this device";
    struct Case
    {
        bool renderToMips;
        GLint attachedLevel;
        size_t warnings;
    };
    const Case cases[] = {{true, 1, 0}, {false, 0, 1}};
    for (const Case& c : cases)
    {
        if (c.renderToMips && !saved)
            continue;  // a level-1 context without the extension
        SCOPED_TRACE(c.renderToMips);
        caps.hasRenderToMipLevels = c.renderToMips;
        RenderSurfaceBase* color = MipChainColor(kSize);
        ASSERT_TRUE(SurfaceHasStorage(color));
        LogCapture capture;
        const RenderTargetSetup setup = LevelTarget(color, 1);
        device->SetRenderTargets(setup);
        Clear(1.0f, 0.0f, 0.0f);
        EXPECT_EQ(capture.Count(kWarning), c.warnings);
        EXPECT_EQ(AttachedLevel(), c.attachedLevel);
        // The framebuffer is cached: binding the setup again builds nothing and warns no more.
        device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
        device->SetRenderTargets(setup);
        Clear(0.0f, 1.0f, 0.0f);
        EXPECT_EQ(capture.Count(kWarning), c.warnings);
        device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    }
    caps.hasRenderToMipLevels = saved;
    EXPECT_TRUE(CheckGLError(gl, "mip level targets"));
}

// A level past a texture's last is attached as its last level: mip 2 of a 2 x 2 texture (two
// levels) draws into its 1 x 1 level instead of leaving the framebuffer incomplete.
TEST_F(SurfacesOnDriver, AMipLevelPastTheLastIsTheLast)
{
    if (!device->Api().Caps().hasRenderToMipLevels)
        GTEST_SKIP() << "the context renders into level 0 only";
    RenderSurfaceBase* color = MipChainColor(2);
    ASSERT_TRUE(SurfaceHasStorage(color));
    EXPECT_EQ(GetSurfaceStorage(color)->mipCount, 2);
    LogCapture capture;
    device->SetRenderTargets(LevelTarget(color, 2));
    Clear(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(capture.Count("incomplete"), 0u);
    EXPECT_EQ(AttachedLevel(), 1);
    // The clear reached the 1 x 1 level.
    EXPECT_EQ(At(Read(1, 1), 0, 0, 1)[1], 255);
    device->SetRenderTargets(BackBufferTarget(*device, kLoadActionLoad));
    EXPECT_TRUE(CheckGLError(device->Api().GL(), "last mip level"));
}

// Destroying the surface being drawn into logs it and falls back to the back buffer; destroying
// another surface says nothing.
TEST_F(SurfacesOnDriver, DestroyingTheActiveTargetSwitchesToTheBackBuffer)
{
    const char* const kMessage = "RenderTexture warning: Destroying active render texture. Switching to main context.";
    RenderSurfaceBase* idle = Color(1, true);
    RenderSurfaceBase* active = Color(1, true);
    Target(active, nullptr);
    Clear(1.0f, 0.0f, 0.0f);
    LogCapture capture;
    device->DestroyRenderSurface(surfaces.front());
    surfaces.erase(surfaces.begin());
    EXPECT_EQ(capture.Count(kMessage), 0u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), active);
    (void)idle;

    device->DestroyRenderSurface(surfaces.back());
    surfaces.pop_back();
    EXPECT_EQ(capture.Count(kMessage), 1u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    // Drawing goes on into the back buffer.
    Clear(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(At(Read(), 4, 4)[2], 255);
    EXPECT_TRUE(CheckGLError(device->Api().GL(), "destroyed target"));
}

// A resolve between surfaces that are not both colour, or from or into a surface without storage,
// is refused with a warning and reaches no GL call.
TEST_F(SurfacesOnDriver, ResolvesOfDepthOrOfSurfacesWithoutStorageAreRefused)
{
    RenderSurfaceBase* color = Color(1, true);
    RenderSurfaceBase* depth = Depth();
    RenderSurfaceBase* placeholder = device->CreateRenderColorSurface(kNoTextureID, kSize, kSize, 1, 1, 2, 8, 0x40);
    surfaces.push_back(placeholder);
    struct Case
    {
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
        const char* warning;
    };
    const Case cases[] = {
        {depth, color, "RenderTexture: Resolving non-color surfaces."},
        {color, depth, "RenderTexture: Resolving non-color surfaces."},
        {placeholder, color, "RenderTexture: Resolving NULL buffers."},
        {color, placeholder, "RenderTexture: Resolving NULL buffers."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        LogCapture capture;
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        device->ResolveColorSurface(c.source, c.destination);
        EXPECT_EQ(recorder.Count(), 0u);
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_EQ(capture.entries()[0].message, c.warning);
        EXPECT_EQ(capture.entries()[0].type, kLogTypeWarning);
    }
}
}  // namespace

// The one-attachment framebuffers: a colour surface, one of its mip levels and a depth surface
// alone each get their own object, made once; a removal queued for the current state deletes
// nothing on GL until the state processes it, while a destroyed surface's objects go at once.
TEST_F(SurfacesOnDriver, OneAttachmentFramebuffersAndAQueuedRemoval)
{
    FramebufferStateGLES& fb = *device->ContextRegistry().CurrentFramebufferState();
    RenderSurfaceBase* color = MipChainColor(kSize);
    RenderSurfaceBase* depth = Depth();
    ASSERT_TRUE(SurfaceHasStorage(color));
    const size_t before = fb.FramebufferCount();
    const GLuint colorFb = fb.GetFramebufferForColor(color);
    const GLuint levelFb = fb.GetFramebufferForColorLevel(color, 1);
    const GLuint depthFb = fb.GetFramebufferForDepth(depth);
    EXPECT_NE(colorFb, 0u);
    EXPECT_NE(levelFb, 0u);
    EXPECT_NE(depthFb, 0u);
    EXPECT_NE(colorFb, levelFb);
    EXPECT_NE(depthFb, colorFb);
    EXPECT_NE(depthFb, levelFb);
    EXPECT_EQ(fb.FramebufferCount(), before + 3);
    EXPECT_EQ(fb.GetFramebufferForColor(color), colorFb);
    EXPECT_EQ(fb.GetFramebufferForColorLevel(color, 1), levelFb);
    EXPECT_EQ(fb.GetFramebufferForDepth(depth), depthFb);
    EXPECT_EQ(fb.FramebufferCount(), before + 3);
    {
        GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::PassThrough, false);
        fb.QueueSurfaceRemoval(depth);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 0u);
        EXPECT_EQ(fb.PendingRemovalCount(), 1u);
        EXPECT_EQ(fb.FramebufferCount(), before + 2);
        fb.ProcessPendingRemovals();
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 1u);
        EXPECT_EQ(fb.PendingRemovalCount(), 0u);
        fb.ProcessPendingRemovals(); // nothing left to delete
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 1u);
        fb.OnSurfaceDestroyed(color);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glDeleteFramebuffers), 3u);
    }
    EXPECT_EQ(fb.FramebufferCount(), before);
    EXPECT_TRUE(CheckGLError(device->Api().GL(), "one-attachment framebuffers"));
}
