// Game events, subscription sets and event behaviours: listeners kept once each and compared as
// delegates, raises over a snapshot of the set (in the set's slot order, a freed slot reused), the
// typed and untyped raises with their cast and index errors, guarded delivery to destroyed engine
// objects, bindings dropped together, and the begin/end life of an event behaviour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Core/EventBehaviour.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Game/Screens/LevelEntryButton.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace flowtests
{
// Records the payloads it is called with (as text, in the order of calls across recorders).
struct PayloadRecorder : scripting::Object
{
    // Its listener methods write to one shared log, while the m_Id of each recorder marks which
    // one was called.
    SCRIPTING_OBJECT(PayloadRecorder, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/PayloadRecorder.members.inc"
    static std::vector<std::string>& Log()
    {
        // One log for the whole process, created on first use. It outlives a test, so the fixture
        // empties it before and after each one.
        static std::vector<std::string> log;
        return log;
    }
};

// Writes "id:value": recorder 1 called with 7 adds "1:7".
inline void PayloadRecorder::OnValue(std::int32_t value)
{
    Log().push_back(std::to_string(m_Id) + ":" + std::to_string(value));
}
// The flag becomes a trailing sign, so recorder 5 called with -4 and false adds "5:-4-"; the first
// minus belongs to the number.
inline void PayloadRecorder::OnPair(std::int32_t value, bool flag)
{
    Log().push_back(std::to_string(m_Id) + ":" + std::to_string(value) + (flag ? "+" : "-"));
}
// Notes whether a reference arrived, not which object it was.
inline void PayloadRecorder::OnObject(scripting::Object* object)
{
    Log().push_back(std::to_string(m_Id) + ":" + (object == nullptr ? "null" : "object"));
}

// An event behaviour that counts its hooks and, as a listener, destroys another engine object.
struct ProbeBehaviour : Game::EventBehaviour
{
    // The two hooks count how often the base class really began or ended, as opposed to how often
    // Begin and End were called. Call serves as a listener for delivery tests.
    SCRIPTING_OBJECT(ProbeBehaviour, Game::EventBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/ProbeBehaviour.members.inc"
};

inline void ProbeBehaviour::OnBeginBody()
{
    ++m_Begins;
}
inline void ProbeBehaviour::OnEndBody()
{
    ++m_Ends;
}

inline void ProbeBehaviour::Call()
{
    // Counted before the destruction below, so the call is on record whatever that does.
    ++m_Calls;
    // DestroyImmediate acts at once rather than at the end of the frame, so a later listener in
    // the same raise already has a destroyed target.
    if (m_DestroyOnCall != nullptr)
        RazezAraruz::Object::DestroyImmediate(m_DestroyOnCall);
}
} // namespace flowtests

namespace flowtests
{
// The macro names the class whose members are defined. It is defined again for the next class with
// no #undef between, so the members file has to undefine it by its end.
#define SCRIPTING_MEMBERS_DEFINE PayloadRecorder
#include "Game/Flow/Tests/PayloadRecorder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ProbeBehaviour
#include "Game/Flow/Tests/ProbeBehaviour.members.inc"
} // namespace flowtests

// Registered in the engine tests' fixture assembly, whose metadata the flow test support warms up
// before the first test.
SCRIPTING_CLASS(flowtests::PayloadRecorder, "FlowFixture", "PayloadRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/PayloadRecorder.members.inc"
}

SCRIPTING_CLASS(flowtests::ProbeBehaviour, "FlowFixture", "ProbeBehaviour", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/ProbeBehaviour.members.inc"
}

namespace flowtests
{
namespace
{
using IntEvent = Game::GameEventOf<std::int32_t>;
using PairEvent = Game::GameEventOf<std::int32_t, bool>;
using ObjectEvent = Game::GameEventOf<scripting::Object*>;

// The first use of the closed event and delegate classes, the payload boxes and the errors the tests
// raise describes their class records once; that happens here, before the first test.
void WarmUpEvents()
{
    // Objects of each event shape the tests use are made here: one payload, two payloads, a
    // reference payload and none.
    auto* recorder = Game::NewObject<PayloadRecorder>();
    IntEvent* values = IntEvent::New();
    PairEvent* pairs = PairEvent::New();
    ObjectEvent* objects = ObjectEvent::New();
    Game::GameEvent* plain = Game::GameEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    // Subscribing through the set covers the set's own binding records as well as the delegate
    // classes.
    set->SubscribeMethod<&PayloadRecorder::OnValue>(values, recorder);
    set->SubscribeMethod<&PayloadRecorder::OnPair>(pairs, recorder);
    set->SubscribeMethod<&PayloadRecorder::OnObject>(objects, recorder);
    // Each event is raised both typed and boxed, because the two take different ways in and the
    // boxed one needs a box for a value payload.
    values->Raise(1);
    values->RaiseBoxed(1);
    pairs->Raise(1, true);
    pairs->RaiseBoxed(1, true);
    objects->Raise(nullptr);
    objects->RaiseBoxed(recorder);
    plain->RaiseEmpty();
    // These bodies are run for the exceptions they raise. The result is dropped, since creating
    // the exception is the point.
    auto ignore = [](const std::function<void()>& body) { enginetests::CatchManaged(body); };
    // The base class has to be named: the typed Raise in the closed event hides the one that takes
    // an argument array.
    ignore([&] { values->GameEventBase::Raise(nullptr); });
    ignore(
        [&]
        {
            scripting::Array* wrong = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
            // A string where an int belongs gives the failed cast; the array left with a null
            // element, further down, gives the null reference error.
            scripting::ArrayData<scripting::Object*>(wrong)[0] = scripting::StringNew("1");
            values->GameEventBase::Raise(wrong);
        });
    ignore([&] { values->GameEventBase::Raise(scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr)); });
    ignore([&] { IntEvent::MakeListener(recorder, "Missing"); });
    // Detaches the three bindings made above, so nothing stays subscribed to the recorder.
    set->UnsubscribeAll();
    // Swapping with an empty vector frees the log's storage too, so the warm-up leaves no
    // allocation behind.
    std::vector<std::string>().swap(PayloadRecorder::Log());
}
[[maybe_unused]] const bool g_EventsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpEvents);

// Adds the shared log's care to the flow fixture, with short helpers to make recorders and to name
// the exception a raise ends in.
class GameEventTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // Clearing is enough at this end; the storage itself is released in TearDown.
        PayloadRecorder::Log().clear();
    }
    // The log's texts are native allocations: released before the memory labels are compared.
    void TearDown() override
    {
        // clear() would keep the vector's capacity, which is still a live allocation. The swap
        // hands the storage to a temporary that is destroyed at the end of the statement, and it
        // has to come before the base TearDown.
        std::vector<std::string>().swap(PayloadRecorder::Log());
        FlowTest::TearDown();
    }
    static PayloadRecorder* NewRecorder(std::int32_t id)
    {
        auto* recorder = Game::NewObject<PayloadRecorder>();
        recorder->m_Id = id;
        return recorder;
    }
    // Gives just the exception's class name, so tests depend on the kind of error and not on its
    // message text.
    static std::string Raised(const std::function<void()>& raise)
    {
        return enginetests::ExceptionClassName(enginetests::CatchManaged(raise));
    }
    // Returns a copy, so the comparison works on a snapshot that later calls do not change.
    static std::vector<std::string> Log() { return PayloadRecorder::Log(); }
    using Strings = std::vector<std::string>;
};

