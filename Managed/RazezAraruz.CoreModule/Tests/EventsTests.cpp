// Events, calls and call lists: invocation order, changes during an invocation, nested invocations,
// destroyed targets, exceptions, the argument checks of the array form, persistent calls after
// deserialization and the allocation-free invocation of an unchanged event.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/Tests/EventsTestSupport.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/StackFrames.h"

namespace eventstests
{
namespace
{
using namespace RazezAraruz::Events;
using Strings = std::vector<std::string>;

// Makes the managed argument array that the calls' array form takes. Elements keep their order,
// and a null in the list becomes a null element, which several tests rely on.
scripting::Array* ObjectArray(std::initializer_list<scripting::Object*> elements)
{
    scripting::Array* array =
        scripting::ArrayNew(scripting::ObjectClass(), static_cast<std::intptr_t>(elements.size()), nullptr);
    std::size_t index = 0;
    for (scripting::Object* element : elements)
        scripting::ArraySetReference(array, index++, element);
    return array;
}

// The template argument alone decides the class of the box, so a test that needs an Int32 spells
// it out: Boxed<std::int32_t>(1), while Boxed(1.0f) makes a float box.
template <class T>
scripting::Object* Boxed(T value)
{
    return detail::Box<T>(value);
}

// The calls go in as r1, p1, r2 but must come out as p1, r1, r2: the two kinds are kept apart, and
// each keeps its own order of adding.
TEST_F(EventsTest, CallListPutsPersistentCallsFirstAndKeepsOneInvokeList)
{
    Recorder* recorder = NewRecorder(1);
    auto* list = EventCallList::New();
    auto* r1 = EventCall<>::New(recorder, MethodOf(recorder, "None"));
    auto* p1 = EventCall<>::New(recorder, MethodOf(recorder, "Act"));
    auto* r2 = EventCall<>::New(recorder, MethodOf(recorder, "None"));
    list->AddRuntimeCall(r1);
    list->AddPersistentCall(p1);
    list->AddRuntimeCall(r2);

    EventCallList::CallList* first = list->BuildInvokeList();
    ASSERT_EQ(first->m_Size, 3);
    EXPECT_EQ(first->Data()[0], p1);
    EXPECT_EQ(first->Data()[1], r1);
    EXPECT_EQ(first->Data()[2], r2);
    // Building again with nothing changed hands back the same list. The size is checked once more
    // because a refill without clearing would leave 6 entries.
    EXPECT_EQ(list->BuildInvokeList(), first);
    EXPECT_EQ(first->m_Size, 3);

    // The pointer held in first stays valid across the change. Adding touches only the runtime
    // calls; the next build refills that same list object in place, so every holder of the pointer
    // then sees 4 entries.
    auto* r3 = EventCall<>::New(recorder, MethodOf(recorder, "Act"));
    list->AddRuntimeCall(r3);
    EXPECT_EQ(first->m_Size, 3) << "adding never refills the list";
    EventCallList::CallList* refilled = list->BuildInvokeList();
    EXPECT_EQ(refilled, first);
    ASSERT_EQ(refilled->m_Size, 4);
    EXPECT_EQ(refilled->Data()[3], r3);
}

TEST_F(EventsTest, RemoveRuntimeCallsTakesEveryMatchAndNeverPersistentCalls)
{
    Recorder* recorder = NewRecorder(1);
    Recorder* other = NewRecorder(2);
    auto* list = EventCallList::New();
    list->AddPersistentCall(EventCall<>::New(recorder, MethodOf(recorder, "Act")));
    list->AddRuntimeCall(EventCall<>::New(recorder, MethodOf(recorder, "None")));
    list->AddRuntimeCall(EventCall<>::New(other, MethodOf(other, "None")));
    list->AddRuntimeCall(EventCall<>::New(recorder, MethodOf(recorder, "None")));
    list->BuildInvokeList();

    // Both the target and the method must match: the two calls on recorder go, and the call on
    // other stays although its method has the same name. The build just before means that the mark
    // seen afterwards comes from the removal.
    list->RemoveRuntimeCalls(recorder, MethodOf(recorder, "None"));
    EXPECT_EQ(list->m_RuntimeCalls->m_Size, 1);
    EXPECT_TRUE(list->m_NeedsRebuild);

    list->BuildInvokeList();
    // Only the persistent call has this target and method, so a removal that also searched the
    // persistent calls would be caught here.
    list->RemoveRuntimeCalls(recorder, MethodOf(recorder, "Act"));
    EXPECT_EQ(list->m_PersistentCalls->m_Size, 1);
    EXPECT_EQ(list->m_RuntimeCalls->m_Size, 1);
    EXPECT_TRUE(list->m_NeedsRebuild) << "a removal marks the list even when nothing matched";

    // Around the stack's record of matches (256 calls): the kept calls stay in their order.
    for (const std::int32_t count : {255, 256, 257, 600})
    {
        auto* many = EventCallList::New();
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Indexes 0, 3, 6 and so on get the target that is removed later, so removed and kept
            // calls alternate through the whole list and the kept ones have to move down over the
            // gaps.
            Recorder* target = i % 3 == 0 ? recorder : other;
            many->AddRuntimeCall(EventCall<>::New(target, MethodOf(target, "None")));
        }
        // The expected ends are read before the removal, while the indexes still fit. Index 0 is
        // removed, so index 1 is the first kept call.
        EventCallBase* firstKept = many->m_RuntimeCalls->Data()[1];
        // The last index is itself a multiple of 3 when count % 3 is 1, and then the call before
        // it is the last kept one. For 256, index 255 is removed and 254 is kept; for 257, index
        // 256 is kept.
        EventCallBase* lastKept = many->m_RuntimeCalls->Data()[count % 3 == 1 ? count - 2 : count - 1];
        many->RemoveRuntimeCalls(recorder, MethodOf(recorder, "None"));
        // The multiples of 3 below count number (count + 2) / 3. That removes 85 of 255, 86 of
        // 256, 86 of 257 and 200 of 600, leaving 170, 170, 171 and 400.
        ASSERT_EQ(many->m_RuntimeCalls->m_Size, count - (count + 2) / 3) << count;
        EXPECT_EQ(many->m_RuntimeCalls->Data()[0], firstKept) << count;
        EXPECT_EQ(many->m_RuntimeCalls->Data()[many->m_RuntimeCalls->m_Size - 1], lastKept) << count;
        for (std::int32_t i = 0; i < many->m_RuntimeCalls->m_Size; ++i)
            EXPECT_TRUE(many->m_RuntimeCalls->Data()[i]->Matches(other, MethodOf(other, "None"))) << count;
    }
}

TEST_F(EventsTest, PersistentListenerIsCalledBeforeRuntimeListenersInOrder)
{
    auto* event = DurezEvent<>::New();
    Recorder* persistent = NewRecorder(0);
    Recorder* first = NewRecorder(1);
    Recorder* second = NewRecorder(2);
    event->AddListener(CallbackOf<>(first, "Act"));
    // Added between the two runtime listeners, so it can come first only because of its kind and
    // not because of when it was added.
    AddPersistent(event, persistent, "Act", ListenerArgumentMode::None);
    event->AddListener(CallbackOf<>(second, "Act"));

    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"0:Act()", "1:Act()", "2:Act()"}));
}

