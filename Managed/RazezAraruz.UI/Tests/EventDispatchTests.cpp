// Event records and their dispatch: the press-target rule, the hover and press cameras, a hit's
// validity, clearing and native form; receivers in component order, disabled receivers skipped, a
// throwing receiver still counted, a record of the wrong class logged, SendUpward stopping at the
// first object with receivers, and a receiver that sends upward during an upward send.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionMessage;
using RazezAraruz::EventSystems::EventDispatch;
using RazezAraruz::EventSystems::EventKind;
using RazezAraruz::EventSystems::MoveEventRecord;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::RaycastResult;
using RazezAraruz::EventSystems::UIEventRecord;

// Log of what the receivers got, in the order they got it. The probes' handlers have no link to
// the fixture, so they write to this shared list; SetUp empties it and tests clear it between
// sends.
std::vector<std::string> g_Dispatched;
// Run by a probe's click receiver when set (a receiver that sends further events).
std::function<void(PointerEventRecord*)> g_OnClick;

// Reads the object's name at the moment of the event, so a rename shows up in the next entry.
std::string NameOf(RazezAraruz::Component* component)
{
    std::string name;
    scripting::StringToUtf8(component->get_gameObject()->get_name(), name);
    return name;
}

// Records "<object>#<tag> <kind>" for each event it gets.
struct DispatchProbe : RazezAraruz::EventSystems::UIComponent
{
    // The same member list is included three times in this file: here to declare the members, and
    // near the end to define and then to register them. A handler added to the list also needs its
    // body written below.
    SCRIPTING_OBJECT(DispatchProbe, RazezAraruz::EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/DispatchProbe.members.inc"

    void Record(const char* what)
    {
        // The entry is written before the raise, so a throwing probe still leaves proof that it
        // was called. Tag 1 on an object named Target gives "Target#1 click".
        g_Dispatched.push_back(NameOf(this) + "#" + std::to_string(m_Tag) + " " + what);
        if (m_Throws)
            scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                     "probe failed"));
    }
};

inline void DispatchProbe::HandlePointerClick(PointerEventRecord* record)
{
    // Logging comes first, so this click stands ahead of whatever the hook sends. A throwing probe
    // raises inside Record and does not get as far as the hook.
    Record("click");
    // Calling an empty std::function throws, and most tests leave the hook unset.
    if (g_OnClick)
        g_OnClick(record);
}
inline void DispatchProbe::HandleSubmit(UIEventRecord*)
{
    Record("submit");
}
inline void DispatchProbe::HandleMove(MoveEventRecord*)
{
    Record("move");
}

