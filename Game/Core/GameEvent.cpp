/*
 * Keeps an event's listeners in a set and calls them from an array copied out of that set, by two
 * routes. The typed route goes through RaisePrepared, which works out once per snapshot how to
 * reach each listener and then reuses those entries. The untyped route hands an argument array to
 * the virtual InvokeListener, so each payload class unpacks it for itself. Both share m_Snapshot
 * and m_Prepared, which Changed drops together after a change to the set. The eventdetail
 * functions hold the checks and delegate building that the header's templates also use, and the
 * end registers the classes.
 */
#include "Game/Core/GameEvent.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/PreparedCall.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace eventdetail
{
// Declared ahead of its definition because TargetIsLive needs it first.
bool IsEngineObject(scripting::Object* target);

bool TargetIsLive(scripting::Delegate* listener)
{
    if (listener == nullptr)
        return true; // the call itself reports it
    // A delegate without a target, such as one over a static method, has null here; IsEngineObject
    // answers false for it, so the cast below is reached only with a real engine object.
    scripting::Object* target = listener->m_Target;
    return !IsEngineObject(target) || static_cast<RazezAraruz::Object*>(target)->m_CachedPtr != nullptr;
}

void CallListener(scripting::Delegate* listener, void* const* arguments, std::size_t count)
{
    if (listener == nullptr)
        scripting::RaiseNullReference();
    RazezAraruz::Events::detail::InvokeDelegate(listener, arguments, count);
}

// A null listener passes, because CallListener is the one that reports it. The exact class is
// compared first, which spares the usual case the walk up the parents.
void RequireListenerClass(scripting::Delegate* listener, scripting::ClassRecord* delegateClass)
{
    if (listener == nullptr || listener->m_Class == delegateClass ||
        scripting::ClassHasParent(listener->m_Class, delegateClass)) [[likely]]
        return;
    const std::string message = std::string("Specified cast is not valid: a ") +
                                scripting::ClassGetName(listener->m_Class) + " is not a " +
                                scripting::ClassGetName(delegateClass) + ".";
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), message.c_str()));
}

// Extra elements are accepted: with a count of 1, an array of three passes and an empty one
// raises.
void RequireArguments(scripting::Array* arguments, std::size_t count)
{
    if (scripting::ArrayLength(arguments) >= count)
        return;
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(),
                                             "Index was outside the bounds of the array."));
}

void RequireElementClass(scripting::Object* element, scripting::ClassRecord* klass, bool isReference)
{
    if (element == nullptr)
    {
        if (!isReference)
            scripting::RaiseNullReference();
        return;
    }
    // A value must match exactly, since no number conversion happens here: a boxed 32-bit integer
    // is refused for a 64-bit payload.
    if (isReference ? scripting::ClassHasParent(element->m_Class, klass) : element->m_Class == klass)
        return;
    const std::string message = std::string("Specified cast is not valid: a ") +
                                scripting::ClassGetName(element->m_Class) + " is not a " +
                                scripting::ClassGetName(klass) + ".";
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), message.c_str()));
}

scripting::Delegate* MakeDelegate(scripting::ClassRecord* delegateClass, scripting::Object* target,
                                  const char* methodName, std::size_t parameters)
{
    if (target == nullptr)
        scripting::RaiseArgumentNull("target");
    // The search starts at the target's run-time class, not at the type the caller holds it by,
    // and matches on the name and the number of parameters.
    scripting::MethodRecord* method = scripting::ClassFindMethod(
        target->m_Class, methodName, static_cast<int>(parameters), scripting::kFindInstanceOnly);
    if (method == nullptr)
    {
        const std::string message = std::string("The class ") + scripting::ClassGetName(target->m_Class) +
                                    " has no method " + methodName + " of " + std::to_string(parameters) +
                                    " parameters.";
        scripting::Raise(
            scripting::ExceptionNew(scripting::MissingMethodException::ManagedClass(), message.c_str()));
    }
    return scripting::DelegateNew(delegateClass, target, method, nullptr);
}

// One listener's call as a typed raise makes it.
struct PreparedListener
{
    scripting::PreparedCall call;      // invoker null: called through the delegate
    RazezAraruz::Object* engineTarget; // the target when it is an engine object (unretained)
    bool wrongClass;                   // not of the listener class: the raise stops with a cast error
};
// Entries live as raw bytes in a managed byte array and are written there with memcpy, which is
// valid only for trivially copyable types.
static_assert(std::is_trivially_copyable_v<PreparedListener>);

