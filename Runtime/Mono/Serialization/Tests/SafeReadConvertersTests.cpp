// The checked read of script instances: data stored under another layout (written here from native
// structs with their own type tree) read into the current class: the conversion table, absent fields,
// arrays and lists of other lengths, fixed buffers, created objects, engine values, strings,
// callbacks, references (a wrapper of another class stores null), corrupt counts, and the round trip
// from the streamed write.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Serialization/Tests/CheckedReadFixtures.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using namespace checkedreadfixture;

// Goes through c_str(), so the copy ends at the first NUL in the text. It suits the plain names
// compared in this file; the tests that keep a NUL compare UTF-16 units together with their length
// instead.
std::string Utf8(scripting::String* text)
{
    core::string out;
    ManagedStringToUtf8(out, text);
    return std::string(out.c_str());
}

// Gives each test the same conversion table. The registry outlives a single test, so it is emptied
// and refilled before the body runs and the outcome doesn't depend on which tests ran earlier.
class SafeReadConvertersTest : public CheckedReadTest
{
protected:
    void SetUp() override
    {
        CheckedReadTest::SetUp();
        // The reset comes before the registration: in the other order the basic conversions would
        // be wiped and every field stored under another type would keep its old value.
        ResetConversionRegistry();
        RegisterBasicConversions();
    }
};

// ---- Stored layouts ----

struct StoredConversions
{
    // Each value is picked so that a wrong conversion shows in the result. The member types are
    // the stored ones; the class ConvertScript declares other types under the same field names.
    int32_t intToFloat = 7;
    // Has a fraction and differs from the 41 the test puts in the field, so neither truncating nor
    // rounding could be mistaken for a kept value.
    float floatToInt = 2.5f;
    // As 16 bits this is 0xFFFE: widening with zeros would give 65534 rather than -2.
    int16_t shortToLong = -2;
    // All 16 bits are set, so widening with the sign would give -1 rather than 65535.
    uint16_t ushortToInt = 65535;
    // 300 is 0x12C; its low byte 0x2C is 44, the value expected after narrowing.
    int32_t intToByte = 300;
    // 258 is 0x102. Its low byte is 2, so a plain narrowing copy would leave 2 in the Boolean,
    // while a test for non-zero gives 1.
    int32_t intToBool = 258;
    int32_t text = 12;
    int32_t removed = 99; // no field of the class has this name

    static const char* GetTypeString() { return "ConvertScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The string passed with each member becomes the field name in the stored type tree, and
        // that name is what is matched with the class. The C++ member names play no part.
        transfer.Transfer(intToFloat, "intToFloat");
        transfer.Transfer(floatToInt, "floatToInt");
        transfer.Transfer(shortToLong, "shortToLong");
        transfer.Transfer(ushortToInt, "ushortToInt");
        transfer.Transfer(intToByte, "intToByte");
        transfer.Transfer(intToBool, "intToBool");
        // Stored between two fields the class does have, so the reader has to get past an unknown
        // entry to reach text.
        transfer.Transfer(removed, "removed");
        transfer.Transfer(text, "text");
    }
};

// One read covers four outcomes: a converted value, a kept value where no conversion exists, an
// untouched field the data lacks, and the special case of a string.
TEST_F(SafeReadConvertersTest, StoredTypesConvertWhereTheTableHasAConversionAndKeepTheValueElsewhere)
{
    StoredConversions layout;
    const StoredObject stored = MakeStoredObject(layout);
    auto* script = reinterpret_cast<ConvertScript*>(NewInstance("ConvertScript"));
    ASSERT_NE(script, nullptr);
    // Both fields get a non-zero value before the read; a reader that cleared fields it can't fill
    // would leave 0 and be noticed.
    script->floatToInt = 41;
    script->notStored = 5;
    // False means that the read did not fail. A type without a conversion and a stored field
    // without a counterpart are ordinary results, unlike the corrupt counts further down, which
    // return true.
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ConvertScript")));

    EXPECT_EQ(script->intToFloat, 7.0f) << "int converts to float";
    EXPECT_EQ(script->floatToInt, 41) << "float does not convert to int: the value is kept";
    EXPECT_EQ(script->shortToLong, -2) << "a signed value widens with its sign";
    EXPECT_EQ(script->ushortToInt, 65535) << "an unsigned value widens with zeros";
    EXPECT_EQ(script->intToByte, 44) << "narrowing keeps the low byte (300 -> 44)";
    // The byte is copied out instead of reading the bool: a bool whose byte is neither 0 nor 1 has
    // no defined value in C++, and a comparison could hide a stored 2.
    uint8_t boolByte = 0;
    std::memcpy(&boolByte, &script->intToBool, 1);
    EXPECT_EQ(boolByte, 1) << "a Boolean stores 1 for any non-zero value, never the byte 2";
    EXPECT_EQ(script->notStored, 5) << "a field the stored data lacks keeps its value";
    ASSERT_NE(script->text, nullptr) << "a string stored as another type becomes the empty string";
    EXPECT_EQ(Utf8(script->text), "");
}

