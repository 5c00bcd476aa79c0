#pragma once
// Integer-identified state machines nested in one another: the game's menu and level flows.
//
// - State: an identifier, enter/update/exit hooks (virtual), an Entered and an Exited event, the
//   machine it belongs to and its own nested machine (never null). Update runs down the active
//   branch; Exit runs the state's OnExit, then stops its nested machine, then raises Exited.
// - GameState: a state with a subscription set that its OnExit drops (concrete states that override
//   OnExit call this base at the end), so no handler added while it was active fires after it exits.
// - StateMachine: the states of one level by identifier, the current identifier (-1: stopped) and
//   two events: StateChanged after every change of this machine, Changed after every change of this
//   machine or (bubbling) of any machine nested below it.
// - StatefulBehaviour: the event behaviour that owns a machine (made by its OnBegin), stops it in its
//   OnEnd and updates it every frame.
//
// ChangeState(id): the old state exits (seeing itself current), the identifier is set, the new state
// enters (an identifier never added leaves the machine stopped), then StateChanged and Changed are
// raised. A change asked from inside an OnEnter runs whole inside the outer change.
//
// Two guards keep a change request from running without end:
// - A change asked while the machine is exiting a state (from an OnExit or an Exited handler) would
//   find that state still current and exit it again; it is kept and runs after the running change
//   (with a warning; of several such requests the last one runs).
// - Changes asked from OnEnter hooks nested more than kMaxNestedChanges deep stop the machine with an
//   error (the game nests two).
//
// Threads: main thread only; changes may come from event handlers, which run inside the raise.

#include <cstdint>

#include "Game/Core/EventBehaviour.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
struct State;
struct StateMachine;

// State's virtual members, in slot order.
struct StateVirtuals
{
    void (*OnEnter)(State*, State* previous);
    void (*OnUpdate)(State*);
    void (*OnExit)(State*, State* next);
};

struct State : scripting::Object
{
    SCRIPTING_OBJECT(State, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/State.members.inc"

    static State* New(std::int32_t id);

    StateMachine* get_Owner()
    {
        return m_Owner;
    }
    StateMachine* get_Children()
    {
        return m_Children;
    }
    GameEvent* get_Entered()
    {
        return m_Entered;
    }
    GameEvent* get_Exited()
    {
        return m_Exited;
    }

    void OnEnter(State* previous)
    {
        scripting::VirtualsOf<StateVirtuals>(this).OnEnter(this, previous);
    }
    void OnUpdate()
    {
        scripting::VirtualsOf<StateVirtuals>(this).OnUpdate(this);
    }
    void OnExit(State* next)
    {
        scripting::VirtualsOf<StateVirtuals>(this).OnExit(this, next);
    }
};

inline void State::OnEnterBody(State*) {}
inline void State::OnUpdateBody() {}
inline void State::OnExitBody(State*) {}

inline std::int32_t State::get_Id()
{
    return m_Id;
}
inline void State::set_Id(std::int32_t id)
{
    m_Id = id;
}
inline void State::set_Owner(StateMachine* owner)
{
    m_Owner = owner;
}

struct GameState : State
{
    SCRIPTING_OBJECT(GameState, State)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/GameState.members.inc"

    static GameState* New(std::int32_t id);
    SubscriptionSet* get_Subscriptions();
};

struct StateMachine : scripting::Object
{
    SCRIPTING_OBJECT(StateMachine, scripting::Object)

    using StateTable = scripting::Dictionary<std::int32_t, State*>;

    static constexpr std::int32_t kStopped = -1;
    static constexpr std::int32_t kMaxNestedChanges = 32;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/StateMachine.members.inc"
    // Run-time guards (not managed fields): how many exits of this machine are running, how many
    // enters of changes of this machine are running, and the change asked during an exit.
    std::int32_t m_ExitDepth;
    std::int32_t m_EnterDepth;
    bool m_HasPending;
    std::int32_t m_PendingId;

    static StateMachine* New();

    GameEvent* get_StateChanged()
    {
        return m_StateChanged;
    }
    GameEvent* get_Changed()
    {
        return m_Changed;
    }

private:
    void RunChange(std::int32_t id);
};

inline State* StateMachine::get_CurrentState()
{
    return m_CurrentState;
}
inline std::int32_t StateMachine::get_CurrentId()
{
    return m_CurrentId;
}
inline void StateMachine::set_CurrentId(std::int32_t id)
{
    m_CurrentId = id;
    m_CurrentState = GetState(id);
}
inline bool StateMachine::get_IsRunning()
{
    return m_CurrentId != kStopped;
}
inline bool StateMachine::get_HasStates()
{
    return m_States != nullptr && m_States->GetCount() > 0;
}
inline auto StateMachine::get_States() -> StateTable*
{
    return m_States;
}
inline void StateMachine::UpdateCurrent()
{
    // The active branch, state by state down the nested machines.
    for (State* state = m_CurrentState; state != nullptr;)
    {
        state->OnUpdate();
        StateMachine* children = state->m_Children;
        state = children != nullptr && children->m_CurrentId != kStopped ? children->m_CurrentState : nullptr;
    }
}
inline void StateMachine::Stop()
{
    ChangeState(kStopped);
}

inline void State::Update()
{
    OnUpdate();
    if (m_Children != nullptr && m_Children->get_IsRunning())
        m_Children->UpdateCurrent();
}

struct StatefulBehaviour : EventBehaviour
{
    SCRIPTING_OBJECT(StatefulBehaviour, EventBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/StatefulBehaviour.members.inc"
};

inline StateMachine* StatefulBehaviour::get_Machine()
{
    return m_Machine;
}
inline void StatefulBehaviour::set_Machine(StateMachine* machine)
{
    m_Machine = machine;
}
} // namespace Game