bool IsEngineObject(scripting::Object* target)
{
    static scripting::ClassRecord* const engineObject = RazezAraruz::Object::ManagedClass();
    return target != nullptr && scripting::ClassHasParent(target->m_Class, engineObject);
}
} // namespace eventdetail

void GameEventBase::Construct()
{
    m_Listeners = scripting::HashSet<scripting::Delegate*>::New();
    Changed();
}

// Covers an event whose Construct has not run: its zeroed set field is filled by the first
// AddListener.
void GameEventBase::EnsureSet()
{
    if (m_Listeners == nullptr)
        m_Listeners = scripting::HashSet<scripting::Delegate*>::New();
}

bool GameEventBase::AddListener(scripting::Delegate* listener)
{
    if (listener == nullptr)
        return false;
    EnsureSet();
    if (!m_Listeners->Add(listener))
        return false;
    // Reached only when the set really grew, so adding a duplicate keeps the snapshot and its
    // prepared calls.
    Changed();
    return true;
}

bool GameEventBase::RemoveListener(scripting::Delegate* listener)
{
    if (listener == nullptr || m_Listeners == nullptr || !m_Listeners->Remove(listener))
        return false;
    Changed();
    return true;
}

void GameEventBase::ClearListeners()
{
    if (m_Listeners != nullptr)
        m_Listeners->Clear();
    // A raise already under way keeps going over its own array, so clearing from inside a listener
    // does not cut that raise short.
    Changed();
}

bool GameEventBase::HasListener(scripting::Delegate* listener)
{
    return listener != nullptr && m_Listeners != nullptr && m_Listeners->Contains(listener);
}

std::int32_t GameEventBase::get_ListenerCount()
{
    return m_Listeners != nullptr ? m_Listeners->GetCount() : 0;
}

void GameEventBase::TakeSnapshot()
{
    const std::int32_t count = get_ListenerCount();
    // An empty set leaves m_Snapshot null, which the raises take as nothing to call.
    if (count == 0)
        return;
    scripting::Array* snapshot = scripting::ArrayNew(scripting::Delegate::ManagedClass(), count, nullptr);
    scripting::Delegate** out = scripting::ArrayData<scripting::Delegate*>(snapshot);
    auto listeners = m_Listeners->GetEnumerator();
    std::int32_t index = 0;
    // The index test bounds the writes to the array's length, whatever the enumerator yields.
    while (index < count && listeners.MoveNext())
        out[index++] = listeners.Current();
    m_Snapshot = snapshot;
}

// Builds one entry per snapshot element, at the same index, so m_Snapshot must be set before this
// runs.
void GameEventBase::PrepareSnapshot(scripting::ClassRecord* listenerClass, std::size_t count)
{
    scripting::Array* snapshot = m_Snapshot;
    const std::size_t length = scripting::ArrayLength(snapshot);
    // The collector does not scan a byte array for references, so the pointers in the entries stay
    // valid only while the snapshot holds the delegates.
    scripting::Array* prepared =
        scripting::ArrayNew(scripting::ByteClass(), sizeof(eventdetail::PreparedListener) * length, nullptr);
    auto* entries =
        reinterpret_cast<eventdetail::PreparedListener*>(scripting::ArrayData<std::uint8_t>(prepared));
    scripting::Delegate* const* listeners = scripting::ArrayData<scripting::Delegate*>(snapshot);
    for (std::size_t i = 0; i < length; ++i)
    {
        scripting::Delegate* listener = listeners[i];
        // Zeroed first, so a null listener keeps a null invoker and ends in CallListener, which
        // raises for it at its turn in the raise.
        eventdetail::PreparedListener entry{};
        entry.wrongClass = listener != nullptr && listener->m_Class != listenerClass &&
                           !scripting::ClassHasParent(listener->m_Class, listenerClass);
        if (listener != nullptr && !entry.wrongClass)
        {
            if (eventdetail::IsEngineObject(listener->m_Target))
                entry.engineTarget = static_cast<RazezAraruz::Object*>(listener->m_Target);
            // Combined delegates hold several calls and cannot be reduced to one. They, and calls
            // that cannot be prepared, get a cleared entry, whose null invoker sends the raise
            // through the delegate.
            if (static_cast<scripting::MulticastDelegate*>(listener)->m_InvocationList != nullptr ||
                !scripting::PrepareCall(entry.call, listener->m_Method, listener->m_Target, count))
                entry.call = scripting::PreparedCall{};
        }
        std::memcpy(static_cast<void*>(&entries[i]), &entry, sizeof(entry));
    }
    m_Prepared = prepared;
    // Changed leaves this field alone; clearing m_Prepared is enough to force a rebuild.
    m_PreparedFor = listenerClass;
}

