// State machines: the change order (exit seeing the old state current, enter seeing the new id, the
// two events), nested machines (their exit after the parent's hook, Changed bubbling outwards), a
// change from OnEnter inside an outer change, a change asked during an exit deferred until the
// running change ends, the depth stop for changes nested without end, game states dropping their
// subscriptions, and the stateful behaviour driving its machine frame by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/StateMachine.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
inline std::vector<std::string>& MachineLog()
{
    static std::vector<std::string> log;
    return log;
}

// A game state that logs its hooks (with what the owner reports current) and may ask for a change
// from its enter or exit hook.
struct ProbeState : Game::GameState
{
    SCRIPTING_OBJECT(ProbeState, Game::GameState)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeState.members.inc"

    static std::string IdOf(Game::State* state)
    {
        return state == nullptr ? "null" : std::to_string(state->m_Id);
    }
};

inline void ProbeState::OnEnterBody(Game::State* previous)
{
    MachineLog().push_back("enter " + std::to_string(m_Id) + " from " + IdOf(previous) +
                           " id=" + std::to_string(m_Owner->get_CurrentId()));
    if (m_EnterChanges != nullptr)
        m_EnterChanges->ChangeState(m_EnterTarget);
}
inline void ProbeState::OnUpdateBody()
{
    MachineLog().push_back("update " + std::to_string(m_Id));
}
inline void ProbeState::OnExitBody(Game::State* next)
{
    MachineLog().push_back("exit " + std::to_string(m_Id) + " to " + IdOf(next) +
                           " current=" + IdOf(m_Owner->get_CurrentState()));
    if (m_ExitChanges != nullptr)
        m_ExitChanges->ChangeState(m_ExitTarget);
    GameState::OnExitBody(next);
}

// Logs its label when called (an event listener).
struct LabelListener : scripting::Object
{
    SCRIPTING_OBJECT(LabelListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/LabelListener.members.inc"
};

inline void LabelListener::Call()
{
    MachineLog().push_back(Game::Utf8Of(m_Label));
}

// A stateful behaviour whose OnBegin adds two probe states and starts the first.
struct ProbeStatefulBehaviour : Game::StatefulBehaviour
{
    SCRIPTING_OBJECT(ProbeStatefulBehaviour, Game::StatefulBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeStatefulBehaviour.members.inc"
};

inline void ProbeStatefulBehaviour::OnBeginBody()
{
    StatefulBehaviour::OnBeginBody();
    auto* first = Game::NewObject<ProbeState>();
    first->Construct(1);
    auto* second = Game::NewObject<ProbeState>();
    second->Construct(2);
    auto* nested = Game::NewObject<ProbeState>();
    nested->Construct(21);
    second->get_Children()->AddState(nested);
    second->m_EnterChanges = second->get_Children();
    second->m_EnterTarget = 21;
    AddState(first);
    AddState(second);
    m_Machine->ChangeState(1);
}
} // namespace flowtests

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE ProbeState
#include "Game/Flow/Tests/ProbeState.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::ProbeState, "FlowFixture", "ProbeState", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeState.members.inc"
}

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE LabelListener
#include "Game/Flow/Tests/LabelListener.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::LabelListener, "FlowFixture", "LabelListener", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/LabelListener.members.inc"
}

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE ProbeStatefulBehaviour
#include "Game/Flow/Tests/ProbeStatefulBehaviour.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::ProbeStatefulBehaviour, "FlowFixture", "ProbeStatefulBehaviour",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeStatefulBehaviour.members.inc"
}

