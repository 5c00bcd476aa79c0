#pragma once
// The fixture of the post-processing tests that record commands: the null device installed with
// render targets allowed, the triangle copy program, a resources asset with program references, a
// sheet cache, a command buffer and a render context wired to them. A test adds its own programs,
// sizes and settings after PostContextTest::SetUp and undoes its own before PostContextTest::TearDown.

#include <gtest/gtest.h>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

namespace posttests
{
class PostContextTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        NewShader(Vantorel::Post::kTriangleCopyShaderName);
        m_Resources = Vantorel::Post::EffectResources::New();
        Track(m_Resources);
        m_Resources->shaders = Vantorel::Post::ShaderRefs::New();
        m_Cache = Vantorel::Post::EffectSheetCache::New();
        m_Buffer = RazezAraruz::Rendering::CommandBuffer::New();
        m_Context = Vantorel::Post::EffectRenderContext::New();
        m_Context->command = m_Buffer;
        m_Context->sheets = m_Cache;
        m_Context->resources = m_Resources;
    }
    void TearDown() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Dispose();
        if (m_Cache != nullptr)
            m_Cache->ReleaseAll();
        PostObjectsTest::TearDown();
        m_Graphics.Restore();
    }

    enginetests::GraphicsTestState m_Graphics;
    GfxDeviceNull m_Device;
    Vantorel::Post::EffectResources* m_Resources = nullptr;
    Vantorel::Post::EffectSheetCache* m_Cache = nullptr;
    RazezAraruz::Rendering::CommandBuffer* m_Buffer = nullptr;
    Vantorel::Post::EffectRenderContext* m_Context = nullptr;
};
} // namespace posttests
