// The resources asset: its fields in stored order, the program and kernel groups in position
// order, and Clone of each group as a copy of the same type that shares the objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingRuntime/Classes.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace posttests
{
namespace
{
using Vantorel::Post::ComputeShaderRefs;
using Vantorel::Post::EffectResources;
using Vantorel::Post::ShaderRefs;

[[maybe_unused]] const bool g_PostAssembly =
    enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);

using EffectResourcesTest = enginetests::EngineTest;

std::vector<std::string> InstanceFields(scripting::ClassRecord* klass)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        if ((scripting::FieldGetFlags(field) & scripting::kFieldStatic) == 0)
            names.push_back(field->m_Name);
    }
    return names;
}

TEST_F(EffectResourcesTest, FieldsAreInStoredAndPositionOrder)
{
    EXPECT_EQ(InstanceFields(EffectResources::ManagedClass()),
              (std::vector<std::string>{"noiseTextures", "noiseTexturesLarge", "smaaLookups", "shaders",
                                        "computeShaders"}));
    const std::vector<std::string> shaders = InstanceFields(ShaderRefs::ManagedClass());
    ASSERT_EQ(shaders.size(), 23u);
    // Positions counted from 1.
    EXPECT_EQ(shaders[0], "bloom");
    EXPECT_EQ(shaders[1], "engineBlitCopy");
    EXPECT_EQ(shaders[2], "triangleCopy");
    EXPECT_EQ(shaders[3], "sliceCopy");
    EXPECT_EQ(shaders[4], "plainCopy");
    EXPECT_EQ(shaders[12], "composite");
    EXPECT_EQ(shaders[22], "screenSpaceReflections");
    const std::vector<std::string> kernels = InstanceFields(ComputeShaderRefs::ManagedClass());
    ASSERT_EQ(kernels.size(), 12u);
    EXPECT_EQ(kernels[0], "exposure");
    EXPECT_EQ(kernels[3], "texture3dBlend");
    EXPECT_EQ(kernels[7], "multiScaleAODownsample1");
    EXPECT_EQ(kernels[11], "reflectionMipChain");
    for (scripting::ClassRecord* group : {ShaderRefs::ManagedClass(), ComputeShaderRefs::ManagedClass(),
                                          Vantorel::Post::SmaaLookups::ManagedClass()})
        EXPECT_NE(group->m_Flags & scripting::kTypeSerializable, 0u) << group->m_Name;
    EXPECT_TRUE(scripting::ClassIsSubclassOf(EffectResources::ManagedClass(),
                                             RazezAraruz::ScriptableObject::ManagedClass(), false));
}

TEST_F(EffectResourcesTest, ClonedGroupsShareTheirObjects)
{
    auto* native = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
    auto* shader =
        static_cast<RazezAraruz::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    ShaderRefs* shaders = ShaderRefs::New();
    shaders->bloom = shader;
    shaders->composite = shader;
    ShaderRefs* copy = shaders->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shaders);
    EXPECT_EQ(scripting::ObjectGetClass(copy), ShaderRefs::ManagedClass());
    EXPECT_EQ(copy->bloom, shader);
    EXPECT_EQ(copy->composite, shader);
    EXPECT_EQ(copy->deferredFog, nullptr);
    copy->bloom = nullptr;
    EXPECT_EQ(shaders->bloom, shader) << "the copy is its own group";

    ComputeShaderRefs* kernels = ComputeShaderRefs::New();
    ComputeShaderRefs* kernelsCopy = kernels->Clone();
    ASSERT_NE(kernelsCopy, nullptr);
    EXPECT_NE(kernelsCopy, kernels);
    EXPECT_EQ(scripting::ObjectGetClass(kernelsCopy), ComputeShaderRefs::ManagedClass());

    EffectResources* resources = EffectResources::New();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->shaders, nullptr) << "the constructor sets nothing";
    RazezAraruz::Object::DestroyImmediate(resources);
}
} // namespace
} // namespace posttests