TEST_F(EventsTest, ChangesDuringInvokeApplyFromTheNextInvoke)
{
    auto* event = DurezEvent<>::New();
    Recorder* adder = NewRecorder(1);
    Recorder* added = NewRecorder(2);
    Recorder* remover = NewRecorder(3);
    Recorder* last = NewRecorder(4);
    adder->m_Action = Action::kAddListener;
    adder->m_Event = event;
    adder->m_Other = added;
    remover->m_Action = Action::kRemoveSelf;
    remover->m_Event = event;
    event->AddListener(CallbackOf<>(adder, "Act"));
    event->AddListener(CallbackOf<>(remover, "Act"));
    event->AddListener(CallbackOf<>(last, "Act"));

    // The walk goes over the list as it was built at the start. The added recorder 2 is not
    // reached, and the removal of 3 neither stops its own call nor makes the walk skip 4.
    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "3:Act()", "4:Act()"}));
    Calls().clear();
    // Without this the second invoke would add recorder 2 again. The new listener stands after 4
    // because additions go to the end.
    adder->m_Action = Action::kRecord;
    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "4:Act()", "2:Act()"}));
}

// The outer walk begins over [1, 3] and shares its list object with the nested invoke, which
// refills it with three entries. The walk has to look at the size as it goes: had it kept the size
// 2 from the start, the last "2:Act()" would be missing.
TEST_F(EventsTest, NestedInvokeRefillsTheListAndTheOuterWalkGoesOn)
{
    auto* event = DurezEvent<>::New();
    Recorder* nester = NewRecorder(1);
    Recorder* added = NewRecorder(2);
    Recorder* last = NewRecorder(3);
    nester->m_Action = Action::kAddThenInvoke;
    nester->m_Event = event;
    nester->m_Other = added;
    event->AddListener(CallbackOf<>(nester, "Act"));
    event->AddListener(CallbackOf<>(last, "Act"));

    event->Invoke();
    // Outer: 1 (adds 2, invokes: 1, 3, 2), then the outer walk continues at index 1 over [1, 3, 2].
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "1:Act()", "3:Act()", "2:Act()", "3:Act()", "2:Act()"}));
}