struct StoredPayload
{
    // Serves both as a single nested value and as an array element. It stays an aggregate, so the
    // tests can write StoredPayload{7}.
    int32_t a = 0;
    static const char* GetTypeString() { return "Payload"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
    }
};

struct StoredHolder
{
    // The class holds a fixed buffer of four ints here, but the stored form is an ordinary counted
    // array, so its length can differ from the buffer's.
    dynamic_array<int32_t> values{kMemTempAlloc};
    static const char* GetTypeString() { return "IntBufferHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

struct StoredContainers
{
    // Covers the fields of ContainerScript. Arrays a test doesn't fill are stored as empty ones,
    // which is not the same as absent: for absent fields the tests use StoredValuesOnly.
    dynamic_array<int32_t> values{kMemTempAlloc};
    dynamic_array<int32_t> numbers{kMemTempAlloc};
    StoredPayload payload;
    dynamic_array<StoredPayload> payloads{kMemTempAlloc};
    StoredHolder holder;
    Vector3f position;
    dynamic_array<Vector3f> points{kMemTempAlloc};
    dynamic_array<core::string> names{kMemTempAlloc};

    static const char* GetTypeString() { return "ContainerScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(payload, "payload");
        transfer.Transfer(payloads, "payloads");
        transfer.Transfer(holder, "holder");
        transfer.Transfer(position, "position");
        transfer.Transfer(points, "points");
        transfer.Transfer(names, "names");
    }
};

// Only the int array.
struct StoredValuesOnly
{
    // Carries the same type name as the full layout but lacks the other fields. The array is the
    // first thing written, so its count takes the first four bytes, which the corrupt count test
    // overwrites.
    dynamic_array<int32_t> values{kMemTempAlloc};
    static const char* GetTypeString() { return "ContainerScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

void Fill(dynamic_array<int32_t>& array, std::initializer_list<int32_t> values)
{
    array.clear();
    for (int32_t value : values)
        array.push_back(value);
}

// Reuse is decided by length alone. With equal lengths anyone else holding the array sees the new
// values; with another length the field gets a new array, since a managed array can't be resized.
TEST_F(SafeReadConvertersTest, AnArrayOfTheStoredLengthIsOverwrittenInPlaceAnotherLengthReplacesIt)
{
    struct Case
    {
        std::vector<int32_t> current;
        std::initializer_list<int32_t> stored;
        bool sameArray;
    };
    // Five against three gives a new array, five against five keeps it, and two empty arrays count
    // as equal lengths, so even the empty one is not replaced.
    const Case cases[] = {
        {{9, 9, 9, 9, 9}, {1, 2, 3}, false},
        {{9, 9, 9, 9, 9}, {1, 2, 3, 4, 5}, true},
        {{}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored.size());
        StoredValuesOnly layout;
        Fill(layout.values, c.stored);
        const StoredObject stored = MakeStoredObject(layout);
        auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
        scripting::Array* before = NewIntArray(c.current);
        script->values = before;
        EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));
        // Compares addresses and not contents: the contents must match the stored values in all
        // three cases, so they couldn't tell reuse from replacement.
        EXPECT_EQ(script->values == before, c.sameArray);
        EXPECT_EQ(IntArrayValues(script->values), std::vector<int32_t>(c.stored));
    }
}

// A list has two lengths: the count m_Size and the room in m_Items. The one compared with the
// stored length is the count.
TEST_F(SafeReadConvertersTest, AListsCountIsComparedNotItsCapacity)
{
    struct Case
    {
        std::initializer_list<int32_t> stored;
        bool sameItems;
    };
    // The list holds 2 items with room for 4. Storing 2 keeps the item array; storing 3 replaces
    // it although 3 would fit in the room of 4.
    const Case cases[] = {{{1, 2}, true}, {{1, 2, 3}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored.size());
        StoredContainers layout;
        Fill(layout.numbers, c.stored);
        const StoredObject stored = MakeStoredObject(layout);
        auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
        // Asks for room for four and adds two, so that count and capacity differ. With both equal
        // the test could not tell which one is compared.
        auto* list = scripting::List<int32_t>::New(4);
        list->Add(7);
        list->Add(8);
        script->numbers = list;
        scripting::Array* items = list->m_Items;
        EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));
        // The list object itself stays in either case, so other holders of the list see the new
        // content; at most its inner array is swapped.
        ASSERT_EQ(script->numbers, list);
        EXPECT_EQ(list->m_Size, static_cast<int32_t>(c.stored.size()));
        EXPECT_EQ(list->m_Items == items, c.sameItems);
        std::vector<int32_t> values = IntArrayValues(list->m_Items);
        // The item array may be longer than the count, so the unused tail is cut off before the
        // comparison.
        values.resize(static_cast<size_t>(list->m_Size));
        EXPECT_EQ(values, std::vector<int32_t>(c.stored));
    }
}