// The closed events read their tables inside the class templates: each instance registers the
// constructor, the listener calls, its typed raise and the listener override.
TEST_F(GameEventTest, EachClosedEventRegistersItsTableRows)
{
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* name;
        int parameters;
    };
    // The number of parameters of the typed Raise follows the payloads, one for IntEvent and two
    // for PairEvent, while InvokeListener takes two for both.
    const Case cases[] = {
        {IntEvent::ManagedClass(), ".ctor", 0},          {IntEvent::ManagedClass(), "AddListener", 1},
        {IntEvent::ManagedClass(), "RemoveListener", 1}, {IntEvent::ManagedClass(), "Raise", 1},
        {IntEvent::ManagedClass(), "InvokeListener", 2}, {PairEvent::ManagedClass(), ".ctor", 0},
        {PairEvent::ManagedClass(), "AddListener", 1},   {PairEvent::ManagedClass(), "RemoveListener", 1},
        {PairEvent::ManagedClass(), "Raise", 2},         {PairEvent::ManagedClass(), "InvokeListener", 2},
    };
    for (const Case& c : cases)
    {
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(c.klass, c.name, c.parameters, scripting::kFindInstanceOnly);
        ASSERT_NE(method, nullptr) << c.name << " with " << c.parameters << " parameters";
        // Finding a method by name and count is not enough: GameEventBase has a one-argument Raise
        // of its own, which could answer for a missing IntEvent row. The declaring class settles
        // it.
        EXPECT_EQ(method->m_Class, c.klass) << c.name << " is registered on the closed class itself";
    }
    scripting::MethodRecord* raise =
        scripting::ClassFindMethod(PairEvent::ManagedClass(), "Raise", 2, scripting::kFindInstanceOnly);
    ASSERT_NE(raise, nullptr);
    // The types are compared by address, so the row must point at the type inside the class record
    // itself and not at an equal copy.
    EXPECT_EQ(raise->m_Parameters[0], &scripting::Int32Class()->m_Type);
    EXPECT_EQ(raise->m_Parameters[1], &scripting::BooleanClass()->m_Type);
}

