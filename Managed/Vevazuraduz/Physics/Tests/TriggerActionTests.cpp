// The trigger action on the engine: entries and exits heard through the 3-D and 2-D physics steps,
// the skip count with and without repeating, the layer and tag filters, exits while disabled, and
// each action kind on its target (priority boosts in the camera registry, activation, enabling,
// directors started from their start, before or after now), with the event raised every time.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Physics/Tests/PhysicsCameraFixture.h"
#include "Managed/Vevazuraduz/Physics/TriggerAction.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ClassRows.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
// Counts the calls of its event listener.
struct ActionCounter : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ActionCounter, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/Tests/ActionCounter.members.inc"
};
// Listen finds this method at run time by the name "Count", so renaming it still compiles but
// leaves the listeners without a method.
inline void ActionCounter::Count()
{
    ++count;
}
// The member list from the struct is included again to produce the definitions, and a third time
// below for the registration, so one edit to the list reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE ActionCounter
#include "Managed/Vevazuraduz/Physics/Tests/ActionCounter.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ActionCounter, "ExportFixture", "ActionCounter",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/Tests/ActionCounter.members.inc"
}

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using Vevazuraduz::ActionKind;
using Vevazuraduz::ActionSettings;
using Vevazuraduz::StartTimeMode;
using Vevazuraduz::TriggerAction;
using Vevazuraduz::VevazuraduzVirtualCamera;
using Vevazuraduz::VirtualCameraRegistry;

// These three constants exist for the side effect of their initializers, which add the module
// assemblies during static initialization; nothing reads the values, hence maybe_unused.
[[maybe_unused]] const bool g_PhysicsLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
[[maybe_unused]] const bool g_Physics2DLoaded = AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);
[[maybe_unused]] const bool g_DirectorLoaded = AddTestAssembly(RazezAraruz::kDirectorModuleFileName);

// Must be the number that the tag manager gives "Player": the filter cases put this number on the
// visitor and the name on the action. The other tag just has to differ from it.
constexpr uint16_t kPlayerTag = 6;
constexpr uint16_t kGameControllerTag = 7;

class TriggerActionTest : public PhysicsCameraTest
{
protected:
    // Either complete or entirely null, because NewRig returns an empty Rig when one of the parts
    // is missing. Checking action is therefore enough for a caller.
    struct Rig
    {
        TriggerAction* action = nullptr;
        ActionCounter* enters = nullptr;
        ActionCounter* exits = nullptr;
    };
    // A trigger box with the component, its two actions' events counted.
    Rig NewRig(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Rig rig;
        ::GameObject* zone = NewBox("Zone", position, Vector3f(4, 4, 4), false);
        // Makes overlaps arrive as trigger contacts instead of solid collisions. The zone has no
        // body, so in a simulated step the other object has to bring one.
        Managed<RA::Collider>(Get<BoxCollider>(*zone))->set_isTrigger(true);
        rig.action = Add<TriggerAction>(*zone);
        rig.enters = Counter();
        rig.exits = Counter();
        if (rig.action == nullptr || rig.enters == nullptr || rig.exits == nullptr)
            return Rig{};
        Listen(rig.action->m_EnterAction, rig.enters);
        Listen(rig.action->m_ExitAction, rig.exits);
        return rig;
    }
    ActionCounter* Counter()
    {
        return static_cast<ActionCounter*>(
            ManagedObjectForNative(AddScript(*NewGameObject("Counter"), ActionCounter::ManagedClass())));
    }
    static void Listen(ActionSettings& settings, ActionCounter* counter)
    {
        // The assertions below return from Listen alone. The calling test carries on with a
        // recorded failure and a counter that stays where it was.
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(counter->m_Class, "Count", scripting::kAnyParameterCount, 0);
        ASSERT_NE(method, nullptr);
        ASSERT_NE(settings.m_Event, nullptr);
        // The delegate carries the counter as its target, so one event can be told from another by
        // which counter went up.
        settings.m_Event->AddListener(static_cast<RA::Events::EngineDelegate<>*>(
            scripting::DelegateNew(RA::Events::EngineDelegate<>::ManagedClass(), counter, method, nullptr)));
    }
    // A visitor box (a collider and its object) on the layer with the tag.
    RA::Collider* Visitor(uint32_t layer = 0, uint16_t tag = 0)
    {
        ::GameObject* object = NewBox("Visitor", Vector3f(20, 0, 0), Vector3f(1, 1, 1), false);
        // The visitor stands clear of a zone at the origin: its near face is at x = 19.5 and the
        // zone's far face at x = 2. It has no body either, so its entries and exits come from
        // tests calling the handlers directly.
        EXPECT_TRUE(GameObjectSetLayer(*object, layer));
        GameObjectSetTag(*object, tag);
        return Managed<RA::Collider>(Get<BoxCollider>(*object));
    }
};

