#pragma once
// RazezAraruz.NoAllocHelpers (CoreModuleObject.cpp), apart from the Object header because its generic
// members need the whole List.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.NoAllocHelpers: lets internal calls fill a caller's list in place. The caller sizes the
// list (EnsureListElemCount, ResizeList) and the engine writes into the backing array
// (ExtractArrayFromList, whose length is the list's capacity). The generic members are one shared
// body over the list layout every List<T> has.
struct NoAllocHelpers : scripting::Object
{
    SCRIPTING_OBJECT(NoAllocHelpers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.members.inc"

    template <class T>
    static std::int32_t SafeLength(scripting::List<T>* values)
    {
        return values != nullptr ? values->GetCount() : 0;
    }
    // ArgumentNullException("list") for null; ArgumentException ("size") for a negative size or one
    // above the capacity; nothing for the current count; otherwise Internal_ResizeList.
    template <class T>
    static void ResizeList(scripting::List<T>* list, std::int32_t size)
    {
        ResizeListOf(list, list != nullptr ? list->GetCount() : 0, list != nullptr ? list->GetCapacity() : 0,
                     size);
    }
    // Clears the list, raises its capacity to count when smaller, then ResizeList(list, count): the
    // list holds count default elements. A null list raises NullReferenceException.
    template <class T>
    static void EnsureListElemCount(scripting::List<T>* list, std::int32_t count)
    {
        if (list == nullptr)
            scripting::RaiseNullReference();
        list->Clear();
        if (list->GetCapacity() < count)
            list->SetCapacity(count);
        ResizeList(list, count);
    }
    static void ResizeListOf(scripting::Object* list, std::int32_t count, std::int32_t capacity,
                             std::int32_t size);
};
inline constexpr const char* kResizeListNegativeMessage = "list size must not be negative";
inline constexpr const char* kResizeListBeyondCapacityMessage = "list size must not exceed the list capacity";

} // namespace RazezAraruz
