// The scriptable pipeline glue with managed code: the active test, the default materials a pipeline
// asset answers (an unknown kind and a missing method give null), and the render call through a
// recording managed entry: the cameras and the context reach it, and a raising entry still has its
// context destroyed with what it held.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
::Material* g_PipelineUIMaterial = nullptr;
std::vector<int32_t> g_RenderedCameras;
bool g_RenderRaises = false;
RenderingCommandBuffer* g_HeldBuffer = nullptr;

// A pipeline asset that answers the UI default material only.
struct PipelineGlueAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(PipelineGlueAsset, RazezAraruz::ScriptableObject)
    RazezAraruz::Material* GetDefaultUIMaterial()
    {
        return static_cast<RazezAraruz::Material*>(ManagedObjectForNative(g_PipelineUIMaterial));
    }
};

// The recording render entry: notes the cameras, gives the context a command buffer, may raise.
struct PipelineGlueEntry : scripting::Object
{
    SCRIPTING_OBJECT(PipelineGlueEntry, scripting::Object)
    static void Render(scripting::Object*, scripting::Array* cameras, void* context)
    {
        for (std::size_t i = 0; cameras != nullptr && i < scripting::ArrayLength(cameras); ++i)
        {
            auto* wrapper = *static_cast<scripting::Object**>(scripting::ArrayElementAddress(cameras, i));
            ::Object* native = NativePtrFromManagedObject(wrapper);
            g_RenderedCameras.push_back(native != nullptr ? native->GetInstanceID() : 0);
        }
        if (g_HeldBuffer != nullptr)
            static_cast<ScriptableRenderContext*>(context)->HoldCommandBuffer(g_HeldBuffer);
        if (g_RenderRaises)
            scripting::Raise(
                scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "render"));
    }
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::PipelineGlueAsset, "ExportFixture", "PipelineGlueAsset",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_METHOD(GetDefaultUIMaterial);
}
SCRIPTING_CLASS(enginetests::PipelineGlueEntry, "ExportFixture", "PipelineGlueEntry",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_METHOD(Render);
}

namespace enginetests
{
namespace
{
class ScriptableRenderPipelineGlue : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_RenderedCameras.clear();
        g_RenderRaises = false;
        g_HeldBuffer = nullptr;
        g_PipelineUIMaterial = nullptr;
    }
    void TearDown() override
    {
        SetScriptableRenderEntryForTests(nullptr);
        SetManagerInContext(kManagerGraphicsSettings, nullptr);
        ScriptedEngineTest::TearDown();
    }
    ::GraphicsSettings* InstallGraphicsSettings()
    {
        auto* settings = NewManagerObject<::GraphicsSettings>();
        if (settings != nullptr)
        {
            settings->Reset();
            SetManagerInContext(kManagerGraphicsSettings, settings);
        }
        return settings;
    }
};

TEST_F(ScriptableRenderPipelineGlue, DefaultMaterialsComeFromTheAssetByKind)
{
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), nullptr) << "no asset";

    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineGlueAsset>();
    ASSERT_NE(asset, nullptr);
    Track(asset);
    Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(asset));
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(native->GetInstanceID());
    EXPECT_TRUE(IsScriptableRenderPipelineActive());

    g_PipelineUIMaterial = static_cast<::Material*>(ProduceObjectFromType(
        nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(g_PipelineUIMaterial, nullptr);
    DestroyAtTearDown(g_PipelineUIMaterial->GetInstanceID());
    LogCapture capture;
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), g_PipelineUIMaterial);
    // The canvases' default material is the pipeline's then.
    EXPECT_EQ(UI::GetDefaultCanvasMaterial(), g_PipelineUIMaterial);
    // A method the asset does not have, and kinds past the table.
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kLine), nullptr);
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kCount), nullptr);
    EXPECT_EQ(GetBuiltinDefaultMaterial(static_cast<BuiltinDefaultMaterialKind>(-1)), nullptr);
    EXPECT_STREQ(GetBuiltinDefaultMaterialMethodName(BuiltinDefaultMaterialKind::kUIETC1Supported),
                 "GetDefaultUIETC1SupportedMaterial");
    EXPECT_EQ(capture.entries().size(), 0u);
    // The asset answering no material gives null too.
    g_PipelineUIMaterial = nullptr;
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind::kUI), nullptr);
}

TEST_F(ScriptableRenderPipelineGlue, TheRenderCallReachesTheEntryAndAlwaysDestroysTheContext)
{
    scripting::MethodRecord* entry =
        scripting::ClassGetMethodFromName(PipelineGlueEntry::ManagedClass(), "Render", 3);
    ASSERT_NE(entry, nullptr);
    SetScriptableRenderEntryForTests(entry);
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    core::string error(kMemString);
    Object* cameras[] = {AddComponent(*first, Camera::GetClassRuntimeType(), nullptr, &error),
                         AddComponent(*second, Camera::GetClassRuntimeType(), nullptr, &error)};
    ASSERT_TRUE(cameras[0] && cameras[1]);

    for (bool raises : {false, true})
    {
        SCOPED_TRACE(raises ? "raising entry" : "plain entry");
        g_RenderedCameras.clear();
        g_RenderRaises = raises;
        g_HeldBuffer = NEW_WITH_LABEL(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        g_HeldBuffer->Retain(); // the test's own reference
        const uint64_t built = GetScriptableRenderContextsBuilt();
        const uint64_t destroyed = GetScriptableRenderContextsDestroyed();
        LogCapture capture;
        RenderWithScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
        EXPECT_EQ(g_RenderedCameras,
                  (std::vector<int32_t>{cameras[0]->GetInstanceID(), cameras[1]->GetInstanceID()}));
        EXPECT_EQ(GetScriptableRenderContextsBuilt(), built + 1);
        EXPECT_EQ(GetScriptableRenderContextsDestroyed(), destroyed + 1);
        // The context gave its reference back: the test's two are left.
        EXPECT_EQ(g_HeldBuffer->GetRefCount(), 2);
        EXPECT_EQ(capture.Count("render"), raises ? 1u : 0u);
        // No "Hidden/BlitCopyWithDepth" here: every context says so and goes on without its blit material.
        EXPECT_EQ(capture.Count("Unable to use Blit. Shader is not yet initialized!"), 1u);
        g_HeldBuffer->Release();
        g_HeldBuffer->Release();
        g_HeldBuffer = nullptr;
    }

    // The core module's own entry takes the same three arguments and makes no pipeline here.
    SetScriptableRenderEntryForTests(nullptr);
    ASSERT_NE(GetCoreScriptingClasses().renderPipelineManager_DoRenderLoop_Internal, nullptr);
    g_RenderedCameras.clear();
    const uint64_t destroyed = GetScriptableRenderContextsDestroyed();
    LogCapture capture;
    RenderWithScriptableRenderPipeline(cameras, 2, nullptr, nullptr);
    EXPECT_TRUE(g_RenderedCameras.empty());
    EXPECT_EQ(GetScriptableRenderContextsDestroyed(), destroyed + 1);
    EXPECT_EQ(capture.entries().size(), 1u) << "only the missing blit shader";
}
} // namespace
} // namespace enginetests
