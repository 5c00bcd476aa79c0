/*
 * Builds small shaders in memory from passes tagged with a light mode, puts materials on them and
 * checks which pass FindShadowCasterPass picks, with and without a replacement shader, and when it
 * refuses. The last test goes one level up: it hands the same kind of materials to ShadowMapJob
 * through render nodes and reads the caster lists left in the job header. The fixture has the tag
 * registry and a null graphics device in place before a test builds its first shader, and takes
 * them down after the cleanups.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJob.h"
#include "Runtime/Camera/ShadowMaps/ShadowMapJobSteps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
class ShadowCasterPass : public ShaderTest
{
protected:
    bool RegisterMoreClasses() override { return Material::RegisterMaterialClass("Core"); }
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        // Saved after the null device is installed, so TearDown restores the values that were
        // current with that device, whatever a test did to them.
        savedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // The cleanups run while the device and the tag registry are still installed; those two go
        // last, in the reverse of the order SetUp brought them in.
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        GetGraphicsCaps() = savedCaps;
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    static SerializedPass Pass(const char* name, const char* lightMode)
    {
        SerializedPass pass = MakeVertexFragmentPass();
        pass.m_Name = name;
        pass.m_State.m_Name = name;
        // The tag's key is written in upper case, while its value keeps the spelling the test
        // gives, such as ShadowCaster.
        pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string(lightMode));
        return pass;
    }
    // A shader of one sub-shader with the passes of the given light modes.
    Shader* Built(const char* name, std::initializer_list<const char*> lightModes)
    {
        Shader* shader = MakeShader(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedSubShader subShader;
        // Passes are named by position, so {"ForwardBase", "ShadowCaster"} gives p0 and p1, and
        // the caster is expected at pass index 1.
        int index = 0;
        for (const char* mode : lightModes)
            subShader.m_Passes.push_back(Pass(("p" + std::to_string(index++)).c_str(), mode));
        parsed.m_SubShaders.push_back(subShader);
        // The parsed form has to be filled in before this call; the tests work with the shader's
        // compiled form afterwards.
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    Material* MaterialWith(Shader* shader)
    {
        Material* material = static_cast<Material*>(ProduceObjectFromType(
            nullptr, Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        produced.push_back(material);
        material->m_Shader = shader;
        // The shader is assigned first, since the properties are built for it. The tests then read
        // the sharedData record and assert that it exists before they dereference it.
        MaterialBuildProperties(*material);
        return material;
    }

    GfxDeviceNull device;
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(ShadowCasterPass, FoundInTheShaderInUse)
{
    Shader* caster = Built("Tests/Caster", {"ForwardBase", "ShadowCaster"});
    Shader* plain = Built("Tests/Plain", {"ForwardBase"});
    Shader* replacementCaster = Built("Tests/ReplacementCaster", {"ShadowCaster"});
    Material* casting = MaterialWith(caster);
    Material* notCasting = MaterialWith(plain);
    ASSERT_NE(casting->sharedData, nullptr);
    ASSERT_NE(notCasting->sharedData, nullptr);

    ShadowCasterMaterialEntry entry;
    ASSERT_TRUE(FindShadowCasterPass(*casting->sharedData, ReplacementShader(), entry));
    EXPECT_EQ(entry.shaderPassIndex, 1);
    EXPECT_EQ(entry.shader, caster);
    EXPECT_EQ(entry.material, casting);
    EXPECT_FALSE(FindShadowCasterPass(*notCasting->sharedData, ReplacementShader(), entry));

    // With a replacement shader (no tag: its first sub-shader) its caster pass decides.
    const ReplacementShader withCaster{replacementCaster, kShaderTagNone};
    const ReplacementShader withoutCaster{plain, kShaderTagNone};
    ShadowCasterMaterialEntry replaced;
    ASSERT_TRUE(FindShadowCasterPass(*notCasting->sharedData, withCaster, replaced));
    EXPECT_EQ(replaced.shader, replacementCaster);
    EXPECT_EQ(replaced.shaderPassIndex, 0);
    // A replacement changes the shader and the pass, but the entry still names the material being
    // drawn.
    EXPECT_EQ(replaced.material, notCasting);
    EXPECT_FALSE(FindShadowCasterPass(*casting->sharedData, withoutCaster, replaced));
}

TEST_F(ShadowCasterPass, RefusedWhenItCannotBeDrawn)
{
    Shader* caster = Built("Tests/Caster", {"ShadowCaster"});
    Material* material = MaterialWith(caster);
    ASSERT_NE(material->sharedData, nullptr);
    ShadowCasterMaterialEntry entry;
    // The unchanged record succeeds first, so each refusal below comes from the one thing altered
    // before it.
    ASSERT_TRUE(FindShadowCasterPass(*material->sharedData, ReplacementShader(), entry));

    // A pass whose programs turned out unusable.
    ShaderScript::Pass* pass = caster->GetCompiledForm()->subShaders[0]->passes[0];
    pass->programs.unusable = true;
    EXPECT_FALSE(FindShadowCasterPass(*material->sharedData, ReplacementShader(), entry));
    // Put back, so that the two records below are refused for their own defects and not for this
    // flag.
    pass->programs.unusable = false;

    // A record whose material object is gone, and one without a shader.
    SharedMaterialData orphan(*material->sharedData);
    orphan.builtByInstanceID = 0;
    EXPECT_FALSE(FindShadowCasterPass(orphan, ReplacementShader(), entry));
    SharedMaterialData unshaded(*material->sharedData);
    unshaded.shader = PPtr<Shader>();
    EXPECT_FALSE(FindShadowCasterPass(unshaded, ReplacementShader(), entry));
}

TEST_F(ShadowCasterPass, TheJobListsRealCasters)
{
    Shader* caster = Built("Tests/Caster", {"ForwardBase", "ShadowCaster"});
    Shader* plain = Built("Tests/Plain", {"ForwardBase"});
    Material* casting = MaterialWith(caster);
    Material* notCasting = MaterialWith(plain);
    SharedLightData* light = NewSharedLightData(kMemTempJobAlloc);
    light->ResetToDefaults();
    light->m_Type = static_cast<int32_t>(LightType::kSpot);
    ShadowCullContext context;
    MinMaxAABB bounds;
    ShadowMapJobHeader* header = ShadowMapJobHeader::Create(kMemTempJobAlloc, context, light, &bounds);
    // The caster goes second: a node index of 1 then shows that the range refers to the node queue
    // and not to the position in the caster list, which would be 0.
    for (Material* material : {notCasting, casting})
    {
        RenderNode& node = *header->m_NodeQueue.m_Nodes.emplace_back();
        node.worldAABB = AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
        // With a single material the record sits in the node itself, and its slot number 0 becomes
        // the sub-mesh index checked below.
        node.materialCount = 1;
        node.materialEntry.material = material->sharedData;
        material->sharedData->AddRef(); // the node's reference
    }
    ShadowMapJob(header);
    ASSERT_EQ(header->m_CasterRanges.size(), 1u);
    EXPECT_EQ(header->m_CasterRanges[0].nodeIndex, 1);
    ASSERT_EQ(header->m_CasterMaterials.size(), 1u);
    EXPECT_EQ(header->m_CasterMaterials[0].material, casting);
    EXPECT_EQ(header->m_CasterMaterials[0].shader, caster);
    EXPECT_EQ(header->m_CasterMaterials[0].shaderPassIndex, 1);
    EXPECT_EQ(header->m_CasterMaterials[0].subMeshIndex, 0);
    header->Release();
    light->Release();
}