TEST_F(EventsTest, DestroyedTargetsAreSkippedOthersAlwaysRun)
{
    auto* event = DurezEvent<>::New();
    Recorder* destroyed = NewRecorder(1);
    Recorder* alive = NewRecorder(2);
    // A target that is not an engine object has no native side that could be destroyed, so its
    // listener has to run without the alive test.
    auto* plain = static_cast<PlainTarget*>(scripting::ObjectNew(PlainTarget::ManagedClass()));
    event->AddListener(CallbackOf<>(destroyed, "Act"));
    event->AddListener(CallbackOf<>(plain, "None"));
    // CallbackOf finds the method through its target, so the delegate of a static listener is put
    // together by hand with a null target. That null must not be taken for a destroyed object.
    scripting::MethodRecord* staticMethod =
        scripting::ClassFindMethod(Recorder::ManagedClass(), "StaticNone", 0, 0);
    event->AddListener(static_cast<EngineParameterlessDelegate*>(
        scripting::DelegateNew(EngineParameterlessDelegate::ManagedClass(), nullptr, staticMethod, nullptr)));
    event->AddListener(CallbackOf<>(alive, "Act"));
    // Destroyed only after it was registered: the call was made over a live target and has to
    // notice the change when it is invoked.
    Destroy(destroyed);

    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"plain:None()", "static:StaticNone()", "2:Act()"}));
    EXPECT_EQ(event->m_Calls->m_RuntimeCalls->m_Size, 4) << "a skipped listener stays registered";
}

TEST_F(EventsTest, ListenerExceptionEndsTheInvoke)
{
    auto* event = DurezEvent<>::New();
    Recorder* thrower = NewRecorder(1);
    Recorder* after = NewRecorder(2);
    thrower->m_Action = Action::kThrow;
    event->AddListener(CallbackOf<>(thrower, "Act"));
    event->AddListener(CallbackOf<>(after, "Act"));

    // The thrower records its call before it raises. The exception leaves Invoke unchanged and
    // reaches the caller, and the listeners after it are not called.
    EXPECT_EQ(RaisedClass([&] { event->Invoke(); }), scripting::InvalidOperationException::ManagedClass());
    EXPECT_EQ(Calls(), (Strings{"1:Act()"}));
}

// Frames pushed around an invocation, to run it deeper than the recorded frames.
void InvokeAtDepth(std::size_t extraFrames, scripting::MethodRecord* method, DurezEvent<>* event)
{
    if (extraFrames == 0)
    {
        event->Invoke();
        return;
    }
    // The scope of each level stays open during the recursive call, so the event runs with
    // extraFrames more frames, each naming the same method. They are closed one by one on the way
    // back, also when an exception passes through.
    scripting::ManagedFrameScope frame(method);
    InvokeAtDepth(extraFrames - 1, method, event);
}

