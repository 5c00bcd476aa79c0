/*
 * Checks the stored bytes, type tree and reference order of clip bindings and animation events.
 * Records are written to memory and compared by byte offset, then read back either directly or,
 * for a binding in its version 1 form, through a type tree built from the old record. The fixture
 * sets up the type registry first, because the tests handle class references and object pointers.
 */
#include "Runtime/Animation/Assets/AnimationClipBindingConstant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationEvent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// Classes are registered before InitializeAllRuntimeTypes runs. GameObject is there because the
// version 1 test stores a reference to its type and compares persistentTypeID.
class BindingRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override { DestroyObjectTablesAndTypeRegistry(); }
};

template <class T>
dynamic_array<uint8_t> Streamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return bytes;
}

// Gives 0 when the word would run past the end, so tests assert the stream's size first; otherwise
// a short stream could pass a check for 0. memcpy avoids an unaligned read.
int32_t WordAt(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    int32_t w = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

// Each child adds "name:type " with a trailing space, which is why the expected strings end in
// one.
std::string ChildList(const TypeTreeIterator& node)
{
    std::string out;
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
        out += std::string(it.Name()) + ":" + it.Type() + " ";
    return out;
}

// Reads bytes written from `stored` (with its own type tree) into `into` through the checked read.
template <class Stored, class Into>
void CheckedRead(Stored& stored, Into& into)
{
    // The tree describes the bytes as the stored record wrote them, so the reader can match fields
    // by name and see the old version. A failed ASSERT leaves this helper alone, not the calling
    // test.
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(into, "Base");
}

TEST_F(BindingRecordsTest, BindingStreamsSixFieldsAndTwoPaddingBytes)
{
    GenericBinding binding;
    binding.path = 0x11223344u;
    binding.attribute = 0x55667788u;
    binding.typeID = 212;
    binding.customType = 7;
    binding.isPPtrCurve = 1;
    binding.isDiscreteCurve = 1;
    const dynamic_array<uint8_t> bytes = Streamed(binding);
    // Path and attribute take 8 bytes, the script pointer 12, typeID 4, and the two flag bytes
    // with their padding 4: 28 in all.
    ASSERT_EQ(bytes.size(), 2 * 4u + 12u + 4u + 4u);
    EXPECT_EQ(static_cast<uint32_t>(WordAt(bytes, 0)), 0x11223344u);
    EXPECT_EQ(static_cast<uint32_t>(WordAt(bytes, 4)), 0x55667788u);
    EXPECT_EQ(WordAt(bytes, 8), 0) << "a null script";
    // The script pointer fills bytes 8 to 19, so typeID starts at 20.
    EXPECT_EQ(WordAt(bytes, 20), 212);
    EXPECT_EQ(bytes[24], 7);
    EXPECT_EQ(bytes[25], 1);
    // isDiscreteCurve was set to 1 above, so a zero here shows that this byte is padding and not
    // that field.
    EXPECT_EQ(bytes[26], 0);
    EXPECT_EQ(bytes[27], 0);

    TypeTree tree;
    BuildTypeTreeOf(binding, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, 2);
    EXPECT_EQ(ChildList(root), "path:unsigned int attribute:unsigned int script:PPtr<Object> typeID:int "
                               "customType:UInt8 isPPtrCurve:UInt8 ");

    GenericBinding read;
    dynamic_array<uint8_t> copy = bytes;
    ASSERT_TRUE(ReadValueFromMemory(read, copy));
    EXPECT_EQ(read.path, binding.path);
    EXPECT_EQ(read.typeID, 212);
    EXPECT_EQ(read.customType, 7);
    EXPECT_EQ(read.isPPtrCurve, 1);
    EXPECT_EQ(read.isDiscreteCurve, 0) << "not part of the stored form";
}

// A binding as version 1 stored it: the bound class as "classID".
struct BindingVersion1
{
    uint32_t path = 9;
    uint32_t attribute = 10;
    PPtr<Object> script;
    const RuntimeTypeRecord* classID = nullptr;
    uint8_t isPPtrCurve = 1;
    // The old record carries the type name of the current one, so its tree looks like an older
    // GenericBinding.
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        TransferTypeReference(transfer, classID, "classID");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};

TEST_F(BindingRecordsTest, VersionOneClassIDBecomesTheTypeID)
{
    const int32_t gameObjectID = GameObject::GetClassRuntimeType()->persistentTypeID;
    struct Case
    {
        const RuntimeTypeRecord* stored;
        int32_t expected;
    };
    // A null reference comes back as -1, a registered class as its persistent ID, and 45678, for
    // which the fixture registers no class, keeps its number.
    const Case cases[] = {
        {nullptr, -1},
        {GameObject::GetClassRuntimeType(), gameObjectID},
        {TypeReferenceFromClassID(45678), 45678},
    };
    for (const Case& c : cases)
    {
        BindingVersion1 stored;
        stored.classID = c.stored;
        GenericBinding read;
        // 3 differs from both -1 and 45678, so a read that left the field alone would fail those
        // cases.
        read.typeID = 3;
        CheckedRead(stored, read);
        EXPECT_EQ(read.typeID, c.expected);
        EXPECT_EQ(read.path, 9u);
        EXPECT_EQ(read.attribute, 10u);
        EXPECT_EQ(read.isPPtrCurve, 1);
        EXPECT_EQ(read.customType, 0) << "absent from version 1";
    }
}

TEST_F(BindingRecordsTest, BindingConstantStreamsBothListsAndVisitsScriptsThenMapping)
{
    AnimationClipBindingConstant constant;
    constant.genericBindings.resize(2);
    constant.genericBindings[0].script = PPtr<Object>::FromInstanceID(30);
    constant.genericBindings[1].script = PPtr<Object>::FromInstanceID(32);
    constant.pptrCurveMapping.push_back(PPtr<Object>::FromInstanceID(34));
    const dynamic_array<uint8_t> bytes = Streamed(constant);
    // A count word, two bindings of 28 bytes, a second count word and one 12-byte pointer make 76
    // bytes.
    ASSERT_EQ(bytes.size(), 4u + 2 * 28u + 4u + 12u);
    EXPECT_EQ(WordAt(bytes, 0), 2);
    // The second count follows the first count and both bindings: 4 + 56 = 60.
    EXPECT_EQ(WordAt(bytes, 60), 1);

    TypeTree tree;
    BuildTypeTreeOf(constant, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(ChildList(root), "genericBindings:vector pptrCurveMapping:vector ");
    EXPECT_STREQ(root.FindChild("genericBindings").FindChild("Array").FindChild("data").Type(),
                 "GenericBinding");

    // Notes the IDs in the order the remap asks for them and hands each back unchanged, so the
    // constant keeps its references.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id;
        }
    } recorder;
    ReferenceRemapTransfer remap(0, false, &recorder);
    constant.Transfer(remap);
    EXPECT_EQ(recorder.seen, (std::vector<int32_t>{30, 32, 34}));
}