// The script starts with null in its list, array and class fields. The read has to create every
// object on the way down, including one instance for each element of an array of classes.
TEST_F(SafeReadConvertersTest, NullListArrayAndClassFieldsAreCreatedAndFilled)
{
    StoredContainers layout;
    Fill(layout.values, {1, 2, 3});
    Fill(layout.numbers, {4, 5});
    layout.payload.a = 6;
    layout.payloads.push_back(StoredPayload{7});
    layout.payloads.push_back(StoredPayload{8});
    layout.position = Vector3f(1.5f, 2.5f, 3.5f);
    layout.points.push_back(Vector3f(1, 2, 3));
    layout.points.push_back(Vector3f(4, 5, 6));
    layout.names.push_back(core::string("first"));
    layout.names.push_back(core::string("second"));
    const StoredObject stored = MakeStoredObject(layout);
    auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));

    EXPECT_EQ(IntArrayValues(script->values), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_NE(script->numbers, nullptr);
    EXPECT_EQ(script->numbers->m_Size, 2);
    EXPECT_EQ(script->numbers->GetItem(0), 4);
    EXPECT_EQ(script->numbers->GetItem(1), 5);
    ASSERT_NE(script->payload, nullptr);
    EXPECT_EQ(script->payload->a, 6);
    ASSERT_EQ(GetArrayLengthSafe(script->payloads), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // Payload is a class, so the array holds references and the step between elements is the
        // size of a pointer. The extra dereference goes from the slot to the object.
        auto* element =
            *static_cast<Payload**>(ManagedArrayElementAddress(script->payloads, i, sizeof(void*)));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->a, static_cast<int32_t>(7 + i));
    }
    EXPECT_EQ(script->position.x, 1.5f);
    EXPECT_EQ(script->position.z, 3.5f);
    ASSERT_EQ(GetArrayLengthSafe(script->points), 2u);
    // Vector3 is a struct, so the elements lie inline, 12 bytes each for three floats. From the
    // address of element 0 plain indexing reaches the next one: points[1] is (4, 5, 6).
    const auto* points =
        static_cast<const RazezAraruz::Vector3*>(ManagedArrayElementAddress(script->points, 0, 12));
    EXPECT_EQ(points[1].y, 5.0f);
    ASSERT_EQ(GetArrayLengthSafe(script->names), 2u);
    EXPECT_EQ(
        Utf8(*static_cast<scripting::String**>(ManagedArrayElementAddress(script->names, 1, sizeof(void*)))),
        "second");
}

// Null class fields and null arrays are treated differently when the data lacks them: the class
// field gets an instance with its default values, and the array stays null.
TEST_F(SafeReadConvertersTest, ANullClassFieldGetsItsInstanceAlsoWhenTheStoredDataLacksIt)
{
    StoredValuesOnly layout;
    Fill(layout.values, {1});
    const StoredObject stored = MakeStoredObject(layout);
    auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));
    ASSERT_NE(script->payload, nullptr);
    EXPECT_EQ(script->payload->a, 0);
    EXPECT_EQ(script->payloads, nullptr) << "an absent array stays as it was";
}

