// The culling group's event delivery, disposal and finaliser, and the reflection probe's two entry
// points, through the entry points the engine invokes (found by name, called with the invoke
// convention) and recording natives for the group's two internal calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace cullingtests
{
// The Listener class registers under this image name, which keeps the fixture's managed class
// apart from the classes under test.
inline constexpr const char* kAssembly = "CoreModuleCullingTests.dll";

// What the listeners received, in call order. Native strings only.
std::vector<std::string>& Calls()
{
    // A function-local static is built on first use, so the handlers and the fixture share one
    // list without depending on initialisation order between translation units.
    static std::vector<std::string> calls;
    return calls;
}

// What a listener does once it has written its line to Calls(). NewListener sets it on every
// listener, with kRecord as the default.
enum class Reaction : std::int32_t
{
    kRecord,
    kClearListener, // records, then clears the group's listener
    kThrow,         // records, then raises InvalidOperationException
};

// The target object of the delegates in these tests. Each handler records first and calls React
// last, so a handler that raises or clears the field still leaves its line in Calls().
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
    std::int32_t m_Id;
    Reaction m_Reaction;
    // Read only by kClearListener, which writes through it unchecked: a listener with that
    // reaction must be given a group. For the other reactions it may stay null.
    RazezAraruz::CullingGroup* m_Group;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/CullingListener.members.inc"

    void React()
    {
        // The clearing branch writes the field while the delegate it held is still being invoked,
        // which is the situation AListenerThatClearsTheFieldEndsTheBatch sets up. Raise leaves the
        // handler, so nothing may be placed after it.
        if (m_Reaction == Reaction::kClearListener)
            m_Group->m_OnStateChanged = nullptr;
        else if (m_Reaction == Reaction::kThrow)
            scripting::Raise(
                scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "stop"));
    }
};
void Listener::OnStateChanged(RazezAraruz::CullingGroupEvent sphere)
{
    // The line reads "id:index,previous,current" with the state bytes as decimal numbers: listener
    // 1 given {0, 0x00, 0x81} writes "1:0,0,129".
    Calls().push_back(std::to_string(m_Id) + ":" + std::to_string(sphere.m_Index) + "," +
                      std::to_string(sphere.m_PrevState) + "," + std::to_string(sphere.m_ThisState));
    React();
}
void Listener::OnProbe(RazezAraruz::ReflectionProbe* probe, RazezAraruz::ReflectionProbeEvent probeEvent)
{
    // The probe is written as "probe" or "null" instead of its address, so the expected text is
    // the same on every run. The event goes through its integer value, as in "1:probe,0".
    Calls().push_back(std::to_string(m_Id) + ":" + (probe != nullptr ? "probe" : "null") + "," +
                      std::to_string(static_cast<std::int32_t>(probeEvent)));
    React();
}
void Listener::OnDefault(RazezAraruz::Cubemap* cubemap)
{
    // Null is a value this handler must accept, because the engine's entry point passes a null
    // cubemap on to its listeners.
    Calls().push_back(std::to_string(m_Id) + ":" + (cubemap != nullptr ? "cubemap" : "null"));
    React();
}

// The same member list is included three times, each time under a different macro: inside the
// struct to declare, here to define, and in the registration block below to register. A handler
// added to the list therefore needs a matching body above.
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Managed/RazezAraruz.CoreModule/Tests/CullingListener.members.inc"
} // namespace cullingtests

// Gives the native struct its managed name, Tests.CullingListener.
// TheListenersRowsRegisterItsHandlers filters the member table by exactly this text, so both have
// to change together.
SCRIPTING_CLASS(cullingtests::Listener, "Tests", "CullingListener", cullingtests::kAssembly)
{
    using namespace cullingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/CullingListener.members.inc"
}

