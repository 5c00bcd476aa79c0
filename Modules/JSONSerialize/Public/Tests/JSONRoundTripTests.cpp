// The differential of the JSON forms against the binary form: every engine value type the JSON
// kinds move, seeded through its own transfer routine, and every engine class of the type registry,
// seeded through its type tree, is written by StreamedBinaryWrite (A), by JSONWrite, read by JSONRead
// into a fresh instance and written again (B); A and B must be the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/JSONSerialize/Public/JSONValueForms.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/CachedWriter.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// A transfer kind that gives every basic field the next value of a counter (floats exact in binary,
// 8-bit values from 2 to 6 so that key counts are valid) and every container two elements.
class SeedTransfer : public TransferBase
{
public:
    // Poses as a reader, so that transfer routines store the values they are given instead of
    // sending out their own.
    static constexpr bool IsReading() { return true; }
    // Routines that act only when a field was found then take that path for each field.
    bool DidReadLastProperty() const { return true; }

    // Name and flags are ignored, since values come from the counter and not from a text. The
    // traits get this object as the transfer, so nested fields return to the methods below.
    template <class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    // With the counter at 1 a float gets 0.25 - 3 = -2.75, an 8-bit value 2 + 1 = 3, a wider
    // signed integer -7 and a wider unsigned one 11.
    template <class T>
    void TransferBasicData(T& data)
    {
        ++m_Counter;
        // The order of these tests matters. A bool also has size 1, and is_signed_v is true for
        // floating-point types, so both must be caught before the more general branches.
        if constexpr (std::is_same_v<T, bool>)
            data = (m_Counter & 1) != 0;
        else if constexpr (std::is_floating_point_v<T>)
            data = static_cast<T>(m_Counter) * static_cast<T>(0.25) - static_cast<T>(3);
        else if constexpr (sizeof(T) == 1)
            data = static_cast<T>(2 + m_Counter % 5);
        else if constexpr (std::is_signed_v<T>)
            data = static_cast<T>(-static_cast<int64_t>(m_Counter) * 7);
        else
            data = static_cast<T>(m_Counter * 11);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t)
    {
        if constexpr (std::is_same_v<Container, core::string>)
            data.assign("seed");
        else
        {
            // Sized first, so that the loop has elements to seed. Two of them also show a mistake
            // that a single element would hide, such as a swapped order.
            data.resize(2);
            for (auto& element : data)
                SerializeTraits<typename Container::value_type>::Transfer(element, *this);
        }
    }
    template <class PPtrType>
    void TransferPPtr(PPtrType& data)
    {
        // The counter is raised before use, so the ID is never 0 and the reference is not an empty
        // one.
        data.SetInstanceID(static_cast<int32_t>(++m_Counter));
    }

private:
    // Shared by the whole value, nested fields included, so that neighbouring fields of one type
    // get different values.
    uint64_t m_Counter = 0;
};

// Gives the bytes of the value's binary form, which serve as the measure of equality for types
// that may have no comparison of their own.
template <class T>
std::vector<uint8_t> BinaryOf(T& value)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter backend(bytes);
        StreamedBinaryWrite writer;
        writer.GetCachedWriter().Init(&backend);
        writer.Transfer(value, "value");
        // End comes after the last transfer and before the bytes are used, as a cached writer may
        // still be holding some of them. The inner block also closes the writer before its
        // backend.
        writer.GetCachedWriter().End();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Hides the value's type behind a function, so that all types fit in one list.
struct ValueCase
{
    const char* type;
    // Seeds a value, writes A, goes through JSON into a fresh value and writes B; the JSON text out.
    std::function<bool(std::string&)> sameBytes;
};

