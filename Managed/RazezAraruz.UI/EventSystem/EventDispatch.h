#pragma once
// Delivery of interface events to the components that implement the kind's handler interface.
//
// There is no registration: at send time the target's components are collected (in the order the
// engine returns them), a component counts when its class implements the kind's interface and, for a
// behaviour, it is active and enabled; a plain component counts whenever it implements it. Each
// counted component gets the event in turn; a receiver that raises (or a record of the wrong class
// for the kind) is logged and the next one still runs. Send answers whether receivers were found,
// not whether they succeeded.
//
// The seventeen kinds, each with its interface under the marker IEventSystemHandler and its one
// operation: pointer enter, exit, down, up, click; drag candidate (a press on a drag receiver), begin
// drag, drag, end drag, drop, scroll (pointer records); selection update, select, deselect (base
// records); move (move records); submit, cancel (base records).
//
// SendUpward walks from the root up its ancestors and stops at the first object that has receivers.
// Each walk takes its own chain list from a pool, so a receiver that sends upward during an upward
// send leaves the outer walk's chain alone. Receiver lists and component lists come from pools too:
// no allocation per event in steady state.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Component;
struct GameObject;
struct Transform;

namespace EventSystems
{
struct BaseEventData;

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
UI_HANDLER_INTERFACE(IDragCandidateHandler)
UI_HANDLER_INTERFACE(IBeginDragHandler)
UI_HANDLER_INTERFACE(IDragHandler)
UI_HANDLER_INTERFACE(IEndDragHandler)
UI_HANDLER_INTERFACE(IDropHandler)
UI_HANDLER_INTERFACE(IScrollHandler)
UI_HANDLER_INTERFACE(ISelectionUpdateHandler)
UI_HANDLER_INTERFACE(ISelectHandler)
UI_HANDLER_INTERFACE(IDeselectHandler)
UI_HANDLER_INTERFACE(IMoveHandler)
UI_HANDLER_INTERFACE(ISubmitHandler)
UI_HANDLER_INTERFACE(ICancelHandler)
#undef UI_HANDLER_INTERFACE

// The kinds, in the order of the dispatcher's calls.
enum class EventKind : std::uint8_t
{
    kPointerEnter,
    kPointerExit,
    kPointerDown,
    kPointerUp,
    kPointerClick,
    kDragCandidate,
    kBeginDrag,
    kDrag,
    kEndDrag,
    kDrop,
    kScroll,
    kSelectionUpdate,
    kSelect,
    kDeselect,
    kMove,
    kSubmit,
    kCancel,
};
inline constexpr int kEventKindCount = 17;

// One kind's call: converts the record to the kind's record class (raising an argument error for a
// record of another class, a null-reference error for none) and calls the receiver's operation.
struct HandlerCall
{
    EventKind kind;
    void (*invoke)(Component* receiver, BaseEventData* record);
};

// The interface of a kind, the name of its operation ("OnPointerDown", ...) and its record class.
scripting::ClassRecord* HandlerInterfaceOf(EventKind kind);
const char* HandlerMethodOf(EventKind kind);
scripting::ClassRecord* RecordClassOf(EventKind kind);

struct EventDispatch : scripting::Object
{
    SCRIPTING_OBJECT(EventDispatch, scripting::Object)

    // The seventeen calls, made once.
    static const HandlerCall pointerEnterCall;
    static const HandlerCall pointerExitCall;
    static const HandlerCall pointerDownCall;
    static const HandlerCall pointerUpCall;
    static const HandlerCall pointerClickCall;
    static const HandlerCall dragCandidateCall;
    static const HandlerCall beginDragCall;
    static const HandlerCall dragCall;
    static const HandlerCall endDragCall;
    static const HandlerCall dropCall;
    static const HandlerCall scrollCall;
    static const HandlerCall selectionUpdateCall;
    static const HandlerCall selectCall;
    static const HandlerCall deselectCall;
    static const HandlerCall moveCall;
    static const HandlerCall submitCall;
    static const HandlerCall cancelCall;
    // The call of a kind.
    static const HandlerCall& CallOf(EventKind kind);

    // Every eligible receiver of the call's kind on the target gets the event; true when there was
    // at least one (whatever they did). False for a null, destroyed or inactive target.
    static bool Send(GameObject* target, BaseEventData* record, const HandlerCall& call);
    // Send to the root, then each ancestor, until one has receivers: that object, or null.
    static GameObject* SendUpward(GameObject* root, BaseEventData* record, const HandlerCall& call);
    // The root or its nearest ancestor with an eligible receiver of the kind; null when none.
    static GameObject* FindHandlerUpward(GameObject* root, EventKind kind);
    static bool HasHandler(GameObject* gameObject, EventKind kind);
    // Appends the object's eligible receivers of the kind; raises ArgumentNullException for a null
    // list.
    static void CollectHandlers(GameObject* gameObject, EventKind kind, scripting::List<Component*>* results);
    static bool IsEligibleHandler(Component* component, EventKind kind);
    // The record as the class; raises ArgumentException naming both classes when it is another
    // class, NullReferenceException for a null record.
    static BaseEventData* CastRecord(BaseEventData* record, scripting::ClassRecord* recordClass);
    template <class R>
    static R* CastRecord(BaseEventData* record)
    {
        return static_cast<R*>(CastRecord(record, R::ManagedClass()));
    }
    // Empties the list, then appends the root's transform and each parent up to the top, nearest
    // first (nothing for a null root).
    static void AncestorChain(GameObject* root, scripting::List<Transform*>* chain);
};
} // namespace EventSystems
} // namespace RazezAraruz