class TriggerActionWarmUp : public WarmUpRun<TriggerActionTest>
{
protected:
    void Exercise() override
    {
        // The defaults suffice here: the visitor is on layer 0, which a new action admits, and
        // nothing is skipped, so both handlers act and both listeners are called.
        Rig rig = NewRig();
        if (rig.action == nullptr)
            return;
        RA::Collider* visitor = Visitor();
        rig.action->OnTriggerEnter(visitor);
        rig.action->OnTriggerExit(visitor);
    }
};
void WarmUpTriggerAction()
{
    TriggerActionWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_TriggerActionWarmUp = AddTestWarmUp(&WarmUpTriggerAction);

TEST_F(TriggerActionTest, TheSkipCountAndRepeatChooseWhichEntriesAct)
{
    struct Case
    {
        std::int32_t skip;
        bool repeat;
        std::vector<int> acts; // after each of five entries, the enter actions so far
    };
    // With a skip of 2 and no repeat, entries one and two are used up, entry three acts, and four
    // and five do nothing, which gives 0, 0, 1, 1, 1. With a skip of 1 and repeat, the first entry
    // is used up and each later one acts, giving 0, 1, 2, 3, 4. INT32_MIN without repeat counts as
    // an action already spent, so no entry acts.
    const Case cases[] = {
        {2, false, {0, 0, 1, 1, 1}},
        {0, true, {1, 2, 3, 4, 5}},
        {0, false, {1, 1, 1, 1, 1}},
        {1, true, {0, 1, 2, 3, 4}},
        // A stored count far below -1 neither overflows nor skips.
        {INT32_MIN, true, {1, 2, 3, 4, 5}},
        {INT32_MIN, false, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " repeat " << c.repeat);
        // Each case needs its own rig because entries change the action's progress and the
        // counters keep their totals. Earlier rigs at the same place do not interfere, as no
        // physics step runs in this test.
        Rig rig = NewRig();
        ASSERT_NE(rig.action, nullptr);
        rig.action->m_SkipCount = c.skip;
        rig.action->m_Repeat = c.repeat;
        RA::Collider* visitor = Visitor();
        for (size_t i = 0; i < c.acts.size(); ++i)
        {
            // The exit that follows takes the visitor out of the action's set, so the next round
            // is a new entry by the same object.
            rig.action->OnTriggerEnter(visitor);
            EXPECT_EQ(rig.enters->count, c.acts[i]) << "entry " << i + 1;
            rig.action->OnTriggerExit(visitor);
            // Only an entry that acted admitted the object, so only it has an exit action.
            EXPECT_EQ(rig.exits->count, c.acts[i]) << "exit " << i + 1;
        }
    }
}

TEST_F(TriggerActionTest, TheLayerAndTagFiltersAdmitOnlyMatchingObjects)
{
    struct Case
    {
        const char* what;
        // A bit mask in which bit n admits layer n: 1 admits layer 0, and 1 << 3, which is 8,
        // admits layer 3 but not layer 0.
        std::int32_t layers;
        const char* required;
        const char* excluded;
        uint32_t layer;
        uint16_t tag;
        bool admitted;
    };
    // The last row fixes the precedence: when one tag is both required and excluded, the exclusion
    // wins.
    const Case cases[] = {
        {"the first layer", 1, "", "", 0, 0, true},
        {"layer 3 outside the filter", 1, "", "", 3, 0, false},
        {"layer 3 inside the filter", 1 << 3, "", "", 3, 0, true},
        {"the required tag", 1, "Player", "", 0, kPlayerTag, true},
        {"without the required tag", 1, "Player", "", 0, kGameControllerTag, false},
        {"the excluded tag", 1, "", "Player", 0, kPlayerTag, false},
        {"another tag than the excluded", 1, "", "Player", 0, kGameControllerTag, true},
        {"required and excluded alike", 1, "Player", "Player", 0, kPlayerTag, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig = NewRig();
        ASSERT_NE(rig.action, nullptr);
        rig.action->m_LayerFilter = RA::LayerMask::FromInt(c.layers);
        rig.action->m_RequiredTag = scripting::StringNew(c.required);
        rig.action->m_ExcludedTag = scripting::StringNew(c.excluded);
        RA::Collider* visitor = Visitor(c.layer, c.tag);
        // The filter is asked directly first, then the handlers are run, so a wrong decision can
        // be told from a right one that the handlers do not follow.
        EXPECT_EQ(rig.action->Filter(visitor->get_gameObject()), c.admitted);
        rig.action->OnTriggerEnter(visitor);
        rig.action->OnTriggerExit(visitor);
        EXPECT_EQ(rig.enters->count, c.admitted ? 1 : 0);
        EXPECT_EQ(rig.exits->count, c.admitted ? 1 : 0) << "an ignored object's exit does nothing";
    }
}

TEST_F(TriggerActionTest, AnExitWhileDisabledForgetsTheObjectWithoutActing)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    RA::Collider* visitor = Visitor();
    rig.action->OnTriggerEnter(visitor);
    ASSERT_EQ(rig.enters->count, 1);
    // The handlers are called directly here, so it is the component itself that has to respect its
    // enabled flag.
    rig.action->set_enabled(false);
    EXPECT_FALSE(rig.action->Filter(visitor->get_gameObject())) << "a disabled component admits nothing";
    rig.action->OnTriggerExit(visitor);
    EXPECT_EQ(rig.exits->count, 0);
    // Enabling again separates forgetting from mere silence: had the disabled exit left the object
    // in the set, the next exit would act and the count would be 1.
    rig.action->set_enabled(true);
    rig.action->OnTriggerExit(visitor);
    EXPECT_EQ(rig.exits->count, 0) << "the object left the set with the first exit";
}

TEST_F(TriggerActionTest, APriorityBoostRaisesTheCameraToTheFrontOfItsNewGroup)
{
    VevazuraduzVirtualCamera* high = Add<VevazuraduzVirtualCamera>(*NewGameObject("High"));
    VevazuraduzVirtualCamera* boosted = Add<VevazuraduzVirtualCamera>(*NewGameObject("Boosted"));
    ASSERT_TRUE(high != nullptr && boosted != nullptr);
    high->AsInterface()->SetPriority(15);
    // Puts this camera at index 0 before the boost, so that finding the other one there later
    // proves a move.
    high->MoveToFrontOfPriorityGroup();
    ASSERT_EQ(boosted->AsInterface()->Priority(), 10);
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    ASSERT_EQ(registry->GetVirtualCamera(0), high);
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    rig.action->m_EnterAction.m_ActionKind = ActionKind::PriorityBoost;
    // The boost is added to the current priority: 10 + 5 = 15, a deliberate tie with the other
    // camera. A priority change alone would not settle which of the two comes first, so the index
    // checks below cover the move to the front of the group.
    rig.action->m_EnterAction.m_PriorityBoost = 5;
    rig.action->m_EnterAction.m_TargetObject = boosted->get_gameObject();
    rig.action->OnTriggerEnter(Visitor());
    EXPECT_EQ(boosted->AsInterface()->Priority(), 15);
    EXPECT_EQ(registry->GetVirtualCamera(0), boosted) << "first among the cameras of priority 15";
    EXPECT_EQ(registry->GetVirtualCamera(1), high);
    EXPECT_EQ(rig.enters->count, 1);
}

TEST_F(TriggerActionTest, ActivationAndEnablingWorkOnTheTargetsObjectOrBehaviour)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    ActionCounter* behaviour = Counter();
    ASSERT_NE(behaviour, nullptr);
    RA::GameObject* object = behaviour->get_gameObject();
    // The rows share one object and run in order, each starting from the state the row before it
    // left. The first disables the behaviour, the second enables it again, and the last expects
    // what the seventh set up. Moving or inserting a row means working out the expected flags of
    // those after it.
    struct Case
    {
        ActionKind kind;
        bool targetBehaviour;
        bool active;
        bool enabled;
    };
    const Case cases[] = {
        {ActionKind::Disable, true, true, false},     {ActionKind::Enable, true, true, true},
        {ActionKind::Disable, false, true, true}, // a game object has no enabled flag to set
        {ActionKind::Deactivate, true, false, true},  {ActionKind::Activate, false, true, true},
        {ActionKind::Deactivate, false, false, true}, {ActionKind::Activate, true, true, true},
        {ActionKind::EventOnly, false, true, true},
    };
    int events = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << int(c.kind) << " on the " << (c.targetBehaviour ? "behaviour" : "object"));
        ActionSettings& settings = rig.action->m_EnterAction;
        settings.m_ActionKind = c.kind;
        // The cast gives both branches of the conditional the common base type; the game object
        // then converts to it implicitly.
        settings.m_TargetObject = c.targetBehaviour ? static_cast<RA::Object*>(behaviour) : object;
        // Invoking the settings directly bypasses the filter, the skip count and the set of
        // objects inside, so each row raises exactly one event. The listener sits on another
        // object than the target, so deactivating the target leaves it alone.
        settings.Invoke();
        EXPECT_EQ(object->get_activeSelf(), c.active);
        // This is the behaviour's own flag, which stays true while its game object is inactive, as
        // the Deactivate rows expect.
        EXPECT_EQ(behaviour->get_enabled(), c.enabled);
        EXPECT_EQ(rig.enters->count, ++events);
    }
}