TEST_F(EventsTest, EachListenerIsTheInnermostFrameWhileItRunsAndTheDepthComesBack)
{
    auto* event = DurezEvent<>::New();
    Recorder* first = NewRecorder(1);
    Recorder* second = NewRecorder(2);
    first->m_Action = Action::kRecordFrame;
    second->m_Action = Action::kRecordFrame;
    event->AddListener(CallbackOf<>(first, "Act"));
    event->AddListener(CallbackOf<>(second, "Act"));

    // The expected depth is relative to the frames already open here. A listener runs exactly one
    // deeper, so Invoke adds no frame of its own, and the second listener sees the same depth as
    // the first.
    const std::size_t depth = scripting::ThreadFrameDepth();
    const std::string inner = ":" + std::to_string(depth + 1);
    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "frame:Act" + inner, "2:Act()", "frame:Act" + inner}));
    EXPECT_EQ(scripting::ThreadFrameDepth(), depth);

    // Beyond the recorded frames a listener is counted, and the deepest recorded frame is left as it was.
    Calls().clear();
    // A method other than Act, so that the record can tell the marker frames from a listener's
    // frame.
    scripting::MethodRecord* marker = MethodOf(first, "None")->m_Handle;
    // Brings the depth around the invoke to kMaxRecordedFrames + 2 whatever it was before, and the
    // listener to kMaxRecordedFrames + 3. Its frame is then counted but not recorded, so the
    // innermost recorded method reads "None" while the depth still goes up by one.
    const std::size_t extra = scripting::kMaxRecordedFrames + 2 - depth;
    InvokeAtDepth(extra, marker, event);
    const std::string deep = ":" + std::to_string(depth + extra + 1);
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "frame:None" + deep, "2:Act()", "frame:None" + deep}));
    EXPECT_EQ(scripting::ThreadFrameDepth(), depth);

    // A listener's exception puts the depth back too.
    Recorder* thrower = NewRecorder(3);
    thrower->m_Action = Action::kThrow;
    event->AddListener(CallbackOf<>(thrower, "Act"));
    // The two earlier listeners run to their end first; the exception then starts inside the third
    // one's frame, which has to be closed while it unwinds.
    EXPECT_EQ(RaisedClass([&] { event->Invoke(); }), scripting::InvalidOperationException::ManagedClass());
    EXPECT_EQ(scripting::ThreadFrameDepth(), depth);
}

TEST_F(EventsTest, ASlotWrittenDirectlyCallsTheDelegateItHolds)
{
    // The call remembers the delegate it last prepared; a slot written past its members (as a field
    // write does) must call what the slot holds now, with the full test of its target.
    Recorder* first = NewRecorder(1);
    Recorder* second = NewRecorder(2);
    auto* call = EventCall<>::New(CallbackOf<>(first, "Act"));
    call->InvokeTyped();
    // Replaces the delegate without AddCallback or RemoveCallback, so nothing tells the call that
    // what it prepared for the first delegate is out of date.
    call->m_Callback = CallbackOf<>(second, "Act");
    call->InvokeTyped();
    // The third InvokeTyped must add nothing to the record. The fourth shows that a skipped call
    // does not disable the slot: a delegate with a live target runs again.
    Destroy(second);
    call->InvokeTyped();
    call->m_Callback = CallbackOf<>(first, "None");
    call->InvokeTyped();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "2:Act()", "1:None()"}));
}

TEST_F(EventsTest, AddListenerWithNullRaisesAndAddsNothing)
{
    auto* event = DurezEvent<float>::New();
    Recorder* recorder = NewRecorder(1);
    event->AddListener(CallbackOf<float>(recorder, "TakeFloat"));
    // The null is refused before any call is stored, so the event keeps its one listener and
    // remains usable.
    EXPECT_EQ(RaisedClass([&] { event->AddListener(nullptr); }),
              scripting::ArgumentNullException::ManagedClass());
    EXPECT_EQ(event->m_Calls->m_RuntimeCalls->m_Size, 1);
    event->Invoke(1.5f);
    EXPECT_EQ(Calls(), (Strings{"1:TakeFloat(1.5)"}));
    // Removing null raises a different class from adding null: NullReferenceException here,
    // ArgumentNullException above.
    EXPECT_EQ(RaisedClass([&] { event->RemoveListener(nullptr); }),
              scripting::NullReferenceException::ManagedClass());
}

