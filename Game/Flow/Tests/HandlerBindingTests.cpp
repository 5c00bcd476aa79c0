// Handlers named by member pointer: listeners, subscriptions and engine delegates made from a
// member function call that member's registered method (by its managed name, which does not
// change), follow a managed virtual to the target's override, and fail clearly for a member never
// registered. What cannot be written (a misspelt member, other parameters, another class) is checked
// at compile time below.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace flowtests
{
// Declared ahead because the slot table below names a pointer to the class before the class
// exists.
struct HandlerProbe;

// The probe's one managed virtual, in slot order.
struct HandlerProbeVirtuals
{
    // The slot is a plain function pointer, so the object is passed explicitly where a C++ virtual
    // would pass it unseen.
    void (*OnTap)(HandlerProbe*);
};

// Records which of its members ran ("alpha", "beta", "value:7", ...), across probes in call order.
struct HandlerProbe : scripting::Object
{
    SCRIPTING_OBJECT(HandlerProbe, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/HandlerProbe.members.inc"

    // A member function that no class block registers.
    void NotRegistered()
    {
        // If this ever ran it would leave a log entry, which the last test of this file would
        // notice because it expects an empty log.
        Record("unregistered");
    }

    // Goes through the table looked up for this object instead of naming a body, so the class of
    // the object decides what runs, not the static type of the pointer.
    void OnTap()
    {
        scripting::VirtualsOf<HandlerProbeVirtuals>(this).OnTap(this);
    }

    // Members the compile-time checks below refuse as handlers.
    std::int32_t Answer()
    {
        return 1;
    }
    void OnFloat(float) {}
    static void Shared() {}

    // An entry is the probe's id, a colon and the text: probe 2 recording "value:7" gives
    // "2:value:7". The id is what tells probes apart, since they all write to one log.
    void Record(const std::string& what)
    {
        Log().push_back(std::to_string(m_Id) + ":" + what);
    }
    // One vector is made on the first call and shared by base and derived probes. It is returned
    // by reference so that Record can append and the fixture can empty it. It belongs to no probe,
    // so entries stay until the fixture clears them.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
};

inline void HandlerProbe::Alpha()
{
    Record("alpha");
}
inline void HandlerProbe::Beta()
{
    Record("beta");
}
// The C++ name differs from the managed one, which is "OnRenamed". A binding that turned the C++
// name into a string would not find this member, so it is the case that proves the registered name
// is used.
inline void HandlerProbe::RenamedBody()
{
    Record("renamed");
}
inline void HandlerProbe::OnValue(std::int32_t value)
{
    Record("value:" + std::to_string(value));
}
inline void HandlerProbe::OnFlagged(std::int32_t value, bool flag)
{
    // The flag becomes a trailing sign, so the values 3 and true are logged as "flagged:3+".
    Record("flagged:" + std::to_string(value) + (flag ? "+" : "-"));
}
inline void HandlerProbe::OnObject(scripting::Object* object)
{
    // Null is an ordinary payload here and gets its own text, so a test can tell a delivered null
    // from a delivered object.
    Record(object == nullptr ? "object:null" : "object");
}
inline void HandlerProbe::OnTapBody()
{
    Record("tap");
}

// Inherits every handler; overrides the virtual.
struct DerivedHandlerProbe : HandlerProbe
{
    SCRIPTING_OBJECT(DerivedHandlerProbe, HandlerProbe)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/DerivedHandlerProbe.members.inc"
};

// The text differs from the base body's so that the log shows which one ran: probe 5 gives
// "5:derived tap" here and would give "5:tap" from the base.
inline void DerivedHandlerProbe::OnTapBody()
{
    Record("derived tap");
}

// A class of its own, unrelated to the probe.
struct OtherProbe : scripting::Object
{
    SCRIPTING_OBJECT(OtherProbe, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/OtherProbe.members.inc"
};

// Has the same name and parameters as the probe's Alpha, so a refusal of this class as a target
// rests on the class and not on a missing member.
inline void OtherProbe::Alpha() {}
} // namespace flowtests

namespace flowtests
{
// The one member list is read three times under different macros: to declare inside the class, to
// define here, and to register in the class block below. A member added to the list therefore
// reaches all three, while its body is still written by hand above.
#define SCRIPTING_MEMBERS_DEFINE HandlerProbe
#include "Game/Flow/Tests/HandlerProbe.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::HandlerProbe, "FlowFixture", "HandlerProbe", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/HandlerProbe.members.inc"
}

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE DerivedHandlerProbe
#include "Game/Flow/Tests/DerivedHandlerProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE OtherProbe
#include "Game/Flow/Tests/OtherProbe.members.inc"
} // namespace flowtests

// The derived probe has a block and a member list of its own. Its override gets a method record
// that belongs to this class, which the virtual handler test checks.
SCRIPTING_CLASS(flowtests::DerivedHandlerProbe, "FlowFixture", "DerivedHandlerProbe",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/DerivedHandlerProbe.members.inc"
}

SCRIPTING_CLASS(flowtests::OtherProbe, "FlowFixture", "OtherProbe", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/OtherProbe.members.inc"
}

namespace flowtests
{
namespace
{
using Game::GameEvent;
using IntEvent = Game::GameEventOf<std::int32_t>;
using FlaggedEvent = Game::GameEventOf<std::int32_t, bool>;
using ObjectEvent = Game::GameEventOf<scripting::Object*>;
using ProbeEvent = Game::GameEventOf<DerivedHandlerProbe*>;
using ParameterlessDelegate = RazezAraruz::Events::EngineDelegate<>;

// ---- What compiles ----

template <class Event, auto Handler>
concept CanListen = requires(Game::eventdetail::HandlerClass<Handler>* target)
{
    // The expression is only checked for validity and never run, so no listener is made. The
    // target type is taken from the handler itself, which leaves the event's parameters as the
    // thing under test.
    Event::template MakeListener<Handler>(target);
};
// Takes the target type separately, because CanListen derives it from the handler and so could
// never pair a handler with a foreign class.
template <class Event, auto Handler, class Target>
concept CanListenWith = requires(Target* target)
{
    Event::template MakeListener<Handler>(target);
};
template <class DelegateClass, auto Handler>
concept CanDelegate = requires(Game::eventdetail::HandlerClass<Handler>* target)
{
    // Same question for a delegate class named directly, without an event in between.
    Game::eventdetail::MakeDelegate<DelegateClass, Handler>(target);
};
// The misspelt member through a dependent class, so that its absence is an answer and not an error.
template <class C>
concept NamesAlpah = requires(C* target)
{
    GameEvent::MakeListener<&C::Alpah>(target);
};
// Differs from the concept above in the spelling alone. Without a passing twin, the refusal of the
// misspelt name could come from some unrelated error in the expression and would still look right.
template <class C>
concept NamesAlpha = requires(C* target)
{
    GameEvent::MakeListener<&C::Alpha>(target);
};

static_assert(NamesAlpha<HandlerProbe>, "the member spelt right binds");
static_assert(!NamesAlpah<HandlerProbe>, "a misspelt member is no handler");
static_assert(CanListen<GameEvent, &HandlerProbe::Alpha>);
static_assert(CanListen<IntEvent, &HandlerProbe::OnValue>);
static_assert(CanListen<FlaggedEvent, &HandlerProbe::OnFlagged>);
static_assert(CanListen<ObjectEvent, &HandlerProbe::OnObject>);
// The event carries a DerivedHandlerProbe pointer and the handler takes a scripting::Object
// pointer. Each payload is also an Object, so widening the reference is sound.
static_assert(CanListen<ProbeEvent, &HandlerProbe::OnObject>, "a reference parameter takes a derived class");
static_assert(!CanListen<GameEvent, &HandlerProbe::OnValue>, "a payload handler on a plain event");
static_assert(!CanListen<IntEvent, &HandlerProbe::Alpha>, "a parameterless handler on a payload event");
// C++ would convert an int32 to a float silently, so this holds only while the binding compares
// value types exactly instead of asking whether a call would compile.
static_assert(!CanListen<IntEvent, &HandlerProbe::OnFloat>, "values take their own type only");
// The first payload does match the handler's parameter, so this refusal depends on the parameter
// count.
static_assert(!CanListen<FlaggedEvent, &HandlerProbe::OnValue>, "one parameter for two payloads");
static_assert(!CanListen<ObjectEvent, &HandlerProbe::OnValue>);
// Answer takes no parameters, just like Alpha, so its return type is the one thing that can refuse
// it.
static_assert(!CanListen<GameEvent, &HandlerProbe::Answer>, "a handler returns nothing");
// The address of a static member is a plain function pointer, not a member pointer, so it carries
// no class for a target.
static_assert(!CanListen<GameEvent, &HandlerProbe::Shared>, "a handler is an instance member");
static_assert(!CanListenWith<GameEvent, &HandlerProbe::Alpha, OtherProbe>,
              "the target is of the member's class");
// A derived target is accepted for a base member, which the inherited handler test then exercises
// at run time.
static_assert(CanListenWith<GameEvent, &HandlerProbe::Alpha, DerivedHandlerProbe>);
static_assert(CanDelegate<ParameterlessDelegate, &HandlerProbe::Alpha>);
static_assert(CanDelegate<scripting::Action, &HandlerProbe::Alpha>);
static_assert(CanDelegate<RazezAraruz::Events::EngineDelegate<std::int32_t>, &HandlerProbe::OnValue>);
static_assert(!CanDelegate<ParameterlessDelegate, &HandlerProbe::OnValue>);
// The exact match of value types holds for delegates too: an int32 handler does not take a float.
static_assert(!CanDelegate<RazezAraruz::Events::EngineDelegate<float>, &HandlerProbe::OnValue>);

class HandlerBindingTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The log is static, so entries from an earlier test would otherwise be compared with this
        // one's.
        HandlerProbe::Log().clear();
    }
    void TearDown() override
    {
        // Swapping with an empty temporary releases the vector's storage as well as its entries;
        // clear() would keep the capacity allocated after the test.
        std::vector<std::string>().swap(HandlerProbe::Log());
        FlowTest::TearDown();
    }
    // Without a template argument this makes a plain HandlerProbe. The id is set right after
    // creation, before the probe can record anything.
    template <class P = HandlerProbe>
    static P* NewProbe(std::int32_t id)
    {
        auto* probe = Game::NewObject<P>();
        probe->m_Id = id;
        return probe;
    }
    // Returns a copy, so a comparison works on a snapshot and not on the live vector.
    static std::vector<std::string> Log() { return HandlerProbe::Log(); }
    static std::string MethodName(scripting::Delegate* listener)
    {
        // Reads the managed name from the method record the delegate holds, which need not be the
        // C++ member's name.
        return scripting::MethodGetName(listener->m_Method);
    }
    using Strings = std::vector<std::string>;
};

TEST_F(HandlerBindingTest, AListenerCallsTheMemberItNames)
{
    GameEvent* event = GameEvent::New();
    HandlerProbe* probe = NewProbe(1);
    scripting::Delegate* beta = GameEvent::MakeListener<&HandlerProbe::Beta>(probe);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->m_Target, probe);
    EXPECT_EQ(MethodName(beta), "Beta");
    // A plain event takes an ordinary Action, so the listener must be of that class and not of a
    // special one.
    EXPECT_EQ(beta->m_Class, scripting::Action::ManagedClass());
    event->AddListener(beta);
    event->AddListener(GameEvent::MakeListener<&HandlerProbe::RenamedBody>(probe));
    event->Raise();
    // The order matters: listeners run in the order they were added, Beta first and RenamedBody
    // second.
    EXPECT_EQ(Log(), (Strings{"1:beta", "1:renamed"}));
}