// A fixed buffer lies inside its struct and can't grow. Surplus stored elements are dropped, and
// slots without a stored element keep what they held.
TEST_F(SafeReadConvertersTest, AFixedBufferTakesWhatFitsAndKeepsTheRest)
{
    struct Case
    {
        std::initializer_list<int32_t> stored;
        std::vector<int32_t> expected;
    };
    // With six stored, the first four fill the buffer and 5 and 6 are dropped. With two stored,
    // slots 0 and 1 become 1 and 2 while 30 and 40 remain.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        {{1, 2}, {1, 2, 30, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored.size());
        StoredContainers layout;
        Fill(layout.holder.values, c.stored);
        const StoredObject stored = MakeStoredObject(layout);
        auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
        // Four distinct non-zero values, so a kept slot can be told from one that was cleared or
        // filled from the wrong place.
        const int32_t initial[4] = {10, 20, 30, 40};
        // Copies the 16 bytes from the start of the buffer field; the check below reads them back
        // the same way.
        std::memcpy(&script->holder.values, initial, sizeof(initial));
        EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));
        std::vector<int32_t> buffer(4);
        std::memcpy(buffer.data(), &script->holder.values, sizeof(initial));
        EXPECT_EQ(buffer, c.expected);
    }
}

// The count has to be checked against the bytes left before an array is made from it. A failed
// check must leave the field's old array in place, with its old contents.
TEST_F(SafeReadConvertersTest, ACountBeyondTheStoredBytesFailsTheReadWithoutAllocatingIt)
{
    StoredValuesOnly layout;
    Fill(layout.values, {1, 2, 3});
    StoredObject stored = MakeStoredObject(layout);
    // At four bytes each, this many ints need 4294967292 bytes, which still fits in 32 unsigned
    // bits. The check can't rely on the product wrapping round; it has to compare with the 12
    // bytes really left.
    const int32_t huge = 0x3FFFFFFF;
    std::memcpy(stored.bytes.data(), &huge, sizeof(huge)); // the array's count comes first
    auto* script = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
    scripting::Array* before = NewIntArray({9, 9});
    script->values = before;
    LogCapture log;
    // True reports the failure to the caller. It is the only sign besides the log, since the
    // script looks as it did before the read.
    EXPECT_TRUE(SafeReadInstance(stored, script, ClassOf("ContainerScript")));
    EXPECT_EQ(script->values, before);
    EXPECT_EQ(IntArrayValues(script->values), (std::vector<int32_t>{9, 9}));
    EXPECT_FALSE(log.entries().empty());
}

// An array of a class that stores nothing leaves only its count, which the bytes left cannot bound: it
// reads back (each element a new instance) up to the streamed read's limit, and is refused past it.
TEST_F(SafeReadConvertersTest, AnArrayOfAClassThatStoresNothingReadsBackItsCount)
{
    ScriptingClassPtr klass = ClassOf("HollowScript");
    auto* source = reinterpret_cast<HollowScript*>(NewInstance("HollowScript"));
    scripting::Exception* exception = nullptr;
    // The new array holds ten null references. They are stored like any other element of this
    // class, with no bytes at all, so eight bytes remain: four for the count and four for after.
    source->items = scripting::ArrayNew(ClassOf("Hollow"), 10, &exception);
    source->after = 17;
    StoredObject stored = StoreInstance(source, klass);
    ASSERT_EQ(stored.bytes.size(), 8u) << "the count and after";

    auto* target = reinterpret_cast<HollowScript*>(NewInstance("HollowScript"));
    EXPECT_FALSE(SafeReadInstance(stored, target, klass));
    ASSERT_EQ(GetArrayLengthSafe(target->items), 10u);
    // The stored form doesn't tell a null element from an empty instance, so the ten nulls come
    // back as ten objects.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NE(*static_cast<Hollow**>(ManagedArrayElementAddress(target->items, i, sizeof(void*))), nullptr)
            << i;
    EXPECT_EQ(target->after, 17);

    // One past the limit is the smallest count that must be refused. Comparing with the bytes left
    // can't refuse it, because an element takes none.
    const int32_t pastTheLimit = static_cast<int32_t>(kMaxStoredEmptyElementCount) + 1;
    std::memcpy(stored.bytes.data(), &pastTheLimit, sizeof(pastTheLimit));
    auto* refused = reinterpret_cast<HollowScript*>(NewInstance("HollowScript"));
    // An array of another length than any stored here, put in the field to show that the refusal
    // leaves it alone.
    scripting::Array* kept = scripting::ArrayNew(ClassOf("Hollow"), 1, &exception);
    refused->items = kept;
    LogCapture log;
    EXPECT_TRUE(SafeReadInstance(stored, refused, klass));
    EXPECT_EQ(refused->items, kept);
    // The bytes still hold 17 for this field. It stays 0 because the read ends at the refused
    // count and does not go on to later fields.
    EXPECT_EQ(refused->after, 0);
    EXPECT_EQ(log.Count("exceeds the limit"), 1u);
}