TEST_F(EventsTest, PersistentModesInAFloatEvent)
{
    struct Case
    {
        ListenerArgumentMode mode;
        const char* method;
        const char* expected;
    };
    const Case cases[] = {
        {ListenerArgumentMode::Int, "TakeInt", "1:TakeInt(5)"},
        {ListenerArgumentMode::None, "None", "1:None()"},
        {ListenerArgumentMode::FromEvent, "TakeFloat", "1:TakeFloat(2.5)"},
        {ListenerArgumentMode::Float, "TakeFloat", "1:TakeFloat(0.25)"},
        {ListenerArgumentMode::Bool, "TakeBool", "1:TakeBool(true)"},
        {ListenerArgumentMode::String, "TakeString", "1:TakeString(stored)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Calls().clear();
        auto* event = DurezEvent<float>::New();
        Recorder* recorder = NewRecorder(1);
        PersistentListener* listener = AddPersistent(event, recorder, c.method, c.mode);
        // All four stored values are set in every case, and the numbers differ from the invoked
        // 2.5, so the text received shows which source the mode read: 5 or 0.25 from the listener,
        // 2.5 only for FromEvent.
        listener->m_Arguments->m_IntArgument = 5;
        listener->m_Arguments->m_FloatArgument = 0.25f;
        listener->m_Arguments->m_BoolArgument = true;
        listener->m_Arguments->m_StringArgument = scripting::StringNew("stored");
        event->Invoke(2.5f);
        EXPECT_EQ(Calls(), (Strings{c.expected}));
    }
}

TEST_F(EventsTest, FromEventInAnIntEventPassesTheInvokedValue)
{
    auto* event = DurezEvent<std::int32_t>::New();
    Recorder* recorder = NewRecorder(1);
    AddPersistent(event, recorder, "TakeInt", ListenerArgumentMode::FromEvent);
    event->Invoke(42);
    EXPECT_EQ(Calls(), (Strings{"1:TakeInt(42)"}));

    auto* pair = DurezEvent<std::int32_t, bool>::New();
    AddPersistent(pair, recorder, "TakeIntAndBool", ListenerArgumentMode::FromEvent);
    // The stored int is left unset here, so the listener gets 0 and not the invoked 7. A mode with
    // a stored argument also needs only a one-parameter method, although the event has two.
    AddPersistent(pair, recorder, "TakeInt", ListenerArgumentMode::Int);
    Calls().clear();
    pair->Invoke(7, true);
    EXPECT_EQ(Calls(), (Strings{"1:TakeIntAndBool(7,true)", "1:TakeInt(0)"}));
}

TEST_F(EventsTest, AfterDeserializeEachPersistentListenerIsCalledOnce)
{
    auto* event = DurezEvent<>::New();
    Recorder* first = NewRecorder(1);
    Recorder* second = NewRecorder(2);
    AddPersistent(event, first, "Act", ListenerArgumentMode::None);
    event->AddListener(CallbackOf<>(second, "Act"));
    // Invoked once before the deserialization so that the call of the persistent listener already
    // exists. A rebuild that added to the old calls instead of replacing them would then show
    // "1:Act()" twice in one invoke.
    event->Invoke();
    Calls().clear();

    event->OnAfterDeserialize();
    EXPECT_TRUE(event->m_PersistentCallsDirty);
    // The first invoke rebuilds the persistent calls and the second must not do so again. The
    // runtime listener lives through the rebuild and still comes after the persistent one.
    event->Invoke();
    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "2:Act()", "1:Act()", "2:Act()"}));
}