TEST_F(HandlerBindingTest, TheMemberFindsTheRecordItsManagedNameFinds)
{
    HandlerProbe* probe = NewProbe(1);
    const struct
    {
        scripting::Delegate* byMember;
        const char* name;
    } cases[] = {
        {GameEvent::MakeListener<&HandlerProbe::Alpha>(probe), "Alpha"},
        {GameEvent::MakeListener<&HandlerProbe::Beta>(probe), "Beta"},
        {GameEvent::MakeListener<&HandlerProbe::RenamedBody>(probe), "OnRenamed"},
    };
    for (const auto& row : cases)
    {
        // The string is looked up at run time, so this is an independent route to compare the
        // member form with.
        scripting::Delegate* byName = GameEvent::MakeListener(probe, row.name);
        // Both routes must reach the very same method record, not merely one with an equal name.
        EXPECT_EQ(row.byMember->m_Method, byName->m_Method) << row.name;
        EXPECT_TRUE(scripting::DelegateEquals(row.byMember, byName)) << row.name;
    }
    // Bound either way, a listener is the same listener: removing one form detaches the other.
    GameEvent* event = GameEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    set->SubscribeMethod<&HandlerProbe::Alpha>(event, probe);
    EXPECT_EQ(event->get_ListenerCount(), 1);
    // The listener passed here is a new object, made by name, while the subscribed one was made
    // from the member. Removal therefore has to match by delegate equality and not by identity.
    EXPECT_TRUE(set->Unsubscribe(event, GameEvent::MakeListener(probe, "Alpha")));
    EXPECT_EQ(event->get_ListenerCount(), 0);
}

