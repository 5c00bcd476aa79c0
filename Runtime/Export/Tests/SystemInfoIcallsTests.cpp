// RazezAraruz.SystemInfo through its managed members: the graphics queries answer what the
// capabilities record holds, the operating system family is the "other" one, the device name is
// the application layer's, and motion vectors need the settings' shader and a renderable format.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
// The tests write straight into the global capabilities record, so the fixture keeps a full copy
// and puts it back afterwards. Other tests in the process would otherwise see made-up
// capabilities.
class SystemInfoIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The copy is taken after the base set-up, so it holds the values that the environment
        // runs with.
        saved = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // The record is restored before the base tear-down, which then runs with the capabilities
        // it was set up with.
        GetGraphicsCaps() = saved;
        EngineTest::TearDown();
    }
    GraphicsCaps saved;
};

TEST_F(SystemInfoIcalls, GraphicsQueriesReadTheCapabilities)
{
    using RazezAraruz::SystemInfo;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The two rows differ in every column, so a query that ignored its field and gave a fixed
    // answer would fail in one of them.
    const struct
    {
        GfxDeviceRenderer renderer;
        bool uvStartsAtBottom, volumeTargets, reverseZ, compute, arrays;
        int targets, copySupport;
    } cases[] = {
        {GfxDeviceRenderer::OpenGLES3, true, false, false, true, true, 4, 31},
        {GfxDeviceRenderer::Null, false, true, true, false, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        caps.renderer = c.renderer;
        caps.uvStartsAtBottom = c.uvStartsAtBottom;
        caps.supports3DRenderTextures = c.volumeTargets;
        caps.usesReverseZ = c.reverseZ;
        caps.has2DArrayTextures = c.arrays;
        // Compute support is read from a single bit of the shader word. Only that bit is set or
        // cleared, and the rest keep their values.
        caps.shaderCaps = c.compute ? (caps.shaderCaps | 0x4000u) : (caps.shaderCaps & ~0x4000u);
        caps.maxRenderTargets = c.targets;
        caps.copyTextureSupport = c.copySupport;
        EXPECT_EQ(SystemInfo::get_graphicsDeviceType(), int(c.renderer));
        // The record stores the opposite of what the managed property reports, so true in the
        // first row must read as false.
        EXPECT_EQ(SystemInfo::get_graphicsUVStartsAtTop(), !c.uvStartsAtBottom);
        EXPECT_EQ(SystemInfo::get_supports3DRenderTextures(), c.volumeTargets);
        EXPECT_EQ(SystemInfo::get_usesReversedZBuffer(), c.reverseZ);
        EXPECT_EQ(SystemInfo::get_supports2DArrayTextures(), c.arrays);
        EXPECT_EQ(SystemInfo::get_supportsComputeShaders(), c.compute);
        EXPECT_EQ(SystemInfo::get_supportedRenderTargetCount(), c.targets);
        EXPECT_EQ(SystemInfo::get_copyTextureSupport(), c.copySupport);
    }
    // Here the whole word is replaced. 0x10CEEB already contains the 0x4000 bit, so the stored
    // value is 0x10CEEB, which must read as level 45.
    caps.shaderCaps = 0x4000 | 0x10CEEB;
    EXPECT_EQ(SystemInfo::get_graphicsShaderLevel(), 45);
    EXPECT_EQ(SystemInfo::get_operatingSystemFamily(), 0);
}

// The device name is the application layer's answer; none (or an empty one) is null.
TEST_F(SystemInfoIcalls, TheDeviceNameIsTheApplicationLayersAnswer)
{
    // The answer is a function pointer, so there are two ways to have no name through null: a
    // function that returns null, and no function at all.
    struct Case
    {
        const char* (*answer)();
        const char* expected; // null: no name
    } cases[] = {
        {[]() -> const char* { return "Kitchen tablet"; }, "Kitchen tablet"},
        {[]() -> const char* { return ""; }, nullptr},
        {[]() -> const char* { return nullptr; }, nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        ApplicationLayerDeviceAnswers answers;
        answers.deviceName = c.answer;
        SetApplicationLayerDeviceAnswers(answers);
        scripting::String* name = RazezAraruz::SystemInfo::get_deviceName();
        if (c.expected == nullptr)
        {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        // Without this a missing name would be passed on to the conversion below.
        ASSERT_NE(name, nullptr);
        std::string text;
        scripting::StringToUtf8(name, text);
        EXPECT_EQ(text, c.expected);
    }
    // The answers are global and the fixture restores only the capabilities, so the test puts the
    // defaults back itself.
    SetApplicationLayerDeviceAnswers(ApplicationLayerDeviceAnswers{});
}

// Motion vectors need all of: the graphics settings, their motion-vector setting not off, its shader
// supported, and the motion-vector format renderable.
TEST_F(SystemInfoIcalls, MotionVectorsNeedTheShaderAndARenderableFormat)
{
    using RazezAraruz::SystemInfo;
    // This has to come first, while no settings object is in the manager context.
    EXPECT_FALSE(SystemInfo::get_supportsMotionVectors()) << "no graphics settings";
    GraphicsSettings* settings = NewManagerObject<GraphicsSettings>();
    SetManagerInContext(kManagerGraphicsSettings, settings);
    auto* supported = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
    DestroyAtTearDown(supported->GetInstanceID());
    BuildTestShader(*supported, "Tests/MotionVectors", 1, false);
    ASSERT_TRUE(supported->IsSupported());
    auto* unbuilt = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
    DestroyAtTearDown(unbuilt->GetInstanceID());
    // A shader object that was never built exists but is not supported, which separates that case
    // from having no shader.
    ASSERT_FALSE(unbuilt->IsSupported());
    GraphicsCaps& caps = GetGraphicsCaps();
    // Each row that expects false changes one thing from the first row, so the failing condition
    // is known from the row's name.
    const struct
    {
        const char* name;
        Shader* shader;
        int32_t mode;
        bool renderable;
        bool expected;
    } cases[] = {
        {"supported shader, renderable format", supported, kBuiltinShaderModeBuiltin, true, true},
        {"a custom shader", supported, kBuiltinShaderModeCustom, true, true},
        {"setting off", supported, 0, true, false},
        {"no shader", nullptr, kBuiltinShaderModeBuiltin, true, false},
        {"unsupported shader", unbuilt, kBuiltinShaderModeBuiltin, true, false},
        {"format not renderable", supported, kBuiltinShaderModeBuiltin, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The shader is referenced by instance ID, and 0 stands for no shader.
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Shader =
            PPtr<ShaderClassKey>::FromInstanceID(c.shader != nullptr ? c.shader->GetInstanceID() : 0);
        settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Mode = c.mode;
        // Only the render bit of this format's entry is changed, and the other usages stay as they
        // were.
        caps.formatCaps[46] = c.renderable ? (caps.formatCaps[46] | kFormatUsageRender)
                                           : (caps.formatCaps[46] & ~kFormatUsageRender);
        EXPECT_EQ(SystemInfo::get_supportsMotionVectors(), c.expected);
    }
    // Another built-in kind's shader does not stand in for the motion-vector one.
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Shader = PPtr<ShaderClassKey>();
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kMotionVectors).m_Mode = kBuiltinShaderModeBuiltin;
    settings->GetBuiltinShaderSetting(BuiltinShaderType::kDepthNormals).m_Shader =
        PPtr<ShaderClassKey>::FromInstanceID(supported->GetInstanceID());
    // The last row of the table cleared the render bit. It is set again so that the false below
    // can only come from the missing motion-vector shader.
    caps.formatCaps[46] |= kFormatUsageRender;
    EXPECT_FALSE(SystemInfo::get_supportsMotionVectors());
    // The context is global, so the settings are taken out again and later tests start without
    // them.
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
}
} // namespace
} // namespace enginetests
