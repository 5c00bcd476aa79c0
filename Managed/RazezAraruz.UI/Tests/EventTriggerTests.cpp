// The event trigger: its list made on first read, each kind reaching the entries of its own kind
// in list order, the trigger taking every upward search (a press's drag target), and a raising
// listener logged while the other entries and receivers still run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
namespace R = RazezAraruz;
namespace es = RazezAraruz::EventSystems;
using es::EventDispatch;
using es::EventKind;
using es::EventTrigger;
using es::TriggerEntry;
using es::TriggerKind;

// "<tag>" for each callback run, with the record it got.
std::vector<std::string> g_Runs;
// Kept just to compare addresses, so that a test can tell that the listener got the very record
// that was sent. TearDown resets it, so no pointer to an old record remains.
es::UIEventRecord* g_LastRecord = nullptr;
// One constant for both the raise and the log check, so the text looked for cannot drift from the
// text raised.
constexpr const char* kListenerFailure = "trigger listener failed";

// A listener target: records its tag, and raises when told to.
struct TriggerSink : scripting::Object
{
    SCRIPTING_OBJECT(TriggerSink, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TriggerSink.members.inc"
};

// AddEntry looks this method up by the string "Take" with one parameter, so its name and signature
// must stay in step with that call.
inline void TriggerSink::Take(es::UIEventRecord* record)
{
    // The tag is recorded before the raise, so a failing listener still leaves its mark: tag 1
    // appears in the log of runs even though its listener raises.
    g_Runs.push_back(std::to_string(m_Tag));
    g_LastRecord = record;
    if (m_Throws)
        scripting::Raise(
            scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), kListenerFailure));
}

// A drag, scroll and click receiver on an ancestor.
struct AncestorProbe : es::UIComponent
{
    // Placed above a trigger to catch events that climb past it. Its texts start with "ancestor",
    // so they cannot be mistaken for a sink's numeric tag.
    SCRIPTING_OBJECT(AncestorProbe, es::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/AncestorProbe.members.inc"
};

inline void AncestorProbe::HandleDragStart(es::PointerEventRecord*)
{
    g_Runs.push_back("ancestor begin drag");
}
inline void AncestorProbe::HandleDrag(es::PointerEventRecord*)
{
    g_Runs.push_back("ancestor drag");
}
inline void AncestorProbe::HandleScroll(es::PointerEventRecord*)
{
    g_Runs.push_back("ancestor scroll");
}
inline void AncestorProbe::HandlePointerClick(es::PointerEventRecord*)
{
    g_Runs.push_back("ancestor click");
}

// Every dispatcher kind with the trigger kind it runs.
const struct
{
    // The tests index this table up to es::kEventKindCount, so it needs a row for each dispatcher
    // kind. A missing row would make those loops read past its end.
    EventKind event;
    TriggerKind trigger;
} kKinds[] = {
    {EventKind::kPointerEnter, TriggerKind::PointerEnter},
    {EventKind::kPointerExit, TriggerKind::PointerExit},
    {EventKind::kPointerDown, TriggerKind::PointerDown},
    {EventKind::kPointerUp, TriggerKind::PointerUp},
    {EventKind::kPointerClick, TriggerKind::PointerClick},
    {EventKind::kDragCandidate, TriggerKind::DragCandidate},
    {EventKind::kDragStart, TriggerKind::DragStart},
    {EventKind::kDrag, TriggerKind::Drag},
    {EventKind::kDragEnd, TriggerKind::DragEnd},
    {EventKind::kDrop, TriggerKind::Drop},
    {EventKind::kScroll, TriggerKind::Scroll},
    {EventKind::kSelectionUpdate, TriggerKind::SelectionUpdate},
    {EventKind::kSelect, TriggerKind::Select},
    {EventKind::kDeselect, TriggerKind::Deselect},
    {EventKind::kMove, TriggerKind::Move},
    {EventKind::kSubmit, TriggerKind::Submit},
    {EventKind::kCancel, TriggerKind::Cancel},
};

class EventTriggerTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Runs.clear();
        // Event records are created for an event system, so one must exist before RecordFor or a
        // test body makes a record.
        NewEventSystem();
    }
    void TearDown() override
    {
        std::vector<std::string>().swap(g_Runs);
        g_LastRecord = nullptr;
        UITest::TearDown();
    }
    // A new entry of the kind whose callback runs a sink of the tag.
    static TriggerEntry* AddEntry(EventTrigger* trigger, TriggerKind kind, std::int32_t tag,
                                  bool throws = false)
    {
        // Makes a separate sink for each entry, so the tag in g_Runs identifies the entry that ran
        // and not just its kind.
        TriggerEntry* entry = TriggerEntry::New();
        // A new entry starts as PointerClick, so the kind has to be set explicitly for the others.
        entry->kind = kind;
        auto* sink = static_cast<TriggerSink*>(scripting::ObjectNew(TriggerSink::ManagedClass()));
        sink->m_Tag = tag;
        sink->m_Throws = throws;
        using Listener = R::Events::EngineDelegate<es::UIEventRecord*>;
        scripting::MethodRecord* take =
            scripting::ClassGetMethodFromName(TriggerSink::ManagedClass(), "Take", 1);
        // The delegate is bound to this sink and takes a UIEventRecord, the base type, so the same
        // Take serves pointer and move records as well.
        entry->callback->AddListener(
            static_cast<Listener*>(scripting::DelegateNew(Listener::ManagedClass(), sink, take, nullptr)));
        // Appended at the end, so the order of AddEntry calls is the order in which entries of one
        // kind are expected to run.
        trigger->get_triggers()->Add(entry);
        return entry;
    }
    // A record of the class the kind is delivered with.
    es::UIEventRecord* RecordFor(EventKind kind)
    {
        // The dispatcher names the class that belongs to the kind, so this helper keeps no second
        // table. Kinds with neither a pointer nor a move record fall through to the base record.
        scripting::ClassRecord* recordClass = es::RecordClassOf(kind);
        if (recordClass == es::PointerEventRecord::ManagedClass())
            return es::PointerEventRecord::New(System());
        if (recordClass == es::MoveEventRecord::ManagedClass())
            return es::MoveEventRecord::New(System());
        return es::UIEventRecord::New(System());
    }
    // The test's event system (the fixture keeps no managed reference).
    static es::EventSystem* System() { return es::EventSystem::get_current(); }
};

