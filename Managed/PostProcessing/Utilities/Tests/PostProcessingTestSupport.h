#pragma once
// The fixture of the stack's utility tests: the running engine with "PostProcessing.dll" loaded, the
// shader property identifiers converted again in each test's property-name registry, and a warm-up
// that uses every class of the folder once, so their first-use state is in every test's baseline.

#include <gtest/gtest.h>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TargetIdPool.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace posttests
{
inline const bool g_PostAssemblyAdded = enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);

class PostUtilitiesTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure())
            return;
        // Identifiers of an earlier registry name other properties now.
        ASSERT_NE(Vantorel::Post::ShaderPropertyIds::Ids(), nullptr);
        Vantorel::Post::ShaderPropertyIds::Fill();
    }
    static std::int32_t Id(const char* name)
    {
        return RazezAraruz::Shader::PropertyToID(scripting::StringNew(name));
    }
};

class PostUtilitiesWarmUp : public enginetests::WarmUpRun<PostUtilitiesTest>
{
protected:
    void Exercise() override
    {
        Vantorel::Post::TargetIdPool* pool = Vantorel::Post::TargetIdPool::New();
        pool->Reset();
        for (int i = 0; i < 4; ++i)
            pool->Take();
        Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(
            static_cast<RazezAraruz::RenderTextureFormat>(0));
        Vantorel::Post::TextureFormatSupport::RenderFormatFor(nullptr);
    }
};
inline const bool g_PostUtilitiesWarmUp = enginetests::AddTestWarmUp(
    []
    {
        PostUtilitiesWarmUp warm;
        warm.Run();
    });
} // namespace posttests
