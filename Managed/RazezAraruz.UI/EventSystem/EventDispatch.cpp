// Delivery of interface events over the handler interfaces (EventDispatch.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventData.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::EventSystems
{
namespace
{
using ReceiverList = scripting::List<Component*>;

struct EventDispatchStatics
{
    UI::InstancePool<ReceiverList>* s_HandlerListPool;
};

EventDispatchStatics* Statics()
{
    return scripting::StaticsOf<EventDispatch, EventDispatchStatics>();
}

void EmptyList(ReceiverList* list)
{
    list->Clear();
}

UI::InstancePool<ReceiverList>* HandlerListPool()
{
    EventDispatchStatics* statics = Statics();
    if (statics->s_HandlerListPool == nullptr)
        statics->s_HandlerListPool = UI::InstancePool<ReceiverList>::New(nullptr, &EmptyList);
    return statics->s_HandlerListPool;
}

struct KindRow
{
    scripting::ClassRecord* (*klass)();
    const char* method;
    scripting::ClassRecord* (*record)();
};
// In EventKind order.
const KindRow kKinds[kEventKindCount] = {
    {&IPointerEnterHandler::ManagedClass, "OnPointerEnter", &PointerEventData::ManagedClass},
    {&IPointerExitHandler::ManagedClass, "OnPointerExit", &PointerEventData::ManagedClass},
    {&IPointerDownHandler::ManagedClass, "OnPointerDown", &PointerEventData::ManagedClass},
    {&IPointerUpHandler::ManagedClass, "OnPointerUp", &PointerEventData::ManagedClass},
    {&IPointerClickHandler::ManagedClass, "OnPointerClick", &PointerEventData::ManagedClass},
    {&IDragCandidateHandler::ManagedClass, "OnDragCandidate", &PointerEventData::ManagedClass},
    {&IBeginDragHandler::ManagedClass, "OnBeginDrag", &PointerEventData::ManagedClass},
    {&IDragHandler::ManagedClass, "OnDrag", &PointerEventData::ManagedClass},
    {&IEndDragHandler::ManagedClass, "OnEndDrag", &PointerEventData::ManagedClass},
    {&IDropHandler::ManagedClass, "OnDrop", &PointerEventData::ManagedClass},
    {&IScrollHandler::ManagedClass, "OnScroll", &PointerEventData::ManagedClass},
    {&ISelectionUpdateHandler::ManagedClass, "OnSelectionUpdate", &BaseEventData::ManagedClass},
    {&ISelectHandler::ManagedClass, "OnSelect", &BaseEventData::ManagedClass},
    {&IDeselectHandler::ManagedClass, "OnDeselect", &BaseEventData::ManagedClass},
    {&IMoveHandler::ManagedClass, "OnMove", &MoveEventData::ManagedClass},
    {&ISubmitHandler::ManagedClass, "OnSubmit", &BaseEventData::ManagedClass},
    {&ICancelHandler::ManagedClass, "OnCancel", &BaseEventData::ManagedClass},
};

const KindRow& RowOf(EventKind kind)
{
    return kKinds[static_cast<int>(kind)];
}

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

std::string ClassNameOf(scripting::ClassRecord* klass)
{
    std::string name = scripting::ClassGetNamespace(klass);
    if (!name.empty())
        name += '.';
    return name + scripting::ClassGetName(klass);
}

// The record as the kind's class, then the receiver's operation; raises what either raises.
template <EventKind Kind>
void InvokeKind(Component* receiver, BaseEventData* record)
{
    const KindRow& row = RowOf(Kind);
    BaseEventData* converted = EventDispatch::CastRecord(record, row.record());
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(receiver->m_Class, row.method, 1, scripting::kFindInstanceOnly);
    void* arguments[1] = {converted};
    scripting::RuntimeInvoke(method, receiver, arguments, 1, nullptr);
}

// The call, its failure logged with the receiver as context.
void InvokeLogged(const HandlerCall& call, Component* receiver, BaseEventData* record)
{
    scripting::Exception* exception = nullptr;
    try
    {
        call.invoke(receiver, record);
    }
    catch (...)
    {
        scripting::detail::ReportInvokeException(&exception);
    }
    if (exception != nullptr)
        Debug::LogExceptionWithContext(exception, receiver);
}
} // namespace

scripting::ClassRecord* HandlerInterfaceOf(EventKind kind)
{
    return RowOf(kind).klass();
}

const char* HandlerMethodOf(EventKind kind)
{
    return RowOf(kind).method;
}

scripting::ClassRecord* RecordClassOf(EventKind kind)
{
    return RowOf(kind).record();
}

const HandlerCall EventDispatch::pointerEnterCall{EventKind::kPointerEnter,
                                                  &InvokeKind<EventKind::kPointerEnter>};
const HandlerCall EventDispatch::pointerExitCall{EventKind::kPointerExit,
                                                 &InvokeKind<EventKind::kPointerExit>};
const HandlerCall EventDispatch::pointerDownCall{EventKind::kPointerDown,
                                                 &InvokeKind<EventKind::kPointerDown>};
const HandlerCall EventDispatch::pointerUpCall{EventKind::kPointerUp, &InvokeKind<EventKind::kPointerUp>};
const HandlerCall EventDispatch::pointerClickCall{EventKind::kPointerClick,
                                                  &InvokeKind<EventKind::kPointerClick>};
const HandlerCall EventDispatch::dragCandidateCall{EventKind::kDragCandidate,
                                                   &InvokeKind<EventKind::kDragCandidate>};
const HandlerCall EventDispatch::beginDragCall{EventKind::kBeginDrag, &InvokeKind<EventKind::kBeginDrag>};
const HandlerCall EventDispatch::dragCall{EventKind::kDrag, &InvokeKind<EventKind::kDrag>};
const HandlerCall EventDispatch::endDragCall{EventKind::kEndDrag, &InvokeKind<EventKind::kEndDrag>};
const HandlerCall EventDispatch::dropCall{EventKind::kDrop, &InvokeKind<EventKind::kDrop>};
const HandlerCall EventDispatch::scrollCall{EventKind::kScroll, &InvokeKind<EventKind::kScroll>};
const HandlerCall EventDispatch::selectionUpdateCall{EventKind::kSelectionUpdate,
                                                     &InvokeKind<EventKind::kSelectionUpdate>};
const HandlerCall EventDispatch::selectCall{EventKind::kSelect, &InvokeKind<EventKind::kSelect>};
const HandlerCall EventDispatch::deselectCall{EventKind::kDeselect, &InvokeKind<EventKind::kDeselect>};
const HandlerCall EventDispatch::moveCall{EventKind::kMove, &InvokeKind<EventKind::kMove>};
const HandlerCall EventDispatch::submitCall{EventKind::kSubmit, &InvokeKind<EventKind::kSubmit>};
const HandlerCall EventDispatch::cancelCall{EventKind::kCancel, &InvokeKind<EventKind::kCancel>};

const HandlerCall& EventDispatch::CallOf(EventKind kind)
{
    static const HandlerCall* const calls[kEventKindCount] = {
        &pointerEnterCall,  &pointerExitCall,     &pointerDownCall, &pointerUpCall, &pointerClickCall,
        &dragCandidateCall, &beginDragCall,       &dragCall,        &endDragCall,   &dropCall,
        &scrollCall,        &selectionUpdateCall, &selectCall,      &deselectCall,  &moveCall,
        &submitCall,        &cancelCall};
    return *calls[static_cast<int>(kind)];
}

BaseEventData* EventDispatch::CastRecord(BaseEventData* record, scripting::ClassRecord* recordClass)
{
    if (record == nullptr)
        scripting::RaiseNullReference();
    if (scripting::ClassHasParent(record->m_Class, recordClass))
        return record;
    const std::string message = std::string(kRecordClassMismatchPrefix) + ClassNameOf(record->m_Class) +
                                kRecordClassMismatchMiddle + ClassNameOf(recordClass) + ".";
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), nullptr));
}