// ---- Wrapped classes ----

struct StoredPackedColor
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

// A gradient as version 1 stored it: packed key colours.
struct StoredGradientV1
{
    // The eight keys are written as eight separate fields, key0 to key7, and not as an array, so
    // no count precedes them.
    StoredPackedColor keys[8];
    uint16_t colorTimes[8] = {};
    uint16_t alphaTimes[8] = {};
    int32_t mode = 0;
    uint8_t colorKeys = 0;
    uint8_t alphaKeys = 0;

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                   "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3",
                                                   "atime4", "atime5", "atime6", "atime7"};
        // The names are grouped by kind: all colours first, then all colour times, then all alpha
        // times. Each group runs over all eight slots, however many keys are in use.
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(keys[i], kKeys[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(colorTimes[i], kColorTimes[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimes[i]);
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(colorKeys, "m_NumColorKeys");
        transfer.Transfer(alphaKeys, "m_NumAlphaKeys");
        // Eight colours of 4 bytes, sixteen times of 2, the mode and two one-byte counts make 70
        // bytes, so the layout pads before whatever follows.
        transfer.Align();
    }
};

struct StoredGradientScript
{
    StoredGradientV1 gradient;
    static const char* GetTypeString() { return "TreeScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gradient, "gradient");
    }
};

// The wrapper's constructor reaches its native value through an internal call, bound by the export
// layer in a player; here it is bound to natives the test owns.
class SafeReadGradientTest : public SafeReadConvertersTest
{
protected:
    // The base set-up runs first, then the wrapper's constructor call is bound. The binding must
    // exist before a TreeScript is read, because the read creates the wrapper and with it the
    // native gradient.
    void SetUp() override
    {
        SafeReadConvertersTest::SetUp();
        // The internal-call registry keeps the entry made below for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        using InitGradient = void*();
        // The function is passed under a generic pointer type, so its real signature travels as
        // text. InitGradient has to stay equal to NewGradient's type: no arguments, returning a
        // pointer.
        scripting::InternalCallRegisterTyped("RazezAraruz.Gradient::Init",
                                             reinterpret_cast<scripting::InternalCallFunction>(&NewGradient),
                                             scripting::InternalCallTypeText<InitGradient>());
    }
    // Frees the natives before the base tears down. Wrappers made by the test still hold addresses
    // into s_Gradients, so none of them may be used after this point.
    void TearDown() override
    {
        s_Gradients.clear();
        SafeReadConvertersTest::TearDown();
    }
    static void* NewGradient()
    {
        s_Gradients.emplace_back();
        return &s_Gradients.back();
    }
    // A deque, because its elements don't move when another is added at the end. The addresses
    // handed to wrappers stay valid, which a growing vector would not give.
    static std::deque<Gradient> s_Gradients;
};
std::deque<Gradient> SafeReadGradientTest::s_Gradients;

// Two steps show in the result: the packed colours are turned into floats, and then a gradient
// with fewer than two colour keys is completed.
TEST_F(SafeReadGradientTest, AVersionOneGradientUnpacksItsKeysAndGetsTwoKeysOfEachKind)
{
    StoredGradientScript layout;
    layout.gradient.keys[0].rgba = 0xFF0000FFu; // bytes, lowest first: 255, 0, 0, 255
    layout.gradient.keys[1].rgba = 0x80FF0000u; // 0, 0, 255, 128
    // Above 32767, so a time read as a signed 16-bit value would come back negative.
    layout.gradient.alphaTimes[1] = 40000;
    // One colour key but two alpha keys: the two counts are kept apart, and only the colour side
    // needs repair.
    layout.gradient.colorKeys = 1;
    layout.gradient.alphaKeys = 2;
    const StoredObject stored = MakeStoredObject(layout);
    auto* script = reinterpret_cast<TreeScript*>(NewInstance("TreeScript"));
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("TreeScript")));
    ASSERT_NE(script->gradient, nullptr) << "a null wrapper field present in the data gets a wrapper";
    // The wrapper is just the managed side; the values were read into the native gradient it
    // points to, one of those in s_Gradients.
    const auto* gradient = static_cast<const Gradient*>(ManagedWrapperNativePtr(script->gradient));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->m_Keys[0].r, 1.0f);
    EXPECT_EQ(gradient->m_Keys[0].g, 0.0f);
    EXPECT_EQ(gradient->m_Keys[0].b, 0.0f);
    EXPECT_EQ(gradient->m_Keys[0].a, 1.0f);
    EXPECT_EQ(gradient->m_NumColorKeys, 2) << "one colour key is repaired to two";
    // Slot 1 was stored as blue. The repair replaces only its red, green and blue with those of
    // key 0; the alpha belongs to the second alpha key and stays 128/255, about 0.502.
    EXPECT_EQ(gradient->m_Keys[1].r, 1.0f) << "key 1 takes key 0's colour";
    EXPECT_EQ(gradient->m_Keys[1].b, 0.0f);
    EXPECT_FLOAT_EQ(gradient->m_Keys[1].a, 128.0f / 255.0f) << "key 1 keeps its own alpha";
    // The two colour keys end up at both ends of the 16-bit time range, 0 and 65535.
    EXPECT_EQ(gradient->m_ColorTimes[0], 0);
    EXPECT_EQ(gradient->m_ColorTimes[1], 65535);
    EXPECT_EQ(gradient->m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient->m_AlphaTimes[1], 40000);
}