// Every kind sent once to a trigger (the dispatcher's first use of each kind, each record class and
// the entry events), a raising listener and a wrong record, before the first test.
class TriggerWarmUp : public WarmUpRun<EventTriggerTest>
{
protected:
    void Exercise() override
    {
        auto* trigger = AddScriptTo<EventTrigger>(NewObject("Trigger"));
        if (trigger == nullptr)
            return;
        // All entries share tag 0, as nobody reads the runs here. Only the click entry raises,
        // which takes the failure path once.
        for (const auto& kind : kKinds)
            AddEntry(trigger, kind.trigger, 0, kind.event == EventKind::kPointerClick);
        // Holds the messages that the raising listener and the mismatched record below produce on
        // purpose.
        LogCapture log;
        for (const auto& kind : kKinds)
            EventDispatch::Send(trigger->get_gameObject(), RecordFor(kind.event),
                                EventDispatch::CallOf(kind.event));
        // A base record where a move record is wanted: exercises the failed conversion that a
        // later test relies on.
        EventDispatch::Send(trigger->get_gameObject(), es::UIEventRecord::New(System()),
                            EventDispatch::CallOf(EventKind::kMove));
        EventDispatch::FindHandlerUpward(trigger->get_gameObject(), EventKind::kDrag);
    }
};
void WarmUpTrigger()
{
    TriggerWarmUp warm;
    warm.Run();
}
// Registration happens while this constant is initialised, ahead of the first test; the value
// itself has no reader.
[[maybe_unused]] const bool g_TriggerWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpTrigger);