TEST_F(BindingRecordsTest, EventStreamsItsSevenFields)
{
    AnimationEvent event;
    event.time = 1.25f;
    event.functionName = "OnStep";
    event.data = "left";
    event.floatParameter = 0.5f;
    event.intParameter = -3;
    event.messageOptions = 1;
    const dynamic_array<uint8_t> bytes = Streamed(event);
    // time, "OnStep" (4 + 6 + 2), "left" (4 + 4), PPtr (12), float, int, int.
    ASSERT_EQ(bytes.size(), 4u + 12u + 8u + 12u + 12u);
    // The time fills bytes 0 to 3, so the name's length is at 4 and its padded text ends at 15.
    // The length of "left" is at 16, the pointer at 24, the float at 36 and the two integers at 40
    // and 44.
    EXPECT_EQ(WordAt(bytes, 4), 6);
    EXPECT_EQ(WordAt(bytes, 16), 4);
    EXPECT_EQ(WordAt(bytes, 40), -3);
    EXPECT_EQ(WordAt(bytes, 44), 1);

    TypeTree tree;
    BuildTypeTreeOf(event, "Base", tree, 0);
    EXPECT_EQ(ChildList(TypeTreeIterator(&tree, 0)),
              "time:float functionName:string data:string objectReferenceParameter:PPtr<Object> "
              "floatParameter:float intParameter:int messageOptions:int ");

    AnimationEvent read;
    dynamic_array<uint8_t> copy = bytes;
    ASSERT_TRUE(ReadValueFromMemory(read, copy));
    EXPECT_EQ(read.time, 1.25f);
    EXPECT_STREQ(read.functionName.c_str(), "OnStep");
    EXPECT_STREQ(read.data.c_str(), "left");
    EXPECT_EQ(read.floatParameter, 0.5f);
    EXPECT_EQ(read.intParameter, -3);
}
} // namespace
