/*
 * Switches machines between states, which may hold machines of their own. ChangeState decides
 * whether a request runs at once, is kept for later or stops the machine; RunChange then exits the
 * old state, switches the current one, enters the new one and raises the events. Exiting a state
 * stops the machine nested in it, and AddState forwards that machine's Changed event to the
 * parent. StatefulBehaviour ties one machine to its own begin, update and end.
 */
#include "Game/Core/StateMachine.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
void LogWarningText(const std::string& text)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(text.c_str()));
}

void LogErrorText(const std::string& text)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}

// Counts a running stage of a change (an exit or an enter), also when a hook raises through it.
class DepthScope
{
public:
    explicit DepthScope(std::int32_t& depth) : m_Depth(depth) { ++m_Depth; }
    ~DepthScope() { --m_Depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    std::int32_t& m_Depth;
};
} // namespace

// ---- State ----

State* State::New(std::int32_t id)
{
    State* state = NewObject<State>();
    state->Construct(id);
    return state;
}

void State::Construct(std::int32_t id)
{
    m_Entered = GameEvent::New();
    m_Exited = GameEvent::New();
    // A placeholder without states; AddState puts the real owner in its place.
    m_Owner = StateMachine::New();
    m_Children = StateMachine::New();
    m_Id = id;
}

void State::Enter(State* previous)
{
    // A change asked from OnEnter runs whole before it returns, so this state's Exited then comes
    // before its Entered.
    OnEnter(previous);
    if (m_Entered != nullptr)
        m_Entered->Raise();
}

void State::Exit(State* next)
{
    // The hook runs before the nested machine is stopped. That stop raises the nested Changed,
    // which bubbles to the owner while it is still exiting, so a change a listener then asks of
    // the owner is kept for later.
    OnExit(next);
    if (m_Children != nullptr && m_Children->get_IsRunning())
        m_Children->ChangeState(StateMachine::kStopped);
    if (m_Exited != nullptr)
        m_Exited->Raise();
}

// ---- GameState ----

GameState* GameState::New(std::int32_t id)
{
    GameState* state = NewObject<GameState>();
    state->Construct(id);
    return state;
}

void GameState::Construct(std::int32_t id)
{
    m_Subscriptions = SubscriptionSet::New();
    State::Construct(id);
}

SubscriptionSet* GameState::get_Subscriptions()
{
    if (m_Subscriptions == nullptr)
        m_Subscriptions = SubscriptionSet::New();
    return m_Subscriptions;
}

void GameState::OnExitBody(State*)
{
    // State::Exit calls the exit hook first, so these handlers are detached before the nested
    // machine stops and before Exited is raised.
    if (m_Subscriptions != nullptr)
        m_Subscriptions->UnsubscribeAll();
}

// ---- StateMachine ----

StateMachine* StateMachine::New()
{
    StateMachine* machine = NewObject<StateMachine>();
    machine->Construct();
    return machine;
}

void StateMachine::Construct()
{
    m_StateChanged = GameEvent::New();
    m_Changed = GameEvent::New();
    m_States = scripting::Dictionary<std::int32_t, State*>::New();
    // Zero would count as running, since get_IsRunning compares with -1.
    m_CurrentId = kStopped;
}

void StateMachine::AddState(State* state)
{
    if (state == nullptr)
        scripting::RaiseNullReference();
    if (m_States == nullptr)
        m_States = scripting::Dictionary<std::int32_t, State*>::New();
    state->m_Owner = this;
    m_States->Set(state->m_Id, state);
    // set_CurrentId may name an identifier before its state exists: after set_CurrentId(3), adding
    // state 3 makes it current here, without running Enter.
    if (state->m_Id == m_CurrentId)
        m_CurrentState = state;
    // Each level raises its own Changed in turn, so a change two levels down climbs to the top
    // step by step. StateChanged is not forwarded.
    if (state->m_Children != nullptr && state->m_Children->m_Changed != nullptr)
        state->m_Children->m_Changed->AddListener(
            GameEvent::MakeListener<&StateMachine::BubbleChanged>(this));
}

State* StateMachine::GetState(std::int32_t id)
{
    State* state = nullptr;
    if (m_States != nullptr && m_States->TryGetValue(id, state))
        return state;
    return nullptr;
}

void StateMachine::ChangeStateTo(State* state)
{
    if (state == nullptr)
        scripting::RaiseNullReference();
    // Only the identifier counts: the state entered is the one registered under it.
    ChangeState(state->m_Id);
}