namespace
{
using namespace RazezAraruz;
using cullingtests::Calls;
using cullingtests::Listener;
using cullingtests::Reaction;
using recordingnatives::RaisedClass;
using recordingnatives::Register;

// ---- The group's internal calls, recorded ----

struct NativeCalls
{
    // Off outside the tests: the groups made here keep their fake handles, and their finalisers run
    // whenever another test of the program runs the finaliser queue.
    bool recording = false;
    std::vector<std::string> calls; // "<name>:<m_Ptr as seen>"
};
// Shared by the two fakes and the fixture: SetUp switches recording on and empties the list,
// TearDown switches it off and frees the list.
NativeCalls g_Native;

std::string PtrText(const void* ptr)
{
    // The handle is written in decimal, so the expected lists show 0x20 as "32" and 0x30 as "48".
    return ptr != nullptr ? std::to_string(reinterpret_cast<std::uintptr_t>(ptr)) : "0";
}
// Leaves m_Ptr as it is. A handle found null after Dispose was therefore cleared by Dispose itself
// and not by this fake.
void FakeDisposeInternal(CullingGroup* self)
{
    if (!g_Native.recording)
        return;
    // Recorded ahead of the null check, so a call that raises is still listed: the second Dispose
    // shows up as "DisposeInternal:0".
    g_Native.calls.push_back("DisposeInternal:" + PtrText(self->m_Ptr));
    // As the engine answers a zero handle.
    if (self->m_Ptr == nullptr)
        scripting::RaiseArgumentNull("_durez_self");
}
// Only records. It neither raises nor touches the handle, so the test can check that Finalize
// leaves m_Ptr in place.
void FakeFinalizerFailure(CullingGroup* self)
{
    if (!g_Native.recording)
        return;
    g_Native.calls.push_back("FinalizerFailure:" + PtrText(self->m_Ptr));
}

// Hosts the culling group tests and the reflection probe tests alike, since both use Listener,
// Calls() and the delegate helpers below.
class CullingGroupEvents : public ::testing::Test
{
protected:
    // The runtime completes class records (closed actions among them), their System.Type objects and
    // the class statics on first use and keeps them for the process: done before the first test, they
    // are in every test's memory baseline.
    static void SetUpTestSuite()
    {
        // The natives' table entries last for the process.
        s_Registered = Register(CullingGroup::s_DisposeInternal.Signature(), &FakeDisposeInternal) &&
                       Register(CullingGroup::s_FinalizerFailure.Signature(), &FakeFinalizerFailure);
        // The list has to name every class whose record or System.Type object a test touches. One
        // left out would be completed inside the first test that uses it and show up as memory
        // that test gained.
        for (scripting::ClassRecord* klass :
             {CullingGroup::ManagedClass(), CullingGroup::StateChanged::ManagedClass(),
              scripting::ManagedClassOf<CullingGroupEvent>::Get(), ReflectionProbe::ManagedClass(),
              scripting::ManagedClassOf<ReflectionProbeEvent>::Get(),
              ReflectionProbeChangedAction::ManagedClass(), DefaultReflectionSetAction::ManagedClass(),
              Cubemap::ManagedClass(), Listener::ManagedClass()})
        {
            scripting::EnsureClassDescribed(klass);
            scripting::ClassGetSystemType(klass);
        }
        // Assigning null is enough to bring the probe class's static storage into being without
        // leaving a listener behind.
        ReflectionProbe::SetReflectionProbeChanged(nullptr);
        // The first combination makes the invocation lists' array class.
        Listener* listener = NewListener(0);
        auto* pair = Combine<CullingGroup::StateChanged>(
            {Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(listener),
             Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(listener)});
        // Invoked directly with a zeroed record first, then once more through EngineSendEvents
        // below, so that both the delegate's own path and the lookup and invocation by name have
        // run before the baseline.
        pair->Invoke(CullingGroupEvent{});
        CullingGroup* group = NewGroup(nullptr);
        group->m_OnStateChanged = pair;
        CullingGroupEvent event{};
        EngineSendEvents(group, &event, 1);
        // The warm-up leaves four lines, two from each delivery. Swapping with an empty temporary
        // gives the buffer back, whereas clear() would keep its capacity allocated.
        std::vector<std::string>().swap(Calls());
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
        // group's internal calls unbound.
        ASSERT_TRUE(s_Registered);
        g_Native.recording = true;
        g_Native.calls.clear();
        Calls().clear();
    }
    void TearDown() override
    {
        // Switched off before the list is released, so a group finalised after the test adds
        // nothing to it.
        g_Native.recording = false;
        // Swapped and not cleared, here and for Calls(), so the strings' buffers are freed before
        // the test's memory is compared with its baseline.
        std::vector<std::string>().swap(g_Native.calls);
        std::vector<std::string>().swap(Calls());
        // Static fields outlive the test and would keep its listeners reachable. Clearing both
        // also gives the next test the null start that
        // TheProbeFieldsAreStaticActionsNullUntilAssigned checks.
        ReflectionProbe::SetReflectionProbeChanged(nullptr);
        ReflectionProbe::SetDefaultReflectionSet(nullptr);
    }

