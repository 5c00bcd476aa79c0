// The application layer's OpenGL ES hooks on a device over the driver: the extension question
// against the context's own list, framebuffer binds reaching the device's state cache, a deleted
// texture forgotten on every unit; and without an OpenGL ES device nothing answers yes or changes.
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>
#include <memory>
#include <sstream>
#include <string>

#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
GLContextLevel DriverLevel()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2' ? kGLContextLevelES20 : kGLContextLevelES30;
}

class SurfaceEntryPointsGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Previous = RealGfxDevicePtr();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(DriverLevel(), 64, 64));
        SetRealGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        SetRealGfxDevice(m_Previous);
        m_Device.reset();
    }

    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<GfxDeviceGLES> m_Device;
};
} // namespace

TEST_F(SurfaceEntryPointsGLES, ExtensionsAreTheContextsOwn)
{
    std::istringstream list(GetGLExtensionsString(m_Device->Api().Entry()).c_str());
    std::string first;
    ASSERT_TRUE(list >> first) << "the driver reports extensions";
    EXPECT_TRUE(DurezHasGLExtension(first.c_str())) << first;
    EXPECT_FALSE(DurezHasGLExtension("GL_VANTOREL_no_such_extension"));
    EXPECT_FALSE(DurezHasGLExtension(first.substr(0, first.size() - 1).c_str())) << "a prefix is no match";
    EXPECT_FALSE(DurezHasGLExtension(nullptr));
}

TEST_F(SurfaceEntryPointsGLES, BindsAndForgottenTexturesReachTheStateCache)
{
    GLApi& api = m_Device->Api();
    const GLuint backBuffer = api.GetFramebufferBinding(GLFramebufferTarget::Draw);
    DurezBindFramebuffer(0, 0);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), 0u);
    DurezBindFramebuffer(1, backBuffer);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Read), backBuffer);
    DurezBindFramebuffer(0, backBuffer);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), backBuffer);

    LogCapture capture;
    DurezBindFramebuffer(2, 0);
    EXPECT_EQ(capture.Count("DurezBindFramebuffer: unknown framebuffer target 2"), 1u);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), backBuffer);

    GLuint texture = 0;
    api.GL().glGenTextures(1, &texture);
    ASSERT_NE(texture, 0u);
    api.ActivateTextureUnit(1);
    api.BindTexture(texture, GL_TEXTURE_2D);
    api.ActivateTextureUnit(0);
    api.BindTexture(texture, GL_TEXTURE_2D);
    DurezForgetGLTexture(texture);
    EXPECT_EQ(api.BoundTexture(0), 0u);
    EXPECT_EQ(api.BoundTexture(1), 0u);
    api.GL().glDeleteTextures(1, &texture);
}

TEST_F(SurfaceEntryPointsGLES, WithoutAnOpenGLESDeviceNothingAnswers)
{
    GfxDeviceNull other;
    SetRealGfxDevice(&other);
    const GLuint before = m_Device->Api().GetFramebufferBinding(GLFramebufferTarget::Draw);
    EXPECT_FALSE(DurezHasGLExtension("GL_OES_rgb8_rgba8"));
    DurezBindFramebuffer(0, before + 1);
    DurezForgetGLTexture(1);
    SetRealGfxDevice(nullptr);
    EXPECT_FALSE(DurezHasGLExtension("GL_OES_rgb8_rgba8"));
    EXPECT_EQ(m_Device->Api().GetFramebufferBinding(GLFramebufferTarget::Draw), before);
}

// ---- The application layer's buffers as surfaces ----

namespace
{
// A colour renderbuffer and its framebuffer, made as the application layer makes a display's.
struct LayerFramebuffer
{
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
};

LayerFramebuffer MakeLayerFramebuffer(GLApi& api, int width, int height)
{
    LayerFramebuffer out;
    auto& gl = api.GL();
    gl.glGenRenderbuffers(1, &out.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, out.renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glGenFramebuffers(1, &out.framebuffer);
    DurezBindFramebuffer(0, out.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, out.renderbuffer);
    return out;
}

// Every pixel of the layer's framebuffer as RGBA bytes.
std::vector<uint8_t> ReadLayerPixels(GfxDeviceGLES& device, GLuint framebuffer, int width, int height)
{
    device.FinishRendering();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    DurezBindFramebuffer(1, framebuffer);
    device.Api().GL().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool AllPixels(const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g, uint8_t b)
{
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (std::abs(pixels[i] - r) > 2 || std::abs(pixels[i + 1] - g) > 2 || std::abs(pixels[i + 2] - b) > 2)
            return false;
    return true;
}

std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> g_Disconnected;
void RecordDisconnect(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    g_Disconnected.emplace_back(color, depth);
}
} // namespace

TEST_F(SurfaceEntryPointsGLES, TheLayersFramebufferIsDrawnThroughAsTheBackBuffer)
{
    GLApi& api = m_Device->Api();
    const LayerFramebuffer layer = MakeLayerFramebuffer(api, 16, 16);
    DurezSurfaceDescription description{16, 16, false};
    RenderSurfaceBase* color =
        DurezCreateGLESSurface(nullptr, description, true, 0, layer.renderbuffer, 1, GL_RGBA8);
    ASSERT_NE(color, nullptr);
    DurezRegisterFramebuffer(color, nullptr, layer.framebuffer);
    DurezRecreateMainSurface(color, nullptr);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface(), color);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);

