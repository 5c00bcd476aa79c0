// RazezAraruz.SystemInfo through its managed members: the graphics queries answer what the
// capabilities record holds, and the operating system family is the "other" one.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
class SystemInfoIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        saved = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = saved;
        EngineTest::TearDown();
    }
    GraphicsCaps saved;
};

TEST_F(SystemInfoIcalls, GraphicsQueriesReadTheCapabilities)
{
    using RazezAraruz::SystemInfo;
    GraphicsCaps& caps = GetGraphicsCaps();
    const struct
    {
        GfxDeviceRenderer renderer;
        bool uvStartsAtBottom, volumeTargets, reverseZ, compute;
        int targets, copySupport;
    } cases[] = {
        {GfxDeviceRenderer::OpenGLES3, true, false, false, true, 4, 31},
        {GfxDeviceRenderer::Null, false, true, true, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        caps.renderer = c.renderer;
        caps.uvStartsAtBottom = c.uvStartsAtBottom;
        caps.supports3DRenderTextures = c.volumeTargets;
        caps.usesReverseZ = c.reverseZ;
        caps.shaderCaps = c.compute ? (caps.shaderCaps | 0x4000u) : (caps.shaderCaps & ~0x4000u);
        caps.maxRenderTargets = c.targets;
        caps.copyTextureSupport = c.copySupport;
        EXPECT_EQ(SystemInfo::get_graphicsDeviceType(), int(c.renderer));
        EXPECT_EQ(SystemInfo::get_graphicsUVStartsAtTop(), !c.uvStartsAtBottom);
        EXPECT_EQ(SystemInfo::get_supports3DRenderTextures(), c.volumeTargets);
        EXPECT_EQ(SystemInfo::get_usesReversedZBuffer(), c.reverseZ);
        EXPECT_EQ(SystemInfo::get_supportsComputeShaders(), c.compute);
        EXPECT_EQ(SystemInfo::get_supportedRenderTargetCount(), c.targets);
        EXPECT_EQ(SystemInfo::get_copyTextureSupport(), c.copySupport);
    }
    caps.shaderCaps = 0x4000 | 0x10CEEB;
    EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), 45);
    EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), 0);
}
} // namespace
} // namespace enginetests