bool EventDispatch::IsEligibleHandler(Component* component, EventKind kind)
{
    if (!Alive(component) ||
        !scripting::ClassIsSubclassOf(component->m_Class, HandlerInterfaceOf(kind), true))
        return false;
    if (!scripting::ClassHasParent(component->m_Class, Behaviour::ManagedClass()))
        return true;
    return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
}

void EventDispatch::CollectHandlers(GameObject* gameObject, EventKind kind, ReceiverList* results)
{
    if (results == nullptr)
        scripting::RaiseArgumentNull("results");
    if (!Alive(gameObject) || !gameObject->get_activeInHierarchy())
        return;
    scripting::List<Component*>* components = UI::ListPool<Component*>::Acquire();
    gameObject->GetComponents<Component>(components);
    for (std::int32_t i = 0; i < components->m_Size; ++i)
    {
        Component* component = components->Data()[i];
        if (IsEligibleHandler(component, kind))
            results->Add(component);
    }
    UI::ListPool<Component*>::Release(components);
}

bool EventDispatch::HasHandler(GameObject* gameObject, EventKind kind)
{
    UI::InstancePool<ReceiverList>* pool = HandlerListPool();
    ReceiverList* list = pool->Acquire();
    CollectHandlers(gameObject, kind, list);
    const std::int32_t count = list->m_Size;
    pool->Release(list);
    return count != 0;
}