TEST_F(EventTriggerTest, AFreshTriggerHasAnEmptyListAndANewEntryReactsToClicks)
{
    auto* trigger = AddScriptTo<EventTrigger>(NewObject("Trigger"));
    ASSERT_NE(trigger, nullptr);
    EventTrigger::EntryList* list = trigger->get_triggers();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_Size, 0);
    EXPECT_EQ(trigger->get_triggers(), list) << "made once";
    EXPECT_EQ(trigger->get_delegates(), list) << "the obsolete name reads the same list";
    // Null does not stick: the next read finds no list and makes a new one, different from the
    // first.
    trigger->set_triggers(nullptr);
    EXPECT_NE(trigger->get_triggers(), nullptr);
    EXPECT_NE(trigger->get_triggers(), list);

    TriggerEntry* entry = TriggerEntry::New();
    // These are the defaults of a new entry: it listens for clicks and already has a callback
    // event, so a listener can be added at once.
    EXPECT_EQ(entry->kind, TriggerKind::PointerClick);
    EXPECT_NE(entry->callback, nullptr);

    // Stored data under the former name loads into the list.
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(EventTrigger::ManagedClass(), "m_Delegates");
    ASSERT_NE(field, nullptr);
    scripting::Array* former =
        scripting::FieldGetCustomAttributes(field, R::FormerlySerializedAsAttribute::ManagedClass());
    // Exactly one former name is expected, which also makes reading element 0 below valid.
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    std::string oldName;
    scripting::StringToUtf8(
        static_cast<R::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0))
            ->get_oldName(),
        oldName);
    EXPECT_EQ(oldName, "delegates");
}

TEST_F(EventTriggerTest, EachKindRunsItsOwnEntriesInListOrder)
{
    auto* trigger = AddScriptTo<EventTrigger>(NewObject("Trigger"));
    ASSERT_NE(trigger, nullptr);
    // Two entries of each kind around one entry without a callback.
    for (std::int32_t i = 0; i < es::kEventKindCount; ++i)
    {
        // Tags encode the kind and the pass: for i=3 this entry has tag 103 and the one from the
        // second loop 203.
        AddEntry(trigger, kKinds[i].trigger, 100 + i);
        TriggerEntry* empty = TriggerEntry::New();
        empty->kind = kKinds[i].trigger;
        // An entry without a callback must be passed over quietly; the entry of the same kind
        // behind it still has to run.
        empty->callback = nullptr;
        trigger->get_triggers()->Add(empty);
    }
    // A second pass, so that the two entries of a kind are separated by those of other kinds.
    // Running in list order then means filtering the whole list, not taking one adjacent group.
    for (std::int32_t i = 0; i < es::kEventKindCount; ++i)
        AddEntry(trigger, kKinds[i].trigger, 200 + i);

    for (std::int32_t i = 0; i < es::kEventKindCount; ++i)
    {
        SCOPED_TRACE(i);
        // Cleared for each kind, so the comparison below also fails if an entry of another kind
        // ran.
        g_Runs.clear();
        es::UIEventRecord* record = RecordFor(kKinds[i].event);
        EXPECT_TRUE(
            EventDispatch::Send(trigger->get_gameObject(), record, EventDispatch::CallOf(kKinds[i].event)));
        EXPECT_EQ(g_Runs, (std::vector<std::string>{std::to_string(100 + i), std::to_string(200 + i)}));
        // The same object is passed through, not a copy, so what a listener writes to the record
        // can be seen by the sender.
        EXPECT_EQ(g_LastRecord, record);
    }
}

