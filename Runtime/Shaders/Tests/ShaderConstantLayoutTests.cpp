/*
 * Builds small shaders in memory, runs IntShaderAnalyzeConstantLayout on them and checks what it
 * leaves behind: the layout tables on the shader and the batching data on each examined variant. A
 * test describes its variants as builder functions, AddPass runs those to fill a sub-shader, and
 * the analysis comes after the passes have been added. Property names are compared as ids from a
 * registry that the fixture creates and destroys along with the shader.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
using ShaderScript::Pass;
using ShaderScript::Program;
using ShaderScript::SubProgram;
using ShaderScript::SubShader;

// Needs the property name registry to exist. An id is good until TearDown destroys that registry,
// so the tests look names up again after a new SetUp.
int32_t ID(const char* name)
{
    return FastPropertyNameFromString(name);
}

// A variant's parameters, written by a builder function.
using VariantSpec = std::function<void(GpuParameterLayout&)>;

// Owns one shader, form, through which the sub-shaders and passes added to it are reached. Tests
// that need several shaders call TearDown and SetUp by hand; a Pass reference or an id from before
// that must not be used afterwards, and a new form has to be in place at the end because the
// framework calls TearDown once more.
class ConstantLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
        form = NEW_WITH_LABEL(IntShader, kMemShader)();
        // _Color and _MainTex are the declared material properties here. Tests that need further
        // ones add them to defaultProperties before the analysis runs.
        form->defaultProperties.SetVector(ID("_Color"), 1, 1, 1, 1);
        form->defaultProperties.AddTexture(TexturePropertyName{ID("_MainTex"), -1, -1, -1}, nullptr);
    }
    void TearDown() override
    {
        IntShaderDestroy(form);
        DestroyPropertyNameRegistry();
    }

    // Adds a sub-shader of one pass whose stages hold the given variants (stage 1 vertex, 2 fragment).
    Pass& AddPass(const std::vector<VariantSpec>& vertex, const std::vector<VariantSpec>& fragment,
                  bool fromFallback = false)
    {
        SubShader* subShader = NEW_WITH_LABEL(SubShader, kMemShader)();
        subShader->fromFallback = fromFallback;
        Pass* pass = NEW_WITH_LABEL(Pass, kMemShader)();
        // Slot 0 is a placeholder, so that the stage number itself can be used as the index.
        const std::vector<VariantSpec>* stages[3] = {nullptr, &vertex, &fragment};
        for (int stage = 1; stage <= 2; ++stage)
        {
            // An empty list leaves the stage without a program. That differs from None(), which
            // gives the stage one variant that has no parameters.
            if (stages[stage]->empty())
                continue;
            Program* program = Program::Create(kMemShader, stages[stage]->size(), stage);
            for (const VariantSpec& spec : *stages[stage])
            {
                SubProgram* variant = NEW_WITH_LABEL(SubProgram, kMemShader)();
                // The ids are looked up at this moment, inside the builder. This lets
                // CompatibilityCases create its builders once and run them after the registry has
                // been replaced.
                spec(variant->parameters);
                program->AddSubProgram(variant);
            }
            pass->programs.programs[stage] = program;
        }
        subShader->passes.push_back(pass);
        form->subShaders.push_back(subShader);
        return *pass;
    }

    // Numbers the textures by position: the first gets index 0 and sampler 10, the second index 1
    // and sampler 11. Different numbers for the two let a test tell them apart in a packed
    // binding.
    static VariantSpec Textures(std::vector<std::string> names)
    {
        return [names](GpuParameterLayout& layout)
        {
            int index = 0;
            for (const std::string& name : names)
            {
                TextureParameter texture;
                texture.nameId = ID(name.c_str());
                texture.index = index;
                texture.samplerIndex = index + 10;
                texture.dimension = 2;
                ++index;
                layout.textures.push_back(texture);
            }
        };
    }
    // Makes one constant buffer, with an offset for each named constant. The fixed bind index 3 is
    // what TablesAndBindings later expects as perMaterialBinding. The lambda keeps bufferName as a
    // bare pointer, so callers pass string literals.
    static VariantSpec Buffer(const char* bufferName, std::vector<std::pair<std::string, int>> constants, int size = 64)
    {
        return [=](GpuParameterLayout& layout)
        {
            ConstantBufferLayout buffer;
            buffer.nameId = ID(bufferName);
            buffer.size = size;
            buffer.bindIndex = 3;
            for (const auto& [name, offset] : constants)
            {
                ValueParameter value;
                value.nameId = ID(name.c_str());
                value.index = offset;
                value.columnCount = 4;
                // The buffer is pushed, extended in place, copied back and popped, so each pass
                // through the loop leaves the list as it was and buffer one value longer. The push
                // after the loop is the one that stays.
                layout.constantBuffers.push_back(buffer);
                layout.constantBuffers.back().values.push_back(value);
                buffer = layout.constantBuffers.back();
                layout.constantBuffers.pop_back();
            }
            layout.constantBuffers.push_back(buffer);
        };
    }
    static VariantSpec None()
    {
        return [](GpuParameterLayout&) {};
    }

    IntShader* form = nullptr;
};

TEST_F(ConstantLayout, CompatibilityCases)
{
    struct Case
    {
        const char* what;
        std::vector<VariantSpec> vertex, fragment;
        bool compatible;
    };
    const Case cases[] = {
        {"material values in the per-material buffer",
         {Buffer("DurezPerMaterial", {{"_Color", 0}})},
         {Textures({"_MainTex"})},
         true},
        {"a material property in another buffer", {Buffer("Globals", {{"_Color", 0}})}, {None()}, false},
        {"a built-in per-draw constant outside the per-draw buffer",
         {Buffer("Globals", {{"durez_LODFade", 0}})},
         {None()},
         false},
        {"built-in textures in two stages", {Textures({"durez_Lightmap"})}, {Textures({"durez_SpecCube0"})}, false},
        {"built-in textures in one stage", {None()}, {Textures({"durez_Lightmap", "durez_SpecCube0"})}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a shader without the passes of the case before it, so the fixture is
        // rebuilt inside the loop.
        TearDown();
        SetUp();
        AddPass(c.vertex, c.fragment);
        IntShaderAnalyzeConstantLayout(*form);
        EXPECT_EQ(form->constantLayout.perMaterialCompatible, c.compatible);
    }
}

TEST_F(ConstantLayout, TablesAndBindings)
{
    // Two variants put the same constant in the per-material buffer: one record, sorted by offset.
    Pass& pass = AddPass({Buffer("DurezPerMaterial", {{"_Color", 16}, {"_Glossiness", 0}}, 32),
                          Buffer("DurezPerMaterial", {{"_Color", 16}}, 32)},
                         {Textures({"durez_Lightmap", "_MainTex"}), Textures({"_MainTex"})});
    IntShaderAnalyzeConstantLayout(*form);
    const ShaderConstantLayout& layout = form->constantLayout;
    EXPECT_TRUE(layout.perMaterialCompatible);
    EXPECT_EQ(layout.bufferSize, 32);
    ASSERT_EQ(layout.constants.size(), 2u);
    // _Glossiness was listed second but lies at offset 0, before _Color at 16. It is not among the
    // declared properties, yet it is still recorded because it is in the per-material buffer.
    EXPECT_EQ(layout.constants[0].name, ID("_Glossiness"));
    EXPECT_EQ(layout.constants[1].offset, 16);
    // Both fragment variants use _MainTex, at index 1 and at index 0, and share one table entry.
    // The built-in lightmap does not enter this table.
    EXPECT_EQ(layout.textureCount, 1);
    EXPECT_EQ(layout.textures[0].name, ID("_MainTex"));
    EXPECT_EQ(layout.textures[0].dimension, 2);
    const SubProgramBatching& fragment = pass.programs.programs[2]->GetSubProgram(0)->batching;
    EXPECT_EQ(fragment.builtinTextureCount, 1);
    EXPECT_EQ(fragment.builtinTextures[2], (10 << 16) | 0); // sampler 10, texture 0
    ASSERT_EQ(fragment.materialTextures.size(), 1u);
    // tableIndex points into layout.textures, while textureIndex is the variant's own slot:
    // _MainTex is first in the shared table but second in this variant.
    EXPECT_EQ(fragment.materialTextures[0].tableIndex, 0);
    EXPECT_EQ(fragment.materialTextures[0].textureIndex, 1);
    EXPECT_EQ(pass.programs.programs[1]->GetSubProgram(0)->batching.perMaterialBinding, 3);
}

TEST_F(ConstantLayout, VariantCountFallbackAndTheTextureLimit)
{
    // The vertex stage has 2 variants and the fragment 4: only variants 0 and 1 are examined, so the
    // incompatible third fragment variant does not count.
    AddPass({None(), None()}, {None(), None(), Buffer("Globals", {{"_Color", 0}}), None()});
    // Sub-shaders from the fallback are not examined.
    AddPass({Buffer("Globals", {{"_Color", 0}})}, {None()}, true);
    // Either Globals buffer would make the shader incompatible if it were examined, as the second
    // case of CompatibilityCases shows, so a true result means that both were passed over.
    IntShaderAnalyzeConstantLayout(*form);
    EXPECT_TRUE(form->constantLayout.perMaterialCompatible);

    // Past 64 material textures nothing more is added and the shader is not compatible.
    TearDown();
    SetUp();
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
    {
        names.push_back("_Tex" + std::to_string(i));
        // Declared as properties so that the analysis counts them as material textures.
        form->defaultProperties.AddTexture(TexturePropertyName{ID(names.back().c_str()), -1, -1, -1}, nullptr);
    }
    Pass& pass = AddPass({None()}, {Textures(names)});
    IntShaderAnalyzeConstantLayout(*form);
    // Of the 70 textures, the first limit's worth fills the table. The variant's own list stops at
    // the same number, so it has no entry without a place in the table.
    EXPECT_EQ(form->constantLayout.textureCount, kShaderMaterialTextureLimit);
    EXPECT_EQ(pass.programs.programs[2]->GetSubProgram(0)->batching.materialTextures.size(),
              size_t(kShaderMaterialTextureLimit));
    EXPECT_FALSE(form->constantLayout.perMaterialCompatible);
}
} // namespace
