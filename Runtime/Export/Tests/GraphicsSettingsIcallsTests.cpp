// The project-wide settings through their managed members: QualitySettings.activeColorSpace from the
// player settings, GraphicsSettings' render pipeline asset and built-in shader modes from the
// graphics settings, and the values each reads while its manager is missing.
#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// A render pipeline asset class of the fixture assembly (it never makes a pipeline here).
struct PipelineAssetFixture : RazezAraruz::RenderPipelineAsset
{
    SCRIPTING_OBJECT(PipelineAssetFixture, RazezAraruz::RenderPipelineAsset)
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::PipelineAssetFixture, "ExportFixture", "PipelineAssetFixture",
                enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using RazezAraruz::QualitySettings;
using ManagedGraphicsSettings = RazezAraruz::Rendering::GraphicsSettings;

class GraphicsSettingsIcalls : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        SetManagerInContext(kManagerPlayerSettings, nullptr);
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

TEST_F(GraphicsSettingsIcalls, TheColorSpaceIsThePlayerSettingsOne)
{
    SetManagerInContext(kManagerPlayerSettings, nullptr);
    EXPECT_EQ(QualitySettings::get_activeColorSpace(), -1);
    auto* player = NewManagerObject<PlayerSettings>();
    ASSERT_NE(player, nullptr);
    SetManagerInContext(kManagerPlayerSettings, player);
    for (int32_t space : {0, 1})
    {
        player->m_ActiveColorSpace = space;
        EXPECT_EQ(QualitySettings::get_activeColorSpace(), space);
    }
}

TEST_F(GraphicsSettingsIcalls, ShaderModesAreTheStoredOnesPerKind)
{
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
    EXPECT_EQ(ManagedGraphicsSettings::GetShaderMode(3), kBuiltinShaderModeBuiltin);
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    // Each kind its own mode: 0 disabled, 1 built-in, 2 custom, in turn.
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind)).m_Mode = kind % 3;
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        EXPECT_EQ(ManagedGraphicsSettings::GetShaderMode(kind), kind % 3) << kind;
    // A kind past the list reads the first setting.
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kDeferred).m_Mode = 2;
    EXPECT_EQ(ManagedGraphicsSettings::GetShaderMode(kBuiltinShaderTypeCount), 2);
    EXPECT_EQ(ManagedGraphicsSettings::GetShaderMode(-1), 2);
}

TEST_F(GraphicsSettingsIcalls, ThePipelineAssetIsTheReferencedScriptObject)
{
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
    EXPECT_EQ(ManagedGraphicsSettings::get_renderPipelineAsset(), nullptr);
    ::GraphicsSettings* settings = InstallGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ManagedGraphicsSettings::get_renderPipelineAsset(), nullptr) << "no asset set";

    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<PipelineAssetFixture>();
    ASSERT_NE(asset, nullptr);
    Track(asset);
    Object* native = NativePtrFromManagedObject(ScriptingObjectPtr(asset));
    ASSERT_NE(native, nullptr);
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(native->GetInstanceID());
    EXPECT_EQ(ManagedGraphicsSettings::get_renderPipelineAsset(), asset);

    // A reference to an object of another class, or to one that is gone, reads as none.
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(settings->GetInstanceID());
    EXPECT_EQ(ManagedGraphicsSettings::get_renderPipelineAsset(), nullptr);
    settings->m_CustomRenderPipeline = PPtr<MonoBehaviourClassKey>::FromInstanceID(-123456);
    EXPECT_EQ(ManagedGraphicsSettings::get_renderPipelineAsset(), nullptr);
}
} // namespace
} // namespace enginetests
