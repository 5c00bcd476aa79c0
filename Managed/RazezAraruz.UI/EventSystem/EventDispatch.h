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
// The seventeen kinds (UI_EVENT_KINDS), each with its interface under the marker IUIEventReceiver
// and its one operation: pointer enter, exit, down, up, click; drag candidate (a press on a drag
// receiver), begin drag, drag, end drag, drop, scroll (pointer records); selection update, select,
// deselect (base records); move (move records); submit, cancel (base records). A receiver's
// operation is found by its name on the receiver's class once per class and kind and kept.
//
// SendUpward walks from the root up its ancestors and stops at the first object that has receivers.
// Each walk takes its own chain list from a pool, so a receiver that sends upward during an upward
// send leaves the outer walk's chain alone. Receiver lists and component lists come from pools too:
// no allocation per event in steady state.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Component;
struct GameObject;
struct Transform;

namespace EventSystems
{
struct UIEventRecord;

// The kinds in the order of the dispatcher's calls, one row each: the kind, its call, its handler
// interface, the interface's one operation and the record class it takes. The enum, the
// interfaces and their managed registration, the calls and the dispatch tables are all made from
// this list.
#define UI_EVENT_KINDS(X)                                                                                    \
    X(PointerEnter, pointerEnterCall, IPointerEnterReceiver, "HandlePointerEnter", PointerEventRecord)       \
    X(PointerExit, pointerExitCall, IPointerExitReceiver, "HandlePointerExit", PointerEventRecord)           \
    X(PointerDown, pointerDownCall, IPointerDownReceiver, "HandlePointerDown", PointerEventRecord)           \
    X(PointerUp, pointerUpCall, IPointerUpReceiver, "HandlePointerUp", PointerEventRecord)                   \
    X(PointerClick, pointerClickCall, IPointerClickReceiver, "HandlePointerClick", PointerEventRecord)       \
    X(DragCandidate, dragCandidateCall, IDragCandidateReceiver, "HandleDragCandidate", PointerEventRecord)   \
    X(DragStart, dragStartCall, IDragStartReceiver, "HandleDragStart", PointerEventRecord)                   \
    X(Drag, dragCall, IDragReceiver, "HandleDrag", PointerEventRecord)                                       \
    X(DragEnd, dragEndCall, IDragEndReceiver, "HandleDragEnd", PointerEventRecord)                           \
    X(Drop, dropCall, IDropReceiver, "HandleDrop", PointerEventRecord)                                       \
    X(Scroll, scrollCall, IScrollReceiver, "HandleScroll", PointerEventRecord)                               \
    X(SelectionUpdate, selectionUpdateCall, ISelectionUpdateReceiver, "HandleSelectionUpdate",               \
      UIEventRecord)                                                                                         \
    X(Select, selectCall, ISelectReceiver, "HandleSelect", UIEventRecord)                                    \
    X(Deselect, deselectCall, IDeselectReceiver, "HandleDeselect", UIEventRecord)                            \
    X(Move, moveCall, IMoveReceiver, "HandleMove", MoveEventRecord)                                          \
    X(Submit, submitCall, ISubmitReceiver, "HandleSubmit", UIEventRecord)                                    \
    X(Cancel, cancelCall, ICancelReceiver, "HandleCancel", UIEventRecord)

// The marker every handler interface derives from, then one tag type per kind's interface.
struct IUIEventReceiver : scripting::Object
{
    SCRIPTING_OBJECT(IUIEventReceiver, scripting::Object)
};
#define UI_HANDLER_INTERFACE(Kind, Call, Interface, Operation, Record)                                       \
    struct Interface : scripting::Object                                                                     \
    {                                                                                                        \
        SCRIPTING_OBJECT(Interface, scripting::Object)                                                       \
    };
UI_EVENT_KINDS(UI_HANDLER_INTERFACE)
#undef UI_HANDLER_INTERFACE

enum class EventKind : std::uint8_t
{
#define UI_EVENT_KIND_ENUM(Kind, Call, Interface, Operation, Record) k##Kind,
    UI_EVENT_KINDS(UI_EVENT_KIND_ENUM)
#undef UI_EVENT_KIND_ENUM
};
#define UI_EVENT_KIND_ONE(Kind, Call, Interface, Operation, Record) +1
inline constexpr int kEventKindCount = 0 UI_EVENT_KINDS(UI_EVENT_KIND_ONE);
#undef UI_EVENT_KIND_ONE

// One kind's call: converts the record to the kind's record class (raising an argument error for a
// record of another class, a null-reference error for none) and calls the receiver's operation.
struct HandlerCall
{
    EventKind kind;
    void (*invoke)(Component* receiver, UIEventRecord* record);
};

// The interface of a kind, the name of its operation ("HandlePointerDown", ...) and its record class.
scripting::ClassRecord* HandlerInterfaceOf(EventKind kind);
const char* HandlerMethodOf(EventKind kind);
scripting::ClassRecord* RecordClassOf(EventKind kind);
// The kind's operation on the receiver's class (its own or a base's instance method of the
// operation's name taking one argument), null when there is none. Looked up once per class and
// kind, then kept: every later event of the kind to a receiver of the class takes the kept record.
scripting::MethodRecord* HandlerOperationOf(scripting::ClassRecord* receiverClass, EventKind kind);
// The look-ups of operations made so far (each one a name search through a class chain).
std::size_t HandlerOperationLookups();

struct EventDispatch : scripting::Object
{
    SCRIPTING_OBJECT(EventDispatch, scripting::Object)

    // The calls of the kinds, made once.
#define UI_EVENT_KIND_CALL(Kind, Call, Interface, Operation, Record) static const HandlerCall Call;
    UI_EVENT_KINDS(UI_EVENT_KIND_CALL)
#undef UI_EVENT_KIND_CALL
    // The call of a kind.
    static const HandlerCall& CallOf(EventKind kind);

    // Every eligible receiver of the call's kind on the target gets the event; true when there was
    // at least one (whatever they did). False for a null, destroyed or inactive target.
    static bool Send(GameObject* target, UIEventRecord* record, const HandlerCall& call);
    // Send to the root, then each ancestor, until one has receivers: that object, or null.
    static GameObject* SendUpward(GameObject* root, UIEventRecord* record, const HandlerCall& call);
    // The root or its nearest ancestor with an eligible receiver of the kind; null when none.
    static GameObject* FindHandlerUpward(GameObject* root, EventKind kind);
    static bool HasHandler(GameObject* gameObject, EventKind kind);
    // Appends the object's eligible receivers of the kind; raises ArgumentNullException for a null
    // list.
    static void CollectHandlers(GameObject* gameObject, EventKind kind, scripting::List<Component*>* results);
    static bool IsEligibleHandler(Component* component, EventKind kind);
    // The record as the class; raises ArgumentException naming both classes when it is another
    // class, NullReferenceException for a null record.
    static UIEventRecord* CastRecord(UIEventRecord* record, scripting::ClassRecord* recordClass);
    template <class R>
    static R* CastRecord(UIEventRecord* record)
    {
        return static_cast<R*>(CastRecord(record, R::ManagedClass()));
    }

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.members.inc"
};
} // namespace EventSystems
} // namespace RazezAraruz
