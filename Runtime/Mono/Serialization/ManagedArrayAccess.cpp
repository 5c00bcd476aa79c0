/*
 * Gives managed arrays and generic lists one common form, so that code moving elements need not
 * know which of the two a field holds. A field is first resolved into an accessor, which says
 * where the item array reference and, for a list, the count are kept. The accessor is then read
 * into a slot holding the array and its usable length, and a resize replaces the array in the slot
 * alone. A cursor over the slot locates one element at a time for the child commands. Changes to
 * the slot reach the owning object only when it is written back through the same accessor, so a
 * resize must be followed by that write.
 */
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/Classes.h"

namespace
{
// A list's count field must have exactly this kind; a field of another kind at the right offset is
// not accepted as the count.
constexpr uint32_t kManagedKindI4 = 0x08;

// Null is returned both when the location gives no address and when the stored reference is null,
// so callers cannot tell the two apart. The copy through memcpy makes no demand on the alignment
// or declared type of the address.
ScriptingObjectPtr ReadReference(const ManagedValueLocation& location, ScriptingFieldPtr field)
{
    void* address = ManagedFieldAddress(location, static_cast<uint32_t>(ManagedFieldOffset(field)));
    if (address == nullptr)
        return nullptr;
    ScriptingObjectPtr value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

// A location without an address is passed over silently; the caller gets no sign that nothing was
// stored.
void WriteReference(const ManagedValueLocation& location, ScriptingFieldPtr field, ScriptingObjectPtr value)
{
    void* address = ManagedFieldAddress(location, static_cast<uint32_t>(ManagedFieldOffset(field)));
    if (address != nullptr)
        std::memcpy(address, &value, sizeof(value));
}

// A new instance with its parameterless constructor run (an exception is logged and the instance
// kept as allocated).
ScriptingObjectPtr NewConstructedInstance(ScriptingClassPtr klass)
{
    ScriptingObjectPtr instance = ObjectNewApiStub(klass);
    if (instance != nullptr)
        RunManagedConstructorLogged(instance);
    return instance;
}

// Adds the offset without a null check, so the list must exist. The caller gets here only after it
// has read a non-null item array through the same list location.
int32_t ListCount(ScriptingObjectPtr list, int32_t sizeOffset)
{
    int32_t count;
    std::memcpy(&count, reinterpret_cast<uint8_t*>(list) + sizeOffset, sizeof(count));
    return count;
}
} // namespace

// Finds the layout by position and type, not by field names: the item array first, then a 32-bit
// count directly behind it. The outputs are set only when both are found, so a failure leaves null
// and -1.
bool FindGenericListLayout(ScriptingClassPtr listClass, ScriptingFieldPtr* itemsField, int32_t* sizeOffset)
{
    *itemsField = nullptr;
    *sizeOffset = -1;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(listClass, fields);
    ScriptingFieldPtr items = nullptr;
    for (ScriptingFieldPtr field : fields)
    {
        if ((ScriptingFieldGetFlags(field) & 0x10) != 0)
            continue;
        // A field at the first offset ends the search. Without one, the last field not skipped
        // remains the candidate, and the kind and count checks below decide whether it will do.
        items = field;
        if (static_cast<size_t>(ManagedFieldOffset(field)) == scripting::kFirstFieldOffset)
            break;
    }
    // Kind 0 stands in for a missing field and so leads to the error below. A class kind is
    // accepted beside an array kind because the item array may be declared as a plain reference.
    const uint32_t itemsKind = items != nullptr ? ScriptingTypeGetKind(ScriptingFieldGetType(items)) : 0;
    if (itemsKind != kManagedKindSzArray && itemsKind != kManagedKindClass)
    {
        ErrorStringMsg("The list class '%s' has no item array field",
                       listClass != nullptr ? ScriptingClassGetName(listClass) : "");
        return false;
    }
    // The count must start where the item reference ends: with 8-byte references and the items at
    // offset 16, it is looked for at 24.
    const int32_t countOffset = ManagedFieldOffset(items) + static_cast<int32_t>(kScriptingReferenceSize);
    for (ScriptingFieldPtr field : fields)
    {
        if ((ScriptingFieldGetFlags(field) & 0x10) == 0 && ManagedFieldOffset(field) == countOffset &&
            ScriptingTypeGetKind(ScriptingFieldGetType(field)) == kManagedKindI4)
        {
            *itemsField = items;
            *sizeOffset = countOffset;
            return true;
        }
    }
    ErrorStringMsg("The list class '%s' has no element count after its item array",
                   ScriptingClassGetName(listClass));
    return false;
}

// Gives the location of the list held in the field, making a list when the field is null. With
// store false the new list is known only through the result, and the container still holds null. A
// failure gives a default location, which callers recognise by its null base.
ManagedValueLocation GetOrCreateListObject(ScriptingFieldPtr field, const ManagedValueLocation& container,
                                           bool store)
{
    ManagedValueLocation result;
    if (container.base == nullptr || field == nullptr)
        return result;
    ScriptingClassPtr klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    ScriptingObjectPtr instance = ReadReference(container, field);
    if (instance == nullptr && klass != nullptr)
    {
        instance = NewConstructedInstance(klass);
        if (instance != nullptr && store)
            WriteReference(container, field, instance);
    }
    if (instance == nullptr)
        return result;
    result.base = instance;
    result.objectClass = klass;
    return result;
}

// Fills the accessor for an array field directly, and for a list field by way of the list object.
// Use the accessor only when the result is true, since a failure late in the list branch leaves it
// partly filled.
bool InitManagedArrayAccessor(ManagedArrayAccessor& accessor, const ManagedValueLocation& container,
                              ScriptingFieldPtr field)
{
    accessor = ManagedArrayAccessor{};
    if (field == nullptr)
        return false;
    ScriptingTypePtr type = ScriptingFieldGetType(field);
    if (ScriptingTypeGetKind(type) == kManagedKindSzArray)
    {
        accessor.itemsField = field;
        accessor.arrayLocation = container;
        accessor.elementClass = ScriptingTypeGetClassOrElementClass(type);
        return true;
    }
    ScriptingClassPtr listClass = ScriptingClassFromType(type);
    if (!IsGenericListClass(listClass))
    {
        ErrorStringMsg("Field '%s' is neither an array nor a list", ScriptingFieldGetName(field));
        return false;
    }
    ScriptingFieldPtr items = nullptr;
    int32_t sizeOffset = -1;
    if (!FindGenericListLayout(listClass, &items, &sizeOffset))
        return false;
    accessor.isList = true;
    accessor.itemsField = items;
    accessor.listSizeOffset = sizeOffset;
    // The list is not stored in the container yet, so merely looking at a null list field leaves
    // it null. The field and container are kept beside it for WriteManagedArraySlot to attach the
    // list later.
    accessor.arrayLocation = GetOrCreateListObject(field, container, false);
    accessor.listField = field;
    accessor.listLocation = container;
    // The item array may be declared as an array of the element or as a plain array reference; the
    // element class is then the list's type argument.
    ScriptingTypePtr itemsType = ScriptingFieldGetType(items);
    accessor.elementClass = ScriptingTypeGetKind(itemsType) == kManagedKindSzArray
                                ? ScriptingTypeGetClassOrElementClass(itemsType)
                                : scripting::ClassGetGenericArgument(listClass, 0);
    return accessor.elementClass != nullptr;
}

// A length of -1 means a null array, which keeps it distinct from an empty one with length 0. For
// a plain array the length is the array's own, capped at kMaxArrayLength.
void ReadManagedArraySlot(ManagedArraySlot& slot, const ManagedArrayAccessor& accessor)
{
    slot.array = nullptr;
    slot.length = -1;
    slot.elementClass = accessor.elementClass;
    if (accessor.itemsField == nullptr)
        return;
    ScriptingObjectPtr array = ReadReference(accessor.arrayLocation, accessor.itemsField);
    slot.array = reinterpret_cast<ScriptingArrayPtr>(array);
    if (slot.array == nullptr)
        return;
    const size_t arrayLength = ScriptingArrayLength(slot.array);
    // A list's item array may have spare room, so the count decides: 3 in an array of 8 gives 3. A
    // count of 5 in an array of 4 is logged and gives 4, and a negative count gives 0.
    if (accessor.isList)
    {
        const int32_t count =
            ListCount(static_cast<ScriptingObjectPtr>(accessor.arrayLocation.base), accessor.listSizeOffset);
        // A count the item array cannot hold is not trusted past the array's end.
        if (count < 0 || static_cast<size_t>(count) > arrayLength)
        {
            ErrorStringMsg("A list's count %d does not fit its item array of %zu elements", count,
                           arrayLength);
            slot.length = static_cast<int32_t>(count < 0 ? 0 : arrayLength);
        }
        else
            slot.length = count;
    }
    else
        slot.length = static_cast<int32_t>(
            arrayLength > scripting::kMaxArrayLength ? scripting::kMaxArrayLength : arrayLength);
}

// Stores the slot's array and, for a list, the count that goes with it; a plain array field needs
// only the first write.
void WriteManagedArraySlot(const ManagedArrayAccessor& accessor, const ManagedArraySlot& slot)
{
    if (accessor.itemsField == nullptr || accessor.arrayLocation.base == nullptr)
        return;
    WriteReference(accessor.arrayLocation, accessor.itemsField,
                   reinterpret_cast<ScriptingObjectPtr>(slot.array));
    if (!accessor.isList)
        return;
    // The -1 of a null array must not reach the list as a count, so it becomes 0. The count is
    // then cut to what the array holds: a length of 5 with an array of 3 is stored as 3.
    int32_t count = slot.length < 0 ? 0 : slot.length;
    const size_t arrayLength = GetArrayLengthSafe(slot.array);
    if (static_cast<size_t>(count) > arrayLength)
        count = static_cast<int32_t>(arrayLength);
    std::memcpy(static_cast<uint8_t*>(accessor.arrayLocation.base) + accessor.listSizeOffset, &count,
                sizeof(count));
    // Comes last, so the list already has its items and count when the field refers to it. This
    // attaches a list made during accessor set-up; for a list that was there before, it writes the
    // same reference again.
    WriteReference(accessor.listLocation, accessor.listField,
                   static_cast<ScriptingObjectPtr>(accessor.arrayLocation.base));
}

// Reads a slot from the address of an array reference, with no accessor. No list count is
// involved, so the length is that of the whole array.
void ReadArraySlotAt(ManagedArraySlot& slot, const void* address, ScriptingClassPtr elementClass)
{
    slot.array = nullptr;
    slot.length = -1;
    slot.elementClass = elementClass;
    if (address == nullptr)
        return;
    std::memcpy(&slot.array, address, sizeof(slot.array));
    if (slot.array == nullptr)
        return;
    // Capped before the narrowing to int32_t, since a larger value could turn negative and be
    // taken for the null marker.
    const size_t arrayLength = slot.array->m_Length;
    slot.length = static_cast<int32_t>(arrayLength > scripting::kMaxArrayLength ? scripting::kMaxArrayLength
                                                                                : arrayLength);
}

ScriptingClassPtr ManagedArrayAccessorElementClass(const ManagedArrayAccessor& accessor)
{
    return accessor.elementClass;
}

// Leaves the slot with an array for the given count. A new array does not receive the old
// elements, and any failure leaves the slot as it was.
bool ResizeManagedElementArray(ManagedArraySlot& slot, int32_t count)
{
    // Must come before the cast to size_t below, which would turn a negative count into a huge
    // one.
    if (count < 0)
    {
        ErrorStringMsg("A stored element count of %d is not valid", count);
        return false;
    }
    // An array of the right length is kept, and its element objects with it. For a list the usable
    // length is compared, so a count of 3 keeps an item array of 8. A null array read with length
    // -1 does not match a count of 0, so a new empty array is made.
    if (count == slot.length && (slot.array != nullptr || count == 0))
        return true;
    if (slot.elementClass == nullptr)
    {
        ErrorString("A managed array needs an element class");
        return false;
    }
    ScriptingArrayPtr array = NewManagedArray(
        slot.elementClass, static_cast<size_t>(ScriptingClassArrayElementSize(slot.elementClass)),
        static_cast<size_t>(count));
    if (array == nullptr)
        return false;
    slot.array = array;
    slot.length = count;
    return true;
}

// Keeps a pointer to the slot, which must outlive the cursor. The element size is taken once, from
// the actual array when there is one, so resize the slot before this call. No element is located
// yet; that needs a call to AdvanceElementLocation.
void InitManagedArrayCursor(ManagedArrayCursor& cursor, ManagedArraySlot& slot,
                            ScriptingClassPtr elementClass, const CommandIterator& children)
{
    cursor.slot = &slot;
    cursor.elementIsValueType = elementClass != nullptr && ScriptingClassIsValueType(elementClass);
    cursor.elementSize = slot.array != nullptr
                             ? static_cast<size_t>(ScriptingArrayClassElementSize(
                                   ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(slot.array))))
                             : static_cast<size_t>(ScriptingClassArrayElementSize(elementClass));
    cursor.index = 0;
    cursor.elementClass = elementClass;
    cursor.element = ManagedValueLocation{};
    cursor.children = children;
    cursor.children.next = children.begin;
    cursor.children.remaining = static_cast<size_t>(children.end - children.begin);
}