// Receivers for the operation cache: a class, a derived class with a click operation of its own,
// and a class that declares the click interface without the operation.
struct LookupProbe : RazezAraruz::EventSystems::UIComponent
{
    // Its handlers log fixed text without name or tag, because the look-up tests ask which class's
    // operation ran and how often, not which object received it.
    SCRIPTING_OBJECT(LookupProbe, RazezAraruz::EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/LookupProbe.members.inc"
};

inline void LookupProbe::HandlePointerClick(PointerEventRecord*)
{
    g_Dispatched.push_back("probe click");
}
inline void LookupProbe::HandleSubmit(UIEventRecord*)
{
    g_Dispatched.push_back("probe submit");
}
struct DerivedLookupProbe : LookupProbe
{
    // Overrides the click only. Clicks sent to this class must log "derived click" while the base
    // class goes on logging "probe click", even with both operations kept.
    SCRIPTING_OBJECT(DerivedLookupProbe, LookupProbe)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/DerivedLookupProbe.members.inc"
};

inline void DerivedLookupProbe::HandlePointerClick(PointerEventRecord*)
{
    g_Dispatched.push_back("derived click");
}
struct OperationlessProbe : RazezAraruz::EventSystems::UIComponent
{
    // There is no member list here: the click interface is claimed only in the registration at the
    // end of the file. The search therefore accepts the component, and the call then finds nothing
    // to run.
    SCRIPTING_OBJECT(OperationlessProbe, RazezAraruz::EventSystems::UIComponent)
};

// A raycaster with a camera of its own choosing and no hits.
struct CameraRaycaster : RazezAraruz::EventSystems::RaycasterBase
{
    SCRIPTING_OBJECT(CameraRaycaster, RazezAraruz::EventSystems::RaycasterBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/CameraRaycaster.members.inc"
};

// Supplies the camera that a pointer record's hover and press camera getters return when a hit
// names this raycaster.
inline RazezAraruz::Camera* CameraRaycaster::get_viewCameraBody()
{
    return m_Camera;
}

// Resets the shared log and hook around each test and builds the probes, hierarchies and pointer
// records that the tests use.
class EventDispatchTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Dispatched.clear();
    }
    void TearDown() override
    {
        // The hook set by a test captures that test's locals by reference, so it must not outlive
        // the test body.
        g_OnClick = nullptr;
        // Swapping with an empty temporary releases the vector's storage; clear() would keep its
        // capacity allocated after the test.
        std::vector<std::string>().swap(g_Dispatched);
        UITest::TearDown();
    }
    // Probes receive events in the order they were added, so the order of calls to this method
    // matters to the expected logs. The result is null if the script could not be added; tests
    // that go on to use the probe assert on it first.
    DispatchProbe* AddProbe(RazezAraruz::GameObject* gameObject, std::int32_t tag, bool throws = false)
    {
        DispatchProbe* probe = AddScriptTo<DispatchProbe>(gameObject);
        if (probe != nullptr)
        {
            probe->m_Tag = tag;
            probe->m_Throws = throws;
        }
        return probe;
    }
    // root/child/leaf/... : each a child of the one before; the objects in order.
    std::vector<RazezAraruz::GameObject*> Chain(std::vector<const char*> names)
    {
        std::vector<RazezAraruz::GameObject*> objects;
        // The first name gets no parent and becomes the root. For Top, Middle, Leaf, index 0 is
        // the root and index 2 the deepest object, from which the upward sends start.
        for (const char* name : names)
            objects.push_back(NewObject(name, objects.empty() ? nullptr : objects.back()));
        return objects;
    }
    PointerEventRecord* NewPointer() { return PointerEventRecord::New(NewEventSystem()); }
};

// Goes once through the dispatch paths, including the failing ones: a receiver that throws, a
// record of the wrong class, a refused native conversion and both text forms. What those paths
// create on first use is then made here and not inside a measured test.
class DispatchWarmUp : public WarmUpRun<EventDispatchTest>
{
protected:
    void Exercise() override
    {
        RazezAraruz::GameObject* gameObject = NewObject("Warm");
        AddProbe(gameObject, 1, true);
        PointerEventRecord* pointer = NewPointer();
        EventDispatch::Send(gameObject, pointer, EventDispatch::pointerClickCall);
        // A pointer record is not a move record, so this takes the path that reports a wrong
        // record class.
        EventDispatch::Send(gameObject, pointer, EventDispatch::moveCall);
        EventDispatch::SendUpward(gameObject, pointer, EventDispatch::submitCall);
        AddScriptTo<CameraRaycaster>(NewObject("Raycaster"));
        RaycastResult hit{};
        hit.Describe();
        // The conversion raises; catching it here lets the warm-up carry on to the remaining
        // calls.
        CatchManaged([&] { RaycastResult::ConvertToNative(hit, nullptr); });
        pointer->Describe();
    }
};
void WarmUpDispatch()
{
    DispatchWarmUp warm;
    warm.Run();
}
// Only the initialiser's side effect matters: it adds the warm-up while this file's globals are
// set up. The value itself is never read, hence maybe_unused.
[[maybe_unused]] const bool g_DispatchWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpDispatch);

// The steps run on one record, so each builds on the state left by the step before it. The set
// targets A, A, B, null, null give the previous targets null, null, A, B, B.
TEST_F(EventDispatchTest, PressTargetChangesKeepThePreviousTarget)
{
    RazezAraruz::GameObject* a = NewObject("A");
    RazezAraruz::GameObject* b = NewObject("B");
    PointerEventRecord* pointer = NewPointer();
    struct Step
    {
        RazezAraruz::GameObject* set;
        RazezAraruz::GameObject* press;
        RazezAraruz::GameObject* previous;
    };
    // The repeated rows guard the equality check. Without it, the second row would make A its own
    // previous target and the fifth would overwrite B with null.
    const Step steps[] = {
        {a, a, nullptr}, // the first target
        {a, a, nullptr}, // the same again changes nothing
        {b, b, a},       // a change keeps the old one
        {nullptr, nullptr, b},
        {nullptr, nullptr, b}, // null again changes nothing
    };
    int index = 0;
    for (const Step& step : steps)
    {
        pointer->set_pressTarget(step.set);
        EXPECT_EQ(pointer->get_pressTarget(), step.press) << "step " << index;
        EXPECT_EQ(pointer->get_previousPressTarget(), step.previous) << "step " << index;
        ++index;
    }
}

