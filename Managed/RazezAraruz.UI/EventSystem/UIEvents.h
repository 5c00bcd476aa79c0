#pragma once
// The managed interface framework, "RazezAraruz.UI.dll": the base of its components, and (through the
// headers below) its event records and event dispatch.
//
// - UIComponent ("RazezAraruz.EventSystems.UIComponent"): the base of the framework's components:
//   the engine's per-component messages as overridable hooks with empty defaults (UIComponentVirtuals),
//   IsOperational (active and enabled unless a component narrows it) and WasDestroyed.
// - EventRecords.h: the records an event is delivered with (UIEventRecord, MoveEventRecord,
//   PointerEventRecord) and RaycastResult.
// - EventDispatch.h: the handler interfaces and EventDispatch (Send, SendUpward, FindHandlerUpward).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
inline constexpr const char* kUIFileName = "RazezAraruz.UI.dll";
inline constexpr const char* kUINamespace = "RazezAraruz.UI";
inline constexpr const char* kEventSystemsNamespace = "RazezAraruz.EventSystems";

namespace EventSystems
{
struct EventSystem;

struct UIComponent;

// The overridable operations of every framework component, in slot order. The engine delivers each
// hook by its message name ("Awake", "OnEnable", ... "OnCanvasHierarchyChanged"); the defaults do
// nothing. A derived component overrides a slot with SCRIPTING_OVERRIDE.
struct UIComponentVirtuals
{
    void (*Awake)(UIComponent*);
    void (*OnEnable)(UIComponent*);
    void (*Start)(UIComponent*);
    void (*OnDisable)(UIComponent*);
    void (*OnDestroy)(UIComponent*);
    bool (*IsOperational)(UIComponent*);
    void (*OnRectTransformDimensionsChange)(UIComponent*);
    void (*OnBeforeTransformParentChanged)(UIComponent*);
    void (*OnTransformParentChanged)(UIComponent*);
    void (*OnDidApplyAnimationProperties)(UIComponent*);
    void (*OnCanvasGroupChanged)(UIComponent*);
    void (*OnCanvasHierarchyChanged)(UIComponent*);
    bool (*WasDestroyed)(UIComponent*);
};

struct UIComponent : MonoBehaviour
{
    SCRIPTING_OBJECT(UIComponent, MonoBehaviour)

    // Dispatchers of the hooks (the component's own override, or the empty default).
    void Awake() { Virtuals().Awake(this); }
    void OnEnable() { Virtuals().OnEnable(this); }
    void Start() { Virtuals().Start(this); }
    void OnDisable() { Virtuals().OnDisable(this); }
    void OnDestroy() { Virtuals().OnDestroy(this); }
    void OnRectTransformDimensionsChange() { Virtuals().OnRectTransformDimensionsChange(this); }
    void OnBeforeTransformParentChanged() { Virtuals().OnBeforeTransformParentChanged(this); }
    void OnTransformParentChanged() { Virtuals().OnTransformParentChanged(this); }
    void OnDidApplyAnimationProperties() { Virtuals().OnDidApplyAnimationProperties(this); }
    void OnCanvasGroupChanged() { Virtuals().OnCanvasGroupChanged(this); }
    void OnCanvasHierarchyChanged() { Virtuals().OnCanvasHierarchyChanged(this); }
    // Whether the component takes part: by default its object is active in the hierarchy and it is
    // enabled. A derived component narrows it.
    bool IsOperational() { return Virtuals().IsOperational(this); }
    // Engine-object equality with null: true once the native component is gone (or was never bound)
    // while a reference is still held. A plain query.
    bool WasDestroyed() { return Virtuals().WasDestroyed(this); }

private:
    const UIComponentVirtuals& Virtuals() { return scripting::VirtualsOf<UIComponentVirtuals>(this); }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/UIComponent.members.inc"
};

inline bool UIComponent::IsOperationalBody()
{
    return Object::IsAlive(this) && get_isActiveAndEnabled();
}
inline bool UIComponent::WasDestroyedBody()
{
    return !Object::IsAlive(this);
}

} // namespace EventSystems
} // namespace RazezAraruz

#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
