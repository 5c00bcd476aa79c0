// The framework's event data, handler interfaces and delivery (UIEvents.h).

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
namespace
{
template <class T>
T* NewObjectOf()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}

struct HandlerRow
{
    scripting::ClassRecord* (*klass)();
    const char* method;
};
// In EventKind order.
const HandlerRow kHandlers[kEventKindCount] = {
    {&IPointerEnterHandler::ManagedClass, "OnPointerEnter"},
    {&IPointerExitHandler::ManagedClass, "OnPointerExit"},
    {&IPointerDownHandler::ManagedClass, "OnPointerDown"},
    {&IPointerUpHandler::ManagedClass, "OnPointerUp"},
    {&IPointerClickHandler::ManagedClass, "OnPointerClick"},
    {&IBeginDragHandler::ManagedClass, "OnBeginDrag"},
    {&IDragHandler::ManagedClass, "OnDrag"},
    {&IEndDragHandler::ManagedClass, "OnEndDrag"},
    {&ISelectHandler::ManagedClass, "OnSelect"},
    {&IDeselectHandler::ManagedClass, "OnDeselect"},
    {&ISubmitHandler::ManagedClass, "OnSubmit"},
};

const HandlerRow& RowOf(EventKind kind)
{
    return kHandlers[static_cast<int>(kind)];
}

// The game object's components of the kind's interface (a Component[]), or null.
scripting::Array* HandlersOn(GameObject* gameObject, EventKind kind)
{
    return gameObject->QueryComponents(RowOf(kind).klass(), false, false, true, false, nullptr);
}

// A handler takes events while it is alive and, for a behaviour, active and enabled.
bool TakesEvents(Component* handler)
{
    if (!Object::op_Implicit(handler))
        return false;
    if (!scripting::ClassHasParent(handler->m_Class, Behaviour::ManagedClass()))
        return true;
    return static_cast<Behaviour*>(handler)->get_isActiveAndEnabled();
}

bool HasHandler(GameObject* gameObject, EventKind kind)
{
    scripting::Array* handlers = HandlersOn(gameObject, kind);
    const std::size_t count = handlers != nullptr ? scripting::ArrayLength(handlers) : 0;
    for (std::size_t i = 0; i < count; ++i)
        if (TakesEvents(scripting::ArrayData<Component*>(handlers)[i]))
            return true;
    return false;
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

void BaseEventData::Construct(EventSystem* eventSystem)
{
    m_EventSystem = eventSystem;
}

BaseEventData* BaseEventData::New(EventSystem* eventSystem)
{
    BaseEventData* data = NewObjectOf<BaseEventData>();
    data->Construct(eventSystem);
    return data;
}

PointerEventData* PointerEventData::New(EventSystem* eventSystem)
{
    PointerEventData* data = NewObjectOf<PointerEventData>();
    data->Construct(eventSystem);
    return data;
}

bool ExecuteEvent(GameObject* target, EventKind kind, BaseEventData* data)
{
    if (!Object::op_Implicit(target))
        return false;
    const HandlerRow& row = RowOf(kind);
    scripting::Array* handlers = HandlersOn(target, kind);
    if (handlers == nullptr)
        return false;
    const std::size_t count = scripting::ArrayLength(handlers);
    bool delivered = false;
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* handler = scripting::ArrayData<Component*>(handlers)[i];
        // An earlier handler may have destroyed or disabled this one.
        if (!TakesEvents(handler))
            continue;
        delivered = true;
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(handler->m_Class, row.method, 1, scripting::kFindInstanceOnly);
        void* arguments[1] = {data};
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(method, handler, arguments, 1, &exception);
        if (exception != nullptr)
            Debug::LogExceptionWithContext(exception, handler);
    }
    return delivered;
}

GameObject* EventHandlerOf(GameObject* target, EventKind kind)
{
    if (!Object::op_Implicit(target))
        return nullptr;
    for (Transform* walk = target->get_transform(); Object::op_Implicit(walk); walk = walk->get_parent())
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

SCRIPTING_IMAGE(RazezAraruz::kUIFileName)

SCRIPTING_CLASS(UIBehaviour, kEventSystemsNamespace, "UIBehaviour", kUIFileName)
{
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, Awake, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnEnable, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, Start, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDisable, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDestroy, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, IsActive, IsActiveBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnRectTransformDimensionsChange, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnBeforeTransformParentChanged, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnTransformParentChanged, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDidApplyAnimationProperties, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnCanvasGroupChanged, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnCanvasHierarchyChanged, HookBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, IsDestroyed, IsDestroyedBody);
}

SCRIPTING_CLASS(BaseEventData, kEventSystemsNamespace, "BaseEventData", kUIFileName)
{
    SCRIPTING_FIELD(m_EventSystem, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Used, scripting::kFieldPrivate);
    builder.Constructor<&BaseEventData::Construct>();
    SCRIPTING_METHOD(Use);
    SCRIPTING_METHOD(get_used);
}

SCRIPTING_CLASS(PointerEventData, kEventSystemsNamespace, "PointerEventData", kUIFileName)
{
    SCRIPTING_FIELD(m_PointerEnter, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PointerPress, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PointerDrag, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Position, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Delta, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PressPosition, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_EligibleForClick, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Dragging, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_position);
    SCRIPTING_METHOD(get_delta);
    SCRIPTING_METHOD(get_pressPosition);
    SCRIPTING_METHOD(get_pointerEnter);
    SCRIPTING_METHOD(get_pointerPress);
    SCRIPTING_METHOD(get_pointerDrag);
    SCRIPTING_METHOD(get_dragging);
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
UI_HANDLER_REGISTRATION(IBeginDragHandler, "OnBeginDrag", PointerEventData)
UI_HANDLER_REGISTRATION(IDragHandler, "OnDrag", PointerEventData)
UI_HANDLER_REGISTRATION(IEndDragHandler, "OnEndDrag", PointerEventData)
UI_HANDLER_REGISTRATION(ISelectHandler, "OnSelect", BaseEventData)
UI_HANDLER_REGISTRATION(IDeselectHandler, "OnDeselect", BaseEventData)
UI_HANDLER_REGISTRATION(ISubmitHandler, "OnSubmit", BaseEventData)
#undef UI_HANDLER_REGISTRATION