// ListenerOf makes a new delegate on each call, so these adds and removals succeed or fail by
// target and method, not by delegate identity.
TEST_F(GameEventTest, ListenersAreKeptOnceAndCalledInOrder)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* first = NewCounter();
    CallCounter* second = NewCounter();
    EXPECT_TRUE(event->AddListener(ListenerOf(first)));
    EXPECT_TRUE(event->AddListener(ListenerOf(second)));
    EXPECT_FALSE(event->AddListener(ListenerOf(first))) << "a new delegate over the same method is there";
    // A null listener is refused with false and raises nothing, here and in RemoveListener.
    EXPECT_FALSE(event->AddListener(nullptr));
    EXPECT_EQ(event->get_ListenerCount(), 2);

    event->Raise();
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 1);
    // The order numbers come from one counter shared by the CallCounters and reset in SetUp, so
    // after this raise the first holds 1 and the second holds 2.
    EXPECT_LT(first->m_LastOrder, second->m_LastOrder);

    EXPECT_TRUE(event->RemoveListener(ListenerOf(first)));
    EXPECT_FALSE(event->RemoveListener(ListenerOf(first))) << "one removal detaches it";
    // A counter that was never added: same method, other target, so not equal.
    EXPECT_FALSE(event->RemoveListener(ListenerOf(NewCounter())));
    EXPECT_FALSE(event->RemoveListener(nullptr));
    EXPECT_EQ(event->get_ListenerCount(), 1);
    EXPECT_FALSE(event->HasListener(ListenerOf(first)));
    event->Raise();
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 2);

    // Clearing drops the remaining listener, and a raise over the empty event is harmless.
    event->ClearListeners();
    event->Raise();
    EXPECT_EQ(second->m_Calls, 2);
    EXPECT_EQ(event->get_ListenerCount(), 0);
}

// Call order is not simply the order of adding. Recorders 1, 2 and 3 take slots 0, 1 and 2;
// removing 2 frees slot 1, recorder 4 moves into it, and 2 comes back in slot 3. The raise then
// reads 1, 4, 3, 2.
TEST_F(GameEventTest, OrderFollowsTheSetsSlotsWithAFreedSlotReused)
{
    IntEvent* event = IntEvent::New();
    PayloadRecorder* recorders[4] = {NewRecorder(1), NewRecorder(2), NewRecorder(3), NewRecorder(4)};
    for (int i = 0; i < 3; ++i)
        event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[i]));
    event->RemoveListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[1]));
    event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[3])); // takes slot 1
    event->AddListener(
        IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[1])); // a new slot at the end
    event->Raise(7);
    EXPECT_EQ(Log(), (Strings{"1:7", "4:7", "3:7", "2:7"}));

    // With every listener gone the set starts over from its first slot.
    for (PayloadRecorder* recorder : recorders)
        event->RemoveListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder));
    // Recorder 3 is added before recorder 1, so the expected order shows that the slots are filled
    // afresh from the start and that ids have no influence.
    event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[2]));
    event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorders[0]));
    // The log still holds the four entries of the first raise.
    PayloadRecorder::Log().clear();
    event->Raise(1);
    EXPECT_EQ(Log(), (Strings{"3:1", "1:1"}));
}

// Changing the listeners inside a raise must not disturb that raise. A listener leaving must not
// make its neighbour be skipped, and one joining must not be called early.
TEST_F(GameEventTest, ARaiseCallsTheListenersSubscribedWhenItBegan)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* leaver = NewCounter();
    CallCounter* stayer = NewCounter();
    CallCounter* newcomer = NewCounter();
    scripting::Delegate* leaverListener = ListenerOf(leaver);
    event->AddListener(leaverListener);
    event->AddListener(ListenerOf(stayer));
    // The first listener takes itself out and brings in a third while the raise runs.
    leaver->m_Event = event;
    // CallCounter clears this field and the next after using them, so just the first raise changes
    // the event.
    leaver->m_UnsubscribeMe = leaverListener;
    leaver->m_SubscribeOther = ListenerOf(newcomer);

    event->Raise();
    EXPECT_EQ(leaver->m_Calls, 1);
    EXPECT_EQ(stayer->m_Calls, 1) << "the listener after the one that left is still called";
    EXPECT_EQ(newcomer->m_Calls, 0) << "a listener added during the raise waits for the next one";
    // One left and one joined, so the count is still two although the members differ.
    EXPECT_EQ(event->get_ListenerCount(), 2);

    // This raise runs over a new snapshot with the stayer and the newcomer, hence no second call
    // for the leaver.
    event->Raise();
    EXPECT_EQ(leaver->m_Calls, 1);
    EXPECT_EQ(stayer->m_Calls, 2);
    EXPECT_EQ(newcomer->m_Calls, 1);
}