// The value itself, or its key form when the value is held through one (RectOffset, Gradient).
template <class T, class Form = T>
ValueCase Case(const char* type)
{
    // The lambda captures nothing and makes its own values on each call, so the list can be built
    // and run again by another test.
    return {type, [](std::string& text)
            {
                T seeded{};
                SeedTransfer seed;
                // For a type with a key form this wraps the value, and the test relies on the form
                // writing through to it. Where Form is T it is a mere copy and goes unused.
                Form seedForm = Form{seeded};
                // When no form is needed the value itself must be transferred; seeding the copy
                // would leave the original at its defaults.
                if constexpr (std::is_same_v<T, Form>)
                    seed.Transfer(seeded, "value");
                else
                    seed.Transfer(seedForm, "value");
                // A is taken before any JSON is made, from the value and not from its form.
                const std::vector<uint8_t> a = BinaryOf(seeded);
                JSONWrite writer;
                Form writeForm = Form{seeded};
                if constexpr (std::is_same_v<T, Form>)
                    writer.Transfer(seeded, "value");
                else
                    writer.Transfer(writeForm, "value");
                core::string json;
                JSONWriteOutputToString(writer, json, false);
                // Handed out before the read, so a failing case can be reported with its JSON.
                text.assign(json.data(), json.size());
                JSONRead reader(json.data(), json.size(), 0);
                T fresh{};
                Form readForm = Form{fresh};
                if constexpr (std::is_same_v<T, Form>)
                    reader.Transfer(fresh, "value");
                else
                    reader.Transfer(readForm, "value");
                // Both parts are needed: the flag shows that "value" was found in the text, and
                // the bytes that its contents came back. Testing equality of bytes also covers
                // floats without a tolerance.
                return reader.DidReadLastProperty() && BinaryOf(fresh) == a;
            }};
}

// The binary form of a RectOffset value: its four members.
struct StoredRectOffset : RectOffsetValues
{
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The form is a short-lived view of this value, so the binary and the JSON side use the
        // same list of members.
        JSONRectOffsetForm form{*this};
        form.Transfer(transfer);
    }
};
// Gives the form a constructor from the stored value, which Case needs to build it as Form{value}.
struct RectOffsetFormOf
{
    JSONRectOffsetForm form;
    explicit RectOffsetFormOf(StoredRectOffset& value) : form{value} {}
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        form.Transfer(transfer);
    }
};
// The same kind of adapter for a gradient; the engine type transfers itself in binary, while JSON
// goes through the form.
struct GradientFormOf
{
    JSONGradientForm form;
    explicit GradientFormOf(Gradient& value) : form{value} {}
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        form.Transfer(transfer);
    }
};

// Both the value test and the class test below run this list, so a type added here is covered by
// each.
std::vector<ValueCase> ValueCases()
{
    return {
        Case<Vector2f>("Vector2f"),
        Case<Vector3f>("Vector3f"),
        Case<Vector4f>("Vector4f"),
        Case<Quaternionf>("Quaternionf"),
        Case<JSONInt2Form>("int2_storage"),
        Case<JSONInt3Form>("int3_storage"),
        Case<AABB>("AABB"),
        Case<JSONBoundsIntForm>("BoundsInt"),
        Case<JSONRectForm>("Rectf"),
        Case<JSONRectIntForm>("RectInt"),
        Case<Matrix4x4f>("Matrix4x4f"),
        Case<StoredColorRGBAf>("ColorRGBA (float)"),
        Case<JSONColor32Form>("ColorRGBA (bytes)"),
        Case<JSONBitFieldForm>("BitField"),
        Case<JSONPropertyNameForm>("PropertyName"),
        Case<Keyframe>("Keyframe"),
        Case<AnimationCurve>("AnimationCurve"),
        Case<Gradient, GradientFormOf>("Gradient"),
        Case<Rectf>("Rectf (engine)"),
        Case<StoredRectOffset, RectOffsetFormOf>("RectOffset"),
    };
}

// The value types that round-trip (each failure is reported).
size_t CountValueTypesThatRoundTrip(const std::vector<ValueCase>& cases)
{
    size_t valueTypes = 0;
    for (const ValueCase& c : cases)
    {
        std::string text;
        const bool same = c.sameBytes(text);
        // Non-fatal, so that one run reports each failing type together with its text.
        EXPECT_TRUE(same) << c.type << ": " << text;
        if (same)
            ++valueTypes;
    }
    return valueTypes;
}

TEST(JSONRoundTrip, EveryValueTypeRoundTripsThroughJSONAndTheBinaryForm)
{
    const std::vector<ValueCase> cases = ValueCases();
    const size_t valueTypes = CountValueTypesThatRoundTrip(cases);
    std::printf("%zu value types round-trip through JSON and the binary form\n", valueTypes);
    // The count falls short as soon as one case fails.
    EXPECT_EQ(valueTypes, cases.size());
}

// ---- Engine classes ----

// The bytes of a type tree's streamed form with a value in every field: basic values from a counter
// (floats exact in binary, small positive integers so that enumerations and counts stay in range,
// flags 0 or 1), two elements in every array, "seed" in every string, references none (0, 0).
class TreeSeeder
{
public:
    // Keeps a reference to the buffer, which must outlive the seeder.
    explicit TreeSeeder(dynamic_array<uint8_t>& out) : m_Out(out) {}

