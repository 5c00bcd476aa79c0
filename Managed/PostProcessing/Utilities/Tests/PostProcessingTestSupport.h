#pragma once
// The fixture of the stack's utility tests: the running engine with "PostProcessing.dll" loaded, the
// shader property identifiers converted again in each test's property-name registry, and a warm-up
// that uses every class of the folder once, so their first-use state is in every test's baseline.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TargetIdPool.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace posttests
{
// A command record of a command buffer's stream, copied out of its bytes (records are unaligned).
template <class Record>
Record RecordOf(const unsigned char* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof(Record));
    return record;
}

inline const bool g_PostAssemblyAdded = enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);

// The managed exception the call raised, null when none.
template <class F>
scripting::Exception* Raised(F call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}
inline std::string Text(scripting::String* string)
{
    std::string text;
    if (string != nullptr)
        scripting::StringToUtf8(string, text);
    return text;
}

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

// The scripted engine (deferred destroys run at the next frame) with shaders made by name; the
// shaders and everything the test tracked are destroyed at tear-down, and so are the utilities'
// shared objects, which the test made.
class PostObjectsTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Vantorel::Post::ShaderPropertyIds::Ids(), nullptr);
        Vantorel::Post::ShaderPropertyIds::Fill();
        m_Mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        DestroySharedObjects();
        // The deferred destroys of the test's last calls.
        RunFrames(1);
        SetManagerInContext(kManagerScriptMapper, nullptr);
        ScriptedEngineTest::TearDown();
    }
    // A shader of the name, found by name through the script mapper.
    RazezAraruz::Shader* NewShader(const char* name)
    {
        auto* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        enginetests::BuildTestShader(*shader, name, 1, false);
        enginetests::RegisterTestShader(*m_Mapper, *shader);
        return static_cast<RazezAraruz::Shader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    ScriptMapper* m_Mapper = nullptr;
    static void DestroySharedObjects()
    {
        using Vantorel::Post::EffectUtils;
        using Vantorel::Post::EffectUtilsStatics;
        auto* statics = scripting::StaticsOf<EffectUtils, EffectUtilsStatics>();
        RazezAraruz::Object* objects[] = {statics->s_WhiteTexture,         statics->s_WhiteTexture3D,
                                          statics->s_BlackTexture,         statics->s_BlackTexture3D,
                                          statics->s_TransparentTexture,   statics->s_TransparentTexture3D,
                                          statics->s_ScreenTriangle,       statics->s_EngineBlitMaterial,
                                          statics->s_TriangleCopyMaterial, statics->s_SliceCopyMaterial};
        for (RazezAraruz::Object* object : objects)
            RazezAraruz::Object::DestroyImmediate(object);
        Vantorel::Post::StripCache::Enumerator strips = statics->s_StripCache->GetEnumerator();
        while (strips.MoveNext())
            RazezAraruz::Object::DestroyImmediate(strips.Value());
        // The running game never evicts a strip; each test starts without them.
        statics->s_StripCache->Clear();
        statics->s_TriangleCopySheet = nullptr;
        statics->s_SliceCopySheet = nullptr;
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
// A sheet, the shared objects and a deferred destroy before the first test.
class PostObjectsWarmUp : public enginetests::WarmUpRun<PostObjectsTest>
{
protected:
    void Exercise() override
    {
        using Vantorel::Post::EffectUtils;
        NewShader(Vantorel::Post::kTriangleCopyShaderName);
        Vantorel::Post::EffectSheetCache* cache = Vantorel::Post::EffectSheetCache::New();
        Vantorel::Post::EffectSheet* sheet =
            cache->GetSheetByName(scripting::StringNew(Vantorel::Post::kTriangleCopyShaderName));
        sheet->EnableKeyword(scripting::StringNew("POST_WARM"));
        sheet->ClearKeywords();
        cache->ReleaseAll();
        EffectUtils::get_solidWhite();
        EffectUtils::get_solidWhite3D();
        EffectUtils::GetNeutralStrip(2);
        EffectUtils::get_screenTriangle();
        EffectUtils::get_triangleCopySheet();
        RunFrames(1);
    }
};
inline const bool g_PostObjectsWarmUp = enginetests::AddTestWarmUp(
    []
    {
        PostObjectsWarmUp warm;
        warm.Run();
    });
} // namespace posttests
