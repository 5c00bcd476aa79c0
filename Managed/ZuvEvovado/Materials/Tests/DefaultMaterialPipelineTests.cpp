// The default face material under an active render pipeline asset: the asset's default material is
// taken and kept, none from the asset is asked again on the next request, and neither runs the
// engine-default fallback (no cube is made).

#include <gtest/gtest.h>

#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
struct PipelineMaterialAsset : RazezAraruz::RenderPipelineAsset
{
    SCRIPTING_OBJECT(PipelineMaterialAsset, RazezAraruz::RenderPipelineAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Materials/Tests/PipelineMaterialAsset.members.inc"
};

namespace
{
// The material the asset answers with (none when null).
::Material* g_AssetMaterial = nullptr;
} // namespace

RazezAraruz::IRenderPipeline* PipelineMaterialAsset::InternalCreatePipeline()
{
    return nullptr;
}

scripting::Object* PipelineMaterialAsset::GetDefaultMaterial()
{
    return g_AssetMaterial != nullptr ? ManagedObjectForNative(g_AssetMaterial) : nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE PipelineMaterialAsset
#include "Managed/ZuvEvovado/Materials/Tests/PipelineMaterialAsset.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::PipelineMaterialAsset, "ExportFixture", "PipelineMaterialAsset",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Materials/Tests/PipelineMaterialAsset.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::Material;
using ZuvEvovado::StandardMaterials;

std::size_t LiveGameObjects()
{
    return scripting::ArrayLength(RazezAraruz::Object::FindObjectsOfType<RazezAraruz::GameObject>());
}

class DefaultMaterialPipelineTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        g_AssetMaterial = nullptr;
        m_Settings = NewManagerObject<::GraphicsSettings>();
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
        SetManagerInContext(kManagerGraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        g_AssetMaterial = nullptr;
        SetManagerInContext(kManagerGraphicsSettings, nullptr);
        ScriptedEngineTest::TearDown();
    }
    // A new pipeline asset, made the active one.
    PipelineMaterialAsset* ActivateAsset()
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineMaterialAsset>();
        if (asset == nullptr)
            return nullptr;
        Track(asset);
        ::Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(asset));
        m_Settings->m_CustomRenderPipeline =
            PPtr<MonoBehaviourClassKey>::FromInstanceID(native->GetInstanceID());
        return asset;
    }
    ::Material* NewNativeMaterial()
    {
        auto* material = static_cast<::Material*>(ProduceObjectFromType(
            nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (material != nullptr)
            DestroyAtTearDown(material->GetInstanceID());
        return material;
    }

    ::GraphicsSettings* m_Settings = nullptr;
};

// The fixture class's first use and the first pipeline-asset request, before the first test.
class DefaultMaterialPipelineWarmUp : public WarmUpRun<DefaultMaterialPipelineTest>
{
protected:
    void Exercise() override
    {
        if (ActivateAsset() == nullptr)
            return;
        g_AssetMaterial = NewNativeMaterial();
        (void)StandardMaterials::DefaultMaterial();
        if (g_AssetMaterial != nullptr)
            DestroyObjectImmediately(g_AssetMaterial, true);
        g_AssetMaterial = nullptr;
        (void)StandardMaterials::DefaultMaterial();
    }
};
void WarmUpDefaultMaterialPipeline()
{
    DefaultMaterialPipelineWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_WarmUpAdded = AddTestWarmUp(&WarmUpDefaultMaterialPipeline);

TEST_F(DefaultMaterialPipelineTest, TheActiveAssetsDefaultMaterialIsTakenAndKept)
{
    ASSERT_NE(ActivateAsset(), nullptr);
    ASSERT_NE(RazezAraruz::Rendering::GraphicsSettings::get_renderPipelineAsset(), nullptr);
    const std::size_t objectsBefore = LiveGameObjects();

    // The asset offers none: the answer is none, and the next request asks again.
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), nullptr);
    ::Material* offered = NewNativeMaterial();
    ASSERT_NE(offered, nullptr);
    g_AssetMaterial = offered;
    auto* wrapper = static_cast<Material*>(ManagedObjectForNative(offered));
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), wrapper);

    // Kept once taken, whatever the asset offers later.
    g_AssetMaterial = nullptr;
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), wrapper);
    EXPECT_EQ(LiveGameObjects(), objectsBefore) << "the engine-default fallback never ran";

    // Destroyed by the engine: the slot is empty again and the asset is asked anew.
    DestroyObjectImmediately(offered, true);
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), nullptr);
    ::Material* second = NewNativeMaterial();
    ASSERT_NE(second, nullptr);
    g_AssetMaterial = second;
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), static_cast<Material*>(ManagedObjectForNative(second)));
}
} // namespace
} // namespace enginetests