    // The root stands for the object itself and has no bytes of its own, so seeding starts at its
    // fields.
    void SeedChildren(TypeTreeIterator node)
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            Seed(child, false);
    }

private:
    // The zero flag is passed down and never cleared again, so once a reference is entered all the
    // leaves under it are 0.
    void Seed(TypeTreeIterator node, bool zero)
    {
        const TypeTreeNode& n = node.GetNode();
        const std::string type = node.Type();
        // With a start position of 0 this is a test for the prefix, so references to any class
        // match. Made-up IDs would point at objects that do not exist.
        if (type.rfind("PPtr<", 0) == 0)
            zero = true;
        // Arrays come first because they have children too. Taken as a plain group, the size would
        // get a counter value that does not match the elements that follow.
        if (n.m_IsArray != 0)
            SeedArray(node, zero);
        else if (type == "TypelessData")
        {
            // A length of 2 and then two raw bytes. The length stays 2 even under a zeroed parent,
            // so that the count and the bytes agree.
            Put<int32_t>(2);
            Put<uint8_t>(zero ? 0 : 3);
            Put<uint8_t>(zero ? 0 : 5);
        }
        else if (node.FirstChild().IsNull())
            SeedLeaf(type, n, zero);
        else
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
                Seed(child, zero);
        // Padding comes after the node's contents and counts from the start of the buffer: 6 bytes
        // grow to 8. Leaving it out would shift all later fields in the binary reader.
        if ((n.m_MetaFlag & kMetaAlignAfter) != 0)
            while (m_Out.size() % 4 != 0)
                m_Out.push_back(0);
    }

    // An array node has the size as its first child and a model of one element as its second.
    void SeedArray(TypeTreeIterator node, bool zero)
    {
        TypeTreeIterator size = node.FirstChild();
        TypeTreeIterator data = size.IsNull() ? size : size.Next();
        // Without an element node there is nothing to seed, and a count of 0 keeps the stream
        // readable.
        if (data.IsNull())
        {
            Put<int32_t>(0);
            return;
        }
        // Text gets readable characters, as counter values would be control characters that have
        // little to do with real strings.
        if (std::string(data.Type()) == "char")
        {
            Put<int32_t>(4);
            for (char c : {'s', 'e', 'e', 'd'})
                Put<char>(c);
            return;
        }
        Put<int32_t>(2);
        // The same element node is used twice, but the counter moves on, so the two elements can
        // differ.
        Seed(data, zero);
        Seed(data, zero);
    }

    // The width of an integer comes from the node's byte size and not from its type name, so
    // enumerations and other named integers need no case of their own.
    void SeedLeaf(const std::string& type, const TypeTreeNode& n, bool zero)
    {
        ++m_Counter;
        const bool flag = type == "bool" || (n.m_MetaFlag & 0x100u) != 0;
        // Zero wins over the rest, then flags alternate between 0 and 1. Other integers cycle
        // through 1 to 3: a counter of 3 gives 1, 4 gives 2 and 5 gives 3.
        const uint64_t small = zero ? 0 : flag ? (m_Counter & 1u) : 1 + m_Counter % 3;
        if (type == "float")
            Put<float>(zero ? 0.0f : static_cast<float>(m_Counter) * 0.25f);
        else if (type == "double")
            Put<double>(zero ? 0.0 : static_cast<double>(m_Counter) * 0.5);
        else if (n.m_ByteSize == 1)
            Put<uint8_t>(static_cast<uint8_t>(small));
        else if (n.m_ByteSize == 2)
            Put<uint16_t>(static_cast<uint16_t>(small));
        else if (n.m_ByteSize == 4)
            Put<uint32_t>(static_cast<uint32_t>(small));
        else if (n.m_ByteSize == 8)
            Put<uint64_t>(small);
    }

    // Copies the value's bytes in the machine's own order. No padding is added here; Seed does
    // that after the node.
    template <class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (uint8_t b : bytes)
            m_Out.push_back(b);
    }

    dynamic_array<uint8_t>& m_Out;
    uint64_t m_Counter = 0;
};