TEST_F(EventsTest, UnchangedInvokeAllocatesNothing)
{
    auto* event = DurezEvent<float>::New();
    Recorder* recorders[4] = {NewRecorder(1), NewRecorder(2), NewRecorder(3), NewRecorder(4)};
    for (Recorder* recorder : recorders)
        event->AddListener(CallbackOf<float>(recorder, "TakeFloat"));
    // One invoke ahead of the measurement, so that what is made on first use, such as the filled
    // invoke list, is not counted.
    event->Invoke(1.0f);
    Calls().clear();
    Calls().reserve(4 * 2000);

    // The counter moves per free-list refill: many repetitions show any steady allocation.
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
        event->Invoke(1.0f);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), before);
    EXPECT_EQ(Calls().size(), 4u * 2000u);

    // The same count sees a box per call.
    const std::size_t boxedBefore = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
        Boxed(1.0f);
    EXPECT_GT(scripting::HeapAllocatedBytes(), boxedBefore);
}

// Removing a listener asks the event's own calls directly: nothing is allocated (a view's teardown
// in a frame), and a call of another class is still asked through its Matches.
TEST_F(EventsTest, RemovingAListenerFromAnEventOfItsOwnCallsAllocatesNothing)
{
    auto* event = DurezEvent<float>::New();
    Recorder* recorders[4] = {NewRecorder(1), NewRecorder(2), NewRecorder(3), NewRecorder(4)};
    for (Recorder* recorder : recorders)
        event->AddListener(CallbackOf<float>(recorder, "TakeFloat"));
    // Made before the counter is read, because the recorder and the delegate are allocations
    // themselves. Recorder 5 is never registered, so each removal has to ask all four calls and
    // finds no match.
    auto* absent = CallbackOf<float>(NewRecorder(5), "TakeFloat");
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
        event->RemoveListener(absent);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), before);
    // A newly made delegate removes the listener: target and method are compared, not the identity
    // of the delegate.
    event->RemoveListener(CallbackOf<float>(recorders[2], "TakeFloat"));
    ASSERT_EQ(event->m_Calls->m_RuntimeCalls->m_Size, 3);
    Calls().clear();
    event->Invoke(2.0f);
    EXPECT_EQ(Calls().size(), 3u);

    // A parameterless call on the same event is of another class: its Matches decides.
    event->AddRuntimeCall(EventCall<>::New(recorders[0], MethodOf(recorders[0], "Act")));
    event->RemoveListener(CallbackOf<float>(recorders[0], "TakeFloat"));
    EXPECT_EQ(event->m_Calls->m_RuntimeCalls->m_Size, 3) << "only the typed call of the method goes";
}

TEST_F(EventsTest, RemovingAnUnknownListenerChangesNothingButRefills)
{
    auto* event = DurezEvent<>::New();
    Recorder* recorder = NewRecorder(1);
    event->AddListener(CallbackOf<>(recorder, "Act"));
    event->Invoke();
    // The target is registered but with another method, so nothing matches. The list is still
    // marked for a refill, and the refill must bring back the same listener.
    event->RemoveListener(CallbackOf<>(recorder, "None"));
    EXPECT_TRUE(event->m_Calls->m_NeedsRebuild);
    Calls().clear();
    event->Invoke();
    EXPECT_EQ(Calls(), (Strings{"1:Act()"}));
}

TEST_F(EventsTest, ToStringEndsWithTheFullTypeName)
{
    auto* event = DurezEvent<>::New();
    std::string text;
    scripting::StringToUtf8(event->ToString(), text);
    const std::string name = "RazezAraruz.Events.DurezEvent";
    // Stops the test here if the text is too short; the unsigned subtraction below would wrap
    // round and substr would throw. The added 1 is for the space before the name.
    ASSERT_GE(text.size(), name.size() + 1);
    EXPECT_EQ(text.substr(text.size() - name.size() - 1), " " + name);
}

struct ArrayCase
{
    // Also selects the arguments: the test body compares this text to choose the array, and the
    // test's own name is made from it. A renamed case that no branch knows would run with a null
    // array.
    const char* name;
    bool destroyTarget;
    // A function and not the class record itself, because the cases are made when the tests are
    // registered, before the suite's set-up has warmed up the classes.
    scripting::ClassRecord* (*raised)();
    const char* expectedCall; // null: no call
};