TEST_F(EventDispatchTest, ARecordStartsWithItsDefaults)
{
    PointerEventRecord* pointer = NewPointer();
    EXPECT_EQ(pointer->get_pointerId(), -1);
    EXPECT_TRUE(pointer->get_dragThresholdApplies());
    EXPECT_FALSE(pointer->get_isDragging());
    EXPECT_EQ(pointer->get_button(), RazezAraruz::EventSystems::PointerButton::Left);
    // The list exists from the start, so code can walk or fill the hover chain of a new record
    // without a null check.
    ASSERT_NE(pointer->get_hoverChain(), nullptr);
    EXPECT_EQ(pointer->get_hoverChain()->m_Size, 0);
    EXPECT_FALSE(pointer->IsMoving());
    EXPECT_FALSE(pointer->HasScroll());
    // Each vector has one component that is not zero, on different axes and one of them negative,
    // so a test of a single axis or of positive values only would fail.
    pointer->set_delta(RazezAraruz::Vector2{0.0f, -1.0f});
    pointer->set_scrollDelta(RazezAraruz::Vector2{0.5f, 0.0f});
    EXPECT_TRUE(pointer->IsMoving());
    EXPECT_TRUE(pointer->HasScroll());
    EXPECT_FALSE(pointer->isUsed());
    pointer->MarkUsed();
    EXPECT_TRUE(pointer->isUsed());
    pointer->ResetUsed();
    EXPECT_FALSE(pointer->isUsed());

    // The text form: the gesture's labelled lines, then both hits (empty while not valid).
    pointer->set_position(RazezAraruz::Vector2{3.0f, 4.0f});
    const std::string text = pointer->Describe();
    EXPECT_NE(text.find("(3, 4)"), std::string::npos) << text;
    EXPECT_NE(text.find("Use Drag Threshold</b>: True"), std::string::npos) << text;
    const std::string tail = "<b>Current Raycast:</b>\n\n<b>Press Raycast:</b>\n";
    // This must hold before the substr below: the sizes are unsigned, so a text shorter than the
    // tail would wrap the subtraction to a huge start position.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;

    MoveEventRecord* move = MoveEventRecord::New(pointer->get_eventSystem());
    EXPECT_EQ(move->get_direction(), RazezAraruz::EventSystems::NavigationDirection::None);
    // Pins the numeric value, so inserting or reordering directions ahead of Down is noticed.
    EXPECT_EQ(static_cast<int>(RazezAraruz::EventSystems::NavigationDirection::Down), 3);
}

// Hover reads the current hit and press reads the press hit, each on its own: after the first is
// set, the press camera is still null. The hit here has a raycaster but no game object, so the
// camera getters do not need a valid hit.
TEST_F(EventDispatchTest, HoverAndPressCamerasComeFromTheHitsRaycasters)
{
    PointerEventRecord* pointer = NewPointer();
    EXPECT_EQ(pointer->get_hoverCamera(), nullptr) << "no raycaster";
    EXPECT_EQ(pointer->get_pressCamera(), nullptr);

    RazezAraruz::GameObject* cameraObject = NewObject("Camera");
    auto* camera = cameraObject->AddComponent<RazezAraruz::Camera>();
    ASSERT_NE(camera, nullptr);
    CameraRaycaster* raycaster = AddScriptTo<CameraRaycaster>(NewObject("Raycaster"));
    ASSERT_NE(raycaster, nullptr);
    raycaster->m_Camera = camera;
    RaycastResult hit{};
    hit.raycaster = raycaster;
    pointer->set_pointerCurrentRaycast(hit);
    EXPECT_EQ(pointer->get_hoverCamera(), camera);
    EXPECT_EQ(pointer->get_pressCamera(), nullptr);
    pointer->set_pointerPressRaycast(hit);
    EXPECT_EQ(pointer->get_pressCamera(), camera);
}

