/*
 * Drives the helpers that let serialization treat a managed array field and a managed List field
 * alike. InitManagedArrayAccessor resolves a script's field into an accessor, ReadManagedArraySlot
 * takes the array and its length from it, ResizeManagedElementArray changes the slot alone, and
 * WriteManagedArraySlot stores the slot back into the script. A cursor walks a slot's elements:
 * the caller sets the index, then AdvanceElementLocation turns it into a location. The scripts
 * start with null fields, which several tests rely on.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixtures.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

using namespace modelfixture;

namespace
{
class ManagedArrayAccessTest : public FixtureKindTest
{
protected:
    ShapeDerived* NewScript()
    {
        return static_cast<ShapeDerived*>(scripting::ObjectNew(FixtureClass("ShapeDerived")));
    }
    static ScriptingFieldPtr Field(const char* name)
    {
        return scripting::ClassGetFieldFromName(FixtureClass("ShapeDerived"), name);
    }
    // Locates a whole object: the base is the object itself and the offset is -1. A struct inside
    // an array is instead located with isObject false and a byte offset from the start of the
    // array.
    static ManagedValueLocation At(ShapeDerived* script)
    {
        return ManagedValueLocation{true, script, FixtureClass("ShapeDerived"), -1};
    }
};
} // namespace

TEST_F(ManagedArrayAccessTest, ListLayoutIsFoundFromTheFields)
{
    ScriptingFieldPtr items = nullptr;
    int32_t sizeOffset = -1;
    ASSERT_TRUE(FindGenericListLayout(scripting::List<int32_t>::ManagedClass(), &items, &sizeOffset));
    scripting::List<int32_t>* list = scripting::List<int32_t>::New();
    // Distance in bytes from the start of the list object, header included, which is how managed
    // field offsets are counted too.
    const auto offsetOf = [list](const void* member)
    { return static_cast<const unsigned char*>(member) - reinterpret_cast<const unsigned char*>(list); };
    EXPECT_EQ(ManagedFieldOffset(items), offsetOf(&list->m_Items));
    EXPECT_EQ(sizeOffset, offsetOf(&list->m_Size));

    LogCapture capture;
    // The items variable still holds the field found by the first call, so the null check below
    // shows that a failed search clears its output.
    EXPECT_FALSE(FindGenericListLayout(Element::ManagedClass(), &items, &sizeOffset));
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(capture.Count("no item array field"), 1u);
}

TEST_F(ManagedArrayAccessTest, ListSlotLengthIsTheCountNotTheCapacity)
{
    ShapeDerived* script = NewScript();
    script->numbers = scripting::List<int32_t>::New();
    for (int32_t i = 0; i < 5; ++i)
        script->numbers->Add(i);
    // With capacity 8 and count 5 the two numbers differ, so the length check below can tell which
    // one was read.
    ASSERT_EQ(script->numbers->GetCapacity(), 8);

    ManagedArrayAccessor accessor;
    ASSERT_TRUE(InitManagedArrayAccessor(accessor, At(script), Field("numbers")));
    EXPECT_TRUE(accessor.isList);
    EXPECT_EQ(accessor.elementClass, scripting::Int32Class());
    EXPECT_EQ(ManagedArrayAccessorElementClass(accessor), scripting::Int32Class());
    // For a list the array location is based on the list object, not on the script that holds the
    // list.
    EXPECT_EQ(accessor.arrayLocation.base, script->numbers);
    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    EXPECT_EQ(slot.array, script->numbers->m_Items);
    EXPECT_EQ(slot.length, 5);
}

TEST_F(ManagedArrayAccessTest, ListCountBeyondItsItemArrayIsNotTrusted)
{
    ShapeDerived* script = NewScript();
    script->numbers = scripting::List<int32_t>::New(2);
    // The item array has room for 2 elements, so a count of 1000 would reach far past its end. The
    // read falls back to the 2 that exist and logs once.
    script->numbers->m_Size = 1000; // corrupt
    ManagedArrayAccessor accessor;
    ASSERT_TRUE(InitManagedArrayAccessor(accessor, At(script), Field("numbers")));
    ManagedArraySlot slot;
    LogCapture capture;
    ReadManagedArraySlot(slot, accessor);
    EXPECT_EQ(slot.length, 2);
    EXPECT_EQ(capture.Count("does not fit its item array"), 1u);
}

TEST_F(ManagedArrayAccessTest, NullListIsCreatedButAttachedOnlyByTheWriteBack)
{
    ShapeDerived* script = NewScript();
    ManagedArrayAccessor accessor;
    ASSERT_TRUE(InitManagedArrayAccessor(accessor, At(script), Field("numbers")));
    ASSERT_NE(accessor.arrayLocation.base, nullptr);
    // The new list is reachable through the accessor but not yet from the script, so an accessor
    // that is never written back leaves the field null.
    EXPECT_EQ(script->numbers, nullptr);

    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    EXPECT_EQ(slot.array, nullptr);
    // A length of -1 stands for a null array and so differs from 0, an empty one.
    EXPECT_EQ(slot.length, -1);
    ASSERT_TRUE(ResizeManagedElementArray(slot, 3));
    // This writes straight into the slot's array. The list sees the 42 later because the
    // write-back hands it this same array, not a copy.
    scripting::ArrayData<int32_t>(slot.array)[2] = 42;
    // One call does three things here: it gives the list its item array, sets its count to 3 and
    // attaches the list to the script's field.
    WriteManagedArraySlot(accessor, slot);

    ASSERT_NE(script->numbers, nullptr);
    EXPECT_EQ(script->numbers, accessor.arrayLocation.base);
    EXPECT_EQ(script->numbers->GetCount(), 3);
    EXPECT_EQ(script->numbers->m_Items, slot.array);
    EXPECT_EQ(script->numbers->GetItem(2), 42);
}

TEST_F(ManagedArrayAccessTest, ArrayFieldSlotIsTheArrayAndItsLength)
{
    ShapeDerived* script = NewScript();
    ManagedArrayAccessor accessor;
    ASSERT_TRUE(InitManagedArrayAccessor(accessor, At(script), Field("values")));
    EXPECT_FALSE(accessor.isList);
    ManagedArraySlot slot;
    ReadManagedArraySlot(slot, accessor);
    EXPECT_EQ(slot.length, -1); // null array

    script->values = scripting::ArrayNew(scripting::Int32Class(), 4, nullptr);
    // The accessor is not initialised again: it keeps where the field is, not the array found
    // there, so a second read picks up the array assigned since.
    ReadManagedArraySlot(slot, accessor);
    EXPECT_EQ(slot.array, script->values);
    EXPECT_EQ(slot.length, 4);

    // Resizing to the same length keeps the array object; another length replaces it.
    ScriptingArrayPtr kept = slot.array;
    ASSERT_TRUE(ResizeManagedElementArray(slot, 4));
    EXPECT_EQ(slot.array, kept);
    ASSERT_TRUE(ResizeManagedElementArray(slot, 6));
    EXPECT_NE(slot.array, kept);
    EXPECT_EQ(slot.length, 6);
    // Until this call the 6-element array exists in the slot alone and the script still refers to
    // the old one.
    WriteManagedArraySlot(accessor, slot);
    EXPECT_EQ(script->values, slot.array);
    EXPECT_EQ(scripting::ArrayLength(script->values), 6u);

    LogCapture capture;
    EXPECT_FALSE(ResizeManagedElementArray(slot, -1));
    // A refused length leaves the slot as it was, so the caller still has a usable array.
    EXPECT_EQ(slot.length, 6);
    EXPECT_EQ(capture.Count("not valid"), 1u);
}

TEST_F(ManagedArrayAccessTest, StructElementsStepByTheElementSizeAfterTheArrayHeader)
{
    ScriptingClassPtr outerClass = scripting::ManagedClassOf<ModelFixtureOuter>::Get();
    ManagedArraySlot slot;
    // No accessor is involved here; the slot starts without an array, and the element class tells
    // the resize what to allocate.
    slot.elementClass = outerClass;
    ASSERT_TRUE(ResizeManagedElementArray(slot, 3));
    for (int32_t i = 0; i < 3; ++i)
        scripting::ArrayData<ModelFixtureOuter>(slot.array)[i] = {i * 10, {i * 10 + 1, i * 10 + 2}};
    ScriptingFieldPtr first = scripting::ClassGetFieldFromName(outerClass, "first");
    ScriptingFieldPtr inner = scripting::ClassGetFieldFromName(outerClass, "inner");
    ScriptingFieldPtr b =
        scripting::ClassGetFieldFromName(scripting::ManagedClassOf<ModelFixtureInner>::Get(), "b");

    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, slot, outerClass, CommandIterator{});
    EXPECT_TRUE(cursor.elementIsValueType);
    EXPECT_EQ(cursor.elementSize, sizeof(ModelFixtureOuter));
    for (cursor.index = 0; cursor.index < 3; ++cursor.index)
    {
        AdvanceElementLocation(cursor);
        EXPECT_FALSE(cursor.element.isObject);
        EXPECT_EQ(cursor.element.base, slot.array);
        // The offset counts from the start of the array object, so element 2 lies at the array
        // header plus twice the struct size.
        EXPECT_EQ(
            cursor.element.valueOffset,
            static_cast<intptr_t>(kScriptingArrayHeaderSize + cursor.index * sizeof(ModelFixtureOuter)));
        ModelFixtureOuter& value = scripting::ArrayData<ModelFixtureOuter>(slot.array)[cursor.index];
        // Field offsets include an object header, as if the struct were boxed, but an element
        // inside an array has none. The address is therefore base plus value offset plus field
        // offset, minus one object header.
        EXPECT_EQ(ManagedFieldAddress(cursor.element, static_cast<uint32_t>(ManagedFieldOffset(first))),
                  &value.first);
        // The inner struct is located as the nested-value rule does it.
        ManagedValueLocation innerLocation{false, slot.array, nullptr,
                                           ManagedFieldOffset(inner) + cursor.element.valueOffset -
                                               static_cast<intptr_t>(scripting::kObjectHeaderSize)};
        // Each level of nesting adds a field offset that counts a header, so one header is
        // subtracted for each: once in innerLocation's offset for the inner field, and once inside
        // ManagedFieldAddress for b.
        EXPECT_EQ(ManagedFieldAddress(innerLocation, static_cast<uint32_t>(ManagedFieldOffset(b))),
                  &value.inner.b);
    }
}

TEST_F(ManagedArrayAccessTest, NullClassElementsGetConstructedInstances)
{
    ManagedArraySlot slot;
    slot.elementClass = Element::ManagedClass();
    ASSERT_TRUE(ResizeManagedElementArray(slot, 2));
    ManagedArrayCursor cursor;
    InitManagedArrayCursor(cursor, slot, Element::ManagedClass(), CommandIterator{});
    EXPECT_FALSE(cursor.elementIsValueType);
    void* seen[2] = {};
    for (cursor.index = 0; cursor.index < 2; ++cursor.index)
    {
        // The new array holds null references. Advancing onto one creates an instance and stores
        // it in the array, which the comparison with ArrayGetReference confirms.
        AdvanceElementLocation(cursor);
        EXPECT_TRUE(cursor.element.isObject);
        // A class element is an object of its own, so the location points at it directly and needs
        // no offset into the array.
        EXPECT_EQ(cursor.element.valueOffset, -1);
        seen[cursor.index] = cursor.element.base;
        EXPECT_EQ(scripting::ArrayGetReference(slot.array, cursor.index), cursor.element.base);
    }
    EXPECT_NE(seen[0], nullptr);
    EXPECT_NE(seen[1], nullptr);
    EXPECT_NE(seen[0], seen[1]);
    // Past the end there is no element.
    cursor.index = 2;
    // Index 2 equals the length. The location is cleared instead of still pointing at element 1,
    // so a caller can detect the end by the null base.
    AdvanceElementLocation(cursor);
    EXPECT_EQ(cursor.element.base, nullptr);
}

TEST(ManagedArrayOffsetTest, ElementAndFieldAddressesUse64BitOffsets)
{
    // Offsets past 4 GiB are computed without truncation. The base is an address, not an object: no
    // memory is touched, and no pointer is made past the end of a real object (which the optimiser
    // may assume never happens).
    const uintptr_t base = uintptr_t{1} << 20;
    void* memory = reinterpret_cast<void*>(base);
    // 2^29 elements of 48 bytes span 24 GiB, exactly 6 times 2^32. A product cut to 32 bits would
    // be 0 and give the address of element 0.
    const size_t index = size_t{1} << 29;
    const size_t size = 48;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ManagedArrayElementPointer(reinterpret_cast<ScriptingArrayPtr>(memory), index, size)),
              base + kScriptingArrayHeaderSize + index * size);
    const intptr_t valueOffset = static_cast<intptr_t>(kScriptingArrayHeaderSize + index * size);
    ManagedValueLocation element{false, memory, nullptr, valueOffset};
    // The 20 is a field offset that already counts the object header, hence the subtraction at the
    // end.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ManagedFieldAddress(element, 20)),
              base + 20 + static_cast<uintptr_t>(valueOffset) - scripting::kObjectHeaderSize);
}

TEST_F(ManagedArrayAccessTest, NoContainerGivesAnEmptyLocation)
{
    // A default location has no base, so there is no object to read the list from. The result is
    // equally empty, and callers can test its base for null.
    ManagedValueLocation none = GetOrCreateListObject(Field("numbers"), ManagedValueLocation{}, true);
    EXPECT_EQ(none.base, nullptr);
    EXPECT_TRUE(none.isObject);
    EXPECT_EQ(none.valueOffset, -1);
}