namespace flowtests
{
namespace
{
using Strings = std::vector<std::string>;

ProbeState* NewProbe(std::int32_t id)
{
    auto* state = Game::NewObject<ProbeState>();
    state->Construct(id);
    return state;
}

scripting::Delegate* Label(const char* label)
{
    auto* listener = Game::NewObject<LabelListener>();
    listener->m_Label = scripting::StringNew(label);
    return Game::GameEvent::MakeListener<&LabelListener::Call>(listener);
}

// The outer machine with states 1 and 2; state 1 nests a machine with states 11 and 12. Every
// machine's two events log "<name> changed" / "<name> any".
struct Machines
{
    Game::StateMachine* outer;
    Game::StateMachine* inner;
    ProbeState* s1;
    ProbeState* s2;
    ProbeState* s11;
    ProbeState* s12;
};

Machines NewMachines()
{
    Machines m{};
    m.outer = Game::StateMachine::New();
    m.s1 = NewProbe(1);
    m.s2 = NewProbe(2);
    m.s11 = NewProbe(11);
    m.s12 = NewProbe(12);
    m.inner = m.s1->get_Children();
    m.inner->AddState(m.s11);
    m.inner->AddState(m.s12);
    // The inner machine's listeners come before the outer machine's bubbling handler (added with s1).
    m.inner->get_StateChanged()->AddListener(Label("inner changed"));
    m.inner->get_Changed()->AddListener(Label("inner any"));
    m.outer->AddState(m.s1);
    m.outer->AddState(m.s2);
    m.outer->get_StateChanged()->AddListener(Label("outer changed"));
    m.outer->get_Changed()->AddListener(Label("outer any"));
    return m;
}

// The first use of the probe classes and the machines describes their records; done before the
// first test.
void WarmUpMachines()
{
    Machines m = NewMachines();
    m.outer->ChangeState(1);
    m.inner->ChangeState(11);
    m.outer->UpdateCurrent();
    m.outer->Stop();
    // The warning and error paths of the guards.
    m.s1->m_ExitChanges = m.outer;
    m.s1->m_ExitTarget = 2;
    m.outer->ChangeState(1);
    m.outer->ChangeState(2);
    m.s2->m_EnterChanges = m.outer;
    m.s2->m_EnterTarget = 2;
    m.outer->ChangeState(2);
    Strings().swap(MachineLog());
}
[[maybe_unused]] const bool g_MachinesWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpMachines);

class StateMachineTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        MachineLog().clear();
    }
    // The log's texts are native allocations: released before the memory labels are compared.
    void TearDown() override
    {
        Strings().swap(MachineLog());
        FlowTest::TearDown();
    }
};

TEST_F(StateMachineTest, ChangesFollowTheirOrderAcrossTheHierarchy)
{
    struct Case
    {
        const char* name;
        void (*prepare)(Machines&); // runs before the log is cleared
        void (*act)(Machines&);
        Strings expected;
        std::int32_t outerId;
    };
    const Case cases[] = {
        {"a first change enters and raises both events",
         nullptr,
         [](Machines& m) { m.outer->ChangeState(2); },
         {"enter 2 from null id=2", "outer changed", "outer any"},
         2},
        {"the old state's exit sees itself current, the new enter sees its id",
         [](Machines& m) { m.outer->ChangeState(2); },
         [](Machines& m) { m.outer->ChangeState(1); },
         {"exit 2 to 1 current=2", "enter 1 from 2 id=1", "outer changed", "outer any"},
         1},
        {"stopping a running machine exits the parent, then its nested state",
         [](Machines& m)
         {
             m.outer->ChangeState(1);
             m.inner->ChangeState(12);
         },
         [](Machines& m) { m.outer->Stop(); },
         {"exit 1 to null current=1", "exit 12 to null current=12", "inner changed", "inner any", "outer any",
          "outer changed", "outer any"},
         -1},
        {"stopping a stopped machine only raises both events",
         nullptr,
         [](Machines& m) { m.outer->Stop(); },
         {"outer changed", "outer any"},
         -1},
        {"a nested change bubbles Changed outwards after the inner events",
         [](Machines& m) { m.outer->ChangeState(1); },
         [](Machines& m) { m.inner->ChangeState(11); },
         {"enter 11 from null id=11", "inner changed", "inner any", "outer any"},
         1},
        {"changing to the current state exits and enters it again",
         [](Machines& m) { m.outer->ChangeState(2); },
         [](Machines& m) { m.outer->ChangeState(2); },
         {"exit 2 to 2 current=2", "enter 2 from 2 id=2", "outer changed", "outer any"},
         2},
        {"an identifier never added exits the current state and stops",
         [](Machines& m) { m.outer->ChangeState(2); },
         [](Machines& m) { m.outer->ChangeState(77); },
         {"exit 2 to null current=2", "outer changed", "outer any"},
         -1},
        {"a second state with the same identifier replaces the first",
         [](Machines& m) { m.outer->AddState(NewProbe(2)); },
         [](Machines& m) { m.outer->ChangeState(2); },
         {"enter 2 from null id=2", "outer changed", "outer any"},
         2},
        {"updates run down the active branch",
         [](Machines& m)
         {
             m.outer->ChangeState(1);
             m.inner->ChangeState(12);
         },
         [](Machines& m) { m.outer->UpdateCurrent(); },
         {"update 1", "update 12"},
         1},
    };
    for (const Case& c : cases)
    {
        Machines m = NewMachines();
        if (c.prepare != nullptr)
            c.prepare(m);
        MachineLog().clear();
        c.act(m);
        EXPECT_EQ(MachineLog(), c.expected) << c.name;
        EXPECT_EQ(m.outer->get_CurrentId(), c.outerId) << c.name;
    }
    Machines m = NewMachines();
    ProbeState* replacement = NewProbe(2);
    m.outer->AddState(replacement);
    EXPECT_EQ(m.outer->GetState(2), replacement);
    EXPECT_EQ(replacement->get_Owner(), m.outer);
    EXPECT_EQ(m.outer->GetState(5), nullptr);
    EXPECT_TRUE(m.outer->get_HasStates());
    EXPECT_FALSE(Game::StateMachine::New()->get_HasStates());
}