bool EventDispatch::Send(GameObject* target, BaseEventData* record, const HandlerCall& call)
{
    UI::InstancePool<ReceiverList>* pool = HandlerListPool();
    ReceiverList* receivers = pool->Acquire();
    CollectHandlers(target, call.kind, receivers);
    scripting::ClassRecord* kindInterface = HandlerInterfaceOf(call.kind);
    for (std::int32_t i = 0; i < receivers->m_Size; ++i)
    {
        Component* receiver = receivers->Data()[i];
        // An earlier receiver may have destroyed this one.
        if (!Alive(receiver))
            continue;
        if (!scripting::ClassIsSubclassOf(receiver->m_Class, kindInterface, true))
        {
            const std::string message = std::string(kReceiverConversionPrefix) + ClassNameOf(kindInterface) +
                                        kReceiverConversionMiddle + ClassNameOf(receiver->m_Class) + ".";
            Debug::LogException(
                scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), message.c_str()));
            continue;
        }
        InvokeLogged(call, receiver, record);
    }
    const std::int32_t count = receivers->m_Size;
    pool->Release(receivers);
    return count > 0;
}

void EventDispatch::AncestorChain(GameObject* root, scripting::List<Transform*>* chain)
{
    chain->Clear();
    if (!Alive(root))
        return;
    for (Transform* walk = root->get_transform(); Alive(walk); walk = walk->get_parent())
        chain->Add(walk);
}

GameObject* EventDispatch::SendUpward(GameObject* root, BaseEventData* record, const HandlerCall& call)
{
    // A list of this walk's own: a receiver that sends upward takes another one.
    scripting::List<Transform*>* chain = UI::ListPool<Transform*>::Acquire();
    AncestorChain(root, chain);
    GameObject* reached = nullptr;
    for (std::int32_t i = 0; i < chain->m_Size && reached == nullptr; ++i)
    {
        Transform* transform = chain->Data()[i];
        if (!Alive(transform))
            continue;
        GameObject* gameObject = transform->get_gameObject();
        if (Send(gameObject, record, call))
            reached = gameObject;
    }
    UI::ListPool<Transform*>::Release(chain);
    return reached;
}

GameObject* EventDispatch::FindHandlerUpward(GameObject* root, EventKind kind)
{
    if (!Alive(root))
        return nullptr;
    for (Transform* walk = root->get_transform(); Alive(walk); walk = walk->get_parent())
    {
        GameObject* gameObject = walk->get_gameObject();
        if (HasHandler(gameObject, kind))
            return gameObject;
    }
    return nullptr;
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_CLASS(EventDispatch, kEventSystemsNamespace, "EventDispatch", kUIFileName)
{
    scripting::StaticField<&EventDispatchStatics::s_HandlerListPool>(builder, "s_HandlerListPool",
                                                                     scripting::kFieldPrivate);
    SCRIPTING_METHOD(AncestorChain);
}

SCRIPTING_INTERFACE(IEventSystemHandler, kEventSystemsNamespace, "IEventSystemHandler", kUIFileName) {}

#define UI_HANDLER_REGISTRATION(Name, Method, Data)                                                          \
    SCRIPTING_INTERFACE(Name, kEventSystemsNamespace, #Name, kUIFileName)                                    \
    {                                                                                                        \
        builder.Implements<IEventSystemHandler>();                                                           \
        builder.AbstractMethod<void(Data*)>(Method);                                                         \
    }
UI_HANDLER_REGISTRATION(IPointerEnterHandler, "OnPointerEnter", PointerEventData)
UI_HANDLER_REGISTRATION(IPointerExitHandler, "OnPointerExit", PointerEventData)
UI_HANDLER_REGISTRATION(IPointerDownHandler, "OnPointerDown", PointerEventData)
UI_HANDLER_REGISTRATION(IPointerUpHandler, "OnPointerUp", PointerEventData)
UI_HANDLER_REGISTRATION(IPointerClickHandler, "OnPointerClick", PointerEventData)
UI_HANDLER_REGISTRATION(IDragCandidateHandler, "OnDragCandidate", PointerEventData)
UI_HANDLER_REGISTRATION(IBeginDragHandler, "OnBeginDrag", PointerEventData)
UI_HANDLER_REGISTRATION(IDragHandler, "OnDrag", PointerEventData)
UI_HANDLER_REGISTRATION(IEndDragHandler, "OnEndDrag", PointerEventData)
UI_HANDLER_REGISTRATION(IDropHandler, "OnDrop", PointerEventData)
UI_HANDLER_REGISTRATION(IScrollHandler, "OnScroll", PointerEventData)
UI_HANDLER_REGISTRATION(ISelectionUpdateHandler, "OnSelectionUpdate", BaseEventData)
UI_HANDLER_REGISTRATION(ISelectHandler, "OnSelect", BaseEventData)
UI_HANDLER_REGISTRATION(IDeselectHandler, "OnDeselect", BaseEventData)
UI_HANDLER_REGISTRATION(IMoveHandler, "OnMove", MoveEventData)
UI_HANDLER_REGISTRATION(ISubmitHandler, "OnSubmit", BaseEventData)
UI_HANDLER_REGISTRATION(ICancelHandler, "OnCancel", BaseEventData)
#undef UI_HANDLER_REGISTRATION
