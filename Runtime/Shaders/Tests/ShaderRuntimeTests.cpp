#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class ShaderRuntime : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        ShaderTest::TearDown(); // destroys the shaders first
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // A pass with one vertex and one fragment variant of no blob entry.
    static SerializedPass MakePass(const char* name, const char* lightMode = nullptr)
    {
        SerializedPass pass;
        pass.m_Name = name;
        pass.m_State.m_Name = name;
        if (lightMode != nullptr)
            pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string(lightMode));
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
        return pass;
    }
    Shader* MakeParsed(const char* name, std::initializer_list<SerializedSubShader> subShaders)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        for (const SerializedSubShader& subShader : subShaders)
            shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        return shader;
    }
    static SerializedSubShader SubShaderOf(std::initializer_list<SerializedPass> passes, int32_t lod = 0)
    {
        SerializedSubShader subShader;
        subShader.m_LOD = lod;
        for (const SerializedPass& pass : passes)
            subShader.m_Passes.push_back(pass);
        return subShader;
    }

    GfxDeviceNull device;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(ShaderRuntime, BuildsSubShadersPassesAndVariants)
{
    Shader* shader = MakeParsed("Tests/Two", {SubShaderOf({MakePass("A"), MakePass("B", "ForwardBase")}, 300),
                                              SubShaderOf({MakePass("C")}, 100)});
    shader->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(shader->GetParsedForm(), nullptr); // let go once built
    ASSERT_TRUE(shader->IsSupported());
    const IntShader* form = shader->GetCompiledForm();
    ASSERT_EQ(form->subShaders.size(), 2u);
    ASSERT_EQ(form->subShaders[0]->passes.size(), 2u);
    EXPECT_STREQ(form->subShaders[0]->passes[1]->name.c_str(), "B");
    EXPECT_EQ(form->subShaders[0]->passes[1]->passType, ShaderPassType::ForwardBase);
    EXPECT_EQ(form->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->GetSubProgramCount(), 1u);
    EXPECT_EQ(form->activeSubShader, 0);
    // The kept name outlives the parsed form.
    EXPECT_STREQ(shader->GetName(), "Tests/Two");

    // The maximum LOD picks the first sub-shader within it; setting the same value does nothing.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(shader->GetCompiledForm()->activeSubShader, 1);
    shader->SetMaximumLOD(200);
    EXPECT_EQ(shader->GetMaximumLOD(), 200);
    EXPECT_EQ(ShaderFindSubShaderWithTag(shader, kShaderTagLightMode, kShaderTagVertex), -1);
}

TEST_F(ShaderRuntime, DroppedVariantsPassesAndSubShaders)
{
    GetGraphicsCaps().activeTier = 2;
    GetGraphicsCaps().hasDeferredRenderLoop = false;
    GetGraphicsCaps().maxRenderTargets = 1; // grab passes need one
    SerializedPass tiers = MakePass("Tiers");
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_ShaderHardwareTier = 1; // another tier: dropped
    SerializedSubProgram anyTier;
    anyTier.m_ShaderHardwareTier = 3;
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(anyTier);
    SerializedSubProgram required;
    required.m_ShaderRequirements = int32_t(0x40000000); // a capability the device lacks
    tiers.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(required);
    SerializedPass usePass;
    usePass.m_Type = 1;
    usePass.m_UseName = "Tests/Nowhere/PASS";
    SerializedPass grab;
    grab.m_Type = 2;
    grab.m_Name = "Grab";
    grab.m_TextureName = "_GrabTexture";
    Shader* shader = MakeParsed("Tests/Dropping",
                                {SubShaderOf({MakePass("Deferred", "Deferred"), usePass}), // use-pass names no pass
                                 SubShaderOf({MakePass("Deferred", "Deferred"), tiers, grab})});
    shader->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(shader->IsSupported());
    const IntShader* form = shader->GetCompiledForm();
    ASSERT_EQ(form->subShaders.size(), 1u);
    const ShaderScript::SubShader& subShader = *form->subShaders[0];
    ASSERT_EQ(subShader.passes.size(), 2u); // the deferred pass is gone without deferred shading
    EXPECT_STREQ(subShader.passes[0]->name.c_str(), "Tiers");
    EXPECT_EQ(subShader.passes[0]->programs.programs[kShaderStageVertex]->GetSubProgramCount(), 1u);
    EXPECT_EQ(subShader.passes[1]->kind, ShaderScript::PassKind::kGrabPass);
    EXPECT_EQ(subShader.passes[1]->grabTextureName, FastPropertyNameFromString("_GrabTexture"));
}

