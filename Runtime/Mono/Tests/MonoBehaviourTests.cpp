/*
 * Drives script behaviours through their whole life and checks what reaches the script side. Small
 * fixture classes are registered with the scripting runtime, attached to game objects or bound to
 * bare behaviours, then run through frames, manager passes, streams, clones and component adding.
 * Their callbacks append "Name:Callback" strings to one shared list and scenarios put markers
 * between steps, so comparing the list checks order and absence as well as presence. That list
 * fills only while the fixture's SetUp has switched recording on. The binding tests also use a
 * constructor counter and one serialized field to tell a constructed instance from an allocated or
 * a read one.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ProducedScriptSetup.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

REGISTER_MONO_TEST_ASSEMBLY(monotests::kMonoBehaviourTestAssembly);

namespace behaviourtests
{
// Used by the class registrations and by MonoBehaviourTest::Class, so both sides of the name
// lookup agree. The abstract-class test also spells it out in "BehaviourFixture.AbstractScript",
// which has to change along with it.
constexpr const char* kNamespace = "BehaviourFixture";

// What the fixture scripts did, in order; "Name:Callback" per call.
std::vector<std::string>& Calls()
{
    // Built on first use, so a callback that runs before this file's other globals are initialized
    // still finds a valid list.
    static std::vector<std::string> calls;
    return calls;
}
// Counts runs of Recorder::Construct. SetUp zeroes it, and some tests zero it again midway so that
// only the constructions of the step under test are counted.
int g_Constructed = 0;
// Set while a test of this file runs (not during the environment's warm-up, whose tear-down would
// leave calls behind).
bool g_Recording = false;

// The cached pointer was stored as an Object*, so it goes back to that type before the downcast;
// casting void* straight to MonoBehaviour* would skip any base-class offset adjustment. The
// downcast is unchecked, so the pointer must belong to a MonoBehaviour. Null stays null.
MonoBehaviour* NativeOf(void* cachedPtr)
{
    return static_cast<MonoBehaviour*>(static_cast<Object*>(cachedPtr));
}

void Record(void* cachedPtr, const char* callback)
{
    // Tested before the native object is touched, so a callback arriving outside a test neither
    // reads a name nor grows the list.
    if (!g_Recording)
        return;
    MonoBehaviour* native = NativeOf(cachedPtr);
    // The name is copied at the moment of the call, while the object still exists. A later rename
    // or destruction does not change earlier entries, and an instance with no native object is
    // recorded as "?".
    std::string name = native != nullptr ? native->GetName() : "?";
    Calls().push_back(name + ":" + callback);
}

// A marker between the steps of a scenario.
void Mark(const char* text)
{
    // Markers obey the same switch as callbacks, so a scenario run during the warm-up leaves
    // neither kind of entry.
    if (g_Recording)
        Calls().push_back(text);
}

// Records every lifecycle callback; m_Health is a serialized field its constructor sets to 7.
struct Recorder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Recorder, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/MonoBehaviourTestsRecorder.members.inc"
};

// The value 7 tells the tests where an instance came from: 0 means allocated without a
// constructor, 7 means constructed, and anything else was written by the test or read from a
// stream.
inline void Recorder::Construct()
{
    ++g_Constructed;
    m_Health = 7;
}
inline void Recorder::Awake()
{
    Record(m_CachedPtr, "Awake");
}
inline void Recorder::OnEnable()
{
    Record(m_CachedPtr, "OnEnable");
}
inline void Recorder::Start()
{
    Record(m_CachedPtr, "Start");
}
inline void Recorder::Update()
{
    Record(m_CachedPtr, "Update");
}
inline void Recorder::OnDisable()
{
    Record(m_CachedPtr, "OnDisable");
}
inline void Recorder::OnDestroy()
{
    Record(m_CachedPtr, "OnDestroy");
}

// Records its render-object callbacks.
struct RenderObjectRecorder : Recorder
{
    SCRIPTING_OBJECT(RenderObjectRecorder, Recorder)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RenderObjectRecorder.members.inc"
};

inline void RenderObjectRecorder::OnRenderObject()
{
    Record(m_CachedPtr, "OnRenderObject");
}

// Destroys its own game object in Awake.
struct SelfDestroyer : Recorder
{
    SCRIPTING_OBJECT(SelfDestroyer, Recorder)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/SelfDestroyer.members.inc"
};

// Recording has to come first, because it reads the name from the native object that the next
// statement destroys. After the destruction neither m_CachedPtr nor the game object may be used,
// so nothing follows it.
inline void SelfDestroyer::Awake()
{
    Record(m_CachedPtr, "Awake");
    DestroyObjectImmediately(NativeOf(m_CachedPtr)->GetGameObjectPtr());
}

// Raises in Awake.
struct AwakeThrower : Recorder
{
    SCRIPTING_OBJECT(AwakeThrower, Recorder)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/AwakeThrower.members.inc"
};

// The call is recorded before raising, since Raise does not return here. The text "refused to
// wake" is what the lifecycle scenario counts in the log.
inline void AwakeThrower::Awake()
{
    Record(m_CachedPtr, "Awake");
    scripting::Raise(scripting::ExceptionNewArgument("refused to wake", "value"));
}

// Start runs as a coroutine: one step inside Start, the next a frame later.
struct CoroutineStarter : Recorder
{
    SCRIPTING_OBJECT(CoroutineStarter, Recorder)
    static scripting::CoroutineBody StartBody(CoroutineStarter* self)
    {
        // The body is a static function that takes the instance as a parameter, so the coroutine
        // frame keeps its own copy of the pointer and reads m_CachedPtr anew at each step.
        Record(self->m_CachedPtr, "Start step 1");
        // Yielding null suspends the body until the next frame. The scenario expects step 2 after
        // that frame's Update, not before it.
        co_yield nullptr;
        Record(self->m_CachedPtr, "Start step 2");
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/CoroutineStarter.members.inc"
};

inline scripting::IEnumerator* CoroutineStarter::Start()
{
    // Recorded before the enumerator is made, so "Start" precedes "Start step 1" however early the
    // first step is taken.
    Record(m_CachedPtr, "Start");
    return scripting::CoroutineEnumerator::Start(StartBody(this));
}

// The scriptable-object counterpart of Recorder. It does not derive from it, so it leaves
// g_Constructed alone, and with no game object to take a name from its entries come out as
// ":Awake", ":OnEnable" and so on.
struct RecordingAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(RecordingAsset, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RecordingAsset.members.inc"
};

inline void RecordingAsset::Awake()
{
    Record(m_CachedPtr, "Awake");
}
inline void RecordingAsset::OnEnable()
{
    Record(m_CachedPtr, "OnEnable");
}
inline void RecordingAsset::OnDisable()
{
    Record(m_CachedPtr, "OnDisable");
}
inline void RecordingAsset::OnDestroy()
{
    Record(m_CachedPtr, "OnDestroy");
}

// Update through its plain body; Relay is a second parameterless method whose record can stand in
// for Update's (a replaced table), Raise an Update that throws.
struct Direct : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Direct, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Direct.members.inc"
};

inline void Direct::Update()
{
    Record(m_CachedPtr, "Update");
}
inline void Direct::Relay()
{
    Record(m_CachedPtr, "Relay");
}
// The raising method sits in the late pass. A test that drives only GetBehaviourManager()
// therefore never reaches it and can demand a log without exceptions.
inline void Direct::LateUpdate()
{
    Record(m_CachedPtr, "LateUpdate raises");
    scripting::Raise(scripting::ExceptionNewArgument("late and refused", "value"));
}
// Inherits Direct's methods: the receiver's class is not the methods' own.
struct DirectChild : Direct
{
    SCRIPTING_OBJECT(DirectChild, Direct)
};

// Abstract only to the scripting runtime, through the flag set at registration; the C++ struct has
// no pure virtual method.
struct AbstractScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AbstractScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/AbstractScript.members.inc"
};

// Gives the class an update method, so when a behaviour bound to it reports no update method, the
// cause is the abstract kind and not an empty class.
inline void AbstractScript::Update() {}
} // namespace behaviourtests

using namespace behaviourtests;

namespace behaviourtests
{
// Each members file is included in three passes, chosen by the macro defined just before:
// declarations inside the struct, definitions here at namespace scope, and registration inside
// SCRIPTING_CLASS. This pass names the class in the macro because it stands outside the struct. A
// new fixture class with members needs all three.
#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Runtime/Mono/Tests/MonoBehaviourTestsRecorder.members.inc"
} // namespace behaviourtests

// Registrations stand at global scope, so the type is written qualified while kNamespace resolves
// through the using-directive above. The body opens the namespace again for the names the included
// members use.
SCRIPTING_CLASS(behaviourtests::Recorder, kNamespace, "Recorder", monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/MonoBehaviourTestsRecorder.members.inc"
}
namespace behaviourtests
{
#define SCRIPTING_MEMBERS_DEFINE SelfDestroyer
#include "Runtime/Mono/Tests/SelfDestroyer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RenderObjectRecorder
#include "Runtime/Mono/Tests/RenderObjectRecorder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AwakeThrower
#include "Runtime/Mono/Tests/AwakeThrower.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CoroutineStarter
#include "Runtime/Mono/Tests/CoroutineStarter.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RecordingAsset
#include "Runtime/Mono/Tests/RecordingAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Direct
#include "Runtime/Mono/Tests/Direct.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AbstractScript
#include "Runtime/Mono/Tests/AbstractScript.members.inc"
} // namespace behaviourtests

SCRIPTING_CLASS(behaviourtests::SelfDestroyer, kNamespace, "SelfDestroyer",
                monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/SelfDestroyer.members.inc"
}
SCRIPTING_CLASS(behaviourtests::RenderObjectRecorder, kNamespace, "RenderObjectRecorder",
                monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RenderObjectRecorder.members.inc"
}
SCRIPTING_CLASS(behaviourtests::AwakeThrower, kNamespace, "AwakeThrower",
                monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/AwakeThrower.members.inc"
}
SCRIPTING_CLASS(behaviourtests::CoroutineStarter, kNamespace, "CoroutineStarter",
                monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/CoroutineStarter.members.inc"
}
SCRIPTING_CLASS(behaviourtests::RecordingAsset, kNamespace, "RecordingAsset",
                monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RecordingAsset.members.inc"
}
SCRIPTING_CLASS(behaviourtests::Direct, kNamespace, "Direct", monotests::kMonoBehaviourTestAssembly)
{
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Direct.members.inc"
}
// Registers no members of its own, so looking up Update on this class ends at Direct's method
// record. The update-pass test relies on the two behaviours sharing that one record.
SCRIPTING_CLASS(behaviourtests::DirectChild, kNamespace, "DirectChild", monotests::kMonoBehaviourTestAssembly)
{
}
SCRIPTING_CLASS(behaviourtests::AbstractScript, kNamespace, "AbstractScript",
                monotests::kMonoBehaviourTestAssembly)
{
    // This flag is what makes the script kind come out as kAbstract. Without it the class would
    // count as an ordinary behaviour and get an instance.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    using namespace behaviourtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/AbstractScript.members.inc"
}

namespace
{
using Strings = std::vector<std::string>;

class MonoBehaviourTest : public monotests::MonoTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs while recording is still off, so whatever it triggers stays out of
        // the list. Counter and list are reset before the switch goes on.
        MonoTest::SetUp();
        Calls().clear();
        g_Constructed = 0;
        g_Recording = true;
    }
    void TearDown() override
    {
        // Objects are torn down with recording still on, so their OnDisable and OnDestroy calls
        // may be appended after the test's own comparison; the swap below discards them.
        MonoTest::TearDown();
        g_Recording = false;
        // Swapping with a temporary also releases the list's storage, which clear() would keep
        // allocated after the test.
        Strings().swap(Calls());
    }

public:
    // Public and static because the scenario lambdas are not members of the fixture. The name must
    // be the string given to SCRIPTING_CLASS, not the C++ type name.
    static ScriptingClassPtr Class(const char* name)
    {
        return monotests::FixtureClass(monotests::kMonoBehaviourTestAssembly, kNamespace, name);
    }
};

// ---- Lifecycle ----

struct LifecycleCase
{
    // Shown by PrintTo when a case fails; the generated test name uses the index instead.
    const char* label;
    // Builds the scene and drives it; the calls it makes are compared with `expected`.
    std::function<void(monotests::MonoTest& test)> run;
    // Compared as a whole, so an extra or misplaced call fails the case just as a missing one
    // does.
    Strings expected;
};

class LifecycleTest : public MonoBehaviourTest, public ::testing::WithParamInterface<LifecycleCase>
{
public:
    using MonoBehaviourTest::Class;
};

// The same table serves the warm-up and the parameterised test. A scenario must therefore work
// with recording off, and checks inside its lambda run in both uses, while the expected list is
// compared only in the test.
const LifecycleCase kLifecycleCases[] = {
    {"a disabled script on an active object gets Awake only, OnEnable when enabled",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("A");
         // The third argument adds the script disabled. Awake still comes, because it depends on
         // the active game object and not on the enabled flag.
         MonoBehaviour* b = test.AddScript(*go, MonoBehaviourTest::Class("Recorder"), false);
         ASSERT_NE(b, nullptr);
         // Two frames pass while the script is disabled, so a wrongly queued Start or Update would
         // show up before the marker.
         test.RunFrame();
         test.RunFrame();
         Mark("-- enable");
         b->SetEnabled(true);
         // One frame is enough for both remaining calls: the pending Start runs first and Update
         // follows in the same frame.
         test.RunFrame();
     },
     {"A:Awake", "-- enable", "A:OnEnable", "A:Start", "A:Update"}},
    {"a script on an inactive object gets nothing until it is activated",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("B", false);
         ASSERT_NE(test.AddScript(*go, MonoBehaviourTest::Class("Recorder")), nullptr);
         // This frame must add nothing, which the expected list shows by beginning with the
         // marker.
         test.RunFrame();
         Mark("-- activate");
         GameObjectActivate(*go);
         test.RunFrame();
     },
     {"-- activate", "B:Awake", "B:OnEnable", "B:Start", "B:Update"}},
    {"enabled and disabled before the first delayed pass: no Start",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("C");
         MonoBehaviour* b = test.AddScript(*go, MonoBehaviourTest::Class("Recorder"));
         ASSERT_NE(b, nullptr);
         // OnDisable arrives at once, but the Start queued by the enabling is still pending. The
         // two frames that follow give it the chance to run, and it must not.
         b->SetEnabled(false);
         test.RunFrame();
         test.RunFrame();
     },
     {"C:Awake", "C:OnEnable", "C:OnDisable"}},
    {"a script destroying its object in Awake gets neither OnEnable nor Start",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("D");
         // The behaviour dies while it is being added, so AddScript returns null and the id handed
         // out through the last argument is the only way left to ask whether it is alive.
         int32_t id = 0;
         EXPECT_EQ(test.AddScript(*go, MonoBehaviourTest::Class("SelfDestroyer"), true, &id), nullptr);
         EXPECT_FALSE(monotests::MonoTest::IsAlive(id));
         test.RunFrame();
         test.RunFrame();
     },
     {"D:Awake", "D:OnDisable", "D:OnDestroy"}},
    {"an exception in Awake disables the behaviour",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("E");
         LogCapture capture;
         MonoBehaviour* b = test.AddScript(*go, MonoBehaviourTest::Class("AwakeThrower"));
         ASSERT_NE(b, nullptr);
         // The exception switches the enabled flag off, which is why the list holds OnDisable
         // although OnEnable never ran. The behaviour itself survives, unlike the self-destroying
         // one.
         EXPECT_FALSE(b->GetEnabled());
         EXPECT_EQ(capture.Count("refused to wake"), 1u);
         test.RunFrame();
         test.RunFrame();
     },
     {"E:Awake", "E:OnDisable"}},
    {"a Start coroutine takes its first step inside Start",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("F");
         ASSERT_NE(test.AddScript(*go, MonoBehaviourTest::Class("CoroutineStarter")), nullptr);
         // The first frame holds Start, the first step and Update. In the second frame Update
         // comes before step 2, so a resumed coroutine runs behind the update pass.
         test.RunFrame();
         Mark("-- frame");
         test.RunFrame();
     },
     {"F:Awake", "F:OnEnable", "F:Start", "F:Start step 1", "F:Update", "-- frame", "F:Update",
      "F:Start step 2"}},
    {"OnDestroy only after Awake: an object that was never active gets none",
     [](monotests::MonoTest& test)
     {
         // G and H differ only in whether their object was active. Both are destroyed after the
         // marker, yet only H, which got Awake, gets OnDisable and OnDestroy.
         GameObject* never = test.NewGameObject("G", false);
         ASSERT_NE(test.AddScript(*never, MonoBehaviourTest::Class("Recorder")), nullptr);
         GameObject* woken = test.NewGameObject("H");
         ASSERT_NE(test.AddScript(*woken, MonoBehaviourTest::Class("Recorder")), nullptr);
         Mark("-- destroy");
         test.Destroy(never);
         test.Destroy(woken);
     },
     {"H:Awake", "H:OnEnable", "-- destroy", "H:OnDisable", "H:OnDestroy"}},
    {"a scriptable object gets Awake and OnEnable, and OnDisable and OnDestroy when destroyed",
     [](monotests::MonoTest& test)
     {
         MonoBehaviour* asset = test.NewScriptableObject(MonoBehaviourTest::Class("RecordingAsset"));
         ASSERT_NE(asset, nullptr);
         // The frame adds no entry: OnEnable has already come by the time the asset is made, and
         // nothing more is expected until it is destroyed.
         test.RunFrame();
         Mark("-- destroy");
         test.Destroy(asset);
     },
     {":Awake", ":OnEnable", "-- destroy", ":OnDisable", ":OnDestroy"}},
    {"Update is skipped while the game object is inactive",
     [](monotests::MonoTest& test)
     {
         GameObject* go = test.NewGameObject("I");
         MonoBehaviour* b = test.AddScript(*go, MonoBehaviourTest::Class("Recorder"));
         ASSERT_NE(b, nullptr);
         test.RunFrame();
         Mark("-- deactivate");
         GameObjectSetActive(*go, false);
         // The manager's operation called directly, as a manager still listing it would.
         b->Update();
         // Goes to the method slot without passing through Update(). Neither way may reach the
         // script: a call let through would put a second "I:Update" behind "I:OnDisable".
         MonoBehaviourCallUpdateMethod(*b, ScriptMethodSlot::kUpdate);
         test.RunFrame();
     },
     {"I:Awake", "I:OnEnable", "I:Start", "I:Update", "-- deactivate", "I:OnDisable"}},
};

// Runs the scenarios without comparing their calls, since g_Recording is still false and the list
// stays empty.
void WarmUpLifecycles(monotests::MonoTest& test)
{
    for (const LifecycleCase& c : kLifecycleCases)
        c.run(test);
}
REGISTER_MONO_TEST_WARM_UP(&WarmUpLifecycles);

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LifecycleCase; elsewhere a failure would print the struct's raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* out)
{
    *out << c.label;
}

TEST_P(LifecycleTest, CallbacksArriveInTheirOrderThroughTheManagersAndDelayedPasses)
{
    const LifecycleCase& c = GetParam();
    // A failed ASSERT inside the scenario leaves only the lambda, so the comparison below still
    // runs and shows how far the calls got.
    c.run(*this);
    EXPECT_EQ(Calls(), c.expected);
}

// Labels contain spaces and punctuation that test names may not have, so cases are named by
// position, from "Case0" on. Inserting a row in the middle renames the cases behind it.
INSTANTIATE_TEST_SUITE_P(Scenarios, LifecycleTest, ::testing::ValuesIn(kLifecycleCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info)
                         { return "Case" + std::to_string(info.index); });
} // namespace

// ---- Update through the plain body ----

// The update passes call a method's plain body when the instance is of the method's own class, and
// the checked invoker otherwise; what a pass calls is read from the method record each time, so a
// record given another body, a behaviour bound to another class and an inherited method all reach
// the method they now have at the next pass.
TEST_F(MonoBehaviourTest, UpdatePassesReachTheMethodTheRecordHoldsNow)
{
    GameObject* go = NewGameObject("D");
    MonoBehaviour* direct = AddScript(*go, Class("Direct"));
    ASSERT_NE(direct, nullptr);
    GameObject* childObject = NewGameObject("C");
    MonoBehaviour* child = AddScript(*childObject, Class("DirectChild"));
    ASSERT_NE(child, nullptr);
    // The record belongs to the class and not to the behaviour. The child's slot holds the same
    // pointer, as checked below, so one edit to the record changes what both objects run.
    scripting::MethodRecord* update = direct->GetMethod(ScriptMethodSlot::kUpdate);
    ASSERT_NE(update, nullptr);
    // Without a plain body the first pass would go through the invoker, and the direct path would
    // not be tested.
    EXPECT_NE(update->m_Body, nullptr);
    EXPECT_EQ(child->GetMethod(ScriptMethodSlot::kUpdate), update);
    scripting::MethodRecord* relay = scripting::ClassGetMethodFromName(Class("Direct"), "Relay", 0);
    ASSERT_NE(relay, nullptr);
    LogCapture capture;
    GetBehaviourManager().Update();
    Mark("-- the record takes Relay's body and invoker");
    // The record outlives this test and other tests use the class, so both fields are saved here
    // and put back before the last pass.
    const scripting::MethodInvoker savedInvoker = update->m_Invoker;
    const scripting::MethodBody savedBody = update->m_Body;
    update->m_Invoker = relay->m_Invoker;
    update->m_Body = relay->m_Body;
    GetBehaviourManager().Update();
    Mark("-- only the invoker, the body cleared");
    // With no body the pass has to fall back to the invoker for D as well, and that is still
    // Relay's. C used the invoker from the start, since its class is not the method's own.
    update->m_Body = nullptr;
    GetBehaviourManager().Update();
    update->m_Invoker = savedInvoker;
    update->m_Body = savedBody;
    Mark("-- bound to the child class");
    // The record is whole again here, but D's class is now DirectChild, so its inherited Update
    // goes through the checked invoker.
    direct->SetScriptClass(Class("DirectChild"), nullptr);
    GetBehaviourManager().Update();
    // In the last pass C comes before D: binding D to another class moves it behind C in the
    // manager's order. Relay appears for both objects in both middle passes because they share the
    // record.
    EXPECT_EQ(Calls(), (Strings{"D:Update", "C:Update", "-- the record takes Relay's body and invoker",
                                "D:Relay", "C:Relay", "-- only the invoker, the body cleared", "D:Relay",
                                "C:Relay", "-- bound to the child class", "C:Update", "D:Update"}));
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

// An enabled behaviour with OnRenderObject is called by every render's render-object stage (the
// render manager runs the script behaviours' list), after its Start; a disabled one is not.
TEST_F(MonoBehaviourTest, TheRenderManagersRenderObjectStageCallsEnabledBehavioursEveryRender)
{
    GameObject* first = NewGameObject("R1");
    GameObject* second = NewGameObject("R2");
    MonoBehaviour* one = AddScript(*first, Class("RenderObjectRecorder"));
    MonoBehaviour* two = AddScript(*second, Class("RenderObjectRecorder"));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    // Drops the Awake and OnEnable entries from adding the scripts, so the comparison begins with
    // the first render.
    Calls().clear();
    RenderManager& manager = GetRenderManager();
    // No frame has run, so Start is still owed. The stage delivers it behaviour by behaviour,
    // giving R1:Start, R1:OnRenderObject, then R2's pair, and not both Starts first.
    manager.InvokeRenderObjectCallbacks();
    Mark("-- second render, R2 disabled");
    // OnDisable is recorded here and not at the next render, so it stands between the marker and
    // R1's callback. R1's Start is not repeated in later renders.
    two->SetEnabled(false);
    manager.InvokeRenderObjectCallbacks();
    Mark("-- third render");
    manager.InvokeRenderObjectCallbacks();
    EXPECT_EQ(Calls(), (Strings{"R1:Start", "R1:OnRenderObject", "R2:Start", "R2:OnRenderObject",
                                "-- second render, R2 disabled", "R2:OnDisable", "R1:OnRenderObject",
                                "-- third render", "R1:OnRenderObject"}));
}

// An exception escaping a plain body is caught and logged with the behaviour as context, as from
// the invoker; the pass goes on with the next behaviour.
TEST_F(MonoBehaviourTest, AnExceptionFromAPlainBodyIsLoggedAndThePassGoesOn)
{
    GameObject* first = NewGameObject("E");
    // Direct runs through its plain body and DirectChild, added next, through the invoker. Both
    // raise, so one pass covers both ways an exception can escape.
    MonoBehaviour* raising = AddScript(*first, Class("Direct"));
    GameObject* second = NewGameObject("F");
    MonoBehaviour* next = AddScript(*second, Class("DirectChild"));
    ASSERT_NE(raising, nullptr);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(raising->GetMethod(ScriptMethodSlot::kLateUpdate)->m_Body, nullptr);
    LogCapture capture;
    // F's entry in the list proves that E's exception did not end the pass.
    GetLateBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Strings{"E:LateUpdate raises", "F:LateUpdate raises"}));
    // Counts the matching log entries whose context is one of the two behaviours. Two messages and
    // two with context mean that neither was logged without its object.
    size_t withContext = 0;
    for (const CapturedLogEntry& entry : capture.entries())
        if (entry.message.find("late and refused") != std::string::npos)
            withContext +=
                entry.instanceId == raising->GetInstanceID() || entry.instanceId == next->GetInstanceID();
    EXPECT_EQ(capture.Count("late and refused"), 2u);
    EXPECT_EQ(withContext, 2u);
}

// ---- Script binding and transfers ----

namespace
{
// Writes the object's streamed form and reads it into another object of the same class.
void CopyThroughStream(Object& source, Object& destination)
{
    BlockMemoryCacheWriter stream(kMemTempAlloc);
    StreamedBinaryWrite writer;
    writer.GetCachedWriter().Init(&stream);
    source.VirtualTransfer(writer);
    // End has to come before reading, so that the cached bytes reach the stream and its length is
    // final. A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(writer.GetCachedWriter().End());
    BlockMemoryCacheReader backend(stream);
    StreamedBinaryRead reader;
    // The reader gets exactly the range that was written, from 0 to the stream's length, and the
    // check after the transfer makes sure it did not run past the end.
    reader.GetCachedReader().InitAt(&backend, 0, stream.GetFileLength());
    destination.VirtualTransfer(reader);
    EXPECT_LE(reader.GetCachedReader().End(), stream.GetFileLength());
    EXPECT_FALSE(reader.GetCachedReader().IsFailed());
}

// An unchecked view of the managed instance, valid only for a behaviour bound to Recorder or a
// class derived from it. With no instance it returns null, so the instance has to be there before
// a field is touched.
Recorder* InstanceOf(const MonoBehaviour& behaviour)
{
    return reinterpret_cast<Recorder*>(behaviour.GetInstance());
}

class ScriptBindingTest : public MonoBehaviourTest
{
protected:
    void TearDown() override
    {
        // Scripts are remembered by id, not pointer, because one may be gone by now; the map
        // lookup then finds nothing and the id is skipped.
        for (int32_t id : scripts)
            if (Object* script = InstanceIDMapFind(id))
                DestroyObjectImmediately(script, true);
        MonoBehaviourTest::TearDown();
    }
    MonoScript* ScriptFor(const char* className)
    {
        MonoScript* script = CreateMonoScriptForClass(Class(className));
        // Null is handed back for the test to assert on and is not remembered.
        if (script != nullptr)
            scripts.push_back(script->GetInstanceID());
        return script;
    }
    std::vector<int32_t> scripts;
};
} // namespace

// A given instance is bound as the behaviour's wrapper; no constructor runs. Without one the class's
// constructor makes it.
TEST_F(ScriptBindingTest, APassedInstanceIsBoundWithoutRunningTheConstructor)
{
    GameObject* go = NewGameObject("P");
    MonoBehaviour* given = NewBareBehaviour(go);
    ASSERT_NE(given, nullptr);
    // ObjectNew allocates without constructing, which is why the health is expected to be 0 and
    // the counter to stay at 0.
    ScriptingObjectPtr instance = scripting::ObjectNew(Class("Recorder"));
    ASSERT_NE(instance, nullptr);
    given->SetScriptClass(Class("Recorder"), instance);
    EXPECT_EQ(given->GetInstance(), instance);
    // The binding goes both ways: the behaviour holds the instance, and the instance leads back to
    // the behaviour.
    EXPECT_EQ(NativePtrFromManagedObject(instance), given);
    EXPECT_EQ(g_Constructed, 0);
    EXPECT_EQ(InstanceOf(*given)->m_Health, 0);
    EXPECT_NE(given->GetMethod(ScriptMethodSlot::kUpdate), nullptr);

    MonoBehaviour* made = NewBareBehaviour(go);
    ASSERT_NE(made, nullptr);
    // Passing null makes the behaviour create its own instance, so the constructor runs once and
    // leaves 7 in the field.
    made->SetScriptClass(Class("Recorder"), nullptr);
    ASSERT_NE(made->GetInstance(), nullptr);
    EXPECT_NE(made->GetInstance(), instance);
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(InstanceOf(*made)->m_Health, 7);
    EXPECT_EQ(MonoBehaviourGetScriptClass(*made), Class("Recorder"));
    EXPECT_EQ(MonoBehaviourGetScriptKind(*made), ScriptKind::kBehaviour);
}

// Setting the script a behaviour already has keeps its instance and only repeats the missing-script
// check, which warns for a behaviour without a usable class.
TEST_F(ScriptBindingTest, TheSameScriptAgainOnlyRechecksForAMissingScript)
{
    MonoScript* script = ScriptFor("Recorder");
    ASSERT_NE(script, nullptr);
    GameObject* go = NewGameObject("Q");
    MonoBehaviour* behaviour = AddScript(*go, Class("Recorder"));
    ASSERT_NE(behaviour, nullptr);
    // The component was added by class, so this confirms it refers to the very script made above.
    // Otherwise the SetScript call below would be a change of script and not a repeat.
    ASSERT_EQ(behaviour->GetScriptPPtr().GetInstanceID(), script->GetInstanceID());
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ASSERT_EQ(g_Constructed, 1);

    LogCapture capture;
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(capture.Count(""), 0u);

    MonoBehaviour* empty = NewBareBehaviour(go);
    ASSERT_NE(empty, nullptr);
    // A bare behaviour already has no script, so setting an empty reference is also a repeat. This
    // time the check finds no usable class and warns, naming the game object.
    empty->SetScript(PPtr<MonoScript>(), nullptr);
    EXPECT_EQ(capture.Count("The referenced script on this Behaviour (Game Object 'Q') is missing!"), 1u);
    EXPECT_EQ(empty->GetInstance(), nullptr);
}

// A read sets the script before the fields arrive: the new instance is constructed, then its
// serialized field takes the stored value.
TEST_F(ScriptBindingTest, AReadCreatesTheInstanceBeforeItsFieldsAreRead)
{
    ASSERT_NE(ScriptFor("Recorder"), nullptr);
    MonoBehaviour* source = NewBareBehaviour();
    ASSERT_NE(source, nullptr);
    source->SetScriptClass(Class("Recorder"), nullptr);
    ASSERT_NE(source->GetInstance(), nullptr);
    source->SetName("stored");
    // Neither 0 nor 7, so the copy can have this value only from the stream.
    InstanceOf(*source)->m_Health = 42;

    MonoBehaviour* copy = NewBareBehaviour();
    ASSERT_NE(copy, nullptr);
    // The source's own construction is already counted; zeroing here leaves only what the read
    // does.
    g_Constructed = 0;
    CopyThroughStream(*source, *copy);
    EXPECT_EQ(copy->GetScriptPPtr().GetInstanceID(), source->GetScriptPPtr().GetInstanceID());
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_NE(copy->GetInstance(), source->GetInstance());
    // One construction together with a health of 42 shows the order. Had the fields been read
    // before the instance was constructed, the constructor would have put 7 back.
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(InstanceOf(*copy)->m_Health, 42);
    EXPECT_STREQ(copy->GetName(), "stored");
}

// The persistent manager's script step: a produced behaviour gets its script reference, class and
// instance at production, and the read that follows fills that same instance.
TEST_F(ScriptBindingTest, AProducedBehaviourHasItsInstanceBeforeItsDataIsRead)
{
    MonoScript* script = ScriptFor("Recorder");
    ASSERT_NE(script, nullptr);
    // The setup is reached through the registered hook in this test, so the hook must be
    // MonoBehaviour's own function.
    ASSERT_EQ(GetProducedScriptSetup(), &MonoBehaviour::SetUpProduced);
    MonoBehaviour* source = NewBareBehaviour();
    ASSERT_NE(source, nullptr);
    source->SetScript(PPtr<MonoScript>(script), nullptr);
    ASSERT_NE(source->GetInstance(), nullptr);
    InstanceOf(*source)->m_Health = 99;

    MonoBehaviour* produced = NewBareBehaviour();
    ASSERT_NE(produced, nullptr);
    g_Constructed = 0;
    GetProducedScriptSetup()(*produced, script->GetInstanceID(), script);
    EXPECT_EQ(produced->GetScriptPPtr().GetInstanceID(), script->GetInstanceID());
    ScriptingObjectPtr instance = produced->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(g_Constructed, 1);
    // Still the constructor's value: production makes the instance but reads no data.
    EXPECT_EQ(InstanceOf(*produced)->m_Health, 7);

    // The stream names the script the behaviour already has, so the read takes the same-script
    // path and fills the existing instance; the counter stays at 1 while the health goes from 7 to
    // 99.
    CopyThroughStream(*source, *produced);
    EXPECT_EQ(produced->GetInstance(), instance) << "the read keeps the instance made at production";
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(InstanceOf(*produced)->m_Health, 99);

    // A script reference that names no script object leaves the behaviour without a class.
    MonoBehaviour* orphan = NewBareBehaviour();
    ASSERT_NE(orphan, nullptr);
    // An id with no script object behind it, passed with a null script. The reference is kept as
    // given, although no class, method table or instance comes of it.
    GetProducedScriptSetup()(*orphan, script->GetInstanceID() + 1000, nullptr);
    EXPECT_EQ(orphan->GetScriptPPtr().GetInstanceID(), script->GetInstanceID() + 1000);
    EXPECT_EQ(orphan->GetInstance(), nullptr);
    EXPECT_EQ(orphan->GetMethods(), nullptr);
}

// Reading a behaviour whose script names an abstract class warns once with the kind's text and
// leaves it inert: no methods, no instance.
TEST_F(ScriptBindingTest, AnAbstractClassWarnsOnceAndStaysInert)
{
    MonoScript* script = ScriptFor("AbstractScript");
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(MonoScriptGetScriptKind(*script), ScriptKind::kAbstract);
    MonoBehaviour* source = NewBareBehaviour();
    ASSERT_NE(source, nullptr);
    // Bound before the log capture begins, so only the warnings caused by the read are counted.
    source->SetScript(PPtr<MonoScript>(script), nullptr);

    MonoBehaviour* copy = NewBareBehaviour();
    ASSERT_NE(copy, nullptr);
    // The expected text comes from the function that words these messages, with the class name
    // qualified by its namespace, so a change of wording does not break the test.
    const core::string warning =
        GetScriptKindErrorMessage(ScriptKind::kAbstract, "BehaviourFixture.AbstractScript");
    ASSERT_FALSE(warning.empty());
    LogCapture capture;
    CopyThroughStream(*source, *copy);
    EXPECT_EQ(capture.Count(warning.c_str()), 1u);
    EXPECT_EQ(capture.Count(""), 1u);
    EXPECT_EQ(copy->GetScriptPPtr().GetInstanceID(), script->GetInstanceID());
    EXPECT_EQ(MonoBehaviourGetScriptKind(*copy), ScriptKind::kAbstract);
    EXPECT_EQ(copy->GetMethods(), nullptr);
    // AbstractScript does have an Update, so a null here comes from its kind: a behaviour without
    // a method table answers null for a slot.
    EXPECT_EQ(copy->GetMethod(ScriptMethodSlot::kUpdate), nullptr);
    EXPECT_EQ(copy->GetInstance(), nullptr);
}

// A cloned game object's behaviour gets the same script and a new instance that receives the fields.
TEST_F(ScriptBindingTest, ACloneGetsTheSameScriptAndAFreshInstanceWithTheFields)
{
    ASSERT_NE(ScriptFor("Recorder"), nullptr);
    GameObject* go = NewGameObject("R");
    MonoBehaviour* original = AddScript(*go, Class("Recorder"));
    ASSERT_NE(original, nullptr);
    InstanceOf(*original)->m_Health = 13;
    // Removes the original's own wake-up calls, leaving only those made by cloning.
    Calls().clear();

    Object* clone = CloneObject(go);
    ASSERT_NE(clone, nullptr);
    GameObject& copy = *static_cast<GameObject*>(clone);
    // The clone was not made by NewGameObject, so it has to be handed over for tear-down. This is
    // done before the later assertions, which could leave the test early.
    monotests::MonoTest::TrackForTearDown(copy);
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(GameObjectQueryComponent(copy, MonoBehaviour::GetClassRuntimeType()));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_NE(behaviour, original);
    EXPECT_EQ(behaviour->GetScriptPPtr().GetInstanceID(), original->GetScriptPPtr().GetInstanceID());
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_NE(behaviour->GetInstance(), original->GetInstance());
    // 13 is not the constructor's 7, so the field was carried over from the original.
    EXPECT_EQ(InstanceOf(*behaviour)->m_Health, 13);
    // The name already ends in "(Clone)" when Awake runs, so the clone is renamed before it wakes.
    // No frame has run, so no Start is expected.
    EXPECT_EQ(Calls(), (Strings{"R(Clone):Awake", "R(Clone):OnEnable"}))
        << "the clone wakes like an added script";
}

// Adding a script component under the engine's rules binds it to its script before it wakes.
TEST_F(ScriptBindingTest, AddingAScriptComponentBindsItBeforeItWakes)
{
    MonoScript* script = ScriptFor("Recorder");
    ASSERT_NE(script, nullptr);
    GameObject* go = NewGameObject("T");
    core::string error;
    Component* added = AddComponent(*go, MonoBehaviour::GetClassRuntimeType(), script, &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(added);
    EXPECT_EQ(behaviour.GetScriptPPtr().GetInstanceID(), script->GetInstanceID());
    EXPECT_NE(behaviour.GetInstance(), nullptr);
    // Compared before the second component is added, because that one would append its own wake-up
    // calls.
    EXPECT_EQ(Calls(), (Strings{"T:Awake", "T:OnEnable"}));
    // The class name alone is enough to find the script, and a second component of the same script
    // on one object is accepted as a separate one.
    Component* byName = AddComponentByName(*go, "Recorder", &error);
    EXPECT_NE(byName, nullptr) << error.c_str();
    EXPECT_NE(byName, added);
}

// ---- Class registration and the enabled binding ----

TEST_F(MonoBehaviourTest, RegisteredAsClass114WithItsRenamesAndScriptMessageHandler)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByName("MonoBehaviour");
    ASSERT_EQ(type, MonoBehaviour::GetClassRuntimeType());
    EXPECT_EQ(type->persistentTypeID, kMonoBehaviourClassID);
    EXPECT_TRUE(type->IsDerivedFrom(FindRuntimeTypeByName("Behaviour")));
    // The message table is indexed by this runtime index, so it must be assigned before the row
    // lookup below means anything.
    EXPECT_TRUE(type->HasAssignedIndex());
    const MessageHandlerRow* row = GetMessageHandler().GetRow(type->runtimeTypeIndex);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->defaultHandler, &MonoBehaviourHandleNotifyMessage);
    EXPECT_EQ(row->defaultAcceptCheck, &MonoBehaviourCanHandleMessage);
    // The lookup goes by class and current field name and yields the set of former names, so data
    // stored under an old name can still be matched.
    const RenamedFieldNameSet* renamed =
        FindRenamedFieldSet(GetRenamedFieldRegistry(), "MonoBehaviour", "m_ScriptingClassIdentifier");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->count("m_EditorClassIdentifier"), 1u);
    const RenamedFieldNameSet* styles =
        FindRenamedFieldSet(GetRenamedFieldRegistry(), "GUISkin", "m_CustomStyles");
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->count("customStyles"), 1u);

    // A behaviour that never got a script: the checks that follow pin down its state before any
    // class is bound.
    MonoBehaviour* behaviour = NewBareBehaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(IsObjectMonoBehaviour(behaviour));
    EXPECT_TRUE(behaviour->IsScriptedBehaviour());
    EXPECT_TRUE(behaviour->SkipsAutomaticWrapper());
    EXPECT_EQ(ManagedObjectForNative(behaviour), nullptr) << "no wrapper is made on demand";
    EXPECT_EQ(behaviour->GetGUITargetMask(), 1);
    EXPECT_TRUE(behaviour->GetUseGUILayout());
    EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    EXPECT_EQ(MonoBehaviourGetScriptKind(*behaviour), ScriptKind::kNotInitialized);
    EXPECT_EQ(std::string(MonoBehaviourGetScriptClassName(*behaviour).c_str()), "");
    behaviour->SetName("own");
    EXPECT_STREQ(behaviour->GetName(), "own") << "without a game object the behaviour keeps its own name";
    EXPECT_FALSE(IsObjectMonoBehaviour(nullptr));
}

namespace
{
// An animation module that only keeps what registers with it.
class RecordingAnimation final : public IAnimation
{
public:
    // Keeps only the latest registration and takes no ownership of the binding.
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                  IAnimationBinding* binding) override
    {
        registeredType = type;
        kind = bindingKind;
        registered = binding;
    }
    const RuntimeTypeRecord* registeredType = nullptr;
    int32_t kind = -1;
    IAnimationBinding* registered = nullptr;
};
} // namespace

TEST_F(MonoBehaviourTest, TheEnabledBindingSwitchesOutsideTheDeadZoneAndReadsOneOrZero)
{
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr) << "no animation module: no binding";
    RecordingAnimation animation;
    // The module lives on this test's stack, so it must be uninstalled before the test returns.
    SetIAnimation(&animation);
    ASSERT_TRUE(CreateMonoBehaviourPropertyBinding());
    MonoBehaviourPropertyBinding* binding = GetMonoBehaviourPropertyBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(animation.registered, binding);
    EXPECT_EQ(animation.kind, kMonoBehaviourBindingID);
    EXPECT_EQ(animation.registeredType, MonoBehaviour::GetClassRuntimeType());

    GameObject* go = NewGameObject("S");
    MonoBehaviour* behaviour = AddScript(*go, Class("Recorder"));
    ASSERT_NE(behaviour, nullptr);
    GenericBinding generic;
    // Only m_Enabled without the flag is animatable here. The same name with the flag set is
    // refused, and so is the script's own serialized field.
    EXPECT_TRUE(binding->ResolveAttribute("m_Enabled", false, generic));
    EXPECT_FALSE(binding->ResolveAttribute("m_Enabled", true, generic));
    EXPECT_FALSE(binding->ResolveAttribute("m_Health", false, generic));
    BoundCurve bound;
    EXPECT_EQ(binding->BindAttribute(*behaviour, generic, bound), &kAnimationBoolType);
    ASSERT_EQ(bound.targetObject, behaviour);

    struct Step
    {
        float value;
        bool enabled;
    };
    // The magnitude decides, not the sign: -0.002 enables, while 0.001 and -0.0005 disable, which
    // puts the limit between 0.001 and 0.002. Neighbouring steps expect opposite states, so a
    // SetValue that did nothing would fail at the next change.
    const Step steps[] = {{0.0f, false},   {0.5f, true},      {0.001f, false},
                          {-0.002f, true}, {-0.0005f, false}, {1.0f, true}};
    for (const Step& step : steps)
    {
        binding->SetValue(bound, step.value);
        EXPECT_EQ(behaviour->GetEnabled(), step.enabled) << step.value;
        // Reads back the state, not the curve value: after setting 0.5 the result is 1.0.
        EXPECT_EQ(binding->GetValue(bound), step.enabled ? 1.0f : 0.0f) << step.value;
    }
    EXPECT_EQ(binding->GetObjectValue(bound), 0);
    EXPECT_TRUE(binding->SerializedPropertyPathToCurveAttribute(*behaviour, "m_Enabled").empty());
    // The binding goes first, while the module it was registered with is still installed; the
    // module pointer is cleared afterwards, before the local object ends.
    DestroyMonoBehaviourPropertyBinding();
    SetIAnimation(nullptr);
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
}