void GameEventBase::RaisePrepared(scripting::ClassRecord* listenerClass, void* const* arguments,
                                  std::size_t count)
{
    // Must come before the test of m_Prepared, because PrepareSnapshot reads the snapshot this
    // call creates.
    scripting::Array* snapshot = Snapshot();
    if (snapshot == nullptr)
        return;
    if (m_Prepared == nullptr || m_PreparedFor != listenerClass) [[unlikely]]
        PrepareSnapshot(listenerClass, count);
    // Locals keep both arrays (and through the snapshot every target) alive while listeners change
    // the set; a change drops the fields, never the arrays.
    scripting::Array* prepared = m_Prepared;
    const auto* entries =
        reinterpret_cast<const eventdetail::PreparedListener*>(scripting::ArrayData<std::uint8_t>(prepared));
    scripting::Delegate* const* listeners = scripting::ArrayData<scripting::Delegate*>(snapshot);
    const std::size_t length = scripting::ArrayLength(snapshot);
    scripting::PreparedCallRun run;
    for (std::size_t i = 0; i < length; ++i)
    {
        const eventdetail::PreparedListener& entry = entries[i];
        // Raises at this listener's turn, so those before it have already been called. It precedes
        // the liveness test, so a wrong class stops the raise even if the target is gone.
        if (entry.wrongClass) [[unlikely]]
            eventdetail::RequireListenerClass(listeners[i], listenerClass);
        // The native pointer is read at call time rather than stored in the entry, so a target
        // destroyed by an earlier listener of this raise is noticed.
        if (entry.engineTarget != nullptr && entry.engineTarget->m_CachedPtr == nullptr)
            continue;
        if (entry.call.invoker != nullptr) [[likely]]
            run.Invoke(entry.call, arguments);
        else
            eventdetail::CallListener(listeners[i], arguments, count);
    }
}

// Arguments are checked per listener inside InvokeListener, so with no live listener even a short
// array raises nothing.
void GameEventBase::Raise(scripting::Array* arguments)
{
    ForEachListener([&](scripting::Delegate* listener) { InvokeListener(listener, arguments); });
}

GameEvent* GameEvent::New()
{
    // NewObject raises rather than returning null, so Construct can be called unchecked.
    GameEvent* event = NewObject<GameEvent>();
    event->Construct();
    return event;
}

void GameEvent::RaiseEmpty()
{
    // The base is named explicitly because GameEvent's own Raise, which takes no arguments, hides
    // the one taking an array.
    GameEventBase::Raise(scripting::ArrayNew(scripting::ObjectClass(), 0, nullptr));
}

void GameEvent::RaiseListeners()
{
    static scripting::ClassRecord* const action = scripting::Action::ManagedClass();
    // C++ has no zero-length arrays, so one null slot stands in; the count of 0 tells the callee
    // to read none of it.
    void* none[1] = {nullptr};
    RaisePrepared(action, none, 0);
}

// The argument array is ignored, so an untyped raise of this event accepts any array, null
// included.
void GameEvent::InvokeListenerBody(scripting::Delegate* listener, scripting::Array*)
{
    eventdetail::RequireListenerClass(listener, scripting::Action::ManagedClass());
    eventdetail::CallListener(listener, nullptr, 0);
}

scripting::Delegate* GameEvent::MakeListener(scripting::Object* target, const char* methodName)
{
    return eventdetail::MakeDelegate(scripting::Action::ManagedClass(), target, methodName, 0);
}
} // namespace Game

namespace Game
{
// The same member table is read three times under different macros: the header declares from it,
// this defines the members, and the class block below registers them.
#define SCRIPTING_MEMBERS_DEFINE GameEventBase
#include "Game/Core/GameEventBase.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameEventBase, Game::kGameNamespace, "GameEventBase", Game::kGameImageName)
{
    using Game::GameEventBase;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameEventBase.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameEvent
#include "Game/Core/GameEvent.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameEvent, Game::kGameNamespace, "GameEvent", Game::kGameImageName)
{
    using Game::GameEvent;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameEvent.members.inc"
}

// Only marks the open generic. Each closed form registers its own record under this same name,
// with its payload classes, on the first call of its ManagedClass.
SCRIPTING_CLASS(Game::GameEventDefinition1, Game::kGameNamespace, "GameEvent`1", Game::kGameImageName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(Game::GameEventDefinition2, Game::kGameNamespace, "GameEvent`2", Game::kGameImageName)
{
    builder.GenericDefinition();
}