TEST_F(HandlerBindingTest, PayloadHandlersGetTheRaisedValues)
{
    HandlerProbe* probe = NewProbe(2);
    IntEvent* values = IntEvent::New();
    FlaggedEvent* flagged = FlaggedEvent::New();
    ObjectEvent* objects = ObjectEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    set->SubscribeMethod<&HandlerProbe::OnValue>(values, probe);
    set->SubscribeMethod<&HandlerProbe::OnFlagged>(flagged, probe);
    set->SubscribeMethod<&HandlerProbe::OnObject>(objects, probe);
    // The cast gives the null a type, since a bare nullptr would leave the template no event type
    // to deduce.
    set->SubscribeMethod<&HandlerProbe::OnValue>(static_cast<IntEvent*>(nullptr), probe);
    EXPECT_EQ(set->get_Count(), 3) << "a null event binds nothing";
    values->Raise(7);
    // The boxed route must unpack to the same int32, so 8 is logged in the same form as the 7
    // before it.
    values->RaiseBoxed(8);
    flagged->Raise(3, true);
    objects->Raise(probe);
    objects->Raise(nullptr);
    EXPECT_EQ(Log(), (Strings{"2:value:7", "2:value:8", "2:flagged:3+", "2:object", "2:object:null"}));

    set->UnsubscribeAll();
    values->Raise(9);
    // Two values, one flagged and two objects make five entries. Raising 9 after the unsubscribe
    // must not add a sixth.
    EXPECT_EQ(Log().size(), 5u);
}

