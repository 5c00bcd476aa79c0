#pragma once
// The fields of a managed generic list (its item array, element count and version, in that order),
// as native helpers that fill a caller's list in place see them. The element size of the list's
// class is checked against the native record's, so a list of another element kind is refused.
//
// Threads: the main thread, inside internal calls (the helpers may raise managed exceptions).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

struct ListFields
{
    scripting::Array* items;
    int32_t size;
    int32_t version;
};

// A List<T> of the element size, or ArgumentException naming the parameter.
inline ListFields& ListOrThrow(ScriptingObjectPtr list, size_t elementSize, const char* name)
{
    if (list == nullptr || !IsGenericListClass(ScriptingObjectGetClass(list)))
        ThrowArgumentException("%s must be a generic list.", name);
    auto* klass = static_cast<scripting::ClassRecord*>(ScriptingObjectGetClass(list));
    if (klass->m_GenericArguments.empty() ||
        size_t(ScriptingClassArrayElementSize(klass->m_GenericArguments.front())) != elementSize)
        ThrowArgumentException("%s holds elements of another kind.", name);
    return *reinterpret_cast<ListFields*>(reinterpret_cast<unsigned char*>(list) +
                                          kScriptingFirstFieldOffset);
}

template <class T>
T* ItemsOf(ListFields& fields)
{
    return fields.items != nullptr ? static_cast<T*>(scripting::ArrayElementAddress(fields.items, 0))
                                   : nullptr;
}

// Grows the item array to hold count elements (keeping the ones in use), sets the count and advances
// the version.
template <class T>
T* ResizeList(ScriptingObjectPtr list, ListFields& fields, int32_t count)
{
    const size_t capacity = GetArrayLengthSafe(fields.items);
    if (capacity < size_t(count))
    {
        auto* klass = static_cast<scripting::ClassRecord*>(ScriptingObjectGetClass(list));
        scripting::Array* grown =
            scripting::collections::NewStorage(klass->m_GenericArguments.front(), size_t(count));
        if (fields.size > 0 && fields.items != nullptr)
            std::memcpy(scripting::ArrayElementAddress(grown, 0),
                        scripting::ArrayElementAddress(fields.items, 0), sizeof(T) * size_t(fields.size));
        fields.items = grown;
    }
    fields.size = count;
    ++fields.version;
    return ItemsOf<T>(fields);
}