// Being removed takes effect from the next raise, even for a listener whose turn has not yet come
// in the current one.
TEST_F(GameEventTest, AListenerRemovingAnotherStillLetsItBeCalledInThatRaise)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* counters[3] = {NewCounter(), NewCounter(), NewCounter()};
    for (CallCounter* counter : counters)
        event->AddListener(ListenerOf(counter));
    // The first listener removes the last one; the untyped raise behaves as the typed one.
    counters[0]->m_Event = event;
    // Despite its name the field can hold any listener; here it is a new delegate equal to the
    // third counter's.
    counters[0]->m_UnsubscribeMe = ListenerOf(counters[2]);
    event->RaiseEmpty();
    for (CallCounter* counter : counters)
        EXPECT_EQ(counter->m_Calls, 1);
    EXPECT_EQ(event->get_ListenerCount(), 2);
    // The third counter is now absent from the snapshot, so its count stays at one.
    event->RaiseEmpty();
    EXPECT_EQ(counters[2]->m_Calls, 1);
}

TEST_F(GameEventTest, PayloadsReachTheListenersTypedAndUntyped)
{
    PairEvent* pair = PairEvent::New();
    ObjectEvent* objects = ObjectEvent::New();
    PayloadRecorder* recorder = NewRecorder(5);
    pair->AddListener(PairEvent::MakeListener<&PayloadRecorder::OnPair>(recorder));
    objects->AddListener(ObjectEvent::MakeListener<&PayloadRecorder::OnObject>(recorder));
    // Each event is raised typed and then boxed to the same recorder; the log must show no
    // difference between the two ways in.
    pair->Raise(3, true);
    pair->RaiseBoxed(-4, false);
    objects->Raise(recorder);
    // Null is a valid payload for a reference type. For an int it is an error, as the
    // wrong-argument test shows.
    objects->RaiseBoxed(nullptr);
    EXPECT_EQ(Log(), (Strings{"5:3+", "5:-4-", "5:object", "5:null"}));
    EXPECT_NE(IntEvent::ManagedClass(), PairEvent::ManagedClass());
    // The name shows the number of type parameters after the backtick and not the types
    // themselves, so two one-payload events would share it.
    EXPECT_STREQ(scripting::ClassGetName(IntEvent::ManagedClass()), "GameEvent`1");
    EXPECT_STREQ(scripting::ClassGetName(PairEvent::ManagedClass()), "GameEvent`2");
}

// Listener types are not checked when a listener is added; a mismatch comes to light during the
// raise. Argument arrays are likewise checked when the raise reads them.
TEST_F(GameEventTest, WrongListenersAndShortOrWrongArgumentsRaiseOutOfRaise)
{
    IntEvent* event = IntEvent::New();
    PayloadRecorder* good = NewRecorder(1);
    PayloadRecorder* after = NewRecorder(2);
    event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(good));
    // A parameterless action among the listeners of a one-payload event.
    event->AddListener(Game::GameEvent::MakeListener<&CallCounter::Call>(NewCounter()));
    event->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(after));
    // Delivery goes in order and stops at the exception: recorder 1 has logged its call, the
    // parameterless action fails the cast, and recorder 2 is not reached.
    EXPECT_EQ(Raised([&] { event->Raise(1); }), "System.InvalidCastException");
    EXPECT_EQ(Log(), (Strings{"1:1"})) << "the listeners after the wrong one are not called";

    IntEvent* plain = IntEvent::New();
    plain->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(good));
    struct Case
    {
        const char* name;
        std::size_t length;
        bool wrongPayload;
        const char* expected;
    };
    // One case for each way an argument array can fail an int payload: too short, an element of
    // the wrong type, and an element that cannot be unboxed because it is null.
    const Case cases[] = {
        {"empty array", 0, false, "System.IndexOutOfRangeException"},
        {"a string for an int", 1, true, "System.InvalidCastException"},
        {"null for an int", 1, false, "System.NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        // A new array holds nulls, so length 1 without a written payload is already the null case.
        scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), c.length, nullptr);
        if (c.wrongPayload)
            scripting::ArrayData<scripting::Object*>(arguments)[0] = scripting::StringNew("7");
        EXPECT_EQ(Raised([&] { plain->GameEventBase::Raise(arguments); }), c.expected) << c.name;
    }
    PairEvent* pair = PairEvent::New();
    pair->AddListener(PairEvent::MakeListener<&PayloadRecorder::OnPair>(good));
    scripting::Array* one = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    // The single element is null, which by itself would give a null reference error as above. The
    // index error expected here means the missing second element is noticed before the first is
    // unboxed.
    EXPECT_EQ(Raised([&] { pair->GameEventBase::Raise(one); }), "System.IndexOutOfRangeException");
    // A null array counts as one with no elements, so it gives the index error and not a null
    // reference.
    EXPECT_EQ(Raised([&] { pair->GameEventBase::Raise(nullptr); }), "System.IndexOutOfRangeException");
}