TEST_F(TriggerActionTest, TargetsOfAnotherKindOrNoneOnlyRaiseTheEvent)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    ActionCounter* behaviour = Counter();
    ASSERT_NE(behaviour, nullptr);
    RA::GameObject* object = behaviour->get_gameObject();
    ActionSettings& settings = rig.action->m_EnterAction;
    settings.m_ActionKind = ActionKind::Deactivate;
    // The transform belongs to the very object being watched, so reaching that object through an
    // arbitrary component would show up as a deactivation.
    settings.m_TargetObject = object->get_transform(); // neither a game object nor a behaviour
    settings.Invoke();
    EXPECT_TRUE(object->get_activeSelf());
    settings.m_TargetObject = nullptr;
    settings.Invoke();
    EXPECT_TRUE(object->get_activeSelf());
    // One event for the transform and one for the null target: having nothing to act on does not
    // suppress the event.
    EXPECT_EQ(rig.enters->count, 2);
}

TEST_F(TriggerActionTest, PlayPlacesTheDirectorsStartByTheStartTimeMode)
{
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    ::GameObject* stage = NewGameObject("Stage");
    core::string error;
    ASSERT_NE(AddComponentByName(*stage, "PlayableDirector", &error), nullptr) << error.c_str();
    auto* director = Wrapper(stage)->GetComponent<RA::Playables::PlayableDirector>();
    ASSERT_NE(director, nullptr);
    struct Case
    {
        StartTimeMode mode;
        float start;
        double before;
        double after;
    };
    // From a current time of 5 and a start of 2, BeforeNow gives 5 - 2 = 3 and AfterNow 5 + 2 = 7.
    // FromStart ignores the current time and gives 1.5. FromEnd subtracts from the duration, 0 - 1
    // = -1, and the negative result is kept, not clamped.
    const Case cases[] = {
        {StartTimeMode::BeforeNow, 2.0f, 5.0, 3.0},
        {StartTimeMode::AfterNow, 2.0f, 5.0, 7.0},
        {StartTimeMode::FromStart, 1.5f, 5.0, 1.5},
        {StartTimeMode::FromEnd, 1.0f, 5.0, -1.0}, // no asset: a duration of 0
    };
    ActionSettings& settings = rig.action->m_EnterAction;
    settings.m_ActionKind = ActionKind::Play;
    settings.m_TargetObject = Wrapper(stage);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // The time is put back for each row, because the previous Invoke moved it and two of the
        // modes count from it.
        director->set_time(c.before);
        settings.m_StartTimeMode = c.mode;
        settings.m_StartTime = c.start;
        settings.Invoke();
        EXPECT_DOUBLE_EQ(director->get_time(), c.after);
    }
    EXPECT_EQ(rig.enters->count, 4);
}

