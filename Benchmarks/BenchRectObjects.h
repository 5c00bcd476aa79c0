#pragma once
// The interface benchmarks' scene pieces made from code: an engine object of a class, and an active
// object with a rect transform and a canvas renderer placed in its parent.

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "ScriptingRuntime/ManagedString.h"

namespace benchui
{
template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A new active object with a rect transform placed in the parent (none for a root).
inline RazezAraruz::GameObject* NewRectObject(const char* name, RazezAraruz::GameObject* parent,
                                              RazezAraruz::Vector2 anchorMin, RazezAraruz::Vector2 anchorMax,
                                              RazezAraruz::Vector2 pivot, RazezAraruz::Vector2 position,
                                              RazezAraruz::Vector2 size)
{
    auto* gameObject =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    gameObject->ConstructWithName(scripting::StringNew(name));
    auto* rect = gameObject->AddComponent<RazezAraruz::RectTransform>();
    if (rect == nullptr)
        return nullptr;
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_pivot(pivot);
    rect->set_anchoredPosition(position);
    rect->set_sizeDelta(size);
    gameObject->AddComponent<RazezAraruz::CanvasRenderer>();
    return gameObject;
}
} // namespace benchui