// Keeps its value for the whole run, so the test resets it before counting.
int g_ListenersMade = 0;
// Has the signature of a MakeListener instantiation, so both fit in one array of makers. The count
// shows when a listener is really made.
scripting::Delegate* CountedBetaListener(HandlerProbe* target)
{
    ++g_ListenersMade;
    return GameEvent::MakeListener<&HandlerProbe::Beta>(target);
}

TEST_F(HandlerBindingTest, AHandlerChosenAtRunTimeIsSubscribedThroughItsMaker)
{
    HandlerProbe* probe = NewProbe(8);
    // The array holds functions, not listeners; nothing is bound until SubscribeMethod calls a
    // maker with the probe.
    const Game::ListenerMaker<HandlerProbe> makers[] = {&GameEvent::MakeListener<&HandlerProbe::Alpha>,
                                                        &CountedBetaListener};
    GameEvent* event = GameEvent::New();
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    g_ListenersMade = 0;
    // Uses the counting maker, because with the other one a needlessly made listener would go
    // unseen.
    set->SubscribeMethod(static_cast<GameEvent*>(nullptr), probe, makers[1]);
    EXPECT_EQ(g_ListenersMade, 0) << "no listener is made for a null event";
    for (const auto make : makers)
        set->SubscribeMethod(event, probe, make);
    // Both makers ran, but only the second counts, so one is counted while the set holds two
    // subscriptions.
    EXPECT_EQ(g_ListenersMade, 1);
    EXPECT_EQ(set->get_Count(), 2);
    event->Raise();
    EXPECT_EQ(Log(), (Strings{"8:alpha", "8:beta"}));
}

