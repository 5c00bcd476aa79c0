#include "Game/Core/GameEvent.h"

#include <cstring>
#include <string>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
std::int32_t IndexOfListener(scripting::List<scripting::Delegate*>* listeners, scripting::Delegate* listener)
{
    if (listeners == nullptr || listener == nullptr)
        return -1;
    scripting::Delegate** data = listeners->Data();
    for (std::int32_t i = 0; i < listeners->GetCount(); ++i)
        if (scripting::DelegateEquals(data[i], listener))
            return i;
    return -1;
}
} // namespace

GameEvent* GameEvent::New()
{
    GameEvent* event = NewObject<GameEvent>();
    event->Construct();
    return event;
}

void GameEvent::Construct()
{
    m_Listeners = scripting::List<scripting::Delegate*>::New();
}

void GameEvent::Subscribe(scripting::Delegate* listener)
{
    if (listener == nullptr)
        return;
    if (m_Listeners == nullptr)
        Construct();
    if (IndexOfListener(m_Listeners, listener) < 0)
        m_Listeners->Add(listener);
}

void GameEvent::Unsubscribe(scripting::Delegate* listener)
{
    const std::int32_t index = IndexOfListener(m_Listeners, listener);
    if (index >= 0)
        m_Listeners->RemoveAt(index);
}

bool GameEvent::IsSubscribed(scripting::Delegate* listener)
{
    return IndexOfListener(m_Listeners, listener) >= 0;
}

std::int32_t GameEvent::GetListenerCount()
{
    return m_Listeners != nullptr ? m_Listeners->GetCount() : 0;
}

void GameEvent::Raise()
{
    const std::int32_t count = GetListenerCount();
    if (count == 0)
        return;
    // The copy is a managed array held by this frame, so the collector keeps the listeners alive
    // even when one of them empties the set.
    scripting::Array* copy = scripting::ArrayNew(scripting::Delegate::ManagedClass(), count, nullptr);
    std::memcpy(scripting::ArrayData<scripting::Delegate*>(copy), m_Listeners->Data(),
                sizeof(scripting::Delegate*) * static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        scripting::DelegateInvoke(scripting::ArrayData<scripting::Delegate*>(copy)[i], nullptr, 0, nullptr);
}

scripting::Delegate* GameEvent::MakeListener(scripting::Object* target, const char* methodName)
{
    if (target == nullptr)
        scripting::RaiseArgumentNull("target");
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(target->m_Class, methodName, 0, scripting::kFindInstanceOnly);
    if (method == nullptr)
    {
        const std::string message = std::string("The class ") + scripting::ClassGetName(target->m_Class) +
                                    " has no parameterless method " + methodName + ".";
        scripting::Raise(
            scripting::ExceptionNew(scripting::MissingMethodException::ManagedClass(), message.c_str()));
    }
    return scripting::DelegateNew(scripting::Action::ManagedClass(), target, method, nullptr);
}
} // namespace Game

SCRIPTING_CLASS(Game::GameEvent, Game::kGameNamespace, "GameEvent", Game::kGameImageName)
{
    using Game::GameEvent;
    SCRIPTING_FIELD(m_Listeners, scripting::kFieldPrivate);
    builder.Constructor<&GameEvent::Construct>();
    SCRIPTING_METHOD(Subscribe);
    SCRIPTING_METHOD(Unsubscribe);
    SCRIPTING_METHOD(IsSubscribed);
    builder.Method<&GameEvent::GetListenerCount>("get_ListenerCount");
    SCRIPTING_METHOD(Raise);
}