void StateMachine::ChangeState(std::int32_t id)
{
    if (m_ExitDepth > 0)
    {
        LogWarningText("StateMachine: a change to state " + std::to_string(id) + " was asked while state " +
                       std::to_string(m_CurrentId) + " exits; it runs after the running change.");
        // There is one slot, so a later request overwrites an earlier one. Example: state 1 exits
        // towards 2 and its OnExit asks for 5; state 2 is entered, its events are raised, then the
        // machine goes from 2 to 5.
        m_HasPending = true;
        m_PendingId = id;
        return;
    }
    // Counts the enters still on the call stack. With 32 running, the next request becomes a stop,
    // which enters no state and so adds no deeper level.
    if (m_EnterDepth >= kMaxNestedChanges)
    {
        LogErrorText("StateMachine: state changes asked from entering states nested past " +
                     std::to_string(kMaxNestedChanges) + " (state " + std::to_string(id) +
                     " asked); the machine stops.");
        m_HasPending = false;
        RunChange(kStopped);
        return;
    }
    RunChange(id);
    // Changes asked while this one exited its state, each after the change before it; a chain that
    // never settles is stopped.
    std::int32_t deferred = 0;
    while (m_HasPending && m_ExitDepth == 0)
    {
        // Cleared before the run, because the exit inside RunChange may set it again.
        m_HasPending = false;
        if (++deferred > kMaxNestedChanges)
        {
            LogErrorText("StateMachine: state changes asked from exiting states chained past " +
                         std::to_string(kMaxNestedChanges) + "; the machine stops.");
            // The state exited by this stop may ask for a change too; clearing the flag afterwards
            // drops that request.
            RunChange(kStopped);
            m_HasPending = false;
            return;
        }
        RunChange(m_PendingId);
    }
}

void StateMachine::RunChange(std::int32_t id)
{
    State* previous = m_CurrentState;
    State* next = GetState(id);
    if (previous != nullptr)
    {
        const DepthScope exiting(m_ExitDepth);
        previous->Exit(next);
    }
    // Switched before the enter, so that a change asked from OnEnter exits the state being entered
    // and not the old one.
    m_CurrentId = id;
    m_CurrentState = next;
    if (next != nullptr)
    {
        const DepthScope entering(m_EnterDepth);
        next->Enter(previous);
    }
    else
    {
        // With no state 7, ChangeState(7) ends at -1, and both events are still raised.
        m_CurrentId = kStopped;
    }
    // If entering 2 asks for 3, the inner change raises these first and the outer one again, both
    // times with 3 current.
    if (m_StateChanged != nullptr)
        m_StateChanged->Raise();
    if (m_Changed != nullptr)
        m_Changed->Raise();
}

void StateMachine::BubbleChanged()
{
    if (m_Changed != nullptr)
        m_Changed->Raise();
}

// ---- StatefulBehaviour ----

void StatefulBehaviour::AddState(State* state)
{
    if (m_Machine == nullptr)
        scripting::RaiseNullReference();
    m_Machine->AddState(state);
}

void StatefulBehaviour::Update()
{
    if (m_Machine != nullptr)
        m_Machine->UpdateCurrent();
}

void StatefulBehaviour::OnBeginBody()
{
    // Each begin makes an empty machine, so states must be added again after it.
    m_Machine = StateMachine::New();
}

void StatefulBehaviour::OnEndBody()
{
    // The active state gets its exit hooks; the machine itself stays in the field.
    if (m_Machine != nullptr)
        m_Machine->ChangeState(StateMachine::kStopped);
}
} // namespace Game

namespace Game
{
// The same member list is included in three modes: declared in the header, defined here and
// registered in the SCRIPTING_CLASS blocks.
#define SCRIPTING_MEMBERS_DEFINE State
#include "Game/Core/State.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StatefulBehaviour
#include "Game/Core/StatefulBehaviour.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::State, Game::kGameNamespace, "State", Game::kGameImageName)
{
    using Game::State;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/State.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameState
#include "Game/Core/GameState.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GameState, Game::kGameNamespace, "GameState", Game::kGameImageName)
{
    using Game::GameState;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameState.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE StateMachine
#include "Game/Core/StateMachine.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::StateMachine, Game::kGameNamespace, "StateMachine", Game::kGameImageName)
{
    using Game::StateMachine;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/StateMachine.members.inc"
}

SCRIPTING_CLASS(Game::StatefulBehaviour, Game::kGameNamespace, "StatefulBehaviour", Game::kGameImageName)
{
    using Game::StatefulBehaviour;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/StatefulBehaviour.members.inc"
}