TEST_F(TriggerActionTest, ContactsThroughThePhysicsStepsEnterAndExit)
{
    // 3-D: a body teleported into the trigger and out again.
    Rig rig = NewRig();
    ASSERT_NE(rig.action, nullptr);
    ::GameObject* ball = NewBox("Ball", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = Get<Rigidbody>(*ball);
    // Without gravity the ball rests at y = 10, its lower face at 9.5 and the zone's top at 2, so
    // the first three steps must report nothing.
    body->SetUseGravity(false);
    for (int i = 0; i < 3; ++i)
        physics->Simulate(0.02f);
    EXPECT_EQ(rig.enters->count, 0);
    body->SetPosition(Vector3f(0, 0, 0));
    // Leaves the loop at the first entry and allows at most three steps, so a contact that is not
    // reported ends in the expectation below and not in an endless loop.
    for (int i = 0; i < 3 && rig.enters->count == 0; ++i)
        physics->Simulate(0.02f);
    EXPECT_EQ(rig.enters->count, 1);
    body->SetPosition(Vector3f(0, 10, 0));
    for (int i = 0; i < 3 && rig.exits->count == 0; ++i)
        physics->Simulate(0.02f);
    EXPECT_EQ(rig.exits->count, 1);

    // 2-D: a crate landing on a floor with the component, lifted off again.
    ::GameObject* floor = NewBox2D("Floor", Vector3f(50, 0, 0), Vector2f(10, 1), false);
    // This floor is not made a trigger, so the entry has to come from a solid 2-D collision,
    // unlike the 3-D half.
    TriggerAction* landing = Add<TriggerAction>(*floor);
    ActionCounter* enters = Counter();
    ActionCounter* exits = Counter();
    ASSERT_TRUE(landing != nullptr && enters != nullptr && exits != nullptr);
    Listen(landing->m_EnterAction, enters);
    Listen(landing->m_ExitAction, exits);
    ::GameObject* crate = NewBox2D("Crate", Vector3f(50, 1.5f, 0), Vector2f(1, 1), true);
    // Dereferenced without a check because SetUp has already asserted that the 2-D manager exists.
    PhysicsManager2D& manager = *GetPhysicsManager2DInstance();
    // The crate's lower edge starts at y = 1 and the floor's top is at 0.5, so it has to fall half
    // a unit before touching. The limit of 150 steps of 0.02 allows three simulated seconds for
    // that.
    for (int steps = 0; steps < 150 && enters->count == 0; ++steps)
        ASSERT_TRUE(manager.Simulate(0.02f));
    EXPECT_EQ(enters->count, 1);
    // Sets the pose on the solver's body directly, lifting the crate's lower edge to 8.5. The
    // three steps that follow cover 0.06 seconds, too short for it to fall back onto the floor and
    // enter again.
    Get<Rigidbody2D>(*crate)->GetBody()->SetPose(Solver2D::b2Vector2{50.0f, 9.0f}, 0.0f);
    for (int i = 0; i < 3 && exits->count == 0; ++i)
        ASSERT_TRUE(manager.Simulate(0.02f));
    EXPECT_EQ(exits->count, 1);
}

TEST_F(TriggerActionTest, ANewComponentTakesTheFirstLayerAndTwoEventOnlyActions)
{
    TriggerAction* action = Add<TriggerAction>(*NewGameObject("Zone"));
    ASSERT_NE(action, nullptr);
    // The value 1 is a mask with just bit 0 set, so an untouched action admits layer 0, the layer
    // Visitor uses by default.
    EXPECT_EQ(action->m_LayerFilter.get_value(), 1);
    EXPECT_EQ(scripting::StringLength(action->m_RequiredTag), 0);
    EXPECT_EQ(scripting::StringLength(action->m_ExcludedTag), 0);
    EXPECT_EQ(action->m_SkipCount, 0);
    // Together with a skip count of 0 this makes each admitted entry act, which the tests that
    // leave both fields alone depend on.
    EXPECT_TRUE(action->m_Repeat);
    // Looping over pointers compares the component's own two settings, without copying them.
    for (const ActionSettings* settings : {&action->m_EnterAction, &action->m_ExitAction})
    {
        EXPECT_EQ(settings->m_ActionKind, ActionKind::EventOnly);
        EXPECT_EQ(settings->m_TargetObject, nullptr);
        EXPECT_EQ(settings->m_PriorityBoost, 0);
        EXPECT_EQ(settings->m_StartTime, 0.0f);
        EXPECT_EQ(settings->m_StartTimeMode, StartTimeMode::FromStart);
        // Listen relies on this: it adds its listener to the existing event and does not create
        // one.
        EXPECT_NE(settings->m_Event, nullptr);
    }
}
} // namespace
} // namespace enginetests