// Locates the element at cursor.index and rewinds the child commands for it; it does not move the
// index, which is the caller's task. The bound is the array's full length, so for a list of 3
// items in an array of 8 the caller must stop at the slot's length.
void AdvanceElementLocation(ManagedArrayCursor& cursor)
{
    cursor.children.next = cursor.children.begin;
    cursor.children.remaining = static_cast<size_t>(cursor.children.end - cursor.children.begin);
    cursor.element = ManagedValueLocation{};
    ScriptingArrayPtr array = cursor.slot != nullptr ? cursor.slot->array : nullptr;
    if (array == nullptr || cursor.index >= ScriptingArrayLength(array))
        return;
    // Value elements lie inside the array, so the location is the array plus an offset: index 2
    // with 12-byte elements gives the header size plus 24.
    if (cursor.elementIsValueType)
    {
        cursor.element.isObject = false;
        cursor.element.base = array;
        cursor.element.objectClass = cursor.elementClass;
        cursor.element.valueOffset =
            static_cast<intptr_t>(kScriptingArrayHeaderSize + cursor.index * cursor.elementSize);
        return;
    }
    void* slotAddress = ManagedArrayElementPointer(array, cursor.index, kScriptingReferenceSize);
    ScriptingObjectPtr element;
    std::memcpy(&element, slotAddress, sizeof(element));
    // A null element is replaced by a constructed instance that is also stored in the array, so
    // walking an array fills its null slots. If no instance can be made, the location stays empty.
    if (element == nullptr)
    {
        element = NewConstructedInstance(cursor.elementClass);
        if (element != nullptr)
            ManagedArraySetReference(array, cursor.index, element);
    }
    if (element == nullptr)
        return;
    // The class is the declared element class, even when the object belongs to a derived one.
    cursor.element.base = element;
    cursor.element.objectClass = cursor.elementClass;
}