TEST_F(ShaderRuntime, ShadowCasterOffsetsOfOneBecomeZero)
{
    SerializedPass constant = MakePass("Caster", "ShadowCaster");
    constant.m_State.offsetFactor.val = 1.0f;
    constant.m_State.offsetUnits.val = 1.0f;
    SerializedPass driven = constant;
    FastPropertyNameInit(&driven.m_State.offsetFactor.name, "_OffsetFactor");
    SerializedPass other = MakePass("Other", "ForwardBase");
    other.m_State.offsetFactor.val = 1.0f;
    other.m_State.offsetUnits.val = 1.0f;
    Shader* shader = MakeParsed("Tests/Casters", {SubShaderOf({other, constant, driven})});
    shader->AwakeFromLoad(kAwakeFromCode);
    const auto& passes = shader->GetCompiledForm()->subShaders[0]->passes;
    EXPECT_EQ(passes[0]->offsetFactor, 1.0f);
    EXPECT_EQ(passes[1]->offsetFactor, 0.0f);
    EXPECT_EQ(passes[1]->offsetUnits, 0.0f);
    EXPECT_EQ(passes[2]->offsetFactor, 0.0f); // taken from the property
    EXPECT_EQ(passes[2]->offsetUnits, 1.0f);
    int32_t index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(index), passes[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->shadowCasterPass, 1);
}

TEST_F(ShaderRuntime, ChannelSourcesOutsideTheSlotsAreRefused)
{
    const struct
    {
        int32_t source;
        int32_t target;
        bool kept;
    } cases[] = {{0, 0, true}, {13, 5, true}, {14, 0, false}, {40, 3, false}, {-5, 0, false}};
    for (const auto& c : cases)
    {
        SerializedPass pass = MakePass("P");
        pass.m_Programs[kShaderStageVertex].m_SubPrograms[0].m_Channels.m_Channels.push_back(
            ShaderBindChannel{c.source, c.target});
        Shader* shader = MakeParsed("Tests/Channels", {SubShaderOf({pass})});
        LogCapture capture;
        shader->AwakeFromLoad(kAwakeFromCode);
        const ShaderScript::Program* vertex =
            shader->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex];
        EXPECT_EQ(vertex->GetSubProgramCount(), c.kept ? 1u : 0u) << c.source;
        const std::string message =
            "Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")";
        EXPECT_EQ(capture.Count(message.c_str()), c.kept ? 0u : 1u) << c.source;
        if (c.kept)
            EXPECT_EQ(vertex->GetSubProgram(0)->vertexInputChannels, 1 << c.source);
    }
}

TEST_F(ShaderRuntime, ShadersWithoutSubShadersTakeTheErrorShadersForm)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    SetErrorShader(error);
    ASSERT_EQ(GetShaderDefaultForm(), error->GetCompiledForm());
    EXPECT_EQ(GetCachedErrorShader(), error);

    SerializedPass usePass;
    usePass.m_Type = 1;
    usePass.m_UseName = "NoSlash";
    Shader* failed = MakeParsed("Tests/Failed", {SubShaderOf({usePass})});
    failed->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_EQ(failed->GetCompiledForm(), error->GetCompiledForm());
    EXPECT_STREQ(failed->GetName(), "Tests/Failed");

    Shader* empty = MakeParsed("Tests/Empty", {});
    empty->AwakeFromLoad(kAwakeFromCode);
    EXPECT_FALSE(empty->IsSupported());

    // Destroying the error shader clears the cache; the failed shaders never free its form.
    DeleteObjectInternal(error);
    produced.erase(std::find(produced.begin(), produced.end(), error));
    EXPECT_EQ(GetCachedErrorShader(), nullptr);
    EXPECT_EQ(GetShaderDefaultForm(), nullptr);
}