// The counterpart of BinaryOf for engine objects, which pick their transfer routine through a
// virtual call.
std::vector<uint8_t> BinaryOfObject(Object& object)
{
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter backend(bytes);
        StreamedBinaryWrite writer;
        writer.GetCachedWriter().Init(&backend);
        object.VirtualTransfer(writer);
        writer.GetCachedWriter().End();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Can return null, and the caller has to end the object with DeleteObjectInternal.
Object* NewInstanceOf(const RuntimeTypeRecord* type)
{
    return ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Of these, kDiffers is the one that fails the test; the others without a round trip are listed as
// skipped.
enum class ClassOutcome
{
    kRoundTrips,
    kNoFields,
    kDiffers,
    kNoInstance,
    kSeedChangedNothing,
};

// One class: seeded through its tree, A written, through JSON into a fresh instance, B written.
ClassOutcome RoundTripClass(const RuntimeTypeRecord* type, std::string& detail)
{
    Object* seeded = NewInstanceOf(type);
    if (seeded == nullptr)
        return ClassOutcome::kNoInstance;
    TypeTree tree;
    BuildObjectTypeTree(*seeded, tree, 0);
    // A single node is the root alone, which means the class has no fields to compare.
    if (tree.NodeCount() <= 1)
    {
        DeleteObjectInternal(seeded);
        return ClassOutcome::kNoFields;
    }
    // Must be taken before the seed is read in, so that the check below can tell whether seeding
    // had an effect.
    const std::vector<uint8_t> defaults = BinaryOfObject(*seeded);
    dynamic_array<uint8_t> seed;
    TreeSeeder(seed).SeedChildren(TypeTreeRoot(tree));
    {
        MemoryCacheReader backend(seed);
        StreamedBinaryRead reader;
        // Reads the seed from offset 0, which matches the alignment that TreeSeeder counted from
        // the start of its buffer.
        reader.GetCachedReader().InitAt(&backend, 0, seed.size());
        seeded->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    // A is what the object writes and not the seed itself, because a class may adjust values as it
    // reads them.
    const std::vector<uint8_t> a = BinaryOfObject(*seeded);
    if (a == defaults)
    {
        // A fresh instance would pass without the JSON kinds doing anything.
        DeleteObjectInternal(seeded);
        return ClassOutcome::kSeedChangedNothing;
    }
    core::string json;
    {
        JSONWrite writer;
        seeded->VirtualTransfer(writer);
        JSONWriteOutputToString(writer, json, false);
    }
    // The JSON text holds all that is needed from here on, so the first object goes before the
    // second is made.
    DeleteObjectInternal(seeded);
    Object* fresh = NewInstanceOf(type);
    if (fresh == nullptr)
        return ClassOutcome::kNoInstance;
    {
        JSONRead reader(json.data(), json.size(), 0);
        fresh->VirtualTransfer(reader);
    }
    const std::vector<uint8_t> b = BinaryOfObject(*fresh);
    DeleteObjectInternal(fresh);
    if (a == b)
        return ClassOutcome::kRoundTrips;
    // Finds the first byte that differs. When one form is just the beginning of the other, this
    // ends at the shorter length: 12 and 16 bytes with an equal start give 12.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // The JSON is cut at 600 bytes to keep the message of a large class readable.
    detail = "A has " + std::to_string(a.size()) + " bytes, B " + std::to_string(b.size()) +
             ", first difference at byte " + std::to_string(at) +
             "; JSON: " + std::string(json.data(), json.size() < 600 ? json.size() : 600);
    return ClassOutcome::kDiffers;
}

class JSONRoundTripClasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes' runtime statics record into standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Comes after the label is exempted, since the statics allocate while they are set up.
        InitializeRuntimeStatics();
    }
    void TearDown() override
    {
        // Undone in the reverse order: the class list is built on the runtime statics and has to
        // go before them.
        CleanupEngineClassList();
        ReleaseRuntimeStatics();
    }
};

TEST_F(JSONRoundTripClasses, EveryClassAndValueTypeRoundTripsThroughJSONAndTheBinaryForm)
{
    // The type array read next is filled by this call, so a failure must stop the test.
    ASSERT_TRUE(InitializeEngineClassList());
    const RuntimeTypeArray& types = GetRuntimeTypeArray();
    size_t classes = 0;
    std::string names;
    std::vector<std::string> skipped;
    for (uint32_t i = 0; i < types.count; ++i)
    {
        const RuntimeTypeRecord* type = types.types[i];
        // Empty slots, abstract types and types without a factory or a size cannot be made into an
        // instance.
        if (type == nullptr || type->isAbstract || type->factory == nullptr || type->size == 0)
            continue;
        std::string detail;
        switch (RoundTripClass(type, detail))
        {
            case ClassOutcome::kRoundTrips:
                ++classes;
                names += (names.empty() ? "" : ", ") + std::string(type->className);
                break;
            case ClassOutcome::kNoFields:
                // Printed at the end instead of failing, so the output shows which classes the
                // test did not really cover.
                skipped.push_back(std::string(type->className) + ": no serialized fields");
                break;
            case ClassOutcome::kSeedChangedNothing:
                skipped.push_back(std::string(type->className) +
                                  ": the seeded data left every field at its default");
                break;
            case ClassOutcome::kNoInstance:
                skipped.push_back(std::string(type->className) + ": its factory made no instance");
                break;
            case ClassOutcome::kDiffers:
                // Recorded without stopping, so the remaining classes are still tried in the same
                // run.
                ADD_FAILURE() << type->className << ": " << detail;
                break;
        }
    }
    const std::vector<ValueCase> cases = ValueCases();
    const size_t valueTypes = CountValueTypesThatRoundTrip(cases);
    std::printf("%zu classes and %zu value types round-trip through JSON and the binary form\n", classes,
                valueTypes);
    std::printf("classes: %s\n", names.c_str());
    for (const std::string& line : skipped)
        std::printf("skipped: %s\n", line.c_str());
    // Keeps the test from passing when the loop found no class to check.
    EXPECT_GT(classes, 0u);
    EXPECT_EQ(valueTypes, cases.size());
}
} // namespace