// ---- References and callbacks ----

struct StoredPPtr
{
    // A reference as stored: a 32-bit file ID followed by a 64-bit path ID. The layouts below use
    // this one type name for each reference, also for the field whose class is Transform.
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<$GameObject>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

struct StoredLinked
{
    StoredPPtr inner;
    static const char* GetTypeString() { return "Linked"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner");
    }
};

struct StoredReferences
{
    StoredPPtr target;
    StoredPPtr transform;
    dynamic_array<StoredPPtr> targets{kMemTempAlloc};
    StoredLinked linked;
    // Stored last and not zero, so both tests can use it to see that the read got past all the
    // references.
    int32_t count = 3;

    static const char* GetTypeString() { return "ReferenceScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
        transfer.Transfer(transform, "transform");
        transfer.Transfer(targets, "targets");
        transfer.Transfer(linked, "linked");
        transfer.Transfer(count, "count");
    }
};

// Repeats the registry set-up of SafeReadConvertersTest because it derives from another base, the
// one that can make native objects with wrappers.
class SafeReadReferencesTest : public ReferenceObjectsTest
{
protected:
    void SetUp() override
    {
        ReferenceObjectsTest::SetUp();
        ResetConversionRegistry();
        RegisterBasicConversions();
    }
};

// One object is referenced from a plain field, from an array and from inside a nested class, and
// also from a field of a class it doesn't belong to.
TEST_F(SafeReadReferencesTest, ReferencesResolveByInstanceIDAndAWrapperOfAnotherClassStoresNull)
{
    ScriptingClassPtr gameObjectClass = RazezAraruz::GameObject::ManagedClass();
    Object* node = MakeWrapped(gameObjectClass);
    ASSERT_NE(node, nullptr);
    ScriptingObjectPtr wrapper = WrapperOf(node);
    ASSERT_NE(wrapper, nullptr);

    StoredReferences layout;
    layout.target.fileID = node->GetInstanceID();
    layout.target.pathID = 77; // dropped: without file references the file ID is the instance ID
    layout.transform.fileID = node->GetInstanceID();
    layout.targets.push_back(StoredPPtr{node->GetInstanceID(), 0});
    layout.targets.push_back(StoredPPtr{0, 0});
    layout.linked.inner.fileID = node->GetInstanceID();
    const StoredObject stored = MakeStoredObject(layout);

    auto* script = reinterpret_cast<ReferenceScript*>(NewInstance("ReferenceScript"));
    // Puts an unrelated object in the Transform field through a cast. If the field were null from
    // the start, a reader that skips it would pass too; this way null proves a write.
    script->transform = reinterpret_cast<RazezAraruz::Transform*>(NewInstance("ReferenceScript"));
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ReferenceScript")));

    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->target), wrapper);
    EXPECT_EQ(script->transform, nullptr) << "a GameObject's wrapper never lands in a Transform field";
    ASSERT_EQ(GetArrayLengthSafe(script->targets), 2u);
    EXPECT_EQ(
        *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(script->targets, 0, sizeof(void*))),
        wrapper);
    // The second stored reference has ID 0 and becomes a null element; it still takes its place in
    // the array, which has length two.
    EXPECT_EQ(
        *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(script->targets, 1, sizeof(void*))),
        nullptr);
    ASSERT_NE(script->linked, nullptr);
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(script->linked->inner), wrapper);
    EXPECT_EQ(script->count, 3);
}

