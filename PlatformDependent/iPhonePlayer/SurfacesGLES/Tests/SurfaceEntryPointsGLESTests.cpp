// The application layer's OpenGL ES hooks on a device over the driver: the extension question
// against the context's own list, framebuffer binds reaching the device's state cache, a deleted
// texture forgotten on every unit; and without an OpenGL ES device nothing answers yes or changes.
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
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
