// The graphics settings' hidden materials of built-in shader settings and the managers its class
// creates and destroys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class GraphicsSettingsMaterialTest : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override { return Material::RegisterMaterialClass("Core"); }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
    }
    void TearDown() override
    {
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        DestroyShaderTagRegistry();
    }
    // A built shader of one sub-shader with `passes` passes (none: no sub-shader at all).
    Shader* MakeWithPasses(int passes)
    {
        Shader* shader = MakeShader("Test/Builtin");
        shader->GetParsedForm()->m_Name = "Test/Builtin";
        if (passes > 0)
        {
            SerializedSubShader sub;
            for (int i = 0; i < passes; ++i)
                sub.m_Passes.push_back(MakeVertexFragmentPass());
            shader->GetParsedForm()->m_SubShaders.push_back(sub);
        }
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    static BuiltinShaderSettings SettingOf(const Shader* shader)
    {
        BuiltinShaderSettings setting;
        setting.m_Shader =
            PPtr<ShaderClassKey>::FromInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
        return setting;
    }
};

TEST_F(GraphicsSettingsMaterialTest, EnsureBuiltinShaderMaterialKeepsAHiddenMaterialOfEnoughPasses)
{
    Shader* two = MakeWithPasses(2);
    Shader* three = MakeWithPasses(3);
    Shader* one = MakeWithPasses(1);
    ASSERT_NE(two->GetCompiledForm(), nullptr);
    ASSERT_EQ(two->GetCompiledForm()->subShaders.size(), 1u);

    // No shader: nothing, no message.
    PPtr<Material> slot;
    {
        LogCapture capture;
        EnsureBuiltinShaderMaterial(SettingOf(nullptr), slot, 1);
        EXPECT_TRUE(slot.IsNull());
        EXPECT_EQ(capture.Count("passes"), 0u);
    }
    // Enough passes: a hidden material of the shader.
    EnsureBuiltinShaderMaterial(SettingOf(two), slot, 2);
    Material* made = slot.Get();
    ASSERT_NE(made, nullptr);
    produced.push_back(made);
    EXPECT_EQ(made->m_Shader.GetInstanceID(), two->GetInstanceID());
    EXPECT_EQ(made->GetHideFlags(), 61u);
    // Called again: the same material.
    EnsureBuiltinShaderMaterial(SettingOf(two), slot, 2);
    EXPECT_EQ(slot.Get(), made);
    // Another shader: the material is switched, not replaced.
    EnsureBuiltinShaderMaterial(SettingOf(three), slot, 3);
    EXPECT_EQ(slot.Get(), made);
    EXPECT_EQ(made->m_Shader.GetInstanceID(), three->GetInstanceID());

    // Too few passes: the message with the shader as context, the slot kept as it was.
    {
        LogCapture capture;
        EnsureBuiltinShaderMaterial(SettingOf(one), slot, 2);
        EXPECT_EQ(capture.Count("This custom render path shader needs to have at least 2 passes."), 1u);
        EXPECT_EQ(slot.Get(), made);
        EXPECT_EQ(made->m_Shader.GetInstanceID(), three->GetInstanceID());
        PPtr<Material> empty;
        EnsureBuiltinShaderMaterial(SettingOf(one), empty, 2);
        EXPECT_TRUE(empty.IsNull());
    }
    // A shader without sub-shaders has too few passes for any minimum.
    {
        Shader* none = MakeWithPasses(0);
        LogCapture capture;
        PPtr<Material> empty;
        EnsureBuiltinShaderMaterial(SettingOf(none), empty, 0);
        EXPECT_TRUE(empty.IsNull());
        EXPECT_EQ(capture.Count("needs to have at least 0 passes"), 1u);
    }
}

std::vector<std::string> gManagerCalls;

TEST(GraphicsSettingsManagers, TheClassCreatesHaloThenFlareAndDestroysInReverse)
{
    gManagerCalls.clear();
    GraphicsSettingsManagerHooks hooks;
    hooks.createHaloManager = [] { gManagerCalls.push_back("create halo"); };
    hooks.destroyHaloManager = [] { gManagerCalls.push_back("destroy halo"); };
    hooks.createFlareManager = [] { gManagerCalls.push_back("create flare"); };
    hooks.destroyFlareManager = [] { gManagerCalls.push_back("destroy flare"); };
    SetGraphicsSettingsManagerHooks(&hooks);
    EXPECT_TRUE(gManagerCalls.empty()); // not initialised yet
    GraphicsSettings::InitializeClass();
    GraphicsSettings::InitializeClass(); // once only
    GraphicsSettings::CleanupClass();
    GraphicsSettings::CleanupClass();
    EXPECT_EQ(gManagerCalls,
              (std::vector<std::string>{"create halo", "create flare", "destroy flare", "destroy halo"}));

    // Installed while initialised: the managers are made at once, and unmade when the hooks go.
    gManagerCalls.clear();
    SetGraphicsSettingsManagerHooks(nullptr);
    GraphicsSettings::InitializeClass();
    SetGraphicsSettingsManagerHooks(&hooks);
    SetGraphicsSettingsManagerHooks(nullptr);
    GraphicsSettings::CleanupClass();
    EXPECT_EQ(gManagerCalls,
              (std::vector<std::string>{"create halo", "create flare", "destroy flare", "destroy halo"}));
    std::vector<std::string>().swap(gManagerCalls);
}
} // namespace