    static CullingGroup* NewGroup(void* native)
    {
        // The handle is planted by hand, with no native group created. Values such as 0x10 are not
        // addresses of anything: this code only compares or prints them and must never dereference
        // them.
        auto* group = static_cast<CullingGroup*>(scripting::ObjectNew(CullingGroup::ManagedClass()));
        group->m_Ptr = native;
        return group;
    }
    static Listener* NewListener(std::int32_t id, Reaction reaction = Reaction::kRecord,
                                 CullingGroup* group = nullptr)
    {
        // All three fields are set explicitly, so a listener's behaviour depends on the arguments
        // alone.
        auto* listener = static_cast<Listener*>(scripting::ObjectNew(Listener::ManagedClass()));
        listener->m_Id = id;
        listener->m_Reaction = reaction;
        listener->m_Group = group;
        return listener;
    }
    // D picks the delegate class and Method the handler, so one helper serves all three delegate
    // types. The handler's parameters have to match D's.
    template <class D, auto Method>
    static D* Handler(Listener* listener)
    {
        scripting::Exception* exception = nullptr;
        // The delegate is bound to this listener instance. The method record is found from the
        // member pointer and not from a name, so a renamed handler cannot silently select another
        // method.
        scripting::Delegate* handler = scripting::DelegateNew(
            D::ManagedClass(), listener, scripting::ClassFindMethodOf<Method>(Listener::ManagedClass()),
            &exception);
        // EXPECT is used because the function returns a value; the ASSERT macros return without
        // one and compile only in void functions.
        EXPECT_EQ(exception, nullptr);
        return static_cast<D*>(handler);
    }
    template <class D>
    static D* Combine(std::initializer_list<D*> parts)
    {
        // Starting from null makes the first part the initial delegate, and each further part is
        // appended. List order is therefore call order: {1, 2} runs listener 1 before listener 2.
        scripting::Delegate* result = nullptr;
        for (D* part : parts)
            result = scripting::DelegateCombine(result, part, nullptr);
        return static_cast<D*>(result);
    }

    // The engine's call: the entry point found by name on the class, invoked with the group, the
    // records' address and their count. The escaping exception's class name, or "".
    static std::string EngineSendEvents(CullingGroup* group, CullingGroupEvent* events, std::int32_t count)
    {
        // The count of 3 is part of the lookup, so a SendEvents with a different number of
        // parameters is not found.
        scripting::MethodRecord* method =
            scripting::ClassGetMethodFromName(CullingGroup::ManagedClass(), "SendEvents", 3);
        EXPECT_NE(method, nullptr);
        // A reference argument goes in as the object itself, a value argument as the address of
        // its value. The records' address is itself a value here, hence &events and not events.
        void* arguments[] = {group, &events, &count};
        scripting::Exception* exception = nullptr;
        // There is no target object, because SendEvents takes the group as its first argument. An
        // escaping exception comes back through the last parameter and does not unwind into the
        // test.
        scripting::RuntimeInvoke(method, nullptr, arguments, 3, &exception);
        return exception != nullptr ? scripting::ClassGetName(scripting::ObjectGetClass(exception)) : "";
    }

