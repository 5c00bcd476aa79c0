/*
 * Exercises TextAsset and CGProgram against a type registry that the fixture builds before each
 * test and tears down afterwards. Objects come from Produce, which records them so that TearDown
 * can delete them while the object tables still exist. Stored layouts are checked by assembling
 * the expected stream by hand with PutInt and PutBytes, comparing it with what WriteObjectToMemory
 * emits, and reading it back into a second object. The remaining cases cover the type tree,
 * damaged input and the stored form the two classes share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Scripting/CGProgram.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
// Emits the low byte first whatever the host's byte order: 0x7FFFFFF0 becomes F0 FF FF 7F.
void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}
// Padding follows the size of the whole stream, not of this string, so the stream must be aligned
// to 4 on entry for the length to sit where the reader expects it. "notes" gives 4 + 5 = 9 bytes,
// padded to 12.
void PutBytes(std::vector<uint8_t>& out, const std::string& bytes)
{
    PutInt(out, static_cast<int32_t>(bytes.size()));
    for (char c : bytes)
        out.push_back(static_cast<uint8_t>(c));
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The runtime makes the Byte[] class on its first request and keeps it; made here, it is in every
// test's memory baseline.
class ByteArrayClassEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { scripting::ArrayClassOf(scripting::ByteClass(), 1); }
};
// The variable exists so that the call runs during static initialisation, before the tests start.
// Googletest owns the environment and deletes it; nothing here may free it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ByteArrayClassEnvironment);

// Builds the copy from pointer and size, because a C-string conversion would stop at the first
// zero byte and hide lost data.
std::string ScriptOf(const TextAsset& asset)
{
    return std::string(asset.GetScript().data(), asset.GetScript().size());
}

class TextAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Base classes are registered before the classes derived from them, and the runtime types
        // are initialised once all are in. A failed assertion leaves SetUp at once; googletest
        // then skips the test body but still runs TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(TextAsset::RegisterTextAssetClass());
        ASSERT_TRUE(CGProgram::RegisterCGProgramClass());
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // The objects are deleted before the tables they were produced through are destroyed.
        for (TextAsset* asset : produced)
            DeleteObjectInternal(asset);
        DestroyObjectTablesAndTypeRegistry();
    }
    // The type must be TextAsset or a class derived from it, since the cast is unchecked. The
    // fixture keeps ownership of the result, so a test must not delete it; null means nothing was
    // recorded.
    TextAsset* Produce(const char* name = "", const RuntimeTypeRecord* type = TextAsset::GetClassRuntimeType())
    {
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        produced.push_back(static_cast<TextAsset*>(object));
        object->SetName(name);
        return static_cast<TextAsset*>(object);
    }
    std::vector<TextAsset*> produced;
};

TEST_F(TextAssetTest, RegisteredAsClass49AndStartsEmpty)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByName("TextAsset");
    ASSERT_EQ(type, TextAsset::GetClassRuntimeType());
    // The ID is written as a number rather than as kTextAssetClassID, so changing the constant
    // makes the test fail.
    EXPECT_EQ(type->persistentTypeID, 49);
    EXPECT_TRUE(type->IsDerivedFrom(NamedObject::GetClassRuntimeType()));
    TextAsset* asset = Produce();
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->GetScript().empty());
}

// One parameter set: bytes is the whole script, and label becomes the suffix of the test's name,
// so it must be unique and hold only characters googletest accepts there.
struct ScriptCase
{
    const char* label;
    std::string bytes;
};

class TextAssetScript : public TextAssetTest, public ::testing::WithParamInterface<ScriptCase>
{
};

// Length, every byte, padding to 4; read back and handed to managed code whole.
TEST_P(TextAssetScript, KeepsEveryByteThroughWriteReadAndTheManagedArray)
{
    const std::string& bytes = GetParam().bytes;
    TextAsset* asset = Produce("notes");
    TextAssetSetScript(*asset, core::string(bytes.data(), bytes.size()));
    EXPECT_EQ(ScriptOf(*asset), bytes);

    // For the script "12345" the name record takes 12 bytes and the script record 4 + 5 + 3 = 12,
    // so 24 in all. Comparing whole streams also shows that nothing is stored before, between or
    // after the two fields.
    std::vector<uint8_t> expected;
    PutBytes(expected, "notes");
    PutBytes(expected, bytes);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*asset, data, 0));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    // Reading goes into a fresh object with an empty name and script, so matching values can only
    // have come from the data.
    TextAsset* loaded = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    EXPECT_STREQ(loaded->GetName(), "notes");
    EXPECT_EQ(ScriptOf(*loaded), bytes);

    ScriptingArrayPtr array = TextAssetGetBytes(*loaded);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(scripting::ArrayLength(array), bytes.size());
    EXPECT_EQ(scripting::ArrayElementSize(array), 1u);
    // An empty array has no element 0 whose address could be taken; its length was checked above.
    if (!bytes.empty())
    {
        EXPECT_EQ(std::memcmp(scripting::ArrayElementAddress(array, 0), bytes.data(), bytes.size()), 0);
    }
}

// Cases with zero bytes pass an explicit length, because a std::string made from a bare literal
// ends at the first zero: "a\0b\0\0c" would shrink from 6 bytes to 1.
INSTANTIATE_TEST_SUITE_P(Cases, TextAssetScript,
                         ::testing::Values(ScriptCase{"Empty", std::string()},
                                           ScriptCase{"FiveBytesPadThree", std::string("12345")},
                                           ScriptCase{"ZeroBytesInside", std::string("a\0b\0\0c", 6)},
                                           ScriptCase{"LeadingAndTrailingZeros", std::string("\0xyz\0", 5)},
                                           ScriptCase{"NotUtf8", std::string("\xff\xfe\x80\x00\xc3", 5)},
                                           ScriptCase{"MultipleOfFour", std::string("abcdefgh")}),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.label; });

TEST_F(TextAssetTest, TypeTreeCarriesTheScriptNodeWithItsMetaFlags)
{
    TextAsset* asset = Produce();
    TypeTree tree;
    BuildObjectTypeTree(*asset, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "TextAsset");
    const TypeTreeIterator name = root.FindChild("m_Name");
    const TypeTreeIterator script = root.FindChild("m_Script");
    ASSERT_FALSE(name.IsNull());
    ASSERT_FALSE(script.IsNull());
    EXPECT_EQ(name.Next(), script) << "m_Script follows the NamedObject fields";
    EXPECT_STREQ(script.Type(), "string");
    // Masking first lets the node carry further flags while still requiring each bit of the
    // constant.
    EXPECT_EQ(script.GetNode().m_MetaFlag & kTextAssetScriptMetaFlags, kTextAssetScriptMetaFlags);
    EXPECT_NE(script.GetNode().m_MetaFlag & kMetaAlignAfter, 0u) << "the field ends aligned to 4";
    // The path descends two levels, from the string node to its Array child and on to the element
    // node, whose size is that of one character.
    const TypeTreeIterator element = script.FindChild("Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "char");
    EXPECT_EQ(element.GetNode().m_ByteSize, 1);
}

TEST_F(TextAssetTest, ALengthBeyondTheBytesIsRefusedAndEveryTruncationIsSafe)
{
    // The name record fills 8 bytes (4 + 1 + 3 of padding). The script's length then claims
    // 2147483632 bytes while only 4 follow.
    std::vector<uint8_t> bad;
    PutBytes(bad, "n");
    PutInt(bad, 0x7FFFFFF0);
    bad.insert(bad.end(), {'a', 'b', 'c', 'd'});
    dynamic_array<uint8_t> data;
    for (uint8_t byte : bad)
        data.push_back(byte);
    TextAsset* target = Produce();
    {
        // The capture is confined to this block so that its entries come from this one read. The
        // test relies on the log and the empty script, not on the read's return value.
        LogCapture capture;
        ReadObjectFromMemory(*target, data, 0);
        EXPECT_GT(capture.entries().size(), 0u);
    }
    EXPECT_TRUE(target->GetScript().empty());

    TextAsset* source = Produce("t");
    source->SetScript(core::string("a\0bcdefg", 8));
    dynamic_array<uint8_t> full;
    ASSERT_TRUE(WriteObjectToMemory(*source, full, 0));
    // The full stream is 8 bytes for "t" plus 4 + 8 for the script, 20 in all, so the prefixes run
    // from 0 to 19 bytes. A prefix of 12, for instance, still announces 8 script bytes but holds
    // none of them. What is required is that each read returns and leaves no more than the 8 bytes
    // written.
    for (size_t length = 0; length < full.size(); ++length)
    {
        dynamic_array<uint8_t> prefix;
        for (size_t i = 0; i < length; ++i)
            prefix.push_back(full[i]);
        TextAsset* partial = Produce();
        LogCapture capture;
        ReadObjectFromMemory(*partial, prefix, 0);
        EXPECT_LE(partial->GetScript().size(), 8u) << length;
    }
}
} // namespace

// A CGProgram is stored exactly as a TextAsset: either reads what the other wrote, and its own program
// text is not part of the stored form.
TEST_F(TextAssetTest, CGProgramKeepsTheTextAssetFormAndItsOwnTextApart)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByName("CGProgram");
    ASSERT_EQ(type, CGProgram::GetClassRuntimeType());
    EXPECT_EQ(type->persistentTypeID, 109);
    EXPECT_TRUE(type->IsDerivedFrom(TextAsset::GetClassRuntimeType()));
    auto* program = static_cast<CGProgram*>(Produce("shader source", type));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(program) % 16, 0u);
    EXPECT_TRUE(program->GetCGProgram().empty());
    // The two texts are set to different values and the program text is read back last, so storage
    // shared between them would show up as a changed program text.
    program->SetCGProgram(core::string("compiled text"));
    TextAssetSetScript(*program, core::string("a\0b", 3));
    const TextAsset& asBase = *program;
    EXPECT_EQ(std::string(static_cast<const CGProgram&>(asBase).GetCGProgram().c_str()), "compiled text");

    dynamic_array<uint8_t> fromProgram, fromAsset;
    ASSERT_TRUE(WriteObjectToMemory(*program, fromProgram, 0));
    TextAsset* asset = Produce("shader source");
    TextAssetSetScript(*asset, core::string("a\0b", 3));
    ASSERT_TRUE(WriteObjectToMemory(*asset, fromAsset, 0));
    // Name and script are equal on both sides, so identical streams mean that neither "compiled
    // text" nor the object's class left a trace in the data.
    EXPECT_EQ(std::vector<uint8_t>(fromProgram.begin(), fromProgram.end()),
              std::vector<uint8_t>(fromAsset.begin(), fromAsset.end()));

    // Only the direction from TextAsset to CGProgram is read here; the equality above covers the
    // other one. The program text stays empty because the stream does not carry it.
    auto* loaded = static_cast<CGProgram*>(Produce("", type));
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, fromAsset, 0));
    EXPECT_STREQ(loaded->GetName(), "shader source");
    EXPECT_EQ(ScriptOf(*loaded), std::string("a\0b", 3));
    EXPECT_TRUE(loaded->GetCGProgram().empty());
}
