#pragma once
// What the builder's in-process tests share to read back what they built: the object at a path ID of
// a loaded file, and the deletion of everything loaded before the test ends (its memory labels must
// return to where they started). Header-only; main thread.

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/DynamicArray.h"

// The object of the class at the path ID of the file, loading it when needed; null otherwise.
template <class T>
T* Loaded(const std::string& path, int64_t pathID)
{
    Object* object =
        ObjectFromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID));
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Components first, then the rest, later IDs first.
inline void DeleteLiveObjects()
{
    for (const RuntimeTypeRecord* type : {Component::GetClassRuntimeType(), Object::GetClassRuntimeType()})
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(type, live, ObjectSortMode::kByInstanceID);
        for (size_t i = live.size(); i-- > 0;)
            DeleteObjectInternal(live[i]);
    }
}