TEST_F(HandlerBindingTest, AnInheritedHandlerBindsOnADerivedTarget)
{
    auto* derived = NewProbe<DerivedHandlerProbe>(3);
    scripting::Delegate* alpha = GameEvent::MakeListener<&HandlerProbe::Alpha>(derived);
    // The record found for a derived target is still the base class's own, since Alpha is not
    // overridden.
    EXPECT_EQ(scripting::MethodGetClass(alpha->m_Method), HandlerProbe::ManagedClass());
    IntEvent* values = IntEvent::New();
    values->AddListener(IntEvent::MakeListener<&HandlerProbe::OnValue>(derived));
    GameEvent* event = GameEvent::New();
    event->AddListener(alpha);
    event->Raise();
    values->Raise(4);
    EXPECT_EQ(Log(), (Strings{"3:alpha", "3:value:4"}));
}

TEST_F(HandlerBindingTest, AManagedVirtualHandlerReachesTheTargetsOverride)
{
    HandlerProbe* base = NewProbe(4);
    auto* derived = NewProbe<DerivedHandlerProbe>(5);
    GameEvent* event = GameEvent::New();
    // Names the same C++ member as the listener for the base probe. Only the target's class
    // differs, so that alone must select the override.
    scripting::Delegate* onDerived = GameEvent::MakeListener<&HandlerProbe::OnTapBody>(derived);
    event->AddListener(GameEvent::MakeListener<&HandlerProbe::OnTapBody>(base));
    event->AddListener(onDerived);
    event->Raise();
    EXPECT_EQ(Log(), (Strings{"4:tap", "5:derived tap"}));
    // As the managed name finds it from the target's class.
    EXPECT_EQ(onDerived->m_Method, GameEvent::MakeListener(derived, "OnTap")->m_Method);
    // The override is already resolved in the delegate's method record when the listener is made,
    // and not first when the event is raised.
    EXPECT_EQ(scripting::MethodGetClass(onDerived->m_Method), DerivedHandlerProbe::ManagedClass());
}

TEST_F(HandlerBindingTest, TheDelegateFormMakesTheEngineDelegate)
{
    HandlerProbe* probe = NewProbe(6);
    ParameterlessDelegate* click =
        Game::eventdetail::MakeDelegate<ParameterlessDelegate, &HandlerProbe::Beta>(probe);
    EXPECT_EQ(click->m_Class, ParameterlessDelegate::ManagedClass());
    auto* value = Game::eventdetail::MakeDelegate<RazezAraruz::Events::EngineDelegate<std::int32_t>,
                                                  &HandlerProbe::OnValue>(probe);
    // With no parameters there is no argument array to pass, hence null and a count of 0.
    scripting::DelegateInvoke(click, nullptr, 0, nullptr);
    std::int32_t eleven = 11;
    // Arguments go in as pointers to the values, so the local must stay alive until the invoke
    // returns.
    void* arguments[1] = {&eleven};
    scripting::DelegateInvoke(value, arguments, 1, nullptr);
    EXPECT_EQ(Log(), (Strings{"6:beta", "6:value:11"}));
}

TEST_F(HandlerBindingTest, AMemberNeverRegisteredFailsWhenTheListenerIsMade)
{
    HandlerProbe* probe = NewProbe(7);
    // The member has a valid handler signature, so the compile-time checks cannot refuse it. The
    // missing registration shows at run time, and already here, before any event is raised.
    auto raised =
        enginetests::CatchManaged([&] { GameEvent::MakeListener<&HandlerProbe::NotRegistered>(probe); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.MissingMethodException");
    EXPECT_EQ(enginetests::ExceptionMessage(raised),
              "The class HandlerProbe has no registered method for the handler "
              "&flowtests::HandlerProbe::NotRegistered.");

    // Alpha is registered, so the null target is the one cause left for this exception.
    raised = enginetests::CatchManaged([&] { GameEvent::MakeListener<&HandlerProbe::Alpha>(nullptr); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentNullException");
    // Neither failed binding may have run a handler on the way.
    EXPECT_TRUE(Log().empty());
}
} // namespace
} // namespace flowtests
