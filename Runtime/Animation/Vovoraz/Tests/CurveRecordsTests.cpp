/*
 * Checks that animation curve records serialize to an exact byte layout, read back, describe
 * themselves in a type tree, report their object references in order and can be found in lists.
 * The layout tests fill a record, pass it through Streamed and compare the bytes with an
 * ExpectedStream assembled by hand, so a change in field order or padding shows as a mismatch.
 * Tests that need GameObject's runtime type use a fixture that builds the global type registry and
 * tears it down again. Reading older data is covered by a set of structs with fewer fields, whose
 * stream and type tree are fed to the type tree reader.
 */
#include "Runtime/Animation/Vovoraz/CurveRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// The stream a record should produce, built word by word.
struct ExpectedStream
{
    std::vector<uint8_t> bytes;
    void Word(uint32_t w)
    {
        // Lowest byte goes first whatever the host's byte order: 0x01020304 is stored as 04 03 02
        // 01, and Int(-1) as four 0xFF bytes.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Float(float f)
    {
        uint32_t w;
        // Copies the bit pattern; a cast would convert 0.5f to the integer 0.
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Floats(std::initializer_list<float> fs)
    {
        for (float f : fs)
            Float(f);
    }
    void Align()
    {
        // Pads to a multiple of four counted from the start of the stream. A 7-character string
        // gains one zero byte, an 8-character one gains none.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const char* s)
    {
        // The length excludes both the terminator and the padding, so an empty string takes a
        // single zero word.
        Int(static_cast<int32_t>(std::strlen(s)));
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        Align();
    }
    void Long(int64_t v)
    {
        Word(static_cast<uint32_t>(v));
        // The low half goes first. Converting to unsigned before the shift keeps the high half
        // well defined for negative values.
        Word(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
};

template <class T>
std::vector<uint8_t> Streamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    // A failed write is recorded without stopping the test, so the caller still compares whatever
    // bytes were produced.
    EXPECT_TRUE(WriteValueToMemory(value, bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T>
void ReadBack(const std::vector<uint8_t>& bytes, T& value)
{
    dynamic_array<uint8_t> data;
    // ReadValueFromMemory is given a dynamic_array, so the bytes are copied out of the std::vector
    // that the comparisons use.
    data.assign(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(ReadValueFromMemory(value, data));
}

// The type registry with the classes a curve may be bound to.
class CurveRecordsTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables must exist before classes register in them, and the types are initialized
        // only once both classes are in. A failed assertion here skips the test body, but gtest
        // still calls TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override { DestroyObjectTablesAndTypeRegistry(); }
};

std::string ChildList(const TypeTreeIterator& node)
{
    std::string out;
    // Lists direct children only, as name:type. Each entry ends in a space, which is why the
    // expected literals do too.
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
        out += std::string(it.Name()) + ":" + it.Type() + " ";
    return out;
}

TEST(CurveRecords, QuaternionCurveStreamsTheCurveThenThePath)
{
    QuaternionCurve record;
    record.path = "Arm/Hand";
    // outWeight is not set below, so the stream must show the default weight the key was created
    // with.
    KeyframeQuaternion key = CurveKeyQuaternionInit(0.5f, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    key.inSlope = Quaternionf(1, 2, 3, 4);
    key.outSlope = Quaternionf(5, 6, 7, 8);
    key.weightedMode = 3;
    key.inWeight = Quaternionf(0.25f, 0.25f, 0.25f, 0.25f);
    record.curve.m_Curve.push_back(key);
    record.curve.m_PreInfinity = kCurveInfinityRepeat;

    ExpectedStream want;
    want.Int(1);
    want.Float(0.5f);
    // Value, inSlope and outSlope run on without gaps, four floats each in x, y, z, w order.
    want.Floats({0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 4, 5, 6, 7, 8});
    want.Int(3);
    const float third = kCurveDefaultWeight;
    want.Floats({0.25f, 0.25f, 0.25f, 0.25f, third, third, third, third});
    want.Int(kCurveInfinityRepeat);
    want.Int(kCurveInfinityClamp);
    want.Int(kCurveDefaultRotationOrder);
    want.String("Arm/Hand");
    const std::vector<uint8_t> got = Streamed(record);
    EXPECT_EQ(got, want.bytes);
    // One time, three quaternions, the weighted mode and two weight quaternions make 1 + 12 + 1 +
    // 8 = 22 words. Around the key come the 4-byte count, 12 bytes for the two infinities and the
    // rotation order, and 12 for the path: 4 of length and 8 characters.
    EXPECT_EQ(got.size(), 4u + 22 * 4u + 12u + 12u) << "a quaternion key is 22 words";

    QuaternionCurve read;
    ReadBack(got, read);
    ASSERT_EQ(read.curve.m_Curve.size(), 1u);
    EXPECT_EQ(read.curve.m_Curve[0].outSlope.w, 8.0f);
    EXPECT_EQ(read.curve.m_Curve[0].inWeight.x, 0.25f);
    EXPECT_STREQ(read.path.c_str(), "Arm/Hand");
    EXPECT_EQ(read.curve.m_PreInfinity, kCurveInfinityRepeat);
}

TEST(CurveRecords, EmptyFloatCurveStreamsACountOfZeroAndKeepsItsKeyNodes)
{
    FloatCurve record;
    record.attribute = "m_Alpha";
    ExpectedStream want;
    want.Int(0);
    want.Int(kCurveInfinityClamp);
    want.Int(kCurveInfinityClamp);
    want.Int(kCurveDefaultRotationOrder);
    want.String("m_Alpha");
    want.String("");
    want.Int(-1); // no class
    want.Int(0);  // null script: instance ID 0, then eight zero bytes
    want.Long(0);
    EXPECT_EQ(Streamed(record), want.bytes);

    TypeTree tree;
    // The record has no keys, yet the tree must still describe the key type under the array's data
    // node.
    BuildTypeTreeOf(record, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "FloatCurve");
    EXPECT_EQ(ChildList(root), "curve:AnimationCurve attribute:string path:string classID:Type* "
                               "script:PPtr<MonoScript> ");
    TypeTreeIterator key = root.FindChild("curve").FindChild("m_Curve").FindChild("Array").FindChild("data");
    ASSERT_FALSE(key.IsNull());
    EXPECT_STREQ(key.Type(), "Keyframe");
    // The node is typed as a pointer, but what is stored is the 4-byte class ID.
    EXPECT_EQ(root.FindChild("classID").GetNode().m_ByteSize, 4);
}

TEST_F(CurveRecordsTypes, ClassIDsReadAsTypesPlaceholdersOrNothing)
{
    const RuntimeTypeRecord* gameObject = GameObject::GetClassRuntimeType();
    ASSERT_NE(gameObject, nullptr);
    const int32_t unknownID = 987654;
    // The ID must be unregistered, or the placeholder case below would resolve to a real type.
    ASSERT_EQ(FindRuntimeTypeByID(unknownID), nullptr);

    struct Case
    {
        const RuntimeTypeRecord* written;
        int32_t storedID;
    };
    const RuntimeTypeRecord* placeholder = TypeReferenceFromClassID(unknownID);
    ASSERT_NE(placeholder, nullptr);
    const Case cases[] = {
        {nullptr, -1},
        {gameObject, gameObject->persistentTypeID},
        {placeholder, unknownID},
    };
    for (const Case& c : cases)
    {
        FloatCurve record;
        record.classID = c.written;
        std::vector<uint8_t> bytes = Streamed(record);
        // The class ID sits after the curve (4 words), the attribute and the path (a word each).
        int32_t stored;
        // Four words for the empty curve plus one for each empty string put the class ID at byte
        // 24.
        std::memcpy(&stored, bytes.data() + 6 * 4, 4);
        EXPECT_EQ(stored, c.storedID);

        FloatCurve read;
        // Starting from a non-null type shows that a stored -1 clears the field instead of leaving
        // it as it was.
        read.classID = gameObject;
        ReadBack(bytes, read);
        // Compares by ID, which also covers the placeholder: an unknown class must keep its number
        // through a read and a second write.
        EXPECT_EQ(TypeReferenceClassID(read.classID), c.storedID);
        EXPECT_EQ(Streamed(read), bytes) << "written back unchanged";
    }
    EXPECT_EQ(TypeReferenceFromClassID(gameObject->persistentTypeID), gameObject);
    EXPECT_EQ(TypeReferenceFromClassID(-1), nullptr);
}

TEST_F(CurveRecordsTypes, PPtrCurveStreamsKeysThenAlignsThenNames)
{
    PPtrCurve record;
    record.path = "Icon";
    record.attribute = "m_Sprite";
    // The second key's value is left at its default and must stream like the explicit null of the
    // first.
    record.curve.resize(2);
    record.curve[0].time = 0.0f;
    record.curve[0].value = PPtr<Object>::FromInstanceID(0);
    record.curve[1].time = 1.5f;
    record.classID = GameObject::GetClassRuntimeType();

    ExpectedStream want;
    want.Int(2);
    want.Float(0.0f);
    want.Int(0);
    want.Long(0);
    want.Float(1.5f);
    want.Int(0);
    want.Long(0);
    // The attribute precedes the path in the stream, although the record is filled in the other
    // order.
    want.String("m_Sprite");
    want.String("Icon");
    want.Int(GameObject::GetClassRuntimeType()->persistentTypeID);
    want.Int(0);
    want.Long(0);
    EXPECT_EQ(Streamed(record), want.bytes);

    TypeTree tree;
    BuildTypeTreeOf(record, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(ChildList(root),
              "curve:vector attribute:string path:string classID:Type* script:PPtr<MonoScript> ");
    TypeTreeIterator curve = root.FindChild("curve");
    // The bytes cannot reveal this alignment: a 4-byte count and two 16-byte keys already end on a
    // multiple of four. Only the flag in the tree shows it.
    EXPECT_NE(curve.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(ChildList(curve.FindChild("Array").FindChild("data")), "time:float value:PPtr<Object> ");

    PPtrCurve read;
    // Reads the hand-built bytes, so the reader is tested independently of the writer.
    ReadBack(want.bytes, read);
    ASSERT_EQ(read.curve.size(), 2u);
    EXPECT_EQ(read.curve[1].time, 1.5f);
    EXPECT_STREQ(read.attribute.c_str(), "m_Sprite");
}

TEST(CurveRecords, VectorCurveTypeTreeAndStream)
{
    Vector3Curve record;
    record.path = "a";
    record.curve.m_Curve.push_back(CurveKeyVector3Init(2.0f, Vector3f(1, 2, 3)));
    TypeTree tree;
    BuildTypeTreeOf(record, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "Vector3Curve");
    EXPECT_EQ(ChildList(root), "curve:AnimationCurve path:string ");
    TypeTreeIterator key = root.FindChild("curve").FindChild("m_Curve").FindChild("Array").FindChild("data");
    EXPECT_EQ(ChildList(key), "time:float value:Vector3f inSlope:Vector3f outSlope:Vector3f weightedMode:int "
                              "inWeight:Vector3f outWeight:Vector3f ");
    // The key is 1 + 3 * 3 + 1 + 2 * 3 = 17 words. The path "a" takes 8 bytes: its length, one
    // character and three of padding.
    EXPECT_EQ(Streamed(record).size(), 4u + 17 * 4u + 12u + 8u) << "a 3-vector key is 17 words";
}

// A 3-vector key as stored before tangent weights existed.
struct OldVectorKey
{
    float time = 0.0f;
    Vector3f value{0, 0, 0}, inSlope{0, 0, 0}, outSlope{0, 0, 0};
    // Type and field names match those of the current key, because the stored tree is what the
    // reader works from.
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

struct OldVectorCurveBody
{
    dynamic_array<OldVectorKey> m_Curve;
    // Neither infinity is the clamp that a new curve starts with, so a value that was not read
    // would be noticed.
    int32_t m_PreInfinity = kCurveInfinityPingPong;
    int32_t m_PostInfinity = kCurveInfinityRepeat;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Align();
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

// Same type name and field names as the current record; only the nested curve and key lack fields.
struct OldVectorCurve
{
    OldVectorCurveBody curve;
    core::string path;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

TEST(CurveRecords, CheckedReadOfVectorKeysWithoutWeightsKeepsTheDefaults)
{
    OldVectorCurve stored;
    stored.path = "Root/Spine";
    stored.curve.m_Curve.resize(1);
    stored.curve.m_Curve[0].time = 0.75f;
    stored.curve.m_Curve[0].value = Vector3f(4, 5, 6);
    stored.curve.m_Curve[0].outSlope = Vector3f(-1, -2, -3);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);

    Vector3Curve read;
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    // The tree describes the stored layout while the target has the current one, so fields are
    // matched between the two instead of being read straight through.
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(read, "Base");
    ASSERT_EQ(read.curve.m_Curve.size(), 1u);
    const KeyframeVector3& key = read.curve.m_Curve[0];
    EXPECT_EQ(key.time, 0.75f);
    EXPECT_EQ(key.value.y, 5.0f);
    EXPECT_EQ(key.outSlope.z, -3.0f);
    // The stored key has no weights or weighted mode, and the curve no rotation order, so these
    // must keep the values their constructors gave them.
    EXPECT_EQ(key.weightedMode, 0);
    EXPECT_EQ(key.inWeight.x, kCurveDefaultWeight);
    EXPECT_EQ(key.outWeight.z, kCurveDefaultWeight);
    EXPECT_EQ(read.curve.m_PreInfinity, kCurveInfinityPingPong);
    EXPECT_EQ(read.curve.m_RotationOrder, kCurveDefaultRotationOrder);
    EXPECT_STREQ(read.path.c_str(), "Root/Spine");
}

class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        seen.push_back(oldInstanceID);
        // Returning the ID unchanged lets the functor record the visiting order without altering
        // the references.
        return oldInstanceID;
    }
};

TEST(CurveRecords, ReferencesAreVisitedKeysFirstThenTheScript)
{
    PPtrCurve record;
    record.curve.resize(2);
    record.curve[0].value = PPtr<Object>::FromInstanceID(12);
    record.curve[1].value = PPtr<Object>::FromInstanceID(14);
    record.script = MonoScriptReference::FromInstanceID(16);
    RecordingFunctor functor;
    ReferenceRemapTransfer remap(0, false, &functor);
    record.Transfer(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{12, 14, 16}));

    FloatCurve floatCurve;
    floatCurve.script = MonoScriptReference::FromInstanceID(20);
    // The same functor serves both records, so the IDs from the first are dropped before the
    // second is visited.
    functor.seen.clear();
    floatCurve.Transfer(remap);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{20}));
}

TEST_F(CurveRecordsTypes, ListsGrowWithDefaultsAndFindByName)
{
    FloatCurves list(kMemAnimation);
    FloatCurve* first = AddCurveRecord(list);
    ASSERT_NE(first, nullptr);
    first->path = "A";
    first->attribute = "m_X";
    FloatCurve* second = AddCurveRecord(list);
    ASSERT_NE(second, nullptr);
    // Path and attribute repeat those of the first record, leaving the class as the only thing
    // that can tell the two apart.
    second->path = "A";
    second->attribute = "m_X";
    second->classID = GameObject::GetClassRuntimeType();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.data()) % 16, 0u);
    EXPECT_EQ(list[1].curve.m_PreInfinity, kCurveInfinityClamp);
    EXPECT_EQ(list[1].curve.GetKeyCount(), 0u);

    // The lookups compare against addresses taken from the list itself, so they do not rely on a
    // pointer obtained before the list last grew.
    EXPECT_EQ(FindFloatCurve(list, "A", "m_X", nullptr), &list[0]);
    EXPECT_EQ(FindFloatCurve(list, "A", "m_X", GameObject::GetClassRuntimeType()), &list[1]);
    EXPECT_EQ(FindFloatCurve(list, "A", "m_Y", nullptr), nullptr);
    EXPECT_EQ(FindFloatCurve(list, "B", "m_X", nullptr), nullptr);

    Vector3Curves positions(kMemAnimation);
    AddCurveRecord(positions)->path = "Leg";
    EXPECT_EQ(FindVector3Curve(positions, "Leg"), &positions[0]);
    // An empty path is looked up like any other name and must not match the record at "Leg".
    EXPECT_EQ(FindVector3Curve(positions, ""), nullptr);
}
} // namespace
