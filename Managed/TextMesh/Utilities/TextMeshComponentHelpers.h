#pragma once
// Component helpers of the text package:
//
// - GetOrAddComponent<T>: the game object's live T, else a newly added one (null for a null or
//   destroyed game object).
// - FindByInstanceId: the index of the first entry of a list with the object's instance id, or -1.
//   A null object or a null entry met before a match is the caller's mistake: one error is logged
//   and the answer is -1.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
inline constexpr const char* kFindByInstanceIdNullObjectMessage =
    "TextMesh: FindByInstanceId was given no object to look for.";
inline constexpr const char* kFindByInstanceIdNullEntryMessage =
    "TextMesh: FindByInstanceId met an empty entry before a match.";

template <class T>
T* GetOrAddComponent(RazezAraruz::GameObject* gameObject)
{
    if (!RazezAraruz::Object::IsAlive(gameObject))
        return nullptr;
    T* component = gameObject->GetComponent<T>();
    if (RazezAraruz::Object::IsAlive(component))
        return component;
    return gameObject->AddComponent<T>();
}

template <class T>
std::int32_t FindByInstanceId(scripting::List<T*>* list, T* object)
{
    if (object == nullptr)
    {
        RazezAraruz::Debug::LogError(scripting::StringNew(kFindByInstanceIdNullObjectMessage));
        return -1;
    }
    if (list == nullptr)
        return -1;
    const std::int32_t id = object->GetInstanceID();
    for (std::int32_t i = 0; i < list->m_Size; ++i)
    {
        T* entry = list->Data()[i];
        if (entry == nullptr)
        {
            RazezAraruz::Debug::LogError(scripting::StringNew(kFindByInstanceIdNullEntryMessage));
            return -1;
        }
        if (entry->GetInstanceID() == id)
            return i;
    }
    return -1;
}
} // namespace TextMesh
