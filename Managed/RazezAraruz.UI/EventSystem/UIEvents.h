#pragma once
// The managed interface framework, "RazezAraruz.UI.dll": its event data and handler interfaces.
//
// - UIBehaviour ("RazezAraruz.EventSystems.UIBehaviour"): the base of the framework's components:
//   the engine's per-component messages as overridable hooks with empty defaults (UIBehaviourVirtuals),
//   IsActive (active and enabled unless a component narrows it) and IsDestroyed.
// - BaseEventData, PointerEventData: what a callback is given. PointerEventData carries the pointer's
//   position, press position and movement since the last event (delta, screen units), and the
//   objects the pointer entered, pressed and drags.
// - The single-method handler interfaces: a behaviour that implements one gets that callback when
//   the event system delivers it to its game object (pointer enter, exit, down, up, click; begin
//   drag, drag, end drag; select, deselect; submit).
//
// Delivery (ExecuteEvent): every component of the game object whose class implements the interface
// is called with the event data, in component order, skipping behaviours that are not active and
// enabled; an exception a handler raises is logged and the next handler is still called. EventHandlerOf finds
// the first object, from the game object up its parents, that has a handler of the interface: a child graphic
// under a button passes its events up.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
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

struct UIBehaviour;

// The overridable operations of every framework component, in slot order. The engine delivers each
// hook by its message name ("Awake", "OnEnable", ... "OnCanvasHierarchyChanged"); the defaults do
// nothing. A derived component overrides a slot with SCRIPTING_OVERRIDE.
struct UIBehaviourVirtuals
{
    void (*Awake)(UIBehaviour*);
    void (*OnEnable)(UIBehaviour*);
    void (*Start)(UIBehaviour*);
    void (*OnDisable)(UIBehaviour*);
    void (*OnDestroy)(UIBehaviour*);
    bool (*IsActive)(UIBehaviour*);
    void (*OnRectTransformDimensionsChange)(UIBehaviour*);
    void (*OnBeforeTransformParentChanged)(UIBehaviour*);
    void (*OnTransformParentChanged)(UIBehaviour*);
    void (*OnDidApplyAnimationProperties)(UIBehaviour*);
    void (*OnCanvasGroupChanged)(UIBehaviour*);
    void (*OnCanvasHierarchyChanged)(UIBehaviour*);
    bool (*IsDestroyed)(UIBehaviour*);
};

struct UIBehaviour : MonoBehaviour
{
    SCRIPTING_OBJECT(UIBehaviour, MonoBehaviour)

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
    bool IsActive() { return Virtuals().IsActive(this); }
    // Engine-object equality with null: true once the native component is gone (or was never bound)
    // while a reference is still held. A plain query.
    bool IsDestroyed() { return Virtuals().IsDestroyed(this); }

    void HookBody() {}
    // A wrapper without its native component equals null and is not active.
    bool IsActiveBody() { return Object::IsAlive(this) && get_isActiveAndEnabled(); }
    bool IsDestroyedBody() { return !Object::IsAlive(this); }

private:
    const UIBehaviourVirtuals& Virtuals() { return scripting::VirtualsOf<UIBehaviourVirtuals>(this); }
};

struct BaseEventData : scripting::Object
{
    SCRIPTING_OBJECT(BaseEventData, scripting::Object)

    EventSystem* m_EventSystem;
    bool m_Used;

    void Construct(EventSystem* eventSystem);
    static BaseEventData* New(EventSystem* eventSystem);
    void Use() { m_Used = true; }
    bool get_used() { return m_Used; }
};

struct PointerEventData : BaseEventData
{
    SCRIPTING_OBJECT(PointerEventData, BaseEventData)

    GameObject* m_PointerEnter;
    GameObject* m_PointerPress;
    GameObject* m_PointerDrag;
    Vector2 m_Position;
    Vector2 m_Delta;
    Vector2 m_PressPosition;
    bool m_EligibleForClick;
    bool m_Dragging;

    static PointerEventData* New(EventSystem* eventSystem);
    Vector2 get_position() { return m_Position; }
    Vector2 get_delta() { return m_Delta; }
    Vector2 get_pressPosition() { return m_PressPosition; }
    GameObject* get_pointerEnter() { return m_PointerEnter; }
    GameObject* get_pointerPress() { return m_PointerPress; }
    GameObject* get_pointerDrag() { return m_PointerDrag; }
    bool get_dragging() { return m_Dragging; }
};

// The handler interfaces (tags; their one method is registered abstract).
#define UI_HANDLER_INTERFACE(Name)                                                                           \
    struct Name : scripting::Object                                                                          \
    {                                                                                                        \
        SCRIPTING_OBJECT(Name, scripting::Object)                                                            \
    };
UI_HANDLER_INTERFACE(IEventSystemHandler)
UI_HANDLER_INTERFACE(IPointerEnterHandler)
UI_HANDLER_INTERFACE(IPointerExitHandler)
UI_HANDLER_INTERFACE(IPointerDownHandler)
UI_HANDLER_INTERFACE(IPointerUpHandler)
UI_HANDLER_INTERFACE(IPointerClickHandler)
UI_HANDLER_INTERFACE(IBeginDragHandler)
UI_HANDLER_INTERFACE(IDragHandler)
UI_HANDLER_INTERFACE(IEndDragHandler)
UI_HANDLER_INTERFACE(ISelectHandler)
UI_HANDLER_INTERFACE(IDeselectHandler)
UI_HANDLER_INTERFACE(ISubmitHandler)
#undef UI_HANDLER_INTERFACE

// The callbacks, one per interface.
enum class EventKind : std::uint8_t
{
    kPointerEnter,
    kPointerExit,
    kPointerDown,
    kPointerUp,
    kPointerClick,
    kBeginDrag,
    kDrag,
    kEndDrag,
    kSelect,
    kDeselect,
    kSubmit,
};
inline constexpr int kEventKindCount = 11;

// The interface of a kind and the name of its one method ("OnPointerDown", ...).
scripting::ClassRecord* HandlerInterfaceOf(EventKind kind);
const char* HandlerMethodOf(EventKind kind);

// Calls the kind's method of every handler on the game object; true when there was one. Nothing for
// a null or destroyed game object.
bool ExecuteEvent(GameObject* target, EventKind kind, BaseEventData* data);
// The game object itself or its nearest ancestor with a handler of the kind; null when none.
GameObject* EventHandlerOf(GameObject* target, EventKind kind);
} // namespace EventSystems
} // namespace RazezAraruz