TEST_F(EventTriggerTest, ATriggerTakesEveryUpwardSearchBeforeItsAncestors)
{
    R::GameObject* scroll = NewObject("Scroll");
    ASSERT_NE(AddScriptTo<AncestorProbe>(scroll), nullptr);
    R::GameObject* item = NewObject("Item", scroll);
    auto* trigger = AddScriptTo<EventTrigger>(item);
    ASSERT_NE(trigger, nullptr);
    AddEntry(trigger, TriggerKind::PointerClick, 1);

    // The trigger has an entry for clicks alone, yet it is found for every kind. Having the
    // component counts as handling the event, whatever its list holds.
    for (const auto& kind : kKinds)
        EXPECT_EQ(EventDispatch::FindHandlerUpward(item, kind.event), item) << static_cast<int>(kind.event);
    // A press's drag goes to the trigger, which has nothing for it: nothing reaches the scroll view.
    es::PointerEventRecord* record = es::PointerEventRecord::New(System());
    // Drag start, drag and scroll are all handled by the ancestor probe, so an event that climbed
    // on would leave an "ancestor" text in g_Runs.
    for (EventKind kind : {EventKind::kDragStart, EventKind::kDrag, EventKind::kScroll})
        EXPECT_EQ(EventDispatch::SendUpward(item, record, EventDispatch::CallOf(kind)), item);
    EXPECT_TRUE(g_Runs.empty());
    // The ancestor takes clicks too, but just "1" is recorded: the search stops at the trigger,
    // which this time has an entry to run.
    EventDispatch::SendUpward(item, record, EventDispatch::CallOf(EventKind::kPointerClick));
    EXPECT_EQ(g_Runs, (std::vector<std::string>{"1"}));
}

TEST_F(EventTriggerTest, ARaisingListenerIsLoggedAndTheOthersStillRun)
{
    R::GameObject* gameObject = NewObject("Trigger");
    auto* trigger = AddScriptTo<EventTrigger>(gameObject);
    // A second trigger on the same object, to tell two cases apart: entries after a failure in one
    // list, and another receiver after it.
    auto* second = AddScriptTo<EventTrigger>(gameObject);
    ASSERT_TRUE(trigger != nullptr && second != nullptr);
    AddEntry(trigger, TriggerKind::PointerClick, 1, true);
    AddEntry(trigger, TriggerKind::PointerClick, 2);
    AddEntry(second, TriggerKind::PointerClick, 3);
    LogCapture log;
    EXPECT_TRUE(EventDispatch::Send(gameObject, es::PointerEventRecord::New(System()),
                                    EventDispatch::CallOf(EventKind::kPointerClick)));
    // Tag 1 raises after recording itself; 2 is the next entry of the same trigger and 3 belongs
    // to the second trigger.
    EXPECT_EQ(g_Runs, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(log.Count(kListenerFailure), 1u);

    // A record of another class than the kind takes: logged, the other trigger still asked.
    g_Runs.clear();
    // The earlier click entries stay in the lists, but they are of another kind and so do not run
    // for a move.
    AddEntry(trigger, TriggerKind::Move, 4);
    AddEntry(second, TriggerKind::Move, 5);
    EventDispatch::Send(gameObject, es::PointerEventRecord::New(System()),
                        EventDispatch::CallOf(EventKind::kMove));
    EXPECT_TRUE(g_Runs.empty()) << "neither converts a pointer record to a move record";
    // One message from each of the two triggers, naming the class that was wanted. A count of 1
    // would mean that the first failure kept the second trigger from being asked.
    EXPECT_EQ(log.Count("RazezAraruz.EventSystems.MoveEventRecord"), 2u);
}
} // namespace
} // namespace uitests

using uitests::AncestorProbe;
using uitests::TriggerSink;
using namespace RazezAraruz::EventSystems;

namespace uitests
{
namespace
{
// Sets the class whose members the include defines. It stands in the same namespaces as the class,
// and after the inline bodies above.
#define SCRIPTING_MEMBERS_DEFINE TriggerSink
#include "Managed/RazezAraruz.UI/Tests/TriggerSink.members.inc"
} // namespace
} // namespace uitests

// The sink lists no interfaces, because it is reached by the delegate made in AddEntry and not by
// dispatch.
SCRIPTING_CLASS(TriggerSink, "UIFixture", "TriggerSink", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TriggerSink.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE AncestorProbe
#include "Managed/RazezAraruz.UI/Tests/AncestorProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(AncestorProbe, "UIFixture", "AncestorProbe", enginetests::kExportTestAssembly)
{
    // These four interfaces are what would let the dispatcher pick the probe. Without them the
    // test that nothing reaches the ancestor would pass for the wrong reason.
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IScrollReceiver>();
    builder.Implements<IPointerClickReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/AncestorProbe.members.inc"
}