    // Stays false until SetUpTestSuite has registered both fakes, and SetUp checks it before each
    // test.
    static inline bool s_Registered = false;
};

std::vector<CullingGroupEvent> ThreeEvents()
{
    // Several states have the top bit set, which shows that the bytes arrive unsigned: 0x81 must
    // read 129 and 0xff must read 255, where signed bytes would give -127 and -1.
    return {{0, 0x00, 0x81}, {4, 0x81, 0x02}, {9, 0x7f, 0xff}};
}

TEST_F(CullingGroupEvents, EveryRecordReachesTheListenerByValueInOrder)
{
    CullingGroup* group = NewGroup(reinterpret_cast<void*>(0x10));
    group->m_OnStateChanged = Combine<CullingGroup::StateChanged>(
        {Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(1)),
         Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(2))});
    std::vector<CullingGroupEvent> events = ThreeEvents();
    EXPECT_EQ(EngineSendEvents(group, events.data(), 3), "");
    // The outer order is by record and the inner one by listener: both listeners get index 0
    // before either gets index 4, which makes six lines from three records.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:0,0,129", "2:0,0,129", "1:4,129,2", "2:4,129,2",
                                                 "1:9,127,255", "2:9,127,255"}));
    // The records are delivered in place and left as the engine wrote them.
    EXPECT_EQ(events[1].m_Index, 4);
    EXPECT_EQ(events[1].m_ThisState, 0x02);
}

TEST_F(CullingGroupEvents, NothingIsDeliveredWithoutAListenerOrRecords)
{
    // The records are valid throughout, so in each case below it is the missing listener, the
    // count or a null argument that decides the result.
    std::vector<CullingGroupEvent> events = ThreeEvents();
    CullingGroup* silent = NewGroup(reinterpret_cast<void*>(0x10));
    EXPECT_EQ(EngineSendEvents(silent, events.data(), 3), "") << "no listener";

    CullingGroup* group = NewGroup(reinterpret_cast<void*>(0x10));
    group->m_OnStateChanged = Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(1));
    EXPECT_EQ(EngineSendEvents(group, events.data(), 0), "");
    EXPECT_EQ(EngineSendEvents(group, nullptr, 0), "") << "the array is not read for an empty batch";
    // A negative count behaves like an empty batch: nothing is delivered and nothing is raised,
    // although the array and the listener are both there.
    EXPECT_EQ(EngineSendEvents(group, events.data(), -3), "");
    EXPECT_TRUE(Calls().empty());

    // A null group raises, unlike a group without a listener, which returns quietly.
    EXPECT_EQ(EngineSendEvents(nullptr, events.data(), 3), "NullReferenceException");
    // The counterpart of the empty batch above: with a count of 2 and a listener present the first
    // record has to be read, and the null address raises before any handler runs.
    EXPECT_EQ(EngineSendEvents(group, nullptr, 2), "NullReferenceException") << "no records behind the count";
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CullingGroupEvents, AListenerThatClearsTheFieldEndsTheBatch)
{
    CullingGroup* group = NewGroup(reinterpret_cast<void*>(0x10));
    // Both handlers of the combined delegate run for the record being delivered; the next record
    // finds no listener.
    group->m_OnStateChanged = Combine<CullingGroup::StateChanged>(
        {Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(
             NewListener(1, Reaction::kClearListener, group)),
         Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(2))});
    std::vector<CullingGroupEvent> events = ThreeEvents();
    EXPECT_EQ(EngineSendEvents(group, events.data(), 3), "");
    // Two of the six possible lines: listener 2 still gets index 0 after listener 1 has cleared
    // the field, and the records with index 4 and 9 reach nobody. The field must be read again for
    // each record for this to hold.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:0,0,129", "2:0,0,129"}));
    EXPECT_EQ(group->m_OnStateChanged, nullptr);
}