// A raise reuses its snapshot until the listeners change, so events raised often add nothing to
// the managed heap.
TEST_F(GameEventTest, AnUnchangedRaiseAllocatesNothing)
{
    Game::GameEvent* plain = Game::GameEvent::New();
    IntEvent* values = IntEvent::New();
    CallCounter* counters[4] = {NewCounter(), NewCounter(), NewCounter(), NewCounter()};
    for (CallCounter* counter : counters)
        plain->AddListener(ListenerOf(counter));
    values->AddListener(IntEvent::MakeListener<&PayloadRecorder::OnValue>(NewRecorder(1)));
    // The first raise after the adds builds the snapshot. It has to happen before the measurement,
    // or its allocation would be counted.
    plain->Raise();
    values->Raise(0);
    PayloadRecorder::Log().clear();
    // Leaves room for the 2000 entries the loop writes, so the log does not grow while the heap is
    // being measured.
    PayloadRecorder::Log().reserve(4000);

    const std::size_t before = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
    {
        plain->Raise();
        values->Raise(i);
    }
    EXPECT_EQ(scripting::HeapAllocatedBytes(), before);
    // One raise before the measurement and 2000 in the loop.
    EXPECT_EQ(counters[3]->m_Calls, 2001);

    // A change takes a new snapshot once, and the raises after it allocate nothing again.
    plain->RemoveListener(ListenerOf(counters[0]));
    plain->Raise();
    // Measured after the raise that follows the removal, since that one takes the new snapshot.
    const std::size_t changed = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
        plain->Raise();
    EXPECT_EQ(scripting::HeapAllocatedBytes(), changed);
    // The removed counter stops at its 2001 calls, while its neighbour goes on: 2001 + 1 + 2000 =
    // 4002.
    EXPECT_EQ(counters[0]->m_Calls, 2001);
    EXPECT_EQ(counters[1]->m_Calls, 4002);
}

// Repeats a full cycle to show that nothing piles up in the events or in the set.
TEST_F(GameEventTest, ManySubscribeRaiseDropRoundsLeaveNoListener)
{
    Game::GameEvent* event = Game::GameEvent::New();
    IntEvent* values = IntEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    CallCounter* counter = NewCounter();
    PayloadRecorder* recorder = NewRecorder(1);
    for (int round = 0; round < 10000; ++round)
    {
        // The same two bindings are made each round. Equal listeners are kept once, so a leftover
        // would not show as extra calls; the counts at the end have to reveal it.
        set->SubscribeMethod<&CallCounter::Call>(event, counter);
        set->SubscribeMethod<&PayloadRecorder::OnValue>(values, recorder);
        event->Raise();
        set->UnsubscribeAll();
    }
    EXPECT_EQ(counter->m_Calls, 10000);
    EXPECT_EQ(event->get_ListenerCount(), 0);
    EXPECT_EQ(values->get_ListenerCount(), 0);
    EXPECT_EQ(set->get_Count(), 0);
}

// The victim is in the snapshot and still subscribed when its turn comes, so what spares it is a
// check on the target made at delivery.
TEST_F(GameEventTest, DeliverySkipsATargetDestroyedEarlierInTheRaise)
{
    Game::GameEvent* event = Game::GameEvent::New();
    auto* killer = AddScriptTo<ProbeBehaviour>(NewObject("Killer"));
    auto* victim = AddScriptTo<ProbeBehaviour>(NewObject("Victim"));
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(victim, nullptr);
    killer->m_DestroyOnCall = victim;
    // The killer must be added first; in the other order the victim would be called before it is
    // destroyed.
    event->AddListener(Game::GameEvent::MakeListener<&ProbeBehaviour::Call>(killer));
    event->AddListener(Game::GameEvent::MakeListener<&ProbeBehaviour::Call>(victim));
    event->Raise();
    EXPECT_EQ(killer->m_Calls, 1);
    EXPECT_EQ(victim->m_Calls, 0) << "the destroyed behaviour is skipped";
    // Cleared so that the second raise does not try to destroy the victim again. That raise uses
    // the untyped way in, which must skip the dead target too.
    killer->m_DestroyOnCall = nullptr;
    event->RaiseEmpty();
    EXPECT_EQ(killer->m_Calls, 2);
    EXPECT_EQ(victim->m_Calls, 0);
}

