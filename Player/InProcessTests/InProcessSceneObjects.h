#pragma once
// The in-process frame tests' look-ups of the running scene's objects, from a frame listener (the
// main thread, between frames).
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace playerframes
{
// The first game object (by instance ID) of that name, or null.
inline GameObject* FindGameObjectNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindAllObjectsOfType(GameObject::GetClassRuntimeType(), objects, ObjectSortMode::kByInstanceID);
    for (Object* object : objects)
    {
        auto* gameObject = static_cast<GameObject*>(object);
        if (std::strcmp(gameObject->GetName(), name) == 0)
            return gameObject;
    }
    return nullptr;
}

// That game object's component of type T, or null.
template <class T>
T* FindComponentOfNamed(const char* name)
{
    GameObject* gameObject = FindGameObjectNamed(name);
    return gameObject != nullptr
               ? static_cast<T*>(GameObjectQueryComponent(*gameObject, T::GetClassRuntimeType()))
               : nullptr;
}
} // namespace playerframes