TEST_F(ShaderRuntime, FallbackSubShadersFollowTheShadersOwn)
{
    Shader* fallback = MakeParsed("Tests/Fallback", {SubShaderOf({MakePass("F1")}), SubShaderOf({MakePass("F2")})});
    fallback->AwakeFromLoad(kAwakeFromCode);
    Shader* shader = MakeParsed("Tests/Main", {SubShaderOf({MakePass("M")})});
    shader->GetParsedForm()->m_FallbackName = "Tests/Fallback";
    shader->SetShaderIsBaked(true);
    shader->GetDependencies().push_back(PPtr<Shader>(fallback));
    shader->AwakeFromLoad(kAwakeFromCode);
    const IntShader* form = shader->GetCompiledForm();
    ASSERT_EQ(form->subShaders.size(), 3u);
    EXPECT_STREQ(form->subShaders[2]->passes[0]->name.c_str(), "F2");
    // The passes are shared with the fallback's form.
    EXPECT_EQ(form->subShaders[1]->passes[0], fallback->GetCompiledForm()->subShaders[0]->passes[0]);

    Shader* lonely = MakeParsed("Tests/Lonely", {SubShaderOf({MakePass("L")})});
    lonely->GetParsedForm()->m_FallbackName = "Tests/Missing";
    lonely->SetShaderIsBaked(true);
    lonely->AwakeFromLoad(kAwakeFromCode);
    ASSERT_TRUE(lonely->IsSupported());
    EXPECT_EQ(lonely->GetCompiledForm()->subShaders.size(), 1u);
}
} // namespace

namespace
{
TEST_F(ShaderRuntime, PendingErrorsDemoteAndRecheckOnce)
{
    Shader* error = MakeParsed("Hidden/InternalErrorShader", {SubShaderOf({MakePass("E")})});
    SetErrorShader(error);
    // One sub-shader loses its only variants: the recheck drops it and keeps the other.
    Shader* partly = MakeParsed("Tests/Partly", {SubShaderOf({MakePass("A")}), SubShaderOf({MakePass("B")})});
    partly->AwakeFromLoad(kAwakeFromCode);
    partly->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->RemoveSubProgramsWithSets(
        &partly->GetCompiledForm()->subShaders[0]->passes[0]->programs.programs[kShaderStageVertex]->GetSubProgram(0)->keywords,
        1);
    // Queued on both lists in one frame: ends on the default form after one call.
    Shader* both = MakeParsed("Tests/Both", {SubShaderOf({MakePass("C")})});
    both->AwakeFromLoad(kAwakeFromCode);
    ShaderQueueForRecheck(partly);
    ShaderQueueForRecheck(both);
    ShaderQueueForDemotion(both);
    ShaderQueueForDemotion(nullptr);
    ShaderProcessPendingErrors();
    ASSERT_TRUE(partly->IsSupported());
    ASSERT_EQ(partly->GetCompiledForm()->subShaders.size(), 1u);
    EXPECT_STREQ(partly->GetCompiledForm()->subShaders[0]->passes[0]->name.c_str(), "B");
    EXPECT_FALSE(both->IsSupported());
    EXPECT_EQ(both->GetCompiledForm(), error->GetCompiledForm());
    ShaderProcessPendingErrors(); // nothing left: nothing happens
    EXPECT_TRUE(partly->IsSupported());
}
} // namespace