// A binding is the pair of event and listener. The same listener on two events makes two bindings,
// and repeating a pair changes neither the set nor the event.
TEST_F(GameEventTest, SubscriptionSetRecordsEachBindingOnce)
{
    Game::GameEvent* event = Game::GameEvent::New();
    Game::GameEvent* other = Game::GameEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    CallCounter* counter = NewCounter();
    set->Subscribe(event, ListenerOf(counter));
    set->Subscribe(event, ListenerOf(counter)); // an equal binding: nothing happens
    set->Subscribe(other, ListenerOf(counter));
    // The cast gives the null pointer a type, so the call can be resolved to the form for plain
    // events.
    set->Subscribe(static_cast<Game::GameEvent*>(nullptr), ListenerOf(counter)); // ignored
    EXPECT_EQ(set->get_Count(), 2);
    EXPECT_EQ(event->get_ListenerCount(), 1);

    // Unsubscribe answers true just when it removed a recorded pair, so an unknown listener, a
    // null event and a second removal give false.
    EXPECT_FALSE(set->Unsubscribe(event, ListenerOf(NewCounter())));
    EXPECT_FALSE(set->Unsubscribe(static_cast<Game::GameEvent*>(nullptr), ListenerOf(counter)));
    EXPECT_TRUE(set->Unsubscribe(other, ListenerOf(counter)));
    EXPECT_FALSE(set->Unsubscribe(other, ListenerOf(counter)));
    // Taking a binding out of the set also detaches the listener from the event itself.
    EXPECT_EQ(other->get_ListenerCount(), 0);

    // A listener attached directly stays through UnsubscribeAll.
    CallCounter* direct = NewCounter();
    // The set has no record of this listener, so whoever attached it stays responsible for
    // removing it.
    event->AddListener(ListenerOf(direct));
    set->UnsubscribeAll();
    EXPECT_EQ(set->get_Count(), 0);
    // One raise shows both results: the set's listener is gone and the direct one is called.
    event->Raise();
    EXPECT_EQ(counter->m_Calls, 0);
    EXPECT_EQ(direct->m_Calls, 1);
    set->UnsubscribeAll(); // empty: nothing happens
}

// The same rules for events with payloads, and with two different closed event types held in one
// set.
TEST_F(GameEventTest, TypedSubscriptionsAreRecordedOnceAndDroppedWithTheRest)
{
    IntEvent* values = IntEvent::New();
    PairEvent* pairs = PairEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    PayloadRecorder* recorder = NewRecorder(7);
    set->Subscribe(values, IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder));
    set->Subscribe(values,
                   IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder)); // the same pair: once
    set->Subscribe(pairs, PairEvent::MakeListener<&PayloadRecorder::OnPair>(recorder));
    set->Subscribe(static_cast<IntEvent*>(nullptr),
                   IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder));
    // One binding for each event; the repeated pair and the null event added nothing.
    EXPECT_EQ(set->get_Count(), 2);
    EXPECT_EQ(values->get_ListenerCount(), 1);
    values->Raise(3);
    EXPECT_EQ(Log(), (Strings{"7:3"}));

    EXPECT_TRUE(set->Unsubscribe(values, IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder)))
        << "one removes it";
    EXPECT_FALSE(set->Unsubscribe(values, IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder)));
    EXPECT_EQ(values->get_ListenerCount(), 0);
    // Subscribed again after the removal, so UnsubscribeAll has one binding of each event type to
    // drop.
    set->Subscribe(values, IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder));
    set->UnsubscribeAll();
    EXPECT_EQ(values->get_ListenerCount(), 0) << "typed handlers go with the rest";
    EXPECT_EQ(pairs->get_ListenerCount(), 0);
    values->Raise(4);
    pairs->Raise(4, true);
    // Neither later raise reaches the recorder, so the log still holds the single entry from
    // before.
    EXPECT_EQ(Log(), (Strings{"7:3"}));
}

// Runs a closed Subscribe or Unsubscribe form of the set with (event, listener) as managed code
// calls it; it raises nothing.
scripting::Object* RunClosedForm(scripting::MethodRecord* method, Game::SubscriptionSet* set,
                                 scripting::Object* event, scripting::Delegate* listener)
{
    // Both parameters are object references, so the pointers themselves are passed; there is no
    // value to take the address of.
    void* arguments[] = {event, listener};
    scripting::Exception* exception = nullptr;
    scripting::Object* result = scripting::RuntimeInvoke(method, set, arguments, 2, &exception);
    // An EXPECT is used because gtest's fatal assertions need a function returning void, and this
    // one returns the method's result.
    EXPECT_EQ(exception, nullptr);
    return result;
}