class ValidatingArrayInvoke : public EventsTest, public ::testing::WithParamInterface<ArrayCase>
{
};

// Fits the place of a ManagedClass function for cases that raise nothing; null is also what
// RaisedClass gives when the call returns.
scripting::ClassRecord* NoException()
{
    return nullptr;
}

TEST_P(ValidatingArrayInvoke, ChecksCountTypeAndNull)
{
    const ArrayCase& c = GetParam();
    Recorder* recorder = NewRecorder(1);
    auto* call = EventCall<std::int32_t>::New(recorder, MethodOf(recorder, "TakeInt"));
    // The call is built over the live target first. With a null element a live target raises, but
    // a destroyed one returns quietly, so the alive test comes before the element is unboxed.
    if (c.destroyTarget)
        Destroy(recorder);
    // Stays null for the case "null array", which has no branch below.
    scripting::Array* arguments = nullptr;
    const std::string name = c.name;
    if (name == "two elements")
        arguments = ObjectArray({Boxed<std::int32_t>(1), Boxed<std::int32_t>(2)});
    else if (name == "boxed float")
        arguments = ObjectArray({Boxed(1.0f)});
    else if (name.rfind("null element", 0) == 0)
        arguments = ObjectArray({nullptr});
    else if (name == "boxed int")
        arguments = ObjectArray({Boxed<std::int32_t>(9)});
    EXPECT_EQ(RaisedClass([&] { call->Invoke(arguments); }), c.raised());
    EXPECT_EQ(Calls(), c.expectedCall != nullptr ? Strings{c.expectedCall} : Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidatingArrayInvoke,
    ::testing::Values(
        ArrayCase{"two elements", false, &scripting::ArgumentException::ManagedClass, nullptr},
        ArrayCase{"boxed float", false, &scripting::ArgumentException::ManagedClass, nullptr},
        ArrayCase{"null element alive", false, &scripting::NullReferenceException::ManagedClass, nullptr},
        ArrayCase{"null element destroyed", true, &NoException, nullptr},
        ArrayCase{"null array", false, &scripting::NullReferenceException::ManagedClass, nullptr},
        ArrayCase{"boxed int", false, &NoException, "1:TakeInt(9)"}),
    [](const ::testing::TestParamInfo<ArrayCase>& info)
    {
        // GoogleTest takes only letters, digits and underscores in a test name, so "null element
        // alive" becomes "null_element_alive".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(EventsTest, ReferenceCallPassesNullAndFixedCallAlwaysPassesItsValue)
{
    Recorder* recorder = NewRecorder(1);
    auto* strings = EventCall<scripting::String*>::New(recorder, MethodOf(recorder, "TakeString"));
    // Null is a valid value for a reference parameter, unlike the int parameter above, where a
    // null element raises. A box of another class is still refused.
    strings->Invoke(ObjectArray({nullptr}));
    EXPECT_EQ(RaisedClass([&] { strings->Invoke(ObjectArray({Boxed<std::int32_t>(1)})); }),
              scripting::ArgumentException::ManagedClass());

    // The value 7 is set at construction and whatever the caller passes is ignored: the 3, an
    // array of the wrong length and class, and even a null array. The count and type checks of
    // EventCall do not apply here.
    auto* fixed = FixedArgumentCall<std::int32_t>::New(recorder, MethodOf(recorder, "TakeInt"), 7);
    fixed->InvokeTyped(3);
    fixed->Invoke(ObjectArray({Boxed(1.0f), nullptr, nullptr}));
    fixed->Invoke(nullptr);

    auto* parameterless = EventCall<>::New(recorder, MethodOf(recorder, "None"));
    parameterless->Invoke(ObjectArray({nullptr, nullptr}));
    parameterless->Invoke(nullptr);
    EXPECT_EQ(Calls(), (Strings{"1:TakeString(null)", "1:TakeInt(7)", "1:TakeInt(7)", "1:TakeInt(7)",
                                "1:None()", "1:None()"}));
}

TEST_F(EventsTest, CallConstructionChecksTargetThenMethod)
{
    Recorder* recorder = NewRecorder(1);
    scripting::MethodInfo* method = MethodOf(recorder, "None");
    // The first row passes null for both, so the name "target" in the exception shows that the
    // target is checked before the method.
    for (auto [target, info, param] :
         {std::tuple<scripting::Object*, scripting::MethodInfo*, const char*>{nullptr, nullptr, "target"},
          {recorder, nullptr, "method"}})
    {
        try
        {
            EventCall<>::New(target, info);
            // Reached only when New returned; without it a missing exception would let the test
            // pass.
            ADD_FAILURE() << "no exception for " << param;
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            EXPECT_EQ(scripting::ObjectGetClass(carrier.Get()),
                      scripting::ArgumentNullException::ManagedClass());
            EXPECT_EQ(ParamNameOf(carrier.Get()), param);
        }
    }
    // Construction refuses only a null reference, so a destroyed target is accepted. The method
    // was looked up while the object was alive, and the invoke then does nothing.
    Destroy(recorder);
    auto* call = EventCall<>::New(recorder, method);
    call->Invoke(nullptr);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventsTest, MethodThatDoesNotFitTheDelegateIsRefused)
{
    Recorder* recorder = NewRecorder(1);
    struct Case
    {
        const char* method;
        bool fits;
    };
    // The parameters must agree exactly for values: a float is neither widened to double nor boxed
    // for an object parameter, and a method without parameters does not fit either.
    for (const Case& c : {Case{"TakeFloat", true}, Case{"TakeInt", false}, Case{"TakeDouble", false},
                          Case{"TakeAny", false}, Case{"None", false}})
    {
        SCOPED_TRACE(c.method);
        scripting::ClassRecord* raised =
            RaisedClass([&] { EventCall<float>::New(recorder, MethodOf(recorder, c.method)); });
        EXPECT_EQ(raised, c.fits ? nullptr : scripting::ArgumentException::ManagedClass());
    }
    // References bind by assignability: a Recorder argument to an engine-object parameter.
    EXPECT_EQ(RaisedClass([&] { EventCall<Recorder*>::New(recorder, MethodOf(recorder, "TakeObject")); }),
              nullptr);
    // The other direction is refused at construction, since the event could pass an engine object
    // that is not a Recorder.
    EXPECT_EQ(
        RaisedClass([&]
                    { EventCall<RazezAraruz::Object*>::New(recorder, MethodOf(recorder, "TakeRecorder")); }),
        scripting::ArgumentException::ManagedClass());
}

TEST_F(EventsTest, CallbackSlotCombinesAndRemoves)
{
    Recorder* first = NewRecorder(1);
    Recorder* second = NewRecorder(2);
    auto* call = EventCall<>::New(CallbackOf<>(first, "Act"));
    // Both delegates now share the one slot of a single call, so one InvokeTyped runs them in the
    // order they were added.
    call->AddCallback(CallbackOf<>(second, "Act"));
    call->InvokeTyped();
    call->RemoveCallback(CallbackOf<>(first, "Act"));
    call->InvokeTyped();
    EXPECT_EQ(Calls(), (Strings{"1:Act()", "2:Act()", "2:Act()"}));
    EXPECT_TRUE(call->MatchesTarget(second, MethodOf(second, "Act")));
    EXPECT_FALSE(call->MatchesTarget(first, MethodOf(first, "Act")));

    // An empty slot is accepted at construction and raises only on use. MatchesTarget raises as
    // well and does not answer false, so code that searches calls must not meet an empty one.
    auto* empty = EventCall<>::New(static_cast<EngineParameterlessDelegate*>(nullptr));
    EXPECT_EQ(RaisedClass([&] { empty->InvokeTyped(); }), scripting::NullReferenceException::ManagedClass());
    EXPECT_EQ(RaisedClass([&] { empty->MatchesTarget(first, MethodOf(first, "Act")); }),
              scripting::NullReferenceException::ManagedClass());
}
} // namespace
} // namespace eventstests
