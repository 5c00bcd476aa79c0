// The resources asset: its fields in stored order, the program and kernel groups in position
// order, Clone of each group as a copy of the same type that shares the objects, and the stored
// form through the engine's managed reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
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

// The value is never read. The initializer is there for its call, which adds the assembly during
// static initialization, ahead of the tests that need its classes.
[[maybe_unused]] const bool g_PostAssembly =
    enginetests::AddTestAssembly(Vantorel::Post::kPostProcessingFileName);

using EffectResourcesTest = enginetests::EngineTest;

// Walks the class's field records by index and drops the static ones. The names keep the index
// order, which is what lets the tests compare positions as well as names.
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
    // Fatal on purpose: the checks below index up to 22, which would run off the end of a shorter
    // list.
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
    // Guards the indexing up to 11 below in the same way.
    ASSERT_EQ(kernels.size(), 12u);
    EXPECT_EQ(kernels[0], "exposure");
    EXPECT_EQ(kernels[3], "texture3dBlend");
    EXPECT_EQ(kernels[7], "multiScaleAODownsample1");
    EXPECT_EQ(kernels[11], "reflectionMipChain");
    // Each group has to carry the serializable flag. The stored-form test depends on it too, since
    // there the read itself makes a group that was never assigned.
    for (scripting::ClassRecord* group : {ShaderRefs::ManagedClass(), ComputeShaderRefs::ManagedClass(),
                                          Vantorel::Post::SmaaLookups::ManagedClass()})
        EXPECT_NE(group->m_Flags & scripting::kTypeSerializable, 0u) << group->m_Name;
    EXPECT_TRUE(scripting::ClassIsSubclassOf(EffectResources::ManagedClass(),
                                             RazezAraruz::ScriptableObject::ManagedClass(), false));
}

TEST_F(EffectResourcesTest, ClonedGroupsShareTheirObjects)
{
    // One native shader and its managed counterpart are enough here, because the checks compare
    // only pointers and never use the shader's contents.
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
    // Pointer equality shows that Clone copies the references and does not duplicate the shaders
    // behind them.
    EXPECT_EQ(copy->bloom, shader);
    EXPECT_EQ(copy->composite, shader);
    // deferredFog was never assigned, so the copy must hold null there as well.
    EXPECT_EQ(copy->deferredFog, nullptr);
    // Clearing a field of the copy separates a new group from a second name for the old one: with
    // shared storage, the source's bloom would turn null too.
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

namespace posttests
{
namespace
{
// Serializes the managed fields of the asset into a byte array through the same class record that
// ReadResources uses, so the two form a round trip. End comes before the return because the writer
// is a cached one and has to finish before the array is used.
dynamic_array<uint8_t> WriteResources(EffectResources* resources)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter backend(data);
    StreamedBinaryWrite writer(kNoTransferInstructionFlags);
    writer.GetCachedWriter().Init(&backend);
    TransferManagedObjectStreamedWrite(writer, resources, EffectResources::ManagedClass(), nullptr);
    writer.GetCachedWriter().End();
    return data;
}

bool ReadResources(EffectResources* resources, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(kNoTransferInstructionFlags);
    // The readable range is exactly the array, from 0 to its size. A shortened array therefore
    // makes the transfer run out of bytes, which the failure flag then reports.
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    TransferManagedObjectStreamedRead(reader, resources, EffectResources::ManagedClass(), nullptr);
    // The flag is taken before End closes the reader, so the answer describes the transfer itself.
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The stored form through the engine's managed reader: the groups come back, the same bytes are
// written again, and a cut stream fails the read without a crash.
TEST_F(EffectResourcesTest, TheStoredFormReadsBackThroughTheManagedReader)
{
    // Only two of the groups are assigned. smaaLookups stays null in this source, which is what
    // gives the later check on the read asset its meaning.
    EffectResources* resources = EffectResources::New();
    resources->shaders = ShaderRefs::New();
    resources->computeShaders = ComputeShaderRefs::New();
    const dynamic_array<uint8_t> bytes = WriteResources(resources);
    ASSERT_FALSE(bytes.empty());

    EffectResources* read = EffectResources::New();
    ASSERT_TRUE(ReadResources(read, bytes));
    EXPECT_NE(read->shaders, nullptr);
    EXPECT_NE(read->computeShaders, nullptr);
    EXPECT_NE(read->smaaLookups, nullptr) << "a serializable group is made by the read";
    // The first write saw a null smaaLookups and this one sees the group made by the read. Equal
    // bytes therefore also mean that a null group and a freshly made one are stored alike.
    const dynamic_array<uint8_t> again = WriteResources(read);
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter one.
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin()));

    dynamic_array<uint8_t> cut(kMemTempAlloc);
    // Half is rounded down, so 101 bytes would leave 50. The cut takes no account of where one
    // field ends and the next begins.
    cut.assign(bytes.begin(), bytes.begin() + bytes.size() / 2);
    EffectResources* partial = EffectResources::New();
    EXPECT_FALSE(ReadResources(partial, cut)) << "a cut stream is a failed read";
    // The partly read asset is destroyed along with the others, so an object left by a failed read
    // must still allow normal destruction.
    for (EffectResources* made : {resources, read, partial})
        RazezAraruz::Object::DestroyImmediate(made);
}
} // namespace
} // namespace posttests
