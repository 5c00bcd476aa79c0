#pragma once
// Shared by the fuzz targets that build scenes of their own: a new engine object of a class, reset
// to its defaults, and an active game object with a transform at a position, on a layer (0 keeps
// the default).

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace fuzzscene
{
template <class T>
T* New()
{
    auto* object = static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

inline GameObject* MakeOwner(const Vector3f& position, uint32_t layer)
{
    auto* owner = New<GameObject>();
    auto* transform = New<Transform>();
    GameObjectAddComponentInternal(*owner, transform);
    transform->SetPosition(position);
    if (layer != 0)
        GameObjectSetLayer(*owner, layer);
    GameObjectSetActive(*owner, true);
    return owner;
}
} // namespace fuzzscene