TEST_F(EventDispatchTest, AHitIsValidWithALiveObjectAndRaycasterAndHasNoNativeForm)
{
    RazezAraruz::GameObject* target = NewObject("Target");
    CameraRaycaster* raycaster = AddScriptTo<CameraRaycaster>(NewObject("Raycaster"));
    ASSERT_NE(raycaster, nullptr);
    // Value initialisation zeroes every field, so the normal is (0, 0, 0). Clear, tested below, is
    // not the same thing: it leaves (0, 1, 0).
    RaycastResult hit{};
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ(hit.Describe(), "");
    EXPECT_EQ(hit.worldNormal.y, 0.0f) << "a zeroed record has a zero normal";
    hit.set_gameObject(target);
    hit.raycaster = raycaster;
    hit.distance = 7.0f;
    EXPECT_TRUE(hit.IsValid());
    EXPECT_NE(hit.Describe().find("distance: 7"), std::string::npos) << hit.Describe();

    // Clearing works on a copy, because the original must still be valid when its target is
    // destroyed further down.
    RaycastResult cleared = hit;
    cleared.Clear();
    EXPECT_FALSE(cleared.IsValid());
    EXPECT_EQ(cleared.distance, 0.0f);
    EXPECT_EQ(cleared.worldNormal.x, 0.0f);
    EXPECT_EQ(cleared.worldNormal.y, 1.0f) << "clearing leaves the normal pointing up";
    EXPECT_EQ(cleared.worldNormal.z, 0.0f);

    // The hit keeps its reference to the target, so IsValid must look at whether the object is
    // alive on each call and cannot rely on a null test of the reference.
    RazezAraruz::Object::DestroyImmediate(target);
    EXPECT_FALSE(hit.IsValid()) << "a destroyed object equals null";

    // The conversion must raise before it writes anything, as the destination passed here is null.
    ScriptingExceptionPtr raised = CatchManaged([&] { RaycastResult::ConvertToNative(hit, nullptr); });
    EXPECT_EQ(ExceptionClassName(raised), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(ExceptionMessage(raised),
              "Cannot marshal field 'm_GameObject' of type 'RaycastResult': Reference "
              "type field marshaling is not supported.");
}

// Send returns whether the object had eligible receivers. With the second of three probes disabled
// it still returns true, and the other two keep their relative order.
TEST_F(EventDispatchTest, ReceiversGetTheEventInComponentOrderUnlessDisabled)
{
    RazezAraruz::GameObject* gameObject = NewObject("Target");
    AddProbe(gameObject, 1);
    DispatchProbe* second = AddProbe(gameObject, 2);
    AddProbe(gameObject, 3);
    ASSERT_NE(second, nullptr);
    PointerEventRecord* pointer = NewPointer();

    EXPECT_TRUE(EventDispatch::Send(gameObject, pointer, EventDispatch::pointerClickCall));
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Target#1 click", "Target#2 click", "Target#3 click"}));

    g_Dispatched.clear();
    second->set_enabled(false);
    EXPECT_TRUE(EventDispatch::Send(gameObject, pointer, EventDispatch::pointerClickCall));
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Target#1 click", "Target#3 click"}));

    // Kinds nobody implements, and targets that take nothing.
    EXPECT_FALSE(EventDispatch::Send(gameObject, pointer, EventDispatch::dropCall));
    // A null target is an ordinary "nobody received it" and not an error.
    EXPECT_FALSE(EventDispatch::Send(nullptr, pointer, EventDispatch::pointerClickCall));
    // The probes themselves stay as they were; making the object inactive is enough to stop
    // delivery.
    gameObject->SetActive(false);
    EXPECT_FALSE(EventDispatch::Send(gameObject, pointer, EventDispatch::pointerClickCall));
    // The log was not cleared after the last successful send, so the count of two shows that none
    // of the three refused sends reached a probe.
    EXPECT_EQ(g_Dispatched.size(), 2u);
}

// Asks the same question of the component and of the whole object. The answers must agree, since
// this probe is the only candidate on the object.
TEST_F(EventDispatchTest, EligibilityFollowsTheBehaviourAndTheInterface)
{
    RazezAraruz::GameObject* gameObject = NewObject("Target");
    DispatchProbe* probe = AddProbe(gameObject, 1);
    ASSERT_NE(probe, nullptr);
    struct Case
    {
        EventKind kind;
        bool enabled;
        bool expected;
    };
    // Being enabled and implementing the kind's interface are both needed: the scroll row fails on
    // the interface alone, the last row on the enabled state alone.
    const Case cases[] = {
        {EventKind::kPointerClick, true, true},   {EventKind::kSubmit, true, true},
        {EventKind::kMove, true, true},           {EventKind::kScroll, true, false}, // not implemented
        {EventKind::kPointerClick, false, false},
    };
    for (const Case& c : cases)
    {
        probe->set_enabled(c.enabled);
        EXPECT_EQ(EventDispatch::IsEligibleHandler(probe, c.kind), c.expected) << static_cast<int>(c.kind);
        EXPECT_EQ(EventDispatch::HasHandler(gameObject, c.kind), c.expected) << static_cast<int>(c.kind);
    }
    // A component that is not a behaviour counts by its interfaces alone: the transform has none.
    EXPECT_FALSE(EventDispatch::IsEligibleHandler(gameObject->get_transform(), EventKind::kPointerClick));
    // The result list is the caller's to supply; a null one raises instead of being treated as
    // empty.
    ScriptingExceptionPtr raised =
        CatchManaged([&] { EventDispatch::CollectHandlers(gameObject, EventKind::kPointerClick, nullptr); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
}

TEST_F(EventDispatchTest, AThrowingReceiverIsLoggedCountedAndTheOthersStillRun)
{
    RazezAraruz::GameObject* gameObject = NewObject("Target");
    AddProbe(gameObject, 1, true);
    AddProbe(gameObject, 2);
    PointerEventRecord* pointer = NewPointer();
    LogCapture log;
    EXPECT_TRUE(EventDispatch::Send(gameObject, pointer, EventDispatch::pointerClickCall));
    EXPECT_EQ(log.Count("probe failed"), 1u);
    // The second entry shows that the first probe's exception did not end the delivery.
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Target#1 click", "Target#2 click"}));

    RazezAraruz::GameObject* alone = NewObject("Alone");
    AddProbe(alone, 3, true);
    EXPECT_TRUE(EventDispatch::Send(alone, pointer, EventDispatch::submitCall))
        << "receivers were found, though the only one failed";
}

// A mismatched record does not change who counts as a receiver: both probes are found, so Send
// returns true, but the check before each call fails and neither handler runs.
TEST_F(EventDispatchTest, ARecordOfTheWrongClassIsLoggedAndTheReceiverIsNotCalled)
{
    RazezAraruz::GameObject* gameObject = NewObject("Target");
    AddProbe(gameObject, 1);
    AddProbe(gameObject, 2);
    UIEventRecord* plain = UIEventRecord::New(NewEventSystem());
    LogCapture log;
    EXPECT_TRUE(EventDispatch::Send(gameObject, plain, EventDispatch::pointerClickCall));
    EXPECT_TRUE(g_Dispatched.empty());
    // Each report names the class that was sent and the class that was wanted, so with two
    // receivers both names appear twice.
    EXPECT_EQ(log.Count("RazezAraruz.EventSystems.UIEventRecord"), 2u) << "one report per receiver";
    EXPECT_EQ(log.Count("RazezAraruz.EventSystems.PointerEventRecord"), 2u);

    log.Clear();
    // A null record fails in the same way: the receivers are found and counted, and each one's
    // call is logged as a null reference.
    EXPECT_TRUE(EventDispatch::Send(gameObject, nullptr, EventDispatch::moveCall));
    EXPECT_TRUE(g_Dispatched.empty());
    EXPECT_EQ(log.Count("NullReferenceException"), 2u);

    // A base record is what the base kinds take, and a pointer record is one too.
    EXPECT_TRUE(EventDispatch::Send(gameObject, NewPointer(), EventDispatch::submitCall));
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Target#1 submit", "Target#2 submit"}));
}

// The walk goes from Leaf, which has no probe, to Middle, which takes the click, and ends there,
// so Top's probe logs nothing. The return value is the object that received the event, not the one
// the walk started from.
TEST_F(EventDispatchTest, SendUpwardStopsAtTheFirstObjectWithReceivers)
{
    std::vector<RazezAraruz::GameObject*> chain = Chain({"Top", "Middle", "Leaf"});
    AddProbe(chain[0], 1);
    AddProbe(chain[1], 2);
    PointerEventRecord* pointer = NewPointer();

    EXPECT_EQ(EventDispatch::SendUpward(chain[2], pointer, EventDispatch::pointerClickCall), chain[1]);
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Middle#2 click"}));
    EXPECT_EQ(EventDispatch::FindHandlerUpward(chain[2], EventKind::kPointerClick), chain[1]);
    // With no drop receiver anywhere, the search runs past the root and gives null. A null start
    // gives null as well.
    EXPECT_EQ(EventDispatch::FindHandlerUpward(chain[2], EventKind::kDrop), nullptr);
    EXPECT_EQ(EventDispatch::FindHandlerUpward(nullptr, EventKind::kPointerClick), nullptr);
    EXPECT_EQ(EventDispatch::SendUpward(nullptr, pointer, EventDispatch::pointerClickCall), nullptr);
    EXPECT_EQ(EventDispatch::SendUpward(chain[2], pointer, EventDispatch::dropCall), nullptr);

    auto* ancestors = scripting::List<RazezAraruz::Transform*>::New();
    // The list is given a stale entry on purpose. The size of 3 afterwards, and not 4, shows that
    // AncestorChain replaces the contents and does not append.
    ancestors->Add(chain[0]->get_transform());
    EventDispatch::AncestorChain(chain[2], ancestors);
    ASSERT_EQ(ancestors->m_Size, 3);
    EXPECT_EQ(ancestors->Data()[0], chain[2]->get_transform()) << "nearest first";
    EXPECT_EQ(ancestors->Data()[2], chain[0]->get_transform());
    // A null start must also empty the list, or the caller would go on with the previous chain.
    EventDispatch::AncestorChain(nullptr, ancestors);
    EXPECT_EQ(ancestors->m_Size, 0);
}

// The receiver on Middle sends a submit upward from a deeper, separate hierarchy while the outer
// click walk is at Middle's place in its chain: the outer walk still ends at Middle, and the inner
// walk reaches only the top of its own hierarchy.
TEST_F(EventDispatchTest, AReceiverSendingUpwardDuringAnUpwardSendLeavesTheOuterWalkAlone)
{
    std::vector<RazezAraruz::GameObject*> outer = Chain({"Top", "Middle", "Leaf"});
    std::vector<RazezAraruz::GameObject*> inner = Chain({"Y0", "Y1", "Y2", "Y3"});
    AddProbe(outer[0], 1);
    AddProbe(outer[1], 2);
    AddProbe(inner[0], 3);
    // The disabled probe on Y2 lies in the inner walk's path, which must pass over it: starting at
    // Y3, the walk goes by Y2 and Y1 and ends at Y0.
    AddProbe(inner[2], 4)->set_enabled(false);
    PointerEventRecord* pointer = NewPointer();
    RazezAraruz::GameObject* innerReached = nullptr;
    // The inner send is a submit, and only click receivers run the hook, so the nesting stops
    // after one level. The inner chain has four objects and the outer three, so a chain shared by
    // the two walks would be overwritten.
    g_OnClick = [&](PointerEventRecord* record)
    { innerReached = EventDispatch::SendUpward(inner[3], record, EventDispatch::submitCall); };

    auto* chainPool = RazezAraruz::UI::ListPool<RazezAraruz::Transform*>::Pool();
    EXPECT_EQ(EventDispatch::SendUpward(outer[2], pointer, EventDispatch::pointerClickCall), outer[1]);
    EXPECT_EQ(innerReached, inner[0]);
    // The order shows the nesting: Middle logs its click, then its hook sends the submit that Y0
    // logs. Top is in neither entry.
    EXPECT_EQ(g_Dispatched, (std::vector<std::string>{"Middle#2 click", "Y0#3 submit"}));
    EXPECT_EQ(chainPool->get_outstandingCount(), 0) << "every walk gave its chain back";

    // In steady state the walks reuse the pooled chains.
    const std::int32_t created = chainPool->get_createdCount();
    EventDispatch::SendUpward(outer[2], pointer, EventDispatch::pointerClickCall);
    EXPECT_EQ(chainPool->get_createdCount(), created);
}
// The look-up counter is shared by the whole process, so the test compares differences. The kept
// operation belongs to the receiver's class together with the event kind, not to a single
// component.
TEST_F(EventDispatchTest, AnOperationIsLookedUpOncePerReceiverClassAndKind)
{
    using RazezAraruz::EventSystems::HandlerOperationLookups;
    using Strings = std::vector<std::string>;
    RazezAraruz::GameObject* target = NewObject("Target");
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(AddScriptTo<LookupProbe>(target), nullptr);
    RazezAraruz::GameObject* derived = NewObject("Derived");
    ASSERT_NE(AddScriptTo<DerivedLookupProbe>(derived), nullptr);
    PointerEventRecord* pointer = NewPointer();

    // The first click to the class may look its operation up (once); the next hundred events to
    // its three receivers take the kept record.
    std::size_t before = HandlerOperationLookups();
    EXPECT_TRUE(EventDispatch::Send(target, pointer, EventDispatch::pointerClickCall));
    // At most one, and not exactly one: the count is zero if an earlier run in this process
    // already looked up this class's click.
    EXPECT_LE(HandlerOperationLookups() - before, 1u);
    before = HandlerOperationLookups();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(EventDispatch::Send(target, pointer, EventDispatch::pointerClickCall));
    EXPECT_EQ(HandlerOperationLookups(), before) << "no look-up per event";
    // One send and then a hundred more, each to three receivers: 3 + 300 = 303.
    EXPECT_EQ(g_Dispatched.size(), 303u);

    // Another kind of the same class, and another class with the same kind, are each their own.
    g_Dispatched.clear();
    before = HandlerOperationLookups();
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_TRUE(EventDispatch::Send(target, pointer, EventDispatch::submitCall));
        EXPECT_TRUE(EventDispatch::Send(derived, pointer, EventDispatch::pointerClickCall));
    }
    // A hundred sends involve two new pairs, the base class with submit and the derived class with
    // click, so two look-ups at most.
    EXPECT_LE(HandlerOperationLookups() - before, 2u);
    // Each round logs three submits and one derived click, so 50 rounds give 200. This is asserted
    // because the next check takes the first four entries.
    ASSERT_EQ(g_Dispatched.size(), 200u);
    EXPECT_EQ(Strings(g_Dispatched.begin(), g_Dispatched.begin() + 4),
              (Strings{"probe submit", "probe submit", "probe submit", "derived click"}))
        << "the derived class keeps its own operation";

    // The base class still gets its own after the derived class's is kept.
    g_Dispatched.clear();
    // The click was kept for the base class first and for the derived class later; the later one
    // must not have replaced it.
    EXPECT_TRUE(EventDispatch::Send(target, pointer, EventDispatch::pointerClickCall));
    EXPECT_EQ(g_Dispatched, (Strings{"probe click", "probe click", "probe click"}));
}

// That the operation is missing is remembered as well: three events cost one look-up at most, yet
// each event is still counted as received and logs its own failure.
TEST_F(EventDispatchTest, AReceiverWithoutTheOperationFailsOnEveryEventAfterOneLookUp)
{
    using RazezAraruz::EventSystems::HandlerOperationLookups;
    RazezAraruz::GameObject* target = NewObject("Target");
    ASSERT_NE(AddScriptTo<OperationlessProbe>(target), nullptr);
    PointerEventRecord* pointer = NewPointer();
    LogCapture log;
    const std::size_t before = HandlerOperationLookups();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(EventDispatch::Send(target, pointer, EventDispatch::pointerClickCall))
            << "the receiver counts though it has no operation";
    EXPECT_LE(HandlerOperationLookups() - before, 1u);
    EXPECT_EQ(log.Count("ArgumentNullException"), 3u) << "each event's failure is logged";
}

// Each search reads the target's components as they are now, whatever searches ran before: a
// renamed, disabled, re-enabled, destroyed, added or re-parented receiver each show in the next
// delivery.
TEST_F(EventDispatchTest, EachDeliverySeesTheReceiversAsTheyAreNow)
{
    std::vector<RazezAraruz::GameObject*> first = Chain({"First", "Leaf"});
    RazezAraruz::GameObject* second = NewObject("Second");
    DispatchProbe* probe = AddProbe(first[0], 1);
    AddProbe(second, 2);
    ASSERT_NE(probe, nullptr);
    PointerEventRecord* pointer = NewPointer();
    using Strings = std::vector<std::string>;
    // Clears the log before sending and returns a copy of it, so each check below sees its own
    // delivery alone.
    const auto click = [&](RazezAraruz::GameObject* target)
    {
        g_Dispatched.clear();
        const bool reached = EventDispatch::Send(target, pointer, EventDispatch::pointerClickCall);
        return std::make_pair(reached, g_Dispatched);
    };
    // Starts at Leaf, which has no probe, so the result depends on whichever object is Leaf's
    // parent at that moment.
    const auto upward = [&]
    {
        g_Dispatched.clear();
        EventDispatch::SendUpward(first[1], pointer, EventDispatch::pointerClickCall);
        return g_Dispatched;
    };
    // Warm: every search below has been made once before the change it checks.
    EXPECT_EQ(click(first[0]), std::make_pair(true, Strings{"First#1 click"}));
    EXPECT_EQ(upward(), Strings{"First#1 click"});

    first[0]->set_name(scripting::StringNew("Renamed"));
    EXPECT_EQ(click(first[0]), std::make_pair(true, Strings{"Renamed#1 click"})) << "renamed";
    probe->set_enabled(false);
    EXPECT_EQ(click(first[0]), std::make_pair(false, Strings{})) << "disabled";
    // Leaf's only ancestor has just lost its one enabled receiver, so the upward search must find
    // nothing and not repeat the earlier answer.
    EXPECT_EQ(EventDispatch::FindHandlerUpward(first[1], EventKind::kPointerClick), nullptr) << "disabled";
    probe->set_enabled(true);
    EXPECT_EQ(click(first[0]), std::make_pair(true, Strings{"Renamed#1 click"})) << "enabled again";
    // First's probe is enabled again by now, so an ancestor chain kept from the earlier search
    // would still give First's click and not Second's.
    first[1]->get_transform()->SetParent(second->get_transform(), false);
    EXPECT_EQ(upward(), Strings{"Second#2 click"}) << "re-parented";
    // The probe pointer must not be used after this; the next receiver is a new component.
    RazezAraruz::Object::DestroyImmediate(probe);
    EXPECT_EQ(click(first[0]), std::make_pair(false, Strings{})) << "destroyed";
    // The new tag tells this probe's entries from those of the destroyed one on the same object.
    AddProbe(first[0], 3);
    EXPECT_EQ(click(first[0]), std::make_pair(true, Strings{"Renamed#3 click"})) << "added";
    first[1]->get_transform()->SetParent(first[0]->get_transform(), false);
    EXPECT_EQ(upward(), Strings{"Renamed#3 click"}) << "re-parented back";
}

} // namespace
} // namespace uitests