// The same data is read twice into new instances, once with callbacks and once with the flag that
// turns them off. The fields must be read either way.
TEST_F(SafeReadReferencesTest, OnAfterDeserializeRunsOnceAfterTheFieldsUnlessCallbacksAreOff)
{
    StoredReferences layout;
    const StoredObject stored = MakeStoredObject(layout);
    struct Case
    {
        uint32_t options;
        int expectedAfter;
    };
    const Case cases[] = {{kNoTransferInstructionFlags, 1}, {kTransferDontInvokeSerializationCallbacks, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        // The counters are shared by all instances, so they start again from zero for each case.
        Callbacks() = CallbackCounts{};
        auto* script = reinterpret_cast<ReferenceScript*>(NewInstance("ReferenceScript"));
        EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("ReferenceScript"), c.options));
        EXPECT_EQ(Callbacks().after, c.expectedAfter);
        EXPECT_EQ(Callbacks().before, 0) << "reading never calls OnBeforeSerialize";
        EXPECT_EQ(script->count, 3);
    }
}

// ---- Round trip: the streamed write's bytes and the type tree read back through the checked path ----

// ---- Strings kept across reloads ----

struct StoredLabel
{
    // Shares its type name with StoredGradientScript, but each layout stores just one field of
    // TreeScript and leaves the other one absent.
    core::string label;

    static const char* GetTypeString() { return "TreeScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
    }
};

struct SafeKeptStringCase
{
    const char* name;
    // A std::string with its own length, so the stored text may contain a NUL. The text already in
    // the field is a plain C string and can't.
    std::string stored;
    const char* current; // the field's UTF-8 text before the read; null for a null field
    bool kept;           // the field's string object stays
    std::u16string expected;
};

// Found by googletest through the argument's type. A failure then shows the name of the case
// instead of a dump of the struct's bytes.
void PrintTo(const SafeKeptStringCase& c, std::ostream* os)
{
    *os << c.name;
}

// Derives from CheckedReadTest directly, without the conversion set-up: the label is stored as a
// string, which is what the field holds.
class SafeReadKeptString : public CheckedReadTest, public ::testing::WithParamInterface<SafeKeptStringCase>
{
};

// A field that already holds the stored text keeps its string (strings are immutable); any other
// field gets a new string of the whole stored text (the checked read does not cut at a NUL).
TEST_P(SafeReadKeptString, AFieldHoldingTheStoredTextKeepsItsString)
{
    const SafeKeptStringCase& c = GetParam();
    StoredLabel value;
    // Assigned with an explicit length; from a C string the text would end at its first NUL.
    value.label.assign(c.stored.data(), c.stored.size());
    const StoredObject stored = MakeStoredObject(value);
    auto* script = reinterpret_cast<TreeScript*>(NewInstance("TreeScript"));
    script->label = c.current != nullptr ? scripting::StringNew(c.current) : nullptr;
    scripting::String* before = script->label;
    EXPECT_FALSE(SafeReadInstance(stored, script, ClassOf("TreeScript")));
    ASSERT_NE(script->label, nullptr);
    // Built from characters and length for the same reason, so units after a NUL take part in the
    // comparison.
    EXPECT_EQ(std::u16string(scripting::StringChars(script->label), scripting::StringLength(script->label)),
              c.expected);
    EXPECT_EQ(script->label == before, c.kept);
}

// Each pair defeats a weaker comparison. DifferentText has equal lengths and differs in the last
// letter, and Longer extends the current text. In NonAsciiText six UTF-8 bytes become five UTF-16
// units, as many as "hello" has. In the NUL case a comparison ending at the NUL would find "ab"
// equal and wrongly keep the string.
INSTANTIATE_TEST_SUITE_P(
    Checked, SafeReadKeptString,
    ::testing::Values(SafeKeptStringCase{"SameText", "a label of the script", "a label of the script", true,
                                         u"a label of the script"},
                      SafeKeptStringCase{"DifferentText", "a label of the script", "a label of the scripT",
                                         false, u"a label of the script"},
                      SafeKeptStringCase{"Longer", "abcd", "abc", false, u"abcd"},
                      SafeKeptStringCase{"NullField", "abc", nullptr, false, u"abc"},
                      SafeKeptStringCase{"NonAsciiText", "h\xC3\xA9llo", "hello", false, u"h\u00e9llo"},
                      SafeKeptStringCase{"TextWithANulIsNotCut", std::string("ab\0c", 4), "ab", false,
                                         std::u16string(u"ab\0c", 4)}),
    [](const ::testing::TestParamInfo<SafeKeptStringCase>& info) { return info.param.name; });

