// Delivery of interface events over the handler interfaces (EventDispatch.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::EventSystems
{
namespace
{
using ReceiverList = scripting::List<Component*>;

struct EventDispatchStatics
{
    // Null until HandlerListPool first needs it. From then on HasHandler and Send both draw their
    // receiver lists from this one pool.
    UI::InstancePool<ReceiverList>* s_HandlerListPool;
};

EventDispatchStatics* Statics()
{
    return scripting::StaticsOf<EventDispatch, EventDispatchStatics>();
}

// HasHandler and Send never empty a receiver list themselves. They rely on the pool running this
// callback, because a leftover entry would count as a receiver of a later event.
void EmptyList(ReceiverList* list)
{
    list->Clear();
}

UI::InstancePool<ReceiverList>* HandlerListPool()
{
    EventDispatchStatics* statics = Statics();
    // Made on first use without a lock, which rests on the dispatcher's main-thread rule.
    if (statics->s_HandlerListPool == nullptr)
        statics->s_HandlerListPool = UI::InstancePool<ReceiverList>::New(nullptr, &EmptyList);
    return statics->s_HandlerListPool;
}

// The classes are held as functions, not as class records, so the constant table can exist before
// any class record has been asked for.
struct KindRow
{
    scripting::ClassRecord* (*klass)();
    const char* method;
    scripting::ClassRecord* (*record)();
};
// In EventKind order.
const KindRow kKinds[kEventKindCount] = {
#define UI_EVENT_KIND_ROW(Kind, Call, Interface, Operation, Record)                                          \
    {&Interface::ManagedClass, Operation, &Record::ManagedClass},
    UI_EVENT_KINDS(UI_EVENT_KIND_ROW)
#undef UI_EVENT_KIND_ROW
};

// There is no range check, so the kind must be one of the enumerators. Enum and table grow from
// the same macro list: PointerDown, the third row, is index 2 in both.
const KindRow& RowOf(EventKind kind)
{
    return kKinds[static_cast<int>(kind)];
}

// The operations found so far, per receiver class: one slot per kind, kept from the first event of
// the kind to a receiver of the class (a class's methods never change once it is described, and
// class records live as long as the process). Fixed storage, no allocation: an open-addressed
// table of kOperationClasses classes; past the last, a class's operations are looked up on every
// event (logged once), so delivery stays right but slow.
constexpr std::size_t kOperationClasses = 256;
static_assert(kEventKindCount <= 32, "one bit per kind");
static_assert(kOperationClasses == 256, "the message names the size");

// One class's answers. A null klass marks a free place in the table, so null must not be used as a
// key.
struct OperationSlots
{
    const scripting::ClassRecord* klass = nullptr;
    scripting::MethodRecord* methods[kEventKindCount] = {};
    std::uint32_t known = 0; // bit per kind: the slot holds the look-up's answer, null included
};

// The mutex guards the other members. SlotsOf takes no lock itself and must be called with the
// mutex held.
struct OperationCache
{
    std::mutex mutex;
    OperationSlots classes[kOperationClasses];
    std::size_t used = 0;
    std::size_t lookups = 0;
    bool fullLogged = false;

    // The class's slots, taken for it when there is room; null when the table is full.
    OperationSlots* SlotsOf(const scripting::ClassRecord* klass, bool take)
    {
        // The shift drops the low four address bits, which tend to be alike for aligned records. A
        // record at 0x12340 gives 0x1234, and modulo 256 that is slot 52. A collision moves on to
        // the next slot, wrapping from 255 to 0.
        std::size_t index = (reinterpret_cast<std::uintptr_t>(klass) >> 4) % kOperationClasses;
        for (std::size_t probe = 0; probe < kOperationClasses;
             ++probe, index = (index + 1) % kOperationClasses)
        {
            OperationSlots& slots = classes[index];
            if (slots.klass == klass)
                return &slots;
            if (slots.klass != nullptr)
                continue;
            // An empty slot ends the probe. Entries are never removed, so a class already in the
            // table would have been met before this point. Removing entries later would break that
            // reasoning.
            if (!take || used == kOperationClasses)
                return nullptr;
            slots.klass = klass;
            ++used;
            return &slots;
        }
        return nullptr;
    }
};

OperationCache& Operations()
{
    static OperationCache cache; // holds no memory of its own: nothing to release at exit
    return cache;
}

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Namespace "Game" and name "Panel" give "Game.Panel"; a class without a namespace gives just its
// name, with no leading dot.
std::string ClassNameOf(scripting::ClassRecord* klass)
{
    std::string name = scripting::ClassGetNamespace(klass);
    if (!name.empty())
        name += '.';
    return name + scripting::ClassGetName(klass);
}

// The record as the kind's class, then the receiver's operation; raises what either raises.
template <EventKind Kind>
void InvokeKind(Component* receiver, UIEventRecord* record)
{
    const KindRow& row = RowOf(Kind);
    // Converted before the look-up, so a null record or one of the wrong class raises before the
    // receiver is called.
    UIEventRecord* converted = EventDispatch::CastRecord(record, row.record());
    scripting::MethodRecord* method = HandlerOperationOf(receiver->m_Class, Kind);
    void* arguments[1] = {converted};
    scripting::RuntimeInvoke(method, receiver, arguments, 1, nullptr);
}

// The call, its failure logged with the receiver as context.
void InvokeLogged(const HandlerCall& call, Component* receiver, UIEventRecord* record)
{
    scripting::Exception* exception = nullptr;
    try
    {
        call.invoke(receiver, record);
    }
    catch (...)
    {
        // Runs inside the handler, while the exception is still current. Catching everything here
        // keeps one receiver's failure from leaving Send's loop, which would skip the remaining
        // receivers and the release of the pooled list.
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

// Works in two locked steps with the name search between them. The first step only reads and takes
// no slot; the second stores the answer. Two threads that miss together both search and store the
// same method, which costs a second look-up and nothing else.
scripting::MethodRecord* HandlerOperationOf(scripting::ClassRecord* receiverClass, EventKind kind)
{
    const int index = static_cast<int>(kind);
    const std::uint32_t bit = std::uint32_t{1} << index;
    OperationCache& cache = Operations();
    {
        std::lock_guard lock(cache.mutex);
        const OperationSlots* slots = cache.SlotsOf(receiverClass, false);
        // Having slots is not enough: the class may have been entered for another kind. Scroll,
        // index 10, tests bit 1024. A set bit with a null method means the search was made and
        // found nothing, so it is not repeated.
        if (slots != nullptr && (slots->known & bit) != 0)
            return slots->methods[index];
    }
    // The search describes classes, so it runs outside the lock; a racing search finds the same.
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(receiverClass, RowOf(kind).method, 1, scripting::kFindInstanceOnly);
    bool logFull = false;
    {
        std::lock_guard lock(cache.mutex);
        ++cache.lookups;
        // Probed afresh, since another thread may have entered this class or filled the table
        // between the two locks.
        if (OperationSlots* slots = cache.SlotsOf(receiverClass, true))
        {
            slots->methods[index] = method;
            slots->known |= bit;
        }
        else if (!cache.fullLogged)
            logFull = cache.fullLogged = true;
    }
    // Logged after the lock is released: if logging led back into this function, the same thread
    // would lock a std::mutex it already holds.
    if (logFull)
        Debug::LogWarning(scripting::StringNew(kHandlerOperationsFullMessage));
    return method;
}

std::size_t HandlerOperationLookups()
{
    OperationCache& cache = Operations();
    std::lock_guard lock(cache.mutex);
    return cache.lookups;
}

// Each call pairs its kind with the InvokeKind instance for that kind. Both are constant
// expressions, so the calls are ready before any dynamic initializer runs.
#define UI_EVENT_KIND_CALL(Kind, Call, Interface, Operation, Record)                                         \
    const HandlerCall EventDispatch::Call{EventKind::k##Kind, &InvokeKind<EventKind::k##Kind>};
UI_EVENT_KINDS(UI_EVENT_KIND_CALL)
#undef UI_EVENT_KIND_CALL

const HandlerCall& EventDispatch::CallOf(EventKind kind)
{
    // Pointers to the static calls, in enum order, so the returned reference stays valid for the
    // whole program.
    static const HandlerCall* const calls[kEventKindCount] = {
#define UI_EVENT_KIND_CALL_POINTER(Kind, Call, Interface, Operation, Record) &Call,
        UI_EVENT_KINDS(UI_EVENT_KIND_CALL_POINTER)
#undef UI_EVENT_KIND_CALL_POINTER
    };
    return *calls[static_cast<int>(kind)];
}

UIEventRecord* EventDispatch::CastRecord(UIEventRecord* record, scripting::ClassRecord* recordClass)
{
    if (record == nullptr)
        scripting::RaiseNullReference();
    // A derived record passes: a PointerEventRecord is accepted for Submit, which takes a
    // UIEventRecord, while a plain UIEventRecord is refused for Drag.
    if (scripting::ClassHasParent(record->m_Class, recordClass))
        return record;
    const std::string message = std::string(kRecordClassMismatchPrefix) + ClassNameOf(record->m_Class) +
                                kRecordClassMismatchMiddle + ClassNameOf(recordClass) + ".";
    scripting::Raise(scripting::ExceptionNewArgument(message.c_str(), nullptr));
}

bool EventDispatch::IsEligibleHandler(Component* component, EventKind kind)
{
    // The liveness test comes first because the class is read from the component.
    if (!Alive(component) ||
        !scripting::ClassIsSubclassOf(component->m_Class, HandlerInterfaceOf(kind), true))
        return false;
    // The class test must come before the cast below: a component that is no Behaviour has no
    // enabled state to ask for.
    if (!scripting::ClassHasParent(component->m_Class, Behaviour::ManagedClass()))
        return true;
    return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
}

// Adds to whatever the list already holds, so callers start with an empty one. A null list raises
// even when the target is dead or inactive, because it is checked first.
void EventDispatch::CollectHandlers(GameObject* gameObject, EventKind kind, ReceiverList* results)
{
    if (results == nullptr)
        scripting::RaiseArgumentNull("results");
    if (!Alive(gameObject) || !gameObject->get_activeInHierarchy())
        return;
    // Holds every component of the object; the eligible ones are copied to the results in the same
    // order.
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
    // Read before the release, after which the list belongs to the pool again.
    const std::int32_t count = list->m_Size;
    pool->Release(list);
    return count != 0;
}

// The receivers are fixed before the first call. A component added or enabled by a receiver during
// the send misses this event, and one disabled meanwhile still gets it, because the loop rechecks
// liveness but not the enabled state.
bool EventDispatch::Send(GameObject* target, UIEventRecord* record, const HandlerCall& call)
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
    // Counts the collected receivers, including those skipped. If the first of two destroys the
    // second, one call is made and the answer is still true.
    const std::int32_t count = receivers->m_Size;
    pool->Release(receivers);
    return count > 0;
}

void EventDispatch::AncestorChain(GameObject* root, scripting::List<Transform*>* chain)
{
    chain->Clear();
    if (!Alive(root))
        return;
    // The root's own transform comes first and the topmost ancestor last: a label in a panel in a
    // canvas gives label, panel, canvas.
    for (Transform* walk = root->get_transform(); Alive(walk); walk = walk->get_parent())
        chain->Add(walk);
}

GameObject* EventDispatch::SendUpward(GameObject* root, UIEventRecord* record, const HandlerCall& call)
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
        // An inactive object answers false, so the walk goes on and an active parent can still
        // take the event. An object whose receivers all raised answers true and ends the walk.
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
    // No receiver is called here, so the parents are followed directly and no chain list is
    // needed. While nothing changes, the result is the object SendUpward would stop at for the
    // same root and kind.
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

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE EventDispatch
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(EventDispatch, kEventSystemsNamespace, "EventDispatch", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.members.inc"
}

SCRIPTING_INTERFACE(IUIEventReceiver, kEventSystemsNamespace, "IUIEventReceiver", kUIFileName) {}

// The operation name registered here is the same string HandlerOperationOf searches for, and the
// single record parameter matches its argument count of 1. Changing one side alone would leave
// receivers unfound.
#define UI_HANDLER_REGISTRATION(Kind, Call, Interface, Operation, Record)                                    \
    SCRIPTING_INTERFACE(Interface, kEventSystemsNamespace, #Interface, kUIFileName)                          \
    {                                                                                                        \
        builder.Implements<IUIEventReceiver>();                                                              \
        builder.AbstractMethod<void(Record*)>(Operation);                                                    \
    }
UI_EVENT_KINDS(UI_HANDLER_REGISTRATION)
#undef UI_HANDLER_REGISTRATION