using uitests::CameraRaycaster;
using uitests::DispatchProbe;
using namespace RazezAraruz::EventSystems;

namespace uitests
{
namespace
{
// Expanded inside the same unnamed namespace that holds the probe's struct, since its members have
// to be defined there.
#define SCRIPTING_MEMBERS_DEFINE DispatchProbe
#include "Managed/RazezAraruz.UI/Tests/DispatchProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(DispatchProbe, "UIFixture", "DispatchProbe", enginetests::kExportTestAssembly)
{
    // These interfaces are what make the probe eligible. Scroll and drop are left out, and the
    // tests use those two kinds as the ones nobody implements; adding either here would break
    // their expectations.
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<IMoveReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/DispatchProbe.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE LookupProbe
#include "Managed/RazezAraruz.UI/Tests/LookupProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(uitests::LookupProbe, "UIFixture", "LookupProbe", enginetests::kExportTestAssembly)
{
    // Click and submit give this one class two event kinds, which the look-up test needs to show
    // that each kind is kept separately.
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/LookupProbe.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE DerivedLookupProbe
#include "Managed/RazezAraruz.UI/Tests/DerivedLookupProbe.members.inc"
} // namespace
} // namespace uitests

// Lists no interfaces of its own: it is a click receiver through its base class, and its member
// list supplies the click operation that replaces the base's.
SCRIPTING_CLASS(uitests::DerivedLookupProbe, "UIFixture", "DerivedLookupProbe",
                enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/DerivedLookupProbe.members.inc"
}

SCRIPTING_CLASS(uitests::OperationlessProbe, "UIFixture", "OperationlessProbe",
                enginetests::kExportTestAssembly)
{
    // Claims the interface with no member list beside it, which produces the receiver that is
    // found but cannot be called.
    builder.Implements<IPointerClickReceiver>();
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE CameraRaycaster
#include "Managed/RazezAraruz.UI/Tests/CameraRaycaster.members.inc"
} // namespace
} // namespace uitests

// Claims no receiver interface: this class takes no events and serves only as the raycaster that a
// hit refers to.
SCRIPTING_CLASS(CameraRaycaster, "UIFixture", "CameraRaycaster", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/CameraRaycaster.members.inc"
}