// The managed forms: Subscribe<T> and Unsubscribe<T> are generic methods of the set, closed over every
// payload type the game's events carry (and over nothing else); a closed form, run as a managed
// method, records its pair once, and UnsubscribeAll drops what it added.
TEST_F(GameEventTest, TheManagedTypedFormsAreClosedOverTheGamesPayloadTypes)
{
    using scripting::ClassRecord;
    using scripting::MethodRecord;
    ClassRecord* set = Game::SubscriptionSet::ManagedClass();
    // The 2 counts the method's parameters, event and listener, and not its type parameters.
    MethodRecord* subscribe = scripting::ClassGetGenericMethodDefinition(set, "Subscribe", 2);
    MethodRecord* unsubscribe = scripting::ClassGetGenericMethodDefinition(set, "Unsubscribe", 2);
    ASSERT_TRUE(subscribe != nullptr && unsubscribe != nullptr);
    using scripting::collections::ElementClassOf;
    for (ClassRecord* payload :
         {ElementClassOf<std::int32_t>(), ElementClassOf<float>(), scripting::ObjectClass(),
          Game::CardData::ManagedClass(), Game::LevelData::ManagedClass(), Game::LevelList::ManagedClass(),
          Game::Board::ManagedClass(), Game::UndoData::ManagedClass(), Game::MenuPanel::ManagedClass(),
          Game::MenuButton::ManagedClass(), RazezAraruz::Component::ManagedClass(),
          Game::LevelEntryButton::ManagedClass()})
    {
        // A non-null result means the closed form exists for that payload. A payload type newly
        // carried by an event needs its own closed form and an entry in this list.
        EXPECT_NE(scripting::MethodInflate(subscribe, {payload}), nullptr)
            << scripting::ClassGetName(payload);
        EXPECT_NE(scripting::MethodInflate(unsubscribe, {payload}), nullptr)
            << scripting::ClassGetName(payload);
    }
    // A type that has no closed form gives null and raises nothing, so callers have to check the
    // result.
    EXPECT_EQ(scripting::MethodInflate(subscribe, {set}), nullptr) << "no event carries a set";

    IntEvent* values = IntEvent::New();
    Game::SubscriptionSet* bindings = Game::SubscriptionSet::New();
    PayloadRecorder* recorder = NewRecorder(5);
    MethodRecord* typedSubscribe = scripting::MethodInflate(subscribe, {ElementClassOf<std::int32_t>()});
    MethodRecord* typedUnsubscribe = scripting::MethodInflate(unsubscribe, {ElementClassOf<std::int32_t>()});
    // Makes a new delegate on each call, so recording a pair once and removing it later both rest
    // on delegate equality.
    auto call = [&](MethodRecord* method)
    {
        return RunClosedForm(method, bindings, values,
                             IntEvent::MakeListener<&PayloadRecorder::OnValue>(recorder));
    };
    call(typedSubscribe);
    call(typedSubscribe);
    EXPECT_EQ(bindings->get_Count(), 1) << "the same pair once";
    values->Raise(8);
    // The method returns a bool, which reaches native code as a boxed object; unboxing gives a
    // pointer to the value inside.
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(call(typedUnsubscribe))));
    EXPECT_FALSE(*static_cast<bool*>(scripting::ObjectUnbox(call(typedUnsubscribe)))) << "one removes it";
    call(typedSubscribe);
    bindings->UnsubscribeAll();
    values->Raise(9);
    // The raise with 8 arrived while subscribed; the one with 9 came after UnsubscribeAll and left
    // no entry.
    EXPECT_EQ(Log(), (Strings{"5:8"}));
    EXPECT_EQ(values->get_ListenerCount(), 0);
}