    m_Device->Clear(kGLClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(api.GetFramebufferBinding(GLFramebufferTarget::Draw), layer.framebuffer)
        << "drawn through the layer's own framebuffer";
    EXPECT_TRUE(AllPixels(ReadLayerPixels(*m_Device, layer.framebuffer, 16, 16), 0, 255, 0));

    // The surface going away drops the record but leaves the layer's framebuffer alone.
    DurezSetBackBufferTarget(nullptr, nullptr);
    EXPECT_NE(m_Device->GetBackBufferColorSurface(), color);
    DurezDestroySurface(color);
    DurezBindFramebuffer(0, layer.framebuffer);
    EXPECT_EQ(api.GL().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
        << "still the layer's framebuffer with its renderbuffer";
    api.GL().glDeleteFramebuffers(1, &layer.framebuffer);
    api.GL().glDeleteRenderbuffers(1, &layer.renderbuffer);
}

TEST_F(SurfaceEntryPointsGLES, TheOffscreenRenderingIsBlittedOverTheDisplay)
{
    GLApi& api = m_Device->Api();
    auto& gl = api.GL();
    // The engine's off-screen target: an 8 x 8 texture of the layer, red.
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    api.BindTexture(texture, GL_TEXTURE_2D);
    const std::vector<uint8_t> red = [] {
        std::vector<uint8_t> bytes(8 * 8 * 4);
        for (size_t i = 0; i < bytes.size(); i += 4)
            bytes[i] = 255, bytes[i + 3] = 255;
        return bytes;
    }();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    RenderSurfaceBase* source = DurezCreateGLESSurface(nullptr, DurezSurfaceDescription{8, 8, false}, true, texture, 0,
                                                       1, GL_RGBA8);
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->textureID, kNoTextureID);

    const LayerFramebuffer layer = MakeLayerFramebuffer(api, 32, 32);
    RenderSurfaceBase* display =
        DurezCreateGLESSurface(nullptr, DurezSurfaceDescription{32, 32, false}, true, 0, layer.renderbuffer, 1, 0);
    ASSERT_NE(display, nullptr);
    DurezRegisterFramebuffer(display, nullptr, layer.framebuffer);
    DurezBlitToBackbuffer(source, display, nullptr);
    EXPECT_TRUE(AllPixels(ReadLayerPixels(*m_Device, layer.framebuffer, 32, 32), 255, 0, 0));

    // The display goes: the target falls back to the back buffer and the listener hears the pair.
    g_Disconnected.clear();
    DurezSetDisplayDisconnectedListener(&RecordDisconnect);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), display);
    DurezDisplayDisconnected(display, nullptr);
    EXPECT_NE(m_Device->GetActiveRenderColorSurface(0), display);
    ASSERT_EQ(g_Disconnected.size(), 1u);
    EXPECT_EQ(g_Disconnected[0].first, display);
    DurezSetDisplayDisconnectedListener(nullptr);

    DurezDestroySurface(display);
    DurezDestroySurface(source);
    gl.glDeleteTextures(1, &texture);
    gl.glDeleteFramebuffers(1, &layer.framebuffer);
    gl.glDeleteRenderbuffers(1, &layer.renderbuffer);
    // The source's texture ID came from the process-wide generator and its record went through the
    // global texture map, whose storage stays for the process.
    ResetTextureIDPool();
    ClearGlobalTextureMap();
}

TEST_F(SurfaceEntryPointsGLES, BadSurfaceRequestsAndContextMarkersAreRefusedOrIgnored)
{
    LogCapture capture;
    const DurezSurfaceDescription description{4, 4, false};
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, description, true, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, description, true, 5, 6, 1, 0), nullptr);
    EXPECT_EQ(DurezCreateGLESSurface(nullptr, DurezSurfaceDescription{-1, 4, false}, true, 0, 6, 1, 0), nullptr);
    EXPECT_EQ(capture.Count("DurezCreateGLESSurface:"), 3u);

    const uint32_t handle = m_Device->ContextRegistry().CurrentHandle();
    DurezSetCurrentContextForCache(kDurezNoCurrentContext);
    EXPECT_EQ(m_Device->ContextRegistry().CurrentHandle(), handle);

    DurezRegisterFramebuffer(nullptr, nullptr, 7);
    EXPECT_EQ(capture.Count("DurezRegisterFramebuffer:"), 1u);
    DurezBlitToBackbuffer(nullptr, nullptr, nullptr);
    EXPECT_EQ(capture.Count("DurezBlitToBackbuffer:"), 1u);
}