namespace
{
// An engine object read from JSON text through its object route and written again.
std::string JSONOfObjectReadFrom(Object& object, const char* text)
{
    {
        // The reader lives in its own block and is finished before the object is written.
        JSONRead reader(text, std::strlen(text), 0);
        object.VirtualTransfer(reader);
    }
    JSONWrite writer;
    object.VirtualTransfer(writer);
    core::string json;
    JSONWriteOutputToString(writer, json, false);
    return std::string(json.data(), json.size());
}

// Compares actual JSON text for two classes, which the byte comparison above does not look at.
TEST_F(JSONRoundTripClasses, AnEngineObjectIsWrittenAndReadThroughItsJSONRoute)
{
    ASSERT_TRUE(InitializeEngineClassList());
    struct RouteCase
    {
        const char* className;
        const char* input;
        const char* expected; // the whole text, or a part of it
        bool whole;
    };
    // The camera's input has its members out of order and the version "7". The output has them in
    // transfer order with "2", so the version is written by the class's route and not carried over
    // from the text.
    const RouteCase cases[] = {
        // Fields in transfer order; an unknown key ignored; a missing key keeps the field.
        {"TextAsset", "{\"m_Script\":\"a\\nb\",\"m_Name\":\"notes\",\"other\":1}",
         "{\"m_Name\":\"notes\",\"m_Script\":\"a\\nb\"}", true},
        {"TextAsset", "{\"m_Name\":\"kept\"}", "{\"m_Name\":\"kept\",\"m_Script\":\"\"}", true},
        // A rectangle inside an engine class carries its JSON version; its members read by key.
        {"Camera",
         "{\"m_NormalizedViewPortRect\":{\"height\":0.75,\"width\":0.5,\"serializedVersion\":\"7\","
         "\"y\":0.125,\"x\":0.25}}",
         "\"m_NormalizedViewPortRect\":{\"serializedVersion\":\"2\",\"x\":0.25,\"y\":0.125,\"width\":0.5,"
         "\"height\":0.75}",
         false},
    };
    for (const RouteCase& c : cases)
    {
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(c.className);
        ASSERT_NE(type, nullptr) << c.className;
        Object* object = NewInstanceOf(type);
        ASSERT_NE(object, nullptr) << c.className;
        const std::string text = JSONOfObjectReadFrom(*object, c.input);
        // A camera writes many more fields, so for it the expected text is searched for within the
        // whole.
        if (c.whole)
            EXPECT_EQ(text, c.expected) << c.className;
        else
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.className << ": " << text;
        DeleteObjectInternal(object);
    }

    // The rectangle's binary form and type tree stay unversioned.
    Object* camera = NewInstanceOf(FindRuntimeTypeByName("Camera"));
    ASSERT_NE(camera, nullptr);
    TypeTree tree;
    // Built from the instance in the same way as for the round trip, so it describes the binary
    // layout.
    BuildObjectTypeTree(*camera, tree, 0);
    const TypeTreeIterator rect = TypeTreeRoot(tree).FindChild("m_NormalizedViewPortRect");
    ASSERT_FALSE(rect.IsNull());
    EXPECT_STREQ(rect.Type(), "Rectf");
    // The tree has version 1 where the JSON has "2": the JSON version must not leak into the
    // binary form.
    EXPECT_EQ(rect.GetNode().m_Version, 1);
    DeleteObjectInternal(camera);
}
} // namespace