// Here bytes and tree come from the real write of an instance and not from a native layout, so
// writer, tree and checked reader have to agree with each other.
TEST_F(SafeReadConvertersTest, WhatTheStreamedWriteStoresReadsBackThroughTheCheckedRead)
{
    ScriptingClassPtr klass = ClassOf("ContainerScript");
    auto* source = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
    source->values = NewIntArray({3, 1, 4, 1, 5});
    source->numbers = scripting::List<int32_t>::New(0);
    source->numbers->Add(9);
    source->payload = reinterpret_cast<Payload*>(NewInstance("Payload"));
    source->payload->a = 26;
    const int32_t buffer[4] = {5, 3, 5, 8};
    std::memcpy(&source->holder.values, buffer, sizeof(buffer));
    source->position = RazezAraruz::Vector3{9.0f, 7.0f, 9.0f};

    const StoredObject stored = StoreInstance(source, klass);
    ASSERT_FALSE(stored.bytes.empty());

    auto* target = reinterpret_cast<ContainerScript*>(NewInstance("ContainerScript"));
    EXPECT_FALSE(SafeReadInstance(stored, target, klass));
    EXPECT_EQ(IntArrayValues(target->values), (std::vector<int32_t>{3, 1, 4, 1, 5}));
    ASSERT_NE(target->numbers, nullptr);
    ASSERT_EQ(target->numbers->m_Size, 1);
    EXPECT_EQ(target->numbers->GetItem(0), 9);
    ASSERT_NE(target->payload, nullptr);
    EXPECT_EQ(target->payload->a, 26);
    EXPECT_EQ(std::memcmp(&target->holder.values, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(target->position.y, 7.0f);
    // The source's payloads field was null. The check accepts both a null and an empty array in
    // the target, as the length is 0 for either.
    EXPECT_EQ(GetArrayLengthSafe(target->payloads), 0u);
}
// A script's exposed reference stores its name's 32-bit identifier, and its tree says so ("exposedName"
// a "string" holding an int "id", four bytes), so the checked read takes it and every later field as
// written.
TEST_F(SafeReadConvertersTest, AnExposedReferenceAndTheFieldsAfterItReadBackThroughTheCheckedRead)
{
    ScriptingClassPtr klass = ClassOf("ExposedTailScript");
    auto* source = reinterpret_cast<ExposedTailScript*>(NewInstance("ExposedTailScript"));
    using Exposed = RazezAraruz::ExposedReference<RazezAraruz::GameObject>;
    source->exposed = reinterpret_cast<Exposed*>(scripting::ObjectNew(Exposed::ManagedClass()));
    ASSERT_NE(source->exposed, nullptr);
    // Above the largest signed 32-bit value, so the field holds a negative number. The check below
    // converts back to unsigned before comparing.
    source->exposed->exposedName.id = int32_t(0xCBF43926u);
    source->count = 0x1234567;
    source->label = scripting::StringNew("after the reference");

    const StoredObject stored = StoreInstance(source, klass);
    ASSERT_FALSE(stored.bytes.empty());
    // The dotted path goes down two levels, from the script to its exposed field and on to the
    // name inside it.
    const TypeTreeIterator name = TypeTreeRoot(stored.tree).FindChild("exposed.exposedName");
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Type(), "string");
    const TypeTreeIterator id = name.FindChild("id");
    ASSERT_FALSE(id.IsNull());
    EXPECT_STREQ(id.Type(), "int");
    EXPECT_EQ(name.GetNode().m_ByteSize, 4);
    EXPECT_TRUE(name.FindChild("Array").IsNull()) << "no characters are stored";

    auto* target = reinterpret_cast<ExposedTailScript*>(NewInstance("ExposedTailScript"));
    EXPECT_FALSE(SafeReadInstance(stored, target, klass));
    ASSERT_NE(target->exposed, nullptr);
    EXPECT_EQ(uint32_t(target->exposed->exposedName.id), 0xCBF43926u);
    // These two are stored after the identifier. If the reader took the identifier for a character
    // count, or skipped another size than four bytes, both would come from the wrong position.
    EXPECT_EQ(target->count, 0x1234567);
    ASSERT_NE(target->label, nullptr);
    EXPECT_EQ(std::u16string(scripting::StringChars(target->label), scripting::StringLength(target->label)),
              u"after the reference");
}

} // namespace