TEST_F(CullingGroupEvents, AListenersExceptionEndsTheBatchAndReachesTheEngine)
{
    CullingGroup* group = NewGroup(reinterpret_cast<void*>(0x10));
    group->m_OnStateChanged = Combine<CullingGroup::StateChanged>(
        {Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(1, Reaction::kThrow)),
         Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(2))});
    std::vector<CullingGroupEvent> events = ThreeEvents();
    EXPECT_EQ(EngineSendEvents(group, events.data(), 3), "InvalidOperationException");
    // One of six possible lines. Listener 1 records before it raises, and the exception skips
    // listener 2 as well as the two remaining records.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:0,0,129"})) << "later listeners and records do not run";
}

TEST_F(CullingGroupEvents, TheListenerTypeHasTheDelegateMembers)
{
    scripting::ClassRecord* type = CullingGroup::StateChanged::ManagedClass();
    EXPECT_STREQ(scripting::ClassGetName(type), "StateChanged");
    // The delegate type is nested in the group's class, so its plain name carries no trace of the
    // group and the declaring type has to be checked separately.
    EXPECT_EQ(scripting::ClassGetDeclaringType(type), CullingGroup::ManagedClass());
    EXPECT_NE(scripting::ClassGetMethodFromName(type, "Invoke", 1), nullptr);
    // Three parameters: the record, the callback and the state object. The call below passes null
    // for the last two.
    EXPECT_NE(scripting::ClassGetMethodFromName(type, "BeginInvoke", 3), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(type, "EndInvoke", 1), nullptr);

    // Begin-invoke runs the single handler with the boxed record; end-invoke ends it.
    auto* handler = Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(5));
    scripting::IAsyncResult* begun = handler->BeginInvoke(CullingGroupEvent{7, 1, 2}, nullptr, nullptr);
    ASSERT_NE(begun, nullptr);
    handler->EndInvoke(begun);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"5:7,1,2"}));

    // The record's fields, in order, as the engine lays them out.
    scripting::ClassRecord* record = scripting::ManagedClassOf<CullingGroupEvent>::Get();
    EXPECT_TRUE(scripting::ClassIsValueType(record));
    const char* names[] = {"m_Index", "m_PrevState", "m_ThisState"};
    // A four-byte index followed by two single bytes without padding between them: 0, 4 and 5.
    const std::size_t offsets[] = {0, 4, 5};
    scripting::FieldRecord* first = scripting::ClassGetFieldFromName(record, names[0]);
    ASSERT_NE(first, nullptr);
    for (std::size_t i = 0; i < 3; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(record, names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        // Measured from the first field, so the check holds whether or not the reported offsets
        // include an object header.
        EXPECT_EQ(scripting::FieldGetOffset(field) - scripting::FieldGetOffset(first), offsets[i])
            << names[i];
    }
}

// The two calls keep the texts the engine registers its natives under, byte for byte.
TEST_F(CullingGroupEvents, TheGroupsCallsKeepTheirTexts)
{
    // The fakes are registered under whatever Signature() returns, so they would bind even if the
    // text changed. Only a comparison with the literal text notices a change.
    EXPECT_STREQ(CullingGroup::s_DisposeInternal.Signature(), "RazezAraruz.CullingGroup::DisposeInternal()");
    EXPECT_STREQ(CullingGroup::s_FinalizerFailure.Signature(),
                 "RazezAraruz.CullingGroup::FinalizerFailure()");
}

// The listener's table rows: each registers its handler with the row's parameter types (this program
// has no row test of its own).
TEST_F(CullingGroupEvents, TheListenersRowsRegisterItsHandlers)
{
    // Collected in table order, so the final comparison checks the order of the rows as well as
    // their names.
    std::vector<std::string> handlers;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow* row = scripting::MemberRowAt(i);
        // The table holds the rows of the whole program, so other classes are skipped. Converting
        // to std::string compares the characters; comparing the two pointers would compare
        // addresses.
        if (std::string(row->className) != "Tests.CullingListener")
            continue;
        EXPECT_EQ(row->klass(), Listener::ManagedClass());
        EXPECT_NE(scripting::MemberRowMethod(*row), nullptr) << row->member;
        handlers.push_back(row->member);
    }
    EXPECT_EQ(handlers, (std::vector<std::string>{"OnStateChanged", "OnProbe", "OnDefault"}));
}