// The two-payload forms: Subscribe<T1, T2> and Unsubscribe<T1, T2> are generic methods of two type
// parameters, closed over the pairs the game's events carry; a closed form records its pair once
// and UnsubscribeAll drops it.
TEST_F(GameEventTest, TheTwoPayloadFormsAreClosedOverTheGamesPairs)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // the event class is described on first use
    using scripting::ClassRecord;
    using scripting::MethodRecord;
    using scripting::collections::ElementClassOf;
    ClassRecord* set = Game::SubscriptionSet::ManagedClass();
    // The closed form of `name` over exactly (first, second), or null.
    auto closed = [&](const char* name, ClassRecord* first, ClassRecord* second) -> MethodRecord*
    {
        // Searches the method table by hand because the one-payload and two-payload definitions
        // share a name and a parameter count. A lookup by those finds the one-payload form.
        for (std::size_t i = 0; i < scripting::ClassGetMethodCount(set); ++i)
        {
            MethodRecord* method = scripting::ClassGetMethod(set, i);
            // Being inflated rules out the open definitions, and the count of two type arguments
            // rules out the one-payload forms before the arguments themselves are compared by
            // identity.
            if (scripting::MethodIsInflated(method) &&
                std::string(scripting::MethodGetName(method)) == name &&
                scripting::MethodGetGenericArgumentCount(method) == 2 &&
                scripting::MethodGetGenericArgument(method, 0) == first &&
                scripting::MethodGetGenericArgument(method, 1) == second)
                return method;
        }
        return nullptr;
    };
    ClassRecord* card = Game::CardData::ManagedClass();
    // Two pairs, CardData with a bool and CardData with an int, times two method names: four
    // closed forms.
    for (ClassRecord* second : {ElementClassOf<bool>(), ElementClassOf<std::int32_t>()})
        for (const char* name : {"Subscribe", "Unsubscribe"})
        {
            MethodRecord* method = closed(name, card, second);
            ASSERT_NE(method, nullptr) << name << "<CardData, " << scripting::ClassGetName(second) << ">";
            MethodRecord* definition = scripting::MethodGetGenericDefinition(method);
            ASSERT_NE(definition, nullptr);
            // A closed form must lead back to an open definition, which shows that it was made
            // from a generic method and not registered as a separate plain one.
            EXPECT_TRUE(scripting::MethodIsGenericDefinition(definition));
            EXPECT_NE(definition, scripting::ClassGetGenericMethodDefinition(set, name, 2))
                << "its own definition, not the one-payload form's";
        }
    EXPECT_EQ(closed("Subscribe", card, ElementClassOf<float>()), nullptr) << "no event carries that pair";

    using MoveEvent = Game::GameEventOf<Game::CardData*, std::int32_t>;
    MoveEvent* moves = MoveEvent::New();
    Game::SubscriptionSet* bindings = Game::SubscriptionSet::New();
    CallCounter* counter = NewCounter();
    MethodRecord* subscribe = closed("Subscribe", card, ElementClassOf<std::int32_t>());
    MethodRecord* unsubscribe = closed("Unsubscribe", card, ElementClassOf<std::int32_t>());
    ASSERT_TRUE(subscribe != nullptr && unsubscribe != nullptr);
    // The event is never raised in this test, so CallWithMove serves just to give the listener the
    // right signature.
    auto call = [&](MethodRecord* method)
    {
        return RunClosedForm(method, bindings, moves,
                             MoveEvent::MakeListener<&CallCounter::CallWithMove>(counter));
    };
    call(subscribe);
    call(subscribe);
    EXPECT_EQ(bindings->get_Count(), 1) << "the same pair once";
    EXPECT_EQ(moves->get_ListenerCount(), 1);
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(call(unsubscribe))));
    EXPECT_FALSE(*static_cast<bool*>(scripting::ObjectUnbox(call(unsubscribe)))) << "one removes it";
    // Subscribed once more, because the removals above left the set empty and UnsubscribeAll would
    // have nothing to show.
    call(subscribe);
    bindings->UnsubscribeAll();
    EXPECT_EQ(moves->get_ListenerCount(), 0) << "dropped with the rest";
}

// Begin and End may be called repeatedly; the hooks run on a change of the started state. Dropping
// subscriptions does not depend on that state.
TEST_F(GameEventTest, EventBehaviourBeginsAndEndsOnceAndDropsItsSubscriptions)
{
    auto* probe = AddScriptTo<ProbeBehaviour>(NewObject("Probe"));
    ASSERT_NE(probe, nullptr);
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* counter = NewCounter();

    // End on a behaviour never begun runs no OnEnd but drops its subscriptions.
    probe->get_Subscriptions()->Subscribe(event, ListenerOf(counter));
    probe->End();
    EXPECT_EQ(probe->m_Ends, 0);
    EXPECT_EQ(event->get_ListenerCount(), 0);

    // The second Begin finds the behaviour started and does not run the hook again.
    probe->Begin();
    probe->Begin();
    EXPECT_EQ(probe->m_Begins, 1);
    EXPECT_TRUE(probe->get_IsStarted());
    probe->get_Subscriptions()->Subscribe(event, ListenerOf(counter));
    probe->End();
    probe->End();
    EXPECT_EQ(probe->m_Ends, 1);
    EXPECT_FALSE(probe->get_IsStarted());
    // The listener was added while started, so a silent raise shows that End took it off the
    // event.
    event->Raise();
    EXPECT_EQ(counter->m_Calls, 0);

    // Sets the state without Begin. The next End still runs its hook, so the flag alone decides:
    // two ends are counted against one begin.
    probe->set_IsStarted(true);
    probe->End();
    EXPECT_EQ(probe->m_Ends, 2);
}

// A listener that cannot work is refused when it is made, so the mistake appears there and not in
// a later raise.
TEST_F(GameEventTest, MakeListenerRefusesAMissingTargetOrMethod)
{
    EXPECT_EQ(Raised([] { Game::GameEvent::MakeListener(nullptr, "Call"); }), "System.ArgumentNullException");
    CallCounter* counter = NewCounter();
    EXPECT_EQ(Raised([&] { Game::GameEvent::MakeListener(counter, "Missing"); }),
              "System.MissingMethodException");
    // CallCounter does have Call, but without an int parameter, so the lookup has to match the
    // event's payloads as well as the name.
    EXPECT_EQ(Raised([&] { IntEvent::MakeListener(counter, "Call"); }), "System.MissingMethodException");
    Game::GameEvent* empty = Game::GameEvent::New();
    empty->Raise(); // no listeners: nothing happens
    EXPECT_EQ(empty->get_ListenerCount(), 0);
}
} // namespace
} // namespace flowtests