TEST_F(StateMachineTest, AChangeFromOnEnterRunsInsideTheOuterChange)
{
    Machines m = NewMachines();
    m.s1->m_EnterChanges = m.outer;
    m.s1->m_EnterTarget = 2;
    m.outer->ChangeState(1);
    EXPECT_EQ(MachineLog(), (Strings{"enter 1 from null id=1", "exit 1 to 2 current=1", "enter 2 from 1 id=2",
                                     "outer changed", "outer any", "outer changed", "outer any"}));
    EXPECT_EQ(m.outer->get_CurrentId(), 2);

    // The game's own nesting: entering the parent starts its nested machine.
    Machines n = NewMachines();
    n.s1->m_EnterChanges = n.inner;
    n.s1->m_EnterTarget = 11;
    MachineLog().clear();
    n.outer->ChangeState(1);
    EXPECT_EQ(MachineLog(), (Strings{"enter 1 from null id=1", "enter 11 from null id=11", "inner changed",
                                     "inner any", "outer any", "outer changed", "outer any"}));
}

TEST_F(StateMachineTest, AChangeAskedDuringAnExitRunsAfterTheRunningChange)
{
    // From OnExit: without the deferral the exiting state would be exited again and again.
    Machines m = NewMachines();
    m.outer->ChangeState(1);
    m.s1->m_ExitChanges = m.outer;
    m.s1->m_ExitTarget = 1;
    MachineLog().clear();
    LogCapture capture;
    m.outer->ChangeState(2);
    EXPECT_EQ(MachineLog(),
              (Strings{"exit 1 to 2 current=1", "enter 2 from 1 id=2", "outer changed", "outer any",
                       "exit 2 to 1 current=2", "enter 1 from 2 id=1", "outer changed", "outer any"}));
    EXPECT_EQ(capture.Count("was asked while state 1 exits"), 1u);
    EXPECT_EQ(m.outer->get_CurrentId(), 1);

    // From an Exited handler, through a nested state's exit.
    Machines n = NewMachines();
    n.outer->ChangeState(1);
    n.inner->ChangeState(11);
    n.s11->m_ExitChanges = n.outer;
    n.s11->m_ExitTarget = 1;
    n.s1->m_ExitChanges = nullptr;
    MachineLog().clear();
    n.outer->ChangeState(2);
    ASSERT_GE(MachineLog().size(), 3u);
    EXPECT_EQ(MachineLog().front(), "exit 1 to 2 current=1");
    EXPECT_EQ(n.outer->get_CurrentId(), 1) << "the deferred change ran last";
    EXPECT_EQ(n.inner->get_CurrentId(), -1);
}