TEST_F(CullingGroupEvents, DisposeClearsTheHandleAndASecondDisposeRaises)
{
    CullingGroup* group = NewGroup(reinterpret_cast<void*>(0x20));
    auto* handler = Handler<CullingGroup::StateChanged, &Listener::OnStateChanged>(NewListener(1));
    group->m_OnStateChanged = handler;
    // Dispose hands the internal call the handle while it is still set, then clears it. That order
    // gives the first entry its 32 and the second call its null.
    group->Dispose();
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(group->m_OnStateChanged, handler) << "the listener is not cleared";
    EXPECT_EQ(RaisedClass([&] { group->Dispose(); }), "ArgumentNullException");
    EXPECT_EQ(g_Native.calls, (std::vector<std::string>{"DisposeInternal:32", "DisposeInternal:0"}));

    // A disposed group's finaliser reaches nothing; a live one reports the failure and keeps its handle.
    group->Finalize();
    // Still the two entries from Dispose: with a null handle Finalize makes no internal call.
    EXPECT_EQ(g_Native.calls.size(), 2u);
    CullingGroup* live = NewGroup(reinterpret_cast<void*>(0x30));
    live->Finalize();
    EXPECT_EQ(g_Native.calls.back(), "FinalizerFailure:48");
    EXPECT_EQ(live->m_Ptr, reinterpret_cast<void*>(0x30));
    live->m_Ptr = nullptr; // nothing native behind it
}

// ---- Reflection probe ----

// The engine's calls: the entry points found by name, the event value as a 32-bit integer.
std::string EngineProbeEvent(ReflectionProbe* probe, std::int32_t value)
{
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(ReflectionProbe::ManagedClass(), "CallReflectionProbeEvent", 2);
    EXPECT_NE(method, nullptr);
    // The event travels as the address of a 32-bit integer, the probe as the object pointer
    // itself, which may be null.
    void* arguments[] = {probe, &value};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(method, nullptr, arguments, 2, &exception);
    return exception != nullptr ? scripting::ClassGetName(scripting::ObjectGetClass(exception)) : "";
}
std::string EngineDefaultReflection(Cubemap* cubemap)
{
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(ReflectionProbe::ManagedClass(), "CallSetDefaultReflection", 1);
    EXPECT_NE(method, nullptr);
    // The argument array always has one element. A null cubemap is a null inside it, not a missing
    // argument.
    void* arguments[] = {cubemap};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(method, nullptr, arguments, 1, &exception);
    return exception != nullptr ? scripting::ClassGetName(scripting::ObjectGetClass(exception)) : "";
}

