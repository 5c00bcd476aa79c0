// The immediate full-screen draw on the null device: the source becomes the material's main
// texture, the destination is drawn into, and the render texture that was active is active again.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"

namespace posttests
{
namespace
{
using RazezAraruz::RenderTexture;
using Vantorel::Post::EffectUtils;

class ImmediateDrawTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
    }
    void TearDown() override
    {
        RenderTexture::set_active(nullptr);
        PostObjectsTest::TearDown();
        m_Graphics.Restore();
    }
    RenderTexture* NewTarget(std::int32_t side)
    {
        auto* target = static_cast<RenderTexture*>(scripting::ObjectNew(RenderTexture::ManagedClass()));
        target->ConstructWithDepth(side, side, 0);
        Track(target);
        return target;
    }
    enginetests::GraphicsTestState m_Graphics;
    GfxDeviceNull m_Device;
};

TEST_F(ImmediateDrawTest, TheSourceIsBoundAndTheActiveTargetComesBack)
{
    NewShader(Vantorel::Post::kTriangleCopyShaderName);
    RazezAraruz::Material* copy = EffectUtils::get_triangleCopyMaterial();
    RenderTexture* active = NewTarget(16);
    RenderTexture* destination = NewTarget(8);
    RazezAraruz::Texture2D* source = EffectUtils::get_solidWhite();
    RenderTexture::set_active(active);
    EffectUtils::DrawFullscreenImmediate(source, destination, copy, 0);
    EXPECT_EQ(copy->get_mainTexture(), source);
    EXPECT_EQ(RenderTexture::get_active(), active);

    // A null source leaves the material's texture; a null destination draws to the screen.
    RenderTexture::set_active(nullptr);
    EffectUtils::DrawFullscreenImmediate(nullptr, nullptr, copy, 0);
    EXPECT_EQ(copy->get_mainTexture(), source);
    EXPECT_EQ(RenderTexture::get_active(), nullptr);
    scripting::Exception* raised =
        Raised([&] { EffectUtils::DrawFullscreenImmediate(source, destination, nullptr, 0); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
}
} // namespace
} // namespace posttests