TEST_F(StateMachineTest, ChangesNestedWithoutEndStopTheMachineWithAnError)
{
    Machines m = NewMachines();
    m.s1->m_EnterChanges = m.outer;
    m.s1->m_EnterTarget = 2;
    m.s2->m_EnterChanges = m.outer;
    m.s2->m_EnterTarget = 1;
    LogCapture capture;
    m.outer->ChangeState(1);
    EXPECT_EQ(m.outer->get_CurrentId(), -1);
    EXPECT_EQ(capture.Count("nested past 32"), 1u);
    std::size_t enters = 0;
    for (const std::string& line : MachineLog())
        enters += line.rfind("enter", 0) == 0 ? 1 : 0;
    EXPECT_EQ(enters, 32u);

    // Exits that ask for a change every time are stopped too.
    Machines n = NewMachines();
    n.outer->ChangeState(1);
    n.s1->m_ExitChanges = n.outer;
    n.s1->m_ExitTarget = 2;
    n.s2->m_ExitChanges = n.outer;
    n.s2->m_ExitTarget = 1;
    n.outer->ChangeState(2);
    EXPECT_EQ(n.outer->get_CurrentId(), -1);
    EXPECT_EQ(capture.Count("chained past 32"), 1u);
}

TEST_F(StateMachineTest, AGameStateDropsItsSubscriptionsWhenItExits)
{
    Machines m = NewMachines();
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* counter = NewCounter();
    m.outer->ChangeState(1);
    m.s1->get_Subscriptions()->Subscribe(event, ListenerOf(counter));
    event->Raise();
    m.outer->ChangeState(2);
    event->Raise();
    EXPECT_EQ(counter->m_Calls, 1);
    EXPECT_EQ(event->get_ListenerCount(), 0);
}

TEST_F(StateMachineTest, AStatefulBehaviourStepsANestedMachineOnTheFrameDriver)
{
    auto* behaviour = AddScriptTo<ProbeStatefulBehaviour>(NewObject("Stateful"));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->get_Machine(), nullptr) << "nothing before it has begun";
    RunFramesUntil([] { return false; }, 2);
    EXPECT_TRUE(MachineLog().empty());

    behaviour->Begin();
    Game::StateMachine* machine = behaviour->get_Machine();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->get_CurrentId(), 1);
    RunFramesUntil([] { return false; }, 1);
    EXPECT_EQ(MachineLog().back(), "update 1");

    machine->ChangeState(2);
    MachineLog().clear();
    RunFramesUntil([] { return false; }, 1);
    EXPECT_EQ(MachineLog(), (Strings{"update 2", "update 21"}));

    MachineLog().clear();
    behaviour->End();
    EXPECT_EQ(MachineLog(), (Strings{"exit 2 to null current=2", "exit 21 to null current=21"}));
    EXPECT_EQ(machine->get_CurrentId(), -1);
}
} // namespace
} // namespace flowtests

namespace flowtests
{
namespace
{
// Every family of the game's virtual members has a table of its own: a family past the kit's room
// would be worked out again on every call (and logged), so the count is checked here where every
// floor of the game is linked.
TEST(GameVirtualFamilies, EachFamilyHasRoomInTheClassRecords)
{
    const std::size_t ids[] = {
        scripting::detail::VirtualFamilyId<Game::GameEventBaseVirtuals>(),
        scripting::detail::VirtualFamilyId<Game::EventBehaviourVirtuals>(),
        scripting::detail::VirtualFamilyId<Game::StateVirtuals>(),
    };
    for (std::size_t id : ids)
        EXPECT_LT(id, scripting::kMaxVirtualFamilies);
    EXPECT_LT(scripting::VirtualFamilyCount(), scripting::kMaxVirtualFamilies)
        << "every family's id was given out, with room for one more";
}
} // namespace
} // namespace flowtests