TEST_F(CullingGroupEvents, TheProbeFieldsAreStaticActionsNullUntilAssigned)
{
    // Both reads rely on the resets in SetUpTestSuite and TearDown, as the fields are shared by
    // the whole process.
    EXPECT_EQ(ReflectionProbe::GetReflectionProbeChanged(), nullptr);
    EXPECT_EQ(ReflectionProbe::GetDefaultReflectionSet(), nullptr);
    scripting::ClassRecord* probeClass = ReflectionProbe::ManagedClass();
    struct Case
    {
        const char* name;
        scripting::ClassRecord* type;
    };
    const Case cases[] = {{"reflectionProbeChanged", ReflectionProbeChangedAction::ManagedClass()},
                          {"defaultReflectionSet", DefaultReflectionSetAction::ManagedClass()}};
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(probeClass, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_TRUE(scripting::FieldIsStatic(field)) << c.name;
        // Comparing the field's class with the closed action class checks the type arguments too,
        // not just that the field holds some delegate.
        EXPECT_EQ(scripting::TypeGetClass(scripting::FieldGetType(field)), c.type) << c.name;
    }
    // Managed metadata names a generic type with a backquote and its number of type parameters, so
    // an action with two arguments is "Action`2".
    EXPECT_STREQ(scripting::ClassGetName(ReflectionProbeChangedAction::ManagedClass()), "Action`2");
    EXPECT_EQ(scripting::ClassGetGenericArgument(ReflectionProbeChangedAction::ManagedClass(), 1),
              scripting::ManagedClassOf<ReflectionProbeEvent>::Get());
    EXPECT_TRUE(scripting::ClassIsEnum(scripting::ManagedClassOf<ReflectionProbeEvent>::Get()));

    // Without listeners the entry points do nothing.
    EXPECT_EQ(EngineProbeEvent(nullptr, 0), "");
    EXPECT_EQ(EngineDefaultReflection(nullptr), "");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CullingGroupEvents, ProbeListenersReceiveTheProbeAndTheEventValue)
{
    auto* probe = static_cast<ReflectionProbe*>(scripting::ObjectNew(ReflectionProbe::ManagedClass()));
    ReflectionProbe::SetReflectionProbeChanged(Combine<ReflectionProbeChangedAction>(
        {Handler<ReflectionProbeChangedAction, &Listener::OnProbe>(NewListener(1)),
         Handler<ReflectionProbeChangedAction, &Listener::OnProbe>(NewListener(2))}));
    EXPECT_EQ(EngineProbeEvent(probe, 0), "");
    EXPECT_EQ(EngineProbeEvent(probe, 1), "");
    // Each event reaches both listeners before the next call starts, and the values 0 and 1 arrive
    // unchanged.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:probe,0", "2:probe,0", "1:probe,1", "2:probe,1"}));

    // A throwing listener stops the walk; the exception reaches the engine's invocation.
    Calls().clear();
    // The setter replaces the whole delegate. The new ids 3 and 4 would expose a leftover call to
    // listener 1 or 2.
    ReflectionProbe::SetReflectionProbeChanged(Combine<ReflectionProbeChangedAction>(
        {Handler<ReflectionProbeChangedAction, &Listener::OnProbe>(NewListener(3, Reaction::kThrow)),
         Handler<ReflectionProbeChangedAction, &Listener::OnProbe>(NewListener(4))}));
    EXPECT_EQ(EngineProbeEvent(probe, 1), "InvalidOperationException");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"3:probe,1"}));

    // Removed: nothing more.
    Calls().clear();
    ReflectionProbe::SetReflectionProbeChanged(nullptr);
    EXPECT_EQ(EngineProbeEvent(probe, 0), "");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CullingGroupEvents, DefaultReflectionListenersReceiveTheCubemap)
{
    auto* cubemap = static_cast<Cubemap*>(scripting::ObjectNew(Cubemap::ManagedClass()));
    ReflectionProbe::SetDefaultReflectionSet(
        Handler<DefaultReflectionSetAction, &Listener::OnDefault>(NewListener(1)));
    EXPECT_EQ(EngineDefaultReflection(cubemap), "");
    // Null is passed on and not filtered out: the listener runs and writes "1:null".
    EXPECT_EQ(EngineDefaultReflection(nullptr), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"1:cubemap", "1:null"}));

    Calls().clear();
    ReflectionProbe::SetDefaultReflectionSet(Combine<DefaultReflectionSetAction>(
        {Handler<DefaultReflectionSetAction, &Listener::OnDefault>(NewListener(2, Reaction::kThrow)),
         Handler<DefaultReflectionSetAction, &Listener::OnDefault>(NewListener(3))}));
    EXPECT_EQ(EngineDefaultReflection(cubemap), "InvalidOperationException");
    // Listener 2 records and then raises, so listener 3 has no line, just as with the probe's
    // action.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"2:cubemap"}));
}
} // namespace
