// The camera base, the camera extension, the external camera and the registry on real components:
// defaults and validation, the duplicate camera, priority order and the refresh at "Update", parents
// and depths, inherited targets, the previous-state flag, extensions (attachment order, the run up
// the parents, destroyed ones dropped, per-camera records), blend hints, blends the base builds, the
// once-per-frame-and-clock updates, round-robin standby updates, the fixed frame count, the brain
// queries, and the external camera's look-at point.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/FixedStateCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;
using Vevazuraduz::VirtualCameraBase;

// Shared capacity of the recording arrays below. The recorders keep counting past it but stop
// storing, so a loop over recorded entries must be bounded by both the counter and this constant,
// as TheUpdateModeChoosesTheClocksOfTheCameraPasses does.
inline constexpr int kMaxRecords = 16;

// A camera whose pose the test dictates: get_State hands back m_TestState untouched, while
// ComputeState records how it was called and runs the extensions. Because computing leaves the
// pose alone, a test can count updates and check positions independently.
struct RecordingCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(RecordingCamera, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/Tests/RecordingCamera.members.inc"
    CameraState m_TestState;
    // The camera's own look-at target. The getter passes it through InheritedLookAt, so reading
    // the property on a child can give the manager's target while this field is still null.
    Transform* m_TestLookAt;
    Transform* m_TestFollow;
    // Counts every ComputeState call, including those past kMaxRecords. Tests set it back to 0 to
    // make the next call record at index 0 again.
    int m_Computes;
    // The deltaTime each call received, by call index. A value of -1 here means the registry
    // replaced the caller's deltaTime to switch damping off for that update.
    float m_Deltas[kMaxRecords];
    // The registry's update filter at the moment of each call, which shows the pass an update came
    // from, since ComputeState is not told this through its parameters.
    std::int32_t m_Filters[kMaxRecords];
};

// Notes which camera and stage each callback was for. The camera is worth recording because an
// extension on a manager is also called for the manager's children, so it can differ from the
// camera on the extension's own object.
struct RecordingExtension : Vevazuraduz::CameraExtension
{
    SCRIPTING_OBJECT(RecordingExtension, Vevazuraduz::CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/Tests/RecordingExtension.members.inc"
    int m_Calls;
    VirtualCameraBase* m_Cameras[kMaxRecords];
    PipelineStage m_Stages[kMaxRecords];
    int m_Warps;
};

// A minimal brain for the registry tests. It answers the two questions the registry asks, which
// camera is live and which engine camera shows the output, from fields the test sets, and counts
// the events it is sent. This lets liveness and culling be tested apart from blending.
struct BrainFixture : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(BrainFixture, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/Tests/BrainFixture.members.inc"
    IVirtualCamera* m_Live;
    // Null until the test assigns it. The registry reads the culling mask and lens kind through
    // it.
    RazezAraruz::Camera* m_Output;
    int m_Activations;
    int m_Cuts;
};

// Records "A" for an activation and "C" for a cut, in order.
struct EventSink : scripting::Object
{
    SCRIPTING_OBJECT(EventSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/Tests/EventSink.members.inc"
    char m_Events[kMaxRecords];
    // Both the number of letters stored and the index of the next one. Activations and cuts share
    // it, which is what makes their relative order visible, as in "AC". Readers build their string
    // from this count, so they do not rely on a terminator.
    int m_Count;
    // The cameras of the latest activation; each new one overwrites the pair, so a test must check
    // them before it triggers the next change.
    IVirtualCamera* m_Incoming;
    IVirtualCamera* m_Outgoing;
};
// Stores the cameras before the capacity check, so they stay current even when the letter array is
// full. Listen finds this method by its name and its two parameters, so a rename or a changed
// signature has to be carried over there.
void EventSink::TakeActivated(IVirtualCamera* incoming, IVirtualCamera* outgoing)
{
    m_Incoming = incoming;
    m_Outgoing = outgoing;
    // Stops one short of the array: the highest index written is 14, and the last element is left
    // alone. From then on m_Count stays at 15.
    if (m_Count < kMaxRecords - 1)
        m_Events[m_Count++] = 'A';
}
void EventSink::TakeCut(Vevazuraduz::RedarudizedAdude*)
{
    if (m_Count < kMaxRecords - 1)
        m_Events[m_Count++] = 'C';
}

// Returns a value that depends on the argument, so a test can tell that the axis name really
// reached the delegate: "Mouse X" has 7 characters and gives 2.5 + 7 = 9.5.
float EventSink::ReadAxis(scripting::String* axis)
{
    return 2.5f + static_cast<float>(scripting::StringLength(axis));
}

CameraState RecordingCamera::get_State()
{
    return m_TestState;
}
// Goes through the base's inheritance rule rather than returning the field, because the tests on
// inherited targets depend on a child with no target of its own seeing its manager's.
Transform* RecordingCamera::get_LookAt()
{
    return InheritedLookAt(m_TestLookAt);
}
void RecordingCamera::set_LookAt(Transform* value)
{
    m_TestLookAt = value;
}
Transform* RecordingCamera::get_Follow()
{
    return InheritedFollow(m_TestFollow);
}
void RecordingCamera::set_Follow(Transform* value)
{
    m_TestFollow = value;
}
// Records the call first, then runs the extensions on a fresh default state that is thrown away
// afterwards. Extensions are therefore called, but nothing they change reaches get_State. One
// stage, Body, is run for each update.
void RecordingCamera::ComputeState(Vector3, float deltaTime)
{
    // Guards the array writes alone; the counter below still grows, so m_Computes may exceed the
    // number of stored entries.
    if (m_Computes < kMaxRecords)
    {
        m_Deltas[m_Computes] = deltaTime;
        m_Filters[m_Computes] = Vevazuraduz::VirtualCameraRegistry::get_Instance()->get_CurrentUpdateFilter();
    }
    ++m_Computes;
    CameraState state = CameraState::get_Default();
    // Passes this camera as the source, so extensions on parent cameras receive the child and not
    // their own camera.
    RunExtensions(this, PipelineStage::Body, state, deltaTime);
}

// Leaves the state as it came, so a recording extension does not influence the result of the
// camera it sits on. Entries past kMaxRecords are counted but not stored.
void RecordingExtension::PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState&,
                                           float)
{
    if (m_Calls < kMaxRecords)
    {
        m_Cameras[m_Calls] = camera;
        m_Stages[m_Calls] = stage;
    }
    ++m_Calls;
}
void RecordingExtension::OnTargetWarped(Transform*, Vector3)
{
    ++m_Warps;
}

// The null check matters: while no camera is live m_Live is null too, and a plain comparison would
// report a null camera as live. The test that raises a cut for a null camera relies on this.
bool BrainFixture::IsLiveInBrain(IVirtualCamera* camera)
{
    return camera != nullptr && camera == m_Live;
}
RazezAraruz::Camera* BrainFixture::get_OutputCamera()
{
    return m_Output;
}
void BrainFixture::RaiseCameraActivated(IVirtualCamera*, IVirtualCamera*)
{
    ++m_Activations;
}
void BrainFixture::RaiseCameraCut()
{
    ++m_Cuts;
}

// Each members.inc file is included three times under a different macro: inside the struct to
// declare, here to define, and in the SCRIPTING_CLASS block below to register. A change to the
// member list belongs in the .inc file, so that the three uses stay in step.
#define SCRIPTING_MEMBERS_DEFINE RecordingCamera
#include "Managed/Vevazuraduz/Core/Tests/RecordingCamera.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RecordingExtension
#include "Managed/Vevazuraduz/Core/Tests/RecordingExtension.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EventSink
#include "Managed/Vevazuraduz/Core/Tests/EventSink.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BrainFixture
#include "Managed/Vevazuraduz/Core/Tests/BrainFixture.members.inc"
} // namespace enginetests

// The registration blocks stand outside the namespace, which is why the class is named in full and
// each body opens enginetests for the member list it includes.
SCRIPTING_CLASS(enginetests::RecordingCamera, "ExportFixture", "RecordingCamera",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/Tests/RecordingCamera.members.inc"
}
SCRIPTING_CLASS(enginetests::RecordingExtension, "ExportFixture", "RecordingExtension",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/Tests/RecordingExtension.members.inc"
}
// The registered method names are what ClassGetMethodFromName looks up when a test builds a
// delegate on the sink, with the parameter count as the second part of the key.
SCRIPTING_CLASS(enginetests::EventSink, "ExportFixture", "EventSink", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/Tests/EventSink.members.inc"
}
SCRIPTING_CLASS(enginetests::BrainFixture, "ExportFixture", "BrainFixture", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/Tests/BrainFixture.members.inc"
}

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendDefinition;
using Vevazuraduz::BlendHint;
using Vevazuraduz::BlendHintFlags;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::CameraBlend;
using Vevazuraduz::CameraExtension;
using Vevazuraduz::FixedStateCamera;
using Vevazuraduz::kUpdateFilterFixed;
using Vevazuraduz::kUpdateFilterLate;
using Vevazuraduz::kUpdateFilterSmartFixed;
using Vevazuraduz::kUpdateFilterSmartLate;
using Vevazuraduz::StandbyUpdateMode;
using Vevazuraduz::VevazuraduzExternalCamera;
using Vevazuraduz::VirtualCameraRegistry;

[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
// The registry and its status map live for the program: made before the first test's baseline.
[[maybe_unused]] const bool g_Registry = AddTestWarmUp(
    []
    {
        VirtualCameraRegistry::get_Instance();
        VirtualCameraRegistry::ResetUpdateStatus();
        Vevazuraduz::StandardBlendCurve(1);
    });

// Reads the class record straight from an interface pointer. The BuildBlend and base frame tests
// use it to learn which kind of source camera a blend was given, which the interface itself does
// not tell.
scripting::ClassRecord* AsCameraClass(IVirtualCamera* camera)
{
    return camera != nullptr ? camera->m_Class : nullptr;
}

// Turns a managed string into a std::string, so that expectations compare text instead of pointers
// and print readable failures.
std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Fixture for tests that use the program-wide registry. The registry outlives each test, so the
// fixture resets the parts a test may change: the update records, the current filter and the depth
// lists. Brains are not covered; a test that adds one by hand removes it again itself.
class VirtualCameraBaseTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // Without this a camera update at the same frame number as in an earlier test could be
        // judged against old records.
        VirtualCameraRegistry::ResetUpdateStatus();
        // Tests leave the filter at whatever they set last, for example SmartFixed, under which a
        // camera with a still target would not be updated at all. Starting from Late makes each
        // test independent of the one before.
        Registry()->set_CurrentUpdateFilter(kUpdateFilterLate);
    }
    void TearDown() override
    {
        // The base goes first because it destroys the test's objects; the registry pass after it
        // can then drop them. With a layer mask of 0 that pass updates no camera, and its time of
        // -1000 differs from the times the tests use, so the next test's first pass counts as a
        // new time.
        ScriptedEngineTest::TearDown();
        // The destroyed cameras leave the depth lists at the next pass.
        Registry()->UpdateActiveCamerasAt(0, Vector3{0, 1, 0}, 0.1f, -1000.0f, 0);
        // Comes last, so that nothing noted during the pass above is carried into the next test.
        VirtualCameraRegistry::ResetUpdateStatus();
    }
    static VirtualCameraRegistry* Registry() { return VirtualCameraRegistry::get_Instance(); }
    template <class T>
    T* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        // A failed add is handed back as null instead of being asserted here, because a fatal
        // gtest assertion cannot be used in a function that returns a value. Callers check the
        // pointer.
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        // The cast is valid because the script was added from T's own managed class a few lines
        // up.
        return static_cast<T*>(behaviour->GetInstance());
    }
    // Puts the component on a new object of its own, which avoids the rule that a second enabled
    // camera on one object switches itself off. It works for any script type; one test makes a
    // BrainFixture with it.
    template <class T>
    T* NewCamera(const char* name)
    {
        return Add<T>(*NewGameObject(name));
    }
    // Goes from the engine's object to its managed counterpart, which has the transform, layer and
    // component calls. The result is not checked for null here.
    RazezAraruz::GameObject* Wrapper(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    Transform* NewTransform(const char* name) { return Wrapper(NewGameObject(name))->get_transform(); }
    // The active cameras' names, first to last, of the cameras named in `ours`.
    std::vector<std::string> ActiveOrder()
    {
        std::vector<std::string> names;
        // Index 0 is the camera that ranks first, so the result reads from highest to lowest rank.
        // Cameras under a parent camera do not appear, as they are kept in the depth lists alone.
        for (std::int32_t i = 0; i < Registry()->get_VirtualCameraCount(); ++i)
            names.push_back(Utf8(Registry()->GetVirtualCamera(i)->get_Name()));
        return names;
    }
    // Depth 0 is a camera without a parent camera, depth 1 a child of one. A missing list for that
    // depth counts as the camera not being there, so callers may ask about depths no camera has
    // used.
    bool InDepth(VirtualCameraBase* camera, std::int32_t depth)
    {
        Vevazuraduz::CameraList* list = Registry()->CamerasAtDepth(depth);
        return list != nullptr && list->IndexOf(camera) >= 0;
    }
};

// What the package and the runtime make on first use (class records of the generic lists and maps,
// the first records and blends), made once before the first test's memory baseline.
class VirtualCameraBaseWarmUp : public WarmUpRun<VirtualCameraBaseTest>
{
protected:
    // Walks the paths the tests below take, including the ones that log or create records, so that
    // their lasting first-use allocations do not show up as growth in whichever test happens to
    // run first.
    void Exercise() override
    {
        // The second camera and the lone extension made below each log a message, which this
        // capture takes in.
        LogCapture capture;
        ::GameObject* object = NewGameObject("warm");
        RecordingCamera* camera = Add<RecordingCamera>(*object);
        RecordingExtension* extension = Add<RecordingExtension>(*object);
        // A second camera on the same object: it takes the path that logs and disables the
        // newcomer.
        Add<RecordingCamera>(*object);
        // An extension with no camera beside it: it takes the other logging path.
        Add<RecordingExtension>(*NewGameObject("warm lone"));
        ::GameObject* externalObject = NewGameObject("warm external");
        Wrapper(externalObject)->AddComponent<RazezAraruz::Camera>();
        VevazuraduzExternalCamera* external = Add<VevazuraduzExternalCamera>(*externalObject);
        BrainFixture* brain = Add<BrainFixture>(*NewGameObject("warm brain"));
        // Gives up quietly, since a warm-up has no test to fail. The same problem then appears in
        // the tests that create these components.
        if (camera == nullptr || extension == nullptr || external == nullptr || brain == nullptr)
            return;
        Registry()->AddActiveBrain(brain);
        Registry()->UpdateCameraOnceAt(camera, Vector3{0, 1, 0}, 0.1f, 1);
        Registry()->UpdateActiveCameras(~0, Vector3{0, 1, 0}, 0.1f);
        (void)VirtualCameraRegistry::GetCameraUpdateClock(camera);
        (void)extension->PerCameraStateOf(camera->AsInterface(),
                                          Vevazuraduz::CameraUpdateStatus::ManagedClass());
        (void)extension->PerCameraStateOf(camera->AsInterface(), VirtualCameraRegistry::ManagedClass());
        (void)extension->AllPerCameraStatesOf(Vevazuraduz::CameraUpdateStatus::ManagedClass());
        external->set_LookAt(camera->get_transform());
        external->ComputeState(Vector3{0, 1, 0}, 0.1f);
        BlendDefinition linear{};
        linear.Construct(BlendStyle::Linear, 1.0f);
        // This blend ends at the recording camera, and the two calls after it pass it in as the
        // running blend. The first brings in that same camera and takes the snapshot path; the
        // second brings in the external camera and takes the path that keeps the blend as a
        // source.
        CameraBlend* blend = camera->BuildBlend(nullptr, camera->AsInterface(), linear, nullptr);
        (void)camera->BuildBlend(nullptr, camera->AsInterface(), linear, blend);
        (void)camera->BuildBlend(nullptr, external->AsInterface(), linear, blend);
        (void)camera->StateFromTransform(Vector3{0, 1, 0}, Vevazuraduz::LensProperties::get_Default());
        (void)GetScriptRequiredComponents(VevazuraduzExternalCamera::ManagedClass());
        (void)Wrapper(NewGameObject("warm driven"))->AddComponent<VevazuraduzExternalCamera>();
        Track(static_cast<::Object*>(FindMonoScriptByClass(VevazuraduzExternalCamera::ManagedClass())));
        // The registry lives on after this run, so the brain has to be taken out before its object
        // is destroyed.
        Registry()->RemoveActiveBrain(brain);
    }
};
void WarmUpVirtualCameraBase()
{
    VirtualCameraBaseWarmUp warm;
    warm.Run();
}
// Initialisers in one source file run in order of definition, so this is registered after the
// metadata and registry warm-ups above and before the brain's below.
[[maybe_unused]] const bool g_VirtualCameraBaseWarmUp = AddTestWarmUp(&WarmUpVirtualCameraBase);

// Reads everything before any call to OnValidate or Update, so the values are what creation and
// enabling alone produce.
TEST_F(VirtualCameraBaseTest, ANewCameraHasTheDocumentedDefaults)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->get_Priority(), 10);
    EXPECT_EQ(camera->StandbyMode(), StandbyUpdateMode::RoundRobin);
    EXPECT_EQ(camera->QueuedPriority(), 10) << "enabling refreshed the entry";
    EXPECT_EQ(scripting::ArrayLength(camera->m_InspectorHiddenFields), 1u);
    EXPECT_EQ(camera->Extensions(), nullptr);
    EXPECT_FALSE(camera->get_PreviousStateValid());
    EXPECT_EQ(camera->get_LoadedDataVersion(), VirtualCameraRegistry::get_CurrentDataVersion())
        << "before validation the current version stands";
    // The literal pins the data version. Raising it means changing this test and the validation
    // test below together.
    EXPECT_EQ(VirtualCameraRegistry::get_CurrentDataVersion(), 20170927);
    EXPECT_EQ(Utf8(VirtualCameraRegistry::get_PackageVersionText()), "Vevazuraduz 1.0");
    EXPECT_EQ(Utf8(camera->get_Name()), "A");
    EXPECT_EQ(Utf8(camera->DescriptionBody()), "");
    EXPECT_TRUE(camera->get_IsValid());
    EXPECT_EQ(camera->get_CameraObject(), camera->get_gameObject());
}

// OnValidate first remembers the stored version as the loaded one and then overwrites the stored
// one with the current. After the first call the two are 20160101 and 20170927; the second call
// reads the already raised number, so the old version is known only until the next validation.
TEST_F(VirtualCameraBaseTest, ValidationKeepsTheStoredVersionAndMovesItForward)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ASSERT_NE(camera, nullptr);
    camera->m_DataVersion = 20160101;
    camera->OnValidate();
    EXPECT_EQ(camera->get_LoadedDataVersion(), 20160101);
    EXPECT_EQ(camera->m_DataVersion, 20170927);
    camera->OnValidate();
    EXPECT_EQ(camera->get_LoadedDataVersion(), 20170927);
}

// The camera that was there first wins; the newcomer is disabled while it is being enabled, so it
// does not end up in the active list.
TEST_F(VirtualCameraBaseTest, ASecondEnabledCameraOnOneObjectSwitchesItselfOff)
{
    ::GameObject* object = NewGameObject("Rig");
    RecordingCamera* first = Add<RecordingCamera>(*object);
    ASSERT_NE(first, nullptr);
    // Has to exist before the second camera is added, because the message is logged during that
    // call.
    LogCapture capture;
    RecordingCamera* second = Add<RecordingCamera>(*object);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(capture.Count("Rig has a second enabled virtual camera: RecordingCamera was disabled"), 1u);
    EXPECT_FALSE(second->get_enabled());
    EXPECT_TRUE(first->get_enabled());
    EXPECT_EQ(Registry()->get_VirtualCameraCount(), 1);
    EXPECT_EQ(Registry()->GetVirtualCamera(0), first);
}

// Setting a priority changes the camera's own value; the list is reordered when Update notices the
// difference. Enabling, disabling and MoveToFrontOfPriorityGroup act on the list at once.
TEST_F(VirtualCameraBaseTest, PriorityOrdersTheActiveListAndUpdateRefreshesIt)
{
    RecordingCamera* a = NewCamera<RecordingCamera>("A");
    RecordingCamera* b = NewCamera<RecordingCamera>("B");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"B", "A"})) << "equal priorities: the later first";
    RecordingCamera* c = NewCamera<RecordingCamera>("C");
    ASSERT_NE(c, nullptr);
    // C was already first as the latest of three cameras at 10. At 11 it leads by priority, so it
    // stays ahead when A is moved to the front of its group further down.
    c->set_Priority(11);
    c->Update();
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"C", "B", "A"}));
    // Moves A ahead of B, which has the same priority of 10, but not ahead of C at 11: the move
    // stays within the group of equal priorities.
    a->MoveToFrontOfPriorityGroup();
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"C", "A", "B"}));
    b->set_Priority(20);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"C", "A", "B"})) << "nothing until B's Update";
    b->Update();
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"B", "C", "A"}));
    // No Update follows: disabling takes the camera out of both the active list and the depth
    // lists immediately.
    c->set_enabled(false);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(InDepth(c, 0)) << "a disabled camera leaves the depth lists";
}

TEST_F(VirtualCameraBaseTest, AChildCameraStandsAtDepthOneAndInheritsTargets)
{
    ::GameObject* parentObject = NewGameObject("Manager");
    RecordingCamera* manager = Add<RecordingCamera>(*parentObject);
    ::GameObject* childObject = NewGameObject("Child");
    // The parent is set before the camera component is added, so the child finds its manager while
    // it is being enabled. Doing it afterwards needs OnTransformParentChanged, as the reparenting
    // test shows.
    Wrapper(childObject)->get_transform()->SetParent(Wrapper(parentObject)->get_transform());
    RecordingCamera* child = Add<RecordingCamera>(*childObject);
    ASSERT_TRUE(manager != nullptr && child != nullptr);
    EXPECT_EQ(child->get_ParentCamera(), manager->AsInterface());
    EXPECT_TRUE(InDepth(child, 1));
    EXPECT_FALSE(InDepth(child, 0));
    EXPECT_TRUE(InDepth(manager, 0));
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"Manager"}))
        << "children never stand in the active list";

    Transform* target = NewTransform("Target");
    manager->set_LookAt(target);
    EXPECT_EQ(child->LookAt(), target) << "a child without a target uses its manager's";
    // Reading the flag compares the current targets with those seen at the last read. The
    // manager's new target reaches the child by inheritance, so the first read gives false and
    // remembers it; the second, with nothing changed, lets true stand.
    child->set_PreviousStateValid(true);
    EXPECT_FALSE(child->get_PreviousStateValid()) << "the look-at changed since the last check";
    child->set_PreviousStateValid(true);
    EXPECT_TRUE(child->get_PreviousStateValid());
    Transform* own = NewTransform("Own");
    // The child's own target takes precedence over the manager's. The flag was true just before,
    // so the false below comes from this change alone.
    child->set_LookAt(own);
    EXPECT_EQ(child->LookAt(), own);
    EXPECT_FALSE(child->get_PreviousStateValid());
    // The preceding read has already taken in the new look-at target, which leaves the follow
    // target as the one difference the next read can find.
    child->set_Follow(own);
    child->set_PreviousStateValid(true);
    EXPECT_FALSE(child->get_PreviousStateValid()) << "a changed follow target clears it too";
}

TEST_F(VirtualCameraBaseTest, ReparentingMovesTheCameraBetweenDepths)
{
    ::GameObject* parentObject = NewGameObject("Manager");
    RecordingCamera* manager = Add<RecordingCamera>(*parentObject);
    RecordingCamera* camera = NewCamera<RecordingCamera>("Loose");
    ASSERT_TRUE(manager != nullptr && camera != nullptr);
    ASSERT_TRUE(InDepth(camera, 0));
    camera->get_transform()->SetParent(manager->get_transform());
    // Calls the engine's message handler directly, so the test covers what the handler does
    // without depending on when the engine delivers the message.
    camera->OnTransformParentChanged();
    EXPECT_TRUE(InDepth(camera, 1));
    EXPECT_FALSE(InDepth(camera, 0));
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"Manager"}));
}

// The child gets two extensions and the manager one. Running a stage on the child visits the
// child's enabled extensions and then the manager's, with the child as the camera in both cases.
TEST_F(VirtualCameraBaseTest, ExtensionsAttachOnceAtTheEndAndRunUpTheParents)
{
    ::GameObject* parentObject = NewGameObject("Manager");
    RecordingCamera* manager = Add<RecordingCamera>(*parentObject);
    RecordingExtension* managerExtension = Add<RecordingExtension>(*parentObject);
    ::GameObject* childObject = NewGameObject("Child");
    Wrapper(childObject)->get_transform()->SetParent(Wrapper(parentObject)->get_transform());
    RecordingCamera* child = Add<RecordingCamera>(*childObject);
    RecordingExtension* childExtension = Add<RecordingExtension>(*childObject);
    RecordingExtension* second = Add<RecordingExtension>(*childObject);
    ASSERT_TRUE(manager && managerExtension && child && childExtension && second);
    ASSERT_NE(child->Extensions(), nullptr);
    ASSERT_EQ(child->Extensions()->GetCount(), 2);
    // Adding an extension that is already attached moves it instead of duplicating it: the list
    // goes from childExtension, second to second, childExtension.
    child->AddExtension(childExtension);
    ASSERT_EQ(child->Extensions()->GetCount(), 2) << "re-adding leaves one entry";
    EXPECT_EQ(child->Extensions()->GetItem(1), childExtension) << "at the end";

    // A disabled extension misses the stage callbacks but keeps its place, so it can be enabled
    // again without being attached anew.
    second->set_enabled(false);
    CameraState state = CameraState::get_Default();
    child->RunExtensions(child, PipelineStage::Aim, state, 0.1f);
    EXPECT_EQ(childExtension->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 0) << "a disabled extension is skipped";
    ASSERT_EQ(managerExtension->m_Calls, 1) << "the manager's extensions process the child's state";
    EXPECT_EQ(managerExtension->m_Cameras[0], child);
    EXPECT_EQ(managerExtension->m_Stages[0], PipelineStage::Aim);
    EXPECT_EQ(child->Extensions()->GetCount(), 2) << "disabled extensions stay";

    // The entry is not removed at destruction but during the next run. The list then holds just
    // the disabled second extension, while the manager's extension is called a second time.
    RazezAraruz::Object::DestroyImmediate(childExtension);
    child->RunExtensions(child, PipelineStage::Final, state, 0.1f);
    EXPECT_EQ(child->Extensions()->GetCount(), 1) << "a destroyed extension is dropped";
    EXPECT_EQ(managerExtension->m_Calls, 2);

    // Unlike the stage callbacks, a warp ignores the enabled state and does not climb to the
    // parent. The disabled extension therefore counts it and the manager's does not.
    child->OnTargetWarpedBody(nullptr, Vector3{1, 0, 0});
    EXPECT_EQ(second->m_Warps, 1) << "warps reach every extension, enabled or not";
    EXPECT_EQ(managerExtension->m_Warps, 0) << "only the camera's own object";
}

TEST_F(VirtualCameraBaseTest, AnExtensionWithoutACameraIsLoggedAndKeepsPerCameraRecords)
{
    // Created ahead of the extension because the missing camera is reported while the extension is
    // being enabled.
    LogCapture capture;
    RecordingExtension* lone = Add<RecordingExtension>(*NewGameObject("Lone"));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(capture.Count("Lone: a camera extension needs a virtual camera on its object"), 1u);
    EXPECT_EQ(lone->get_VirtualCamera(), nullptr);

    ::GameObject* object = NewGameObject("Rig");
    RecordingCamera* camera = Add<RecordingCamera>(*object);
    RecordingExtension* extension = Add<RecordingExtension>(*object);
    RecordingCamera* other = NewCamera<RecordingCamera>("Other");
    ASSERT_TRUE(camera && extension && other);
    EXPECT_EQ(extension->get_VirtualCamera(), camera);
    // Listing records creates none: before the first request the list is empty but not null.
    EXPECT_EQ(extension->GetAllPerCameraStates<FixedStateCamera>()->GetCount(), 0);
    // The first request for a camera creates its record and later ones return the same object. The
    // pointer comparison with the second request proves that the record is kept and not rebuilt.
    auto* mine =
        extension->PerCameraStateOf(camera->AsInterface(), Vevazuraduz::CameraUpdateStatus::ManagedClass());
    auto* again =
        extension->PerCameraStateOf(camera->AsInterface(), Vevazuraduz::CameraUpdateStatus::ManagedClass());
    auto* theirs =
        extension->PerCameraStateOf(other->AsInterface(), Vevazuraduz::CameraUpdateStatus::ManagedClass());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine, again);
    EXPECT_NE(mine, theirs) << "one record per camera";
    EXPECT_EQ(extension->AllPerCameraStatesOf(Vevazuraduz::CameraUpdateStatus::ManagedClass())->GetCount(),
              2);
    // Drops the earlier message, so that the count below covers the wrong-class request alone.
    capture.Clear();
    // A record's class is fixed by the request that made it. Asking for the same camera with
    // another class logs and returns null, and the existing record is neither converted nor
    // replaced.
    EXPECT_EQ(extension->PerCameraStateOf(camera->AsInterface(), VirtualCameraRegistry::ManagedClass()),
              nullptr);
    EXPECT_EQ(capture.Count("is not a VirtualCameraRegistry"), 1u);
    // Reconnecting discards the records of both cameras but does not attach the extension twice,
    // which the entry count of 1 confirms.
    extension->ConnectToCamera(true);
    EXPECT_EQ(extension->AllPerCameraStatesOf(Vevazuraduz::CameraUpdateStatus::ManagedClass())->GetCount(), 0)
        << "a reconnection drops the records";
    EXPECT_EQ(camera->Extensions()->GetCount(), 1);
}

TEST_F(VirtualCameraBaseTest, BlendHintsSetTheirFlagsOnly)
{
    struct Case
    {
        std::int32_t hint;
        std::int32_t flags;
    };
    // Hints 1, 2 and 3 map to the flags 4, 8 and 16. Hint 0 and the values on either side of the
    // range, -1 and 4, add nothing.
    const Case cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 16}, {4, 0}, {-1, 0}};
    for (const Case& c : cases)
    {
        // Built anew for each case, because applying a hint adds to the flags already present and
        // an earlier hint would show up in later cases.
        CameraState state = CameraState::get_Default();
        // This flag is 32 and is set beforehand to show that a hint is combined with existing
        // flags and does not replace them: hint 2 gives 32 | 8 = 40.
        state.BlendFlags = BlendHintFlags::IgnoreLookAt;
        VirtualCameraBase::ApplyBlendHint(state, static_cast<BlendHint>(c.hint));
        EXPECT_EQ(static_cast<std::int32_t>(state.BlendFlags), 32 | c.flags) << "hint " << c.hint;
    }
}

// A null result means a cut. It comes from a zero duration, from the Cut style whatever its time,
// or from having no camera on either side. Otherwise the source depends on what was live: the
// outgoing camera, a placeholder when there was none, or something made from the running blend.
TEST_F(VirtualCameraBaseTest, BuildBlendCutsOrStartsFromTheRightEndpoint)
{
    RecordingCamera* a = NewCamera<RecordingCamera>("A");
    RecordingCamera* b = NewCamera<RecordingCamera>("B");
    ASSERT_TRUE(a && b);
    BlendDefinition linear{};
    linear.Construct(BlendStyle::Linear, 2.0f);
    BlendDefinition zero{};
    zero.Construct(BlendStyle::Linear, 0.0f);
    BlendDefinition cut{};
    // The duration is not zero here, so a null result can only be due to the style.
    cut.Construct(BlendStyle::Cut, 2.0f);
    EXPECT_EQ(a->BuildBlend(a->AsInterface(), b->AsInterface(), zero, nullptr), nullptr);
    EXPECT_EQ(a->BuildBlend(a->AsInterface(), b->AsInterface(), cut, nullptr), nullptr);
    EXPECT_EQ(a->BuildBlend(nullptr, nullptr, linear, nullptr), nullptr);

    CameraBlend* plain = a->BuildBlend(a->AsInterface(), b->AsInterface(), linear, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->CameraA, a->AsInterface());
    EXPECT_EQ(plain->CameraB, b->AsInterface());
    EXPECT_EQ(plain->Duration, 2.0f);
    EXPECT_EQ(plain->Elapsed, 0.0f);

    // With no outgoing camera the blend still needs a start, so BuildBlend supplies a fixed state
    // camera of its own, recognised here by its name.
    CameraBlend* fromNothing = a->BuildBlend(nullptr, b->AsInterface(), linear, nullptr);
    ASSERT_NE(fromNothing, nullptr);
    EXPECT_EQ(Utf8(fromNothing->CameraA->Name()), Vevazuraduz::kPreviousCameraName);

    // The running blend already ends at B. Using it as the source would make the source depend on
    // the camera being blended to, so its state is captured in a fixed snapshot instead.
    CameraBlend* involvingB = a->BuildBlend(a->AsInterface(), b->AsInterface(), linear, plain);
    ASSERT_NE(involvingB, nullptr);
    EXPECT_EQ(Utf8(involvingB->CameraA->Name()), Vevazuraduz::kSnapshotCameraName);
    EXPECT_TRUE(scripting::ClassIsSubclassOf(AsCameraClass(involvingB->CameraA),
                                             FixedStateCamera::ManagedClass(), false));

    RecordingCamera* c = NewCamera<RecordingCamera>("C");
    ASSERT_NE(c, nullptr);
    // C has no part in the running blend, so that blend as a whole can serve as the source,
    // wrapped in a camera.
    CameraBlend* fromBlend = a->BuildBlend(a->AsInterface(), c->AsInterface(), linear, plain);
    ASSERT_NE(fromBlend, nullptr);
    EXPECT_TRUE(scripting::ClassIsSubclassOf(AsCameraClass(fromBlend->CameraA),
                                             Vevazuraduz::BlendSourceCamera::ManagedClass(), false))
        << "a blend not involving the new camera is the new blend's source";
}

// Five calls lead to four updates: frame 100 late, its repeat skipped, then 101, 103, and 103
// again under the fixed clock. The caller's deltaTime survives when an update directly follows the
// previous frame on the same clock; the other cases get -1, so a camera does not damp across a
// gap.
TEST_F(VirtualCameraBaseTest, ACameraIsUpdatedOncePerFrameAndClock)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ASSERT_NE(camera, nullptr);
    VirtualCameraRegistry* registry = Registry();
    const Vector3 up{0, 1, 0};
    registry->set_CurrentUpdateFilter(kUpdateFilterLate);
    registry->UpdateCameraOnceAt(camera, up, 0.1f, 100);
    registry->UpdateCameraOnceAt(camera, up, 0.1f, 100);
    registry->UpdateCameraOnceAt(camera, up, 0.1f, 101);
    registry->UpdateCameraOnceAt(camera, up, 0.1f, 103);
    registry->set_CurrentUpdateFilter(kUpdateFilterFixed);
    registry->UpdateCameraOnceAt(camera, up, 0.1f, 103);
    ASSERT_EQ(camera->m_Computes, 4);
    EXPECT_EQ(camera->m_Deltas[0], -1.0f) << "a first late update never damps";
    EXPECT_EQ(camera->m_Deltas[1], 0.1f) << "the next frame keeps deltaTime (the repeat did nothing)";
    EXPECT_EQ(camera->m_Deltas[2], -1.0f) << "a skipped frame";
    EXPECT_EQ(camera->m_Deltas[3], -1.0f) << "the other clock in the same frame";
    // Reports the clock of the latest update, which was the fixed one. The camera below has not
    // been updated yet and reports the late clock.
    EXPECT_EQ(VirtualCameraRegistry::GetCameraUpdateClock(camera), kUpdateFilterFixed);
    RecordingCamera* fresh = NewCamera<RecordingCamera>("Fresh");
    EXPECT_EQ(VirtualCameraRegistry::GetCameraUpdateClock(fresh), kUpdateFilterLate);
    // A null camera has to be ignored. There is nothing to compare; the call passes by returning.
    registry->UpdateCameraOnceAt(nullptr, up, 0.1f, 104);
}

TEST_F(VirtualCameraBaseTest, SmartLateSkipsCamerasWhoseTargetPrefersFixed)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ASSERT_NE(camera, nullptr);
    VirtualCameraRegistry* registry = Registry();
    registry->set_CurrentUpdateFilter(kUpdateFilterSmartLate);
    registry->UpdateCameraOnceAt(camera, Vector3{0, 1, 0}, 0.1f, 100);
    EXPECT_EQ(camera->m_Computes, 1) << "a target without a record prefers the late clock";
    registry->set_CurrentUpdateFilter(kUpdateFilterSmartFixed);
    // Uses a new frame number on purpose. At frame 100 the once-per-frame rule might be at work
    // too, whereas at 101 the skip can only come from the target's preferred clock.
    registry->UpdateCameraOnceAt(camera, Vector3{0, 1, 0}, 0.1f, 101);
    EXPECT_EQ(camera->m_Computes, 1) << "not in the smart fixed pass";
    // The target whose motion decides the clock is looked up in a fixed order: the look-at target,
    // then the follow target, then the camera's own transform. The following lines add them from
    // last to first, so each new one must displace the one before.
    EXPECT_EQ(registry->UpdateTargetOf(camera), camera->get_transform());
    Transform* follow = NewTransform("Follow");
    camera->set_Follow(follow);
    EXPECT_EQ(registry->UpdateTargetOf(camera), follow);
    Transform* lookAt = NewTransform("LookAt");
    camera->set_LookAt(lookAt);
    EXPECT_EQ(registry->UpdateTargetOf(camera), lookAt);
}

// Round-robin cameras take turns, one for each frame, which keeps the cost of idle cameras flat
// however many there are. The turn moves on with the frame, so every pass needs its own RunFrame.
TEST_F(VirtualCameraBaseTest, StandbyCamerasShareOneUpdateAFrameInTurn)
{
    RecordingCamera* a = NewCamera<RecordingCamera>("A");
    RecordingCamera* b = NewCamera<RecordingCamera>("B");
    RecordingCamera* c = NewCamera<RecordingCamera>("C");
    RecordingCamera* never = NewCamera<RecordingCamera>("Never");
    ASSERT_TRUE(a && b && c && never);
    never->m_StandbyUpdateMode = StandbyUpdateMode::Never;
    // The traversal runs each depth list from its end: Never, C, B, A.
    VirtualCameraRegistry* registry = Registry();
    registry->set_CurrentUpdateFilter(kUpdateFilterLate);
    std::vector<std::string> updated;
    RecordingCamera* all[] = {a, b, c, never};
    for (int pass = 0; pass < 5; ++pass)
    {
        int before[4];
        // Taken ahead of RunFrame, so an update made during the frame itself would be noticed as
        // well as one made by the explicit pass.
        for (int i = 0; i < 4; ++i)
            before[i] = all[i]->m_Computes;
        RunFrame();
        registry->UpdateActiveCameras(~0, Vector3{0, 1, 0}, 0.1f);
        std::string names;
        for (int i = 0; i < 4; ++i)
            if (all[i]->m_Computes != before[i])
                names += Utf8(all[i]->get_Name());
        // Names are joined when several cameras were updated, so two updates in one pass would
        // give a string such as "BC" and fail the comparison below.
        updated.push_back(names.empty() ? "none" : names);
    }
    EXPECT_EQ(updated, (std::vector<std::string>{"C", "B", "A", "none", "C"}));
}

// Two reasons to update in every pass are kept apart: one camera is live but set to Never, the
// other is not live but set to Always. The layer mask overrules both.
TEST_F(VirtualCameraBaseTest, LiveAndAlwaysCamerasUpdateEveryPassInsideTheLayerMask)
{
    RecordingCamera* live = NewCamera<RecordingCamera>("Live");
    RecordingCamera* always = NewCamera<RecordingCamera>("Always");
    BrainFixture* brain = NewCamera<BrainFixture>("Brain");
    ASSERT_TRUE(live && always && brain);
    always->m_StandbyUpdateMode = StandbyUpdateMode::Always;
    live->m_StandbyUpdateMode = StandbyUpdateMode::Never;
    // Liveness is what the registered brains answer, so this has to be set and the brain added
    // before IsLive can report it.
    brain->m_Live = live->AsInterface();
    VirtualCameraRegistry* registry = Registry();
    registry->AddActiveBrain(brain);
    EXPECT_TRUE(registry->IsLive(live->AsInterface()));
    EXPECT_FALSE(registry->IsLive(always->AsInterface()));
    EXPECT_FALSE(registry->IsLive(nullptr));
    for (int pass = 0; pass < 3; ++pass)
    {
        RunFrame();
        registry->UpdateActiveCameras(1 << 0, Vector3{0, 1, 0}, 0.1f);
    }
    EXPECT_EQ(live->m_Computes, 3);
    EXPECT_EQ(always->m_Computes, 3);
    // Layer 5 corresponds to bit 32, which the mask 1 << 0 does not contain. Until here the camera
    // stood on layer 0.
    live->get_gameObject()->set_layer(5);
    RunFrame();
    registry->UpdateActiveCameras(1 << 0, Vector3{0, 1, 0}, 0.1f);
    EXPECT_EQ(live->m_Computes, 3) << "outside the mask, even when live";
    // Taking the brain out ends the camera's liveness, and it also keeps the registry from holding
    // on to a brain that the fixture is about to destroy.
    registry->RemoveActiveBrain(brain);
    EXPECT_FALSE(registry->IsLive(live->AsInterface()));
}

// The update filter is a managed enumeration of the package whose values are the 32-bit filters the
// brain sets and the registry reads: each clock, the Smart flag and the two combinations.
TEST_F(VirtualCameraBaseTest, TheUpdateFilterEnumerationNamesTheRegistrysFilterValues)
{
    scripting::ClassRecord* filter = scripting::ManagedClassOf<Vevazuraduz::UpdateFilter>::Get();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(scripting::ClassEnumBaseType(filter), nullptr);
    EXPECT_STREQ(scripting::ClassGetName(filter), "UpdateFilter");
    EXPECT_STREQ(scripting::ClassGetNamespace(filter), Vevazuraduz::kVevazuraduzNamespace);
    const struct
    {
        const char* name;
        std::int32_t value;
    } cases[] = {{"Fixed", kUpdateFilterFixed},
                 {"Late", kUpdateFilterLate},
                 {"Smart", Vevazuraduz::kUpdateFilterSmart},
                 {"SmartFixed", kUpdateFilterSmartFixed},
                 {"SmartLate", kUpdateFilterSmartLate}};
    for (const auto& c : cases)
    {
        // Looks each name up in the class metadata, so a renamed enumerator fails here even if its
        // number is unchanged.
        scripting::FieldRecord* value = scripting::ClassGetFieldFromName(filter, c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->m_LiteralValue, c.value) << c.name;
        EXPECT_EQ(scripting::FieldGetFlags(value) & scripting::kFieldLiteral, scripting::kFieldLiteral)
            << c.name;
    }
    // Guards against an additional name: an unknown one must give null instead of a field.
    EXPECT_EQ(scripting::ClassGetFieldFromName(filter, "Any"), nullptr);
}

TEST_F(VirtualCameraBaseTest, FixedFrameCountGrowsInFixedPassesAtNewTimes)
{
    VirtualCameraRegistry* registry = Registry();
    // The count is static and carries over from whatever ran before, so the expected numbers only
    // hold from a known start.
    VirtualCameraRegistry::set_FixedFrameCount(0);
    struct Step
    {
        std::int32_t filter;
        float time;
        std::int32_t expected;
    };
    // The count rises when the filter contains the fixed clock and the time differs from the last
    // pass. Traced: 1.0 gives 1 and its repeat nothing; 2.0 is a late pass; 3.0 under smart fixed
    // gives 2. The late pass at 4.0 uses that time up, so the fixed pass at 4.0 adds nothing.
    const Step steps[] = {{kUpdateFilterFixed, 1.0f, 1},     {kUpdateFilterFixed, 1.0f, 1},
                          {kUpdateFilterLate, 2.0f, 1},      {kUpdateFilterSmartFixed, 3.0f, 2},
                          {kUpdateFilterSmartLate, 4.0f, 2}, {kUpdateFilterFixed, 4.0f, 2}};
    for (const Step& s : steps)
    {
        registry->set_CurrentUpdateFilter(s.filter);
        registry->UpdateActiveCamerasAt(~0, Vector3{0, 1, 0}, 0.1f, s.time, 0);
        EXPECT_EQ(VirtualCameraRegistry::get_FixedFrameCount(), s.expected)
            << "filter " << s.filter << " at " << s.time;
    }
}

TEST_F(VirtualCameraBaseTest, TheInputAxisReaderStartsOverInputAndCanBeReplaced)
{
    Vevazuraduz::InputAxisReader* standard = VirtualCameraRegistry::get_ReadInputAxis();
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(standard->m_Method, nullptr);
    // The standard reader is bound to a method found by name, so renaming ReadAxisFromInput would
    // break this lookup.
    EXPECT_EQ(standard->m_Method, scripting::ClassGetMethodFromName(VirtualCameraRegistry::ManagedClass(),
                                                                    "ReadAxisFromInput", 1));
    auto* sink = static_cast<EventSink*>(scripting::ObjectNew(EventSink::ManagedClass()));
    auto* custom = static_cast<Vevazuraduz::InputAxisReader*>(scripting::DelegateNew(
        Vevazuraduz::InputAxisReader::ManagedClass(), sink,
        scripting::ClassGetMethodFromName(EventSink::ManagedClass(), "ReadAxis", 1), nullptr));
    ASSERT_NE(custom, nullptr);
    // Replaces the reader for the whole program. The checks that follow do not end the test when
    // they fail, so the line that restores the standard reader is still reached.
    VirtualCameraRegistry::set_ReadInputAxis(custom);
    struct Case
    {
        const char* axis;
        float expected;
    };
    for (const Case& c : {Case{"Mouse X", 9.5f}, Case{"", 2.5f}, Case{"Vertical", 10.5f}})
        EXPECT_EQ(VirtualCameraRegistry::get_ReadInputAxis()->Invoke(scripting::StringNew(c.axis)),
                  c.expected)
            << c.axis;
    VirtualCameraRegistry::set_ReadInputAxis(standard);
}

TEST_F(VirtualCameraBaseTest, BrainsAreFoundLiveFirstThenByCullingMask)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ::GameObject* earlyObject = NewGameObject("Early");
    BrainFixture* early = Add<BrainFixture>(*earlyObject);
    ::GameObject* lateObject = NewGameObject("Late");
    BrainFixture* late = Add<BrainFixture>(*lateObject);
    ASSERT_TRUE(camera && early && late);
    early->m_Output = Wrapper(earlyObject)->AddComponent<RazezAraruz::Camera>();
    late->m_Output = Wrapper(lateObject)->AddComponent<RazezAraruz::Camera>();
    ASSERT_TRUE(early->m_Output && late->m_Output);
    VirtualCameraRegistry* registry = Registry();
    // A brain added later goes to the front, so adding late first and early second puts early at
    // index 0. The expectations on which brain is found first depend on this order.
    registry->AddActiveBrain(late);
    registry->AddActiveBrain(early);
    ASSERT_EQ(registry->GetActiveBrain(0), early);
    EXPECT_EQ(registry->FindBrainForCamera(camera->AsInterface()), early)
        << "the first whose mask shows the layer";
    // A brain that shows the camera live is preferred even though it stands behind another whose
    // mask also shows the layer.
    late->m_Live = camera->AsInterface();
    EXPECT_EQ(registry->FindBrainForCamera(camera->AsInterface()), late)
        << "a brain showing it live comes first";
    // With both masks empty and nothing live neither rule matches, so the result is null and not
    // simply the first brain.
    early->m_Output->set_cullingMask(0);
    late->m_Live = nullptr;
    late->m_Output->set_cullingMask(0);
    EXPECT_EQ(registry->FindBrainForCamera(camera->AsInterface()), nullptr);
    EXPECT_EQ(registry->FindBrainForCamera(nullptr), nullptr);

    // The mask of this brain is still 0: events follow liveness and not the layer.
    late->m_Live = camera->AsInterface();
    registry->RaiseCameraActivatedEvent(camera->AsInterface(), nullptr);
    registry->RaiseCameraCutEvent(camera->AsInterface());
    // Must reach no brain. The early brain has no live camera, and its null check keeps it from
    // treating a null camera as a match; the cut count of 1 confirms it for the late one.
    registry->RaiseCameraCutEvent(nullptr);
    EXPECT_EQ(late->m_Activations, 1);
    EXPECT_EQ(late->m_Cuts, 1);
    EXPECT_EQ(early->m_Activations, 0) << "only brains showing the camera";
    // Both come out of the registry by hand, as it would otherwise keep them beyond this test.
    registry->RemoveActiveBrain(early);
    registry->RemoveActiveBrain(late);
}

// The lens kind and the sensor size come from the output camera of the brain found for this
// camera, not from the lens passed in. Without a brain the result is perspective with a sensor
// width of 1.
TEST_F(VirtualCameraBaseTest, StateFromTransformTakesTheOutputCamerasLensKind)
{
    RecordingCamera* camera = NewCamera<RecordingCamera>("A");
    ASSERT_NE(camera, nullptr);
    camera->get_transform()->set_position(Vector3{1, 2, 3});
    Vevazuraduz::LensProperties lens = Vevazuraduz::LensProperties::get_Default();
    // Set to the opposite of what is expected, so a value merely passed through would fail. The
    // second half of the test does the same the other way round.
    lens.Orthographic = true;
    CameraState alone = camera->StateFromTransform(Vector3{0, 0, 1}, lens);
    EXPECT_FALSE(alone.Lens.Orthographic) << "without a brain";
    EXPECT_EQ(alone.Lens.SensorSize.x, 1.0f);
    EXPECT_EQ(alone.BasePosition.y, 2.0f);
    EXPECT_EQ(alone.UpVector.z, 1.0f);

    ::GameObject* brainObject = NewGameObject("Brain");
    BrainFixture* brain = Add<BrainFixture>(*brainObject);
    ASSERT_NE(brain, nullptr);
    brain->m_Output = Wrapper(brainObject)->AddComponent<RazezAraruz::Camera>();
    ASSERT_NE(brain->m_Output, nullptr);
    brain->m_Output->set_orthographic(true);
    // No live camera is set on this brain. It is found through the culling mask of its output
    // camera, which shows the layer the camera is on.
    Registry()->AddActiveBrain(brain);
    lens.Orthographic = false;
    CameraState shown = camera->StateFromTransform(Vector3{0, 1, 0}, lens);
    EXPECT_TRUE(shown.Lens.Orthographic);
    EXPECT_FLOAT_EQ(shown.Lens.SensorSize.x, brain->m_Output->get_aspect());
    EXPECT_EQ(shown.Lens.SensorSize.y, 1.0f);
    Registry()->RemoveActiveBrain(brain);
}

// The point is the target projected on the camera's forward axis. From the origin along +z, (3, 4,
// 5) becomes (0, 0, 5), and a target behind the camera keeps its negative distance: (-2, 0, -3)
// becomes (0, 0, -3).
TEST_F(VirtualCameraBaseTest, TheExternalCameraPutsItsLookAtPointOnItsViewAxis)
{
    struct Case
    {
        Vector3 target;
        Vector3 expected;
    };
    // The camera at (0, 0, 0) looking along +z.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 5}},
        {{3, 4, 5}, {0, 0, 5}},
        {{0, 0, 0}, {0, 0, 0}},
        {{-2, 0, -3}, {0, 0, -3}},
    };
    ::GameObject* object = NewGameObject("External");
    Wrapper(object)->AddComponent<RazezAraruz::Camera>();
    VevazuraduzExternalCamera* camera = Add<VevazuraduzExternalCamera>(*object);
    ASSERT_NE(camera, nullptr);
    Transform* target = NewTransform("Target");
    camera->set_LookAt(target);
    for (const Case& c : cases)
    {
        target->set_position(c.target);
        camera->ComputeState(Vector3{0, 1, 0}, 0.1f);
        // Read after each ComputeState, since moving the target does not by itself change the
        // stored state.
        const CameraState state = camera->get_State();
        EXPECT_NEAR(state.LookAtPoint.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(state.LookAtPoint.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(state.LookAtPoint.z, c.expected.z, 1e-5f);
        EXPECT_TRUE(state.get_HasLookAtPoint());
    }
    // Without a target the next computation must give a state with no look-at point and not keep
    // the last one.
    camera->set_LookAt(nullptr);
    // A roll of 90 degrees about z turns the up direction (0, 1, 0) into (-1, 0, 0). The up vector
    // passed to ComputeState is still (0, 1, 0), so the result shows that the camera's own
    // orientation is used.
    camera->get_transform()->set_rotation(RazezAraruz::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    camera->m_BlendHint = BlendHint::Cylindrical;
    camera->ComputeState(Vector3{0, 1, 0}, 0.1f);
    const CameraState rolled = camera->get_State();
    EXPECT_FALSE(rolled.get_HasLookAtPoint());
    EXPECT_NEAR(rolled.UpVector.x, -1.0f, 1e-5f) << "the up vector follows the camera's roll";
    EXPECT_NEAR(rolled.UpVector.y, 0.0f, 1e-5f);
    // Cylindrical yields flag 8, in line with the hint table tested above, and no other flag is
    // set.
    EXPECT_EQ(static_cast<std::int32_t>(rolled.BlendFlags), 8);
    EXPECT_EQ(Registry()->GetVirtualCamera(0), camera) << "the camera stands in the active list";
}

// Adding the wrapper through the engine's add-component call brings the engine camera it needs,
// and the state's lens is that camera's.
TEST_F(VirtualCameraBaseTest, AddingTheExternalCameraAddsTheEngineCameraItReadsItsLensFrom)
{
    scripting::Array* required = GetScriptRequiredComponents(VevazuraduzExternalCamera::ManagedClass());
    ASSERT_NE(required, nullptr);
    ASSERT_GE(scripting::ArrayLength(required), 1u);
    EXPECT_EQ(scripting::ClassFromSystemType(scripting::ArrayData<scripting::Object*>(required)[0]),
              RazezAraruz::Camera::ManagedClass());

    ::GameObject* object = NewGameObject("Driven");
    // Confirms the start: the object has no engine camera, so the one found later must have come
    // with the external camera.
    ASSERT_EQ(Wrapper(object)->GetComponent<RazezAraruz::Camera>(), nullptr);
    auto* camera = Wrapper(object)->AddComponent<VevazuraduzExternalCamera>();
    ASSERT_NE(camera, nullptr);
    Track(static_cast<::Object*>(FindMonoScriptByClass(VevazuraduzExternalCamera::ManagedClass())));
    RazezAraruz::Camera* engineCamera = Wrapper(object)->GetComponent<RazezAraruz::Camera>();
    ASSERT_NE(engineCamera, nullptr) << "the required engine camera was added";
    // Two values, so that agreement with a default field of view by chance cannot pass both
    // rounds.
    const float fields[] = {25.0f, 70.0f};
    for (float fov : fields)
    {
        engineCamera->set_fieldOfView(fov);
        camera->ComputeState(Vector3{0, 1, 0}, 0.1f);
        EXPECT_NEAR(camera->get_State().Lens.FieldOfView, fov, 1e-4f) << "the lens is the engine camera's";
    }
}

using Vevazuraduz::BlendSourceCamera;
using Vevazuraduz::BrainUpdateMode;
using Vevazuraduz::RedarudizedAdude;

// Adds real brains to the camera fixture. Tests drive a brain either step by step, through calls
// such as UpdateBaseFrame and ProcessLiveCamera, or by running engine frames.
class BrainTest : public VirtualCameraBaseTest
{
protected:
    void TearDown() override
    {
        // The forced camera is static and applies to every brain. It is cleared before the base
        // destroys the cameras, so that it does not go on referring to a destroyed one.
        RedarudizedAdude::set_ForcedLiveCamera(nullptr);
        VirtualCameraBaseTest::TearDown();
    }
    // A brain on an object with an engine camera.
    RedarudizedAdude* NewBrain(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        // Added ahead of the brain, which uses the engine camera on its own object as its output.
        Wrapper(object)->AddComponent<RazezAraruz::Camera>();
        RedarudizedAdude* brain = Add<RedarudizedAdude>(*object);
        // The brain's status-text drawer makes the hidden host, whose script is listed then.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::ScreenTextHost::ManagedClass())));
        return brain;
    }
    // A camera at a position, with the default state there.
    RecordingCamera* PlacedCamera(const char* name, float x, std::int32_t priority)
    {
        RecordingCamera* camera = NewCamera<RecordingCamera>(name);
        if (camera == nullptr)
            return nullptr;
        // The recording camera returns this state unchanged, so the position set here is the one
        // the brain should write to its output.
        camera->m_TestState = CameraState::get_Default();
        camera->m_TestState.BasePosition = Vector3{x, 0, 0};
        camera->set_Priority(priority);
        // The camera entered the list with its default priority when it was enabled. This call
        // makes the new priority count at once, so the next choice of the top camera already
        // respects it.
        camera->Update();
        return camera;
    }
    // Attaches a fresh sink to both of the brain's events. Events raised earlier are missing from
    // it, so call this before the first ProcessLiveCamera if the first cut matters.
    EventSink* Listen(RedarudizedAdude* brain)
    {
        auto* sink = static_cast<EventSink*>(scripting::ObjectNew(EventSink::ManagedClass()));
        using Activated = RazezAraruz::Events::EngineDelegate<IVirtualCamera*, IVirtualCamera*>;
        using Cut = RazezAraruz::Events::EngineDelegate<RedarudizedAdude*>;
        brain->m_OnCameraActivated->AddListener(static_cast<Activated*>(scripting::DelegateNew(
            Activated::ManagedClass(), sink,
            scripting::ClassGetMethodFromName(EventSink::ManagedClass(), "TakeActivated", 2), nullptr)));
        brain->m_OnCameraCut->AddListener(static_cast<Cut*>(scripting::DelegateNew(
            Cut::ManagedClass(), sink,
            scripting::ClassGetMethodFromName(EventSink::ManagedClass(), "TakeCut", 1), nullptr)));
        return sink;
    }
    // The blend of the bottom frame, the one that follows camera priorities. The brain has to be
    // enabled, since disabling it empties the stack.
    static CameraBlend* Base(RedarudizedAdude* brain) { return brain->FrameStack()->GetItem(0)->layerBlend; }
};

// The event listeners' classes and the brain's first blends, made before the first test's baseline.
class BrainWarmUp : public WarmUpRun<BrainTest>
{
protected:
    // The first pass cuts to A; B at priority 20 then makes the second pass start a blend. With
    // the listeners attached, both events and both kinds of change have occurred once.
    void Exercise() override
    {
        RedarudizedAdude* brain = NewBrain("warm brain");
        RecordingCamera* a = PlacedCamera("warm A", 0, 10);
        if (brain == nullptr || a == nullptr)
            return;
        Listen(brain);
        brain->ProcessLiveCamera(0.1f);
        PlacedCamera("warm B", 1, 20);
        brain->ProcessLiveCamera(0.1f);
        (void)brain->StatusText();
    }
};
void WarmUpBrain()
{
    BrainWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_BrainWarmUp = AddTestWarmUp(&WarmUpBrain);

TEST_F(BrainTest, ANewBrainHasTheDocumentedDefaults)
{
    RedarudizedAdude* brain = NewBrain("Main Camera");
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->m_UpdateMode, BrainUpdateMode::SmartUpdate);
    EXPECT_EQ(brain->m_FallbackBlend.m_Style, BlendStyle::FlatBothEnds);
    EXPECT_EQ(brain->m_FallbackBlend.m_Time, 2.0f);
    EXPECT_TRUE(brain->m_AlwaysShowFrustum);
    EXPECT_FALSE(brain->m_ShowStatusText);
    EXPECT_FALSE(brain->m_UnscaledTime);
    ASSERT_NE(brain->get_OutputCamera(), nullptr);
    EXPECT_EQ(brain->FrameStack()->GetCount(), 1) << "enabling adds the base frame";
    // The registry holds brains as plain MonoBehaviours, hence the conversion before the
    // comparison.
    EXPECT_EQ(Registry()->GetActiveBrain(0), static_cast<RazezAraruz::MonoBehaviour*>(brain));
    EXPECT_EQ(brain->get_WorldUp().y, 1.0f);
    EXPECT_EQ(Utf8(brain->StatusText()), "Brain Main Camera: (none)");
    const RazezAraruz::Color forced = RedarudizedAdude::get_ForcedCameraColour();
    EXPECT_FLOAT_EQ(forced.r, 1.0f);
    EXPECT_FLOAT_EQ(forced.g, 0.8f * RazezAraruz::Color::get_yellow().g) << "red to yellow at 0.8";
    EXPECT_FLOAT_EQ(forced.b, 0.8f * RazezAraruz::Color::get_yellow().b);
    brain->set_enabled(false);
    EXPECT_EQ(brain->FrameStack()->GetCount(), 0) << "disabling clears the stack";
    EXPECT_EQ(Registry()->get_BrainCount(), 0);
}

TEST_F(BrainTest, TheStatusTextDrawerIsHookedWhileEnabled)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    ASSERT_NE(brain, nullptr);
    Vevazuraduz::ScreenTextHandlerList* handlers = Vevazuraduz::ScreenTextLayout::get_ScreenTextHandlers();
    ASSERT_NE(brain->m_StatusTextDrawer, nullptr);
    // Counts the entries instead of asking for an index, because an index would not reveal a
    // drawer that was added twice.
    std::int32_t hooked = 0;
    for (std::int32_t i = 0; i < handlers->GetCount(); ++i)
        hooked += handlers->GetItem(i) == brain->m_StatusTextDrawer ? 1 : 0;
    EXPECT_EQ(hooked, 1) << "hooked once";
    brain->set_enabled(false);
    // The list is fetched again after each change and not reused from above, so the check does not
    // depend on the registry keeping the same list object.
    EXPECT_LT(Vevazuraduz::ScreenTextLayout::get_ScreenTextHandlers()->IndexOf(brain->m_StatusTextDrawer), 0);
    brain->set_enabled(true);
    EXPECT_GE(Vevazuraduz::ScreenTextLayout::get_ScreenTextHandlers()->IndexOf(brain->m_StatusTextDrawer), 0);
    brain->DrawStatusText();
    EXPECT_EQ(Vevazuraduz::ScreenTextLayout::ClientCount(), 0) << "status text off: no line held";
}

TEST_F(BrainTest, TheTopCameraIsTheFirstTheOutputCameraSees)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* low = PlacedCamera("Low", 0, 10);
    RecordingCamera* hidden = PlacedCamera("Hidden", 1, 50);
    ASSERT_TRUE(brain && low && hidden);
    // The camera keeps the higher priority of 50, so the first choice of the one at 10 can only be
    // due to the mask. With every layer shown the order by priority returns.
    hidden->get_gameObject()->set_layer(3);
    brain->get_OutputCamera()->set_cullingMask(~(1 << 3));
    EXPECT_EQ(brain->ChooseTopCamera(), low) << "outside the mask whatever its priority";
    brain->get_OutputCamera()->set_cullingMask(~0);
    EXPECT_EQ(brain->ChooseTopCamera(), hidden);
}

// Follows one blend object through its life: a cut to the first camera, a blend, a blend
// interrupted by another, a cut in the middle of a blend and finally a reset. UpdateBaseFrame
// chooses the top camera itself, so each step first changes the priorities.
TEST_F(BrainTest, TheBaseFrameBlendsCutsInterruptsAndResets)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* a = PlacedCamera("A", 0, 10);
    ASSERT_TRUE(brain && a);
    brain->UpdateBaseFrame(0.1f);
    CameraBlend* b = Base(brain);
    EXPECT_EQ(b->CameraB, a->AsInterface());
    EXPECT_EQ(b->CameraA, nullptr) << "no outgoing camera: a cut";

    RecordingCamera* cam2 = PlacedCamera("B", 1, 20);
    ASSERT_NE(cam2, nullptr);
    // The blend starts and advances within the same update, so it stands at 0.5 of its 2 seconds
    // directly after this call.
    brain->UpdateBaseFrame(0.5f);
    EXPECT_EQ(b->CameraA, a->AsInterface());
    EXPECT_EQ(b->CameraB, cam2->AsInterface());
    EXPECT_EQ(b->Duration, 2.0f) << "the fallback blend";
    EXPECT_FLOAT_EQ(b->Elapsed, 0.5f);

    RecordingCamera* c = PlacedCamera("C", 2, 30);
    ASSERT_NE(c, nullptr);
    brain->UpdateBaseFrame(0.25f);
    ASSERT_TRUE(
        scripting::ClassIsSubclassOf(AsCameraClass(b->CameraA), BlendSourceCamera::ManagedClass(), false));
    // The interface pointer is taken back to the object and then to the concrete class. This holds
    // because the class has just been asserted, which would have ended the test otherwise.
    CameraBlend* frozen =
        reinterpret_cast<BlendSourceCamera*>(static_cast<scripting::Object*>(b->CameraA))->Blend;
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->CameraA, a->AsInterface());
    EXPECT_EQ(frozen->CameraB, cam2->AsInterface());
    EXPECT_FLOAT_EQ(frozen->Elapsed, 0.5f) << "frozen at its weight";
    EXPECT_EQ(b->CameraB, c->AsInterface());
    EXPECT_FLOAT_EQ(b->Elapsed, 0.25f);
    brain->UpdateBaseFrame(0.25f);
    EXPECT_FLOAT_EQ(frozen->Elapsed, 0.5f) << "the snapshot's time no longer advances";

    // With C down to 5, B at 20 is on top again. The cut gives the running blend a new end without
    // dropping its source, so the picture does not jump.
    brain->m_FallbackBlend.m_Style = BlendStyle::Cut;
    c->set_Priority(5);
    c->Update();
    brain->UpdateBaseFrame(0.25f);
    EXPECT_EQ(b->CameraB, cam2->AsInterface()) << "a cut mid-blend continues towards the new camera";
    EXPECT_NE(b->CameraA, nullptr);
    // A negative deltaTime marks a reset frame: the running blend ends at once and its source is
    // cleared.
    brain->UpdateBaseFrame(-1.0f);
    EXPECT_EQ(b->CameraA, nullptr) << "a reset frame finishes the blend";
    // A blend style that takes time, so the missing source below is due to the reset frame and not
    // to a cut. With B at 1 and C at 5, A at 10 is the top camera.
    brain->m_FallbackBlend.m_Style = BlendStyle::Linear;
    cam2->set_Priority(1);
    cam2->Update();
    brain->UpdateBaseFrame(-1.0f);
    EXPECT_EQ(b->CameraB, a->AsInterface());
    EXPECT_EQ(b->CameraA, nullptr) << "no blend starts on a reset frame";
}

// Overrides are frames above the base frame. Composing goes through the stack into one live blend,
// so every change to an override needs ComposeLiveBlend before the brain's answers reflect it.
TEST_F(BrainTest, OverridesLayerOverTheBaseFrame)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* x = PlacedCamera("X", 0, 10);
    RecordingCamera* shot = PlacedCamera("Shot", 4, 1);
    ASSERT_TRUE(brain && x && shot);
    brain->UpdateBaseFrame(0.1f);
    // An id of -1 asks for a new frame, and the returned id is what later calls use to update or
    // release it. New frames get 1, 2 and 3 in turn.
    EXPECT_EQ(brain->OverrideCameras(-1, nullptr, shot->AsInterface(), 0.5f, 0.1f), 1);
    // This frame and the next have no camera on either side. They occupy the stack but leave the
    // result of the first override visible.
    EXPECT_EQ(brain->OverrideCameras(-1, nullptr, nullptr, 0.5f, 0.1f), 2);
    EXPECT_EQ(brain->OverrideCameras(-1, nullptr, nullptr, 0.5f, 0.1f), 3);
    EXPECT_EQ(brain->OverrideCameras(1, nullptr, shot->AsInterface(), 0.5f, 0.1f), 1)
        << "an update keeps the id";
    brain->ComposeLiveBlend();
    CameraBlend* live = brain->LiveBlend();
    EXPECT_EQ(live->CameraA, x->AsInterface()) << "the missing side comes from below";
    EXPECT_EQ(live->CameraB, shot->AsInterface());
    EXPECT_FLOAT_EQ(live->get_Weight(), 0.5f);
    // The incoming camera counts as the active one from the start of a blend, here at half weight.
    EXPECT_EQ(brain->get_ActiveCamera(), shot->AsInterface());
    EXPECT_TRUE(brain->get_IsInBlend());
    EXPECT_TRUE(brain->IsLiveInBrain(x->AsInterface()));

    // At full weight the shot covers everything below, so the base camera is no longer live.
    brain->OverrideCameras(1, nullptr, shot->AsInterface(), 1.0f, 0.1f);
    brain->ComposeLiveBlend();
    EXPECT_EQ(brain->get_ActiveCamera(), shot->AsInterface());
    EXPECT_FALSE(brain->get_IsInBlend()) << "a complete override hides the frames below";
    EXPECT_FALSE(brain->IsLiveInBrain(x->AsInterface()));

    const std::int32_t frames = brain->FrameStack()->GetCount();
    // An id that is not in use is ignored, which the unchanged frame count shows.
    brain->ReleaseOverride(99);
    EXPECT_EQ(brain->FrameStack()->GetCount(), frames);
    // Two overrides without cameras remain, so the base camera shows through once the stack is
    // composed again.
    brain->ReleaseOverride(1);
    EXPECT_EQ(brain->FrameStack()->GetCount(), frames - 1);
    brain->ComposeLiveBlend();
    EXPECT_EQ(brain->get_ActiveCamera(), x->AsInterface());
}

TEST_F(BrainTest, ALiveChangeRaisesActivationAndACutAlsoTheCutEvent)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* a = PlacedCamera("A", 0, 10);
    ASSERT_TRUE(brain && a);
    EventSink* sink = Listen(brain);
    brain->ProcessLiveCamera(0.1f);
    // The string is built with an explicit length because the event array is not terminated for
    // this purpose. The activation comes before the cut.
    ASSERT_EQ(std::string(sink->m_Events, sink->m_Count), "AC") << "the first camera is a cut";
    EXPECT_EQ(sink->m_Incoming, a->AsInterface());
    EXPECT_EQ(sink->m_Outgoing, nullptr);
    RecordingCamera* cam2 = PlacedCamera("B", 1, 20);
    ASSERT_NE(cam2, nullptr);
    brain->ProcessLiveCamera(0.1f);
    EXPECT_EQ(std::string(sink->m_Events, sink->m_Count), "ACA") << "a blend raises only the activation";
    EXPECT_EQ(sink->m_Outgoing, a->AsInterface());
    EXPECT_TRUE(brain->get_IsInBlend());
    // A search that may match at position 0 alone, in other words a test of how the text begins.
    // The remainder describes the running blend and is left open.
    EXPECT_EQ(Utf8(brain->StatusText()).rfind("Brain Brain: [B] ", 0), 0u);
    brain->ProcessLiveCamera(0.1f);
    EXPECT_EQ(sink->m_Count, 3) << "no change, no event";
    // With both cameras off there is nothing to show. The outgoing camera changes, but without an
    // incoming one no listener is told.
    cam2->set_enabled(false);
    a->set_enabled(false);
    brain->ProcessLiveCamera(0.1f);
    EXPECT_EQ(sink->m_Count, 3) << "a change to none raises nothing";
}

// The values put on the output beforehand, 9 for the position and 1 for the orthographic size,
// differ from those in the state. Anything left unwritten is thereby recognisable.
TEST_F(BrainTest, TheOutputHonoursTheIgnoreFlagsAndTheLensKind)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    ASSERT_NE(brain, nullptr);
    RazezAraruz::Camera* output = brain->get_OutputCamera();
    struct Case
    {
        bool orthographic;
        Vevazuraduz::BlendHintFlags flags;
        bool positionWritten;
    };
    const Case cases[] = {{false, BlendHintFlags::None, true},
                          {true, BlendHintFlags::None, true},
                          {false, BlendHintFlags::IgnorePosition, false}};
    for (const Case& c : cases)
    {
        brain->get_transform()->set_position(Vector3{9, 9, 9});
        output->set_orthographic(c.orthographic);
        output->set_orthographicSize(1.0f);
        CameraState state = CameraState::get_Default();
        state.BasePosition = Vector3{1, 2, 3};
        // Half of the 90 degree turn about y enters the quaternion, so its y part is sin 45
        // degrees, the square root of 0.5.
        state.BaseOrientation = RazezAraruz::Quaternion::Euler(0.0f, 90.0f, 0.0f);
        state.Lens.FieldOfView = 33.0f;
        state.Lens.NearClipPlane = 0.5f;
        state.Lens.FarClipPlane = 400.0f;
        state.Lens.OrthographicSize = 7.0f;
        state.BlendFlags = c.flags;
        brain->ApplyToOutputCamera(state);
        EXPECT_EQ(brain->get_transform()->get_position().x, c.positionWritten ? 1.0f : 9.0f);
        EXPECT_NEAR(brain->get_transform()->get_rotation().y, std::sqrt(0.5f), 1e-5f)
            << "orientation written";
        EXPECT_FLOAT_EQ(output->get_fieldOfView(), 33.0f);
        EXPECT_FLOAT_EQ(output->get_nearClipPlane(), 0.5f);
        EXPECT_FLOAT_EQ(output->get_farClipPlane(), 400.0f);
        // The size is written just when the output camera is orthographic, whereas the field of
        // view is written in both modes.
        EXPECT_FLOAT_EQ(output->get_orthographicSize(), c.orthographic ? 7.0f : 1.0f);
        EXPECT_EQ(output->get_orthographic(), c.orthographic) << "the mode is never written";
        EXPECT_EQ(brain->get_LastAppliedState().Lens.FieldOfView, 33.0f);
    }
}

TEST_F(BrainTest, EditingFrameTimeComesFromAFreshActiveOverride)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* shot = PlacedCamera("Shot", 0, 10);
    ASSERT_TRUE(brain && shot);
    // The first argument asks for the fixed step, the second tells whether the application is
    // playing. Outside play mode there is no usable frame time, so without an override the answer
    // is the reset value.
    EXPECT_EQ(brain->EffectiveDeltaTimeAt(false, false), -1.0f) << "no override: a reset frame";
    const std::int32_t id = brain->OverrideCameras(-1, nullptr, shot->AsInterface(), 0.5f, 0.04f);
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(false, false), 0.04f);
    // Moves the start of the override far into the past, which makes it stale without waiting.
    // GetOrCreateFrame gives the index of the existing frame for this id.
    brain->FrameStack()->GetItem(brain->GetOrCreateFrame(id))->overrideStartTime -= 1000.0f;
    EXPECT_EQ(brain->EffectiveDeltaTimeAt(false, false), -1.0f) << "a stale override";
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(false, true), RazezAraruz::Time::get_deltaTime());
    // The fixed step is multiplied by the time scale here; once m_UnscaledTime is on, it is used
    // as it is.
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(true, true),
                    RazezAraruz::Time::get_fixedDeltaTime() * RazezAraruz::Time::get_timeScale());
    brain->m_UnscaledTime = true;
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(false, true), RazezAraruz::Time::get_unscaledDeltaTime());
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(true, true), RazezAraruz::Time::get_fixedDeltaTime());
    // A forced camera comes before the other rules: the same brain, asked for a fixed step outside
    // play mode, now gives the unscaled frame time. It also replaces the active camera and rules
    // out a blend.
    RedarudizedAdude::set_ForcedLiveCamera(shot->AsInterface());
    EXPECT_FLOAT_EQ(brain->EffectiveDeltaTimeAt(true, false), RazezAraruz::Time::get_unscaledDeltaTime());
    EXPECT_EQ(brain->get_ActiveCamera(), shot->AsInterface());
    EXPECT_FALSE(brain->get_IsInBlend());
    EXPECT_TRUE(brain->IsLiveInBrain(shot->AsInterface()));
}

TEST_F(BrainTest, FramesDriveTheEngineCameraFromTheLiveCamera)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* a = PlacedCamera("A", 3, 10);
    ASSERT_TRUE(brain && a);
    // Chosen so that the camera is updated in the late part of every frame. A fixed pass need not
    // occur in a given frame.
    brain->m_UpdateMode = BrainUpdateMode::LateUpdate;
    const int before = a->m_Computes;
    // Nothing is called on the brain by hand here: the engine's own frames must update the camera,
    // choose it as live and write its position.
    RunFrames(3);
    EXPECT_GT(a->m_Computes, before) << "the live camera is updated in the late pass";
    EXPECT_EQ(brain->get_ActiveCamera(), a->AsInterface());
    EXPECT_FLOAT_EQ(brain->get_transform()->get_position().x, 3.0f);
    EXPECT_TRUE(Registry()->IsLive(a->AsInterface()));
    EXPECT_EQ(Registry()->FindBrainForCamera(a->AsInterface()),
              static_cast<RazezAraruz::MonoBehaviour*>(brain));
}

TEST_F(BrainTest, TheUpdateModeChoosesTheClocksOfTheCameraPasses)
{
    struct Case
    {
        BrainUpdateMode mode;
        std::int32_t passFilter; // the filter every update of the live camera runs under
        std::int32_t restFilter; // the filter left between passes
    };
    const Case cases[] = {
        {BrainUpdateMode::FixedUpdate, kUpdateFilterFixed, kUpdateFilterLate},
        {BrainUpdateMode::LateUpdate, kUpdateFilterLate, kUpdateFilterLate},
        {BrainUpdateMode::SmartUpdate, kUpdateFilterSmartLate, kUpdateFilterSmartLate},
    };
    for (const Case& c : cases)
    {
        RedarudizedAdude* brain = NewBrain("Brain");
        RecordingCamera* a = PlacedCamera("A", 3, 10);
        ASSERT_TRUE(brain && a);
        brain->m_UpdateMode = c.mode;
        // Lets the first updates pass, since a camera's first one comes with a deltaTime of -1 and
        // the records below are expected to be positive.
        RunFrames(2);
        // Recording starts over at index 0, so the checks cover the next four frames and not the
        // settling ones.
        a->m_Computes = 0;
        RunFrames(4);
        ASSERT_GT(a->m_Computes, 0) << "mode " << static_cast<int>(c.mode);
        // Bounded by the array as well, because the number of updates in four frames depends on
        // how many fixed steps they contain.
        for (int i = 0; i < a->m_Computes && i < kMaxRecords; ++i)
        {
            EXPECT_EQ(a->m_Filters[i], c.passFilter)
                << "mode " << static_cast<int>(c.mode) << " update " << i;
            EXPECT_GT(a->m_Deltas[i], 0.0f) << "damped: mode " << static_cast<int>(c.mode) << " update " << i;
        }
        EXPECT_EQ(Registry()->get_CurrentUpdateFilter(), c.restFilter) << "mode " << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(brain->get_transform()->get_position().x, 3.0f) << "late update writes the output";
        // Both objects go before the next mode is tried. Otherwise the earlier brain would keep
        // setting the filter and the earlier camera would compete at the same priority.
        RazezAraruz::Object::DestroyImmediate(brain->get_gameObject());
        RazezAraruz::Object::DestroyImmediate(a->get_gameObject());
    }
}

TEST_F(BrainTest, ABadBlendStyleIsLoggedAndThePoseKept)
{
    RedarudizedAdude* brain = NewBrain("Brain");
    RecordingCamera* a = PlacedCamera("A", 3, 10);
    ASSERT_TRUE(brain && a);
    // Establishes the pose at 3 while the style is still valid, so there is a last good pose to
    // keep.
    brain->ProcessLiveCamera(0.1f);
    ASSERT_FLOAT_EQ(brain->get_transform()->get_position().x, 3.0f);
    // A style outside the range, set once A is live: the style is needed when the change from A to
    // B looks up its blend.
    brain->m_FallbackBlend.m_Style = static_cast<BlendStyle>(12);
    RecordingCamera* cam2 = PlacedCamera("B", 7, 20);
    ASSERT_NE(cam2, nullptr);
    LogCapture capture;
    // Both calls fall in the same frame and both meet the bad style, yet one message is expected.
    // The limit belongs to the frame and not to the call.
    brain->ProcessLiveCamera(0.1f);
    brain->ProcessLiveCamera(0.1f);
    EXPECT_EQ(capture.Count("Brain Brain: BlendDefinition.m_Style is outside the blend styles 0 to 7"), 1u)
        << "once a frame";
    EXPECT_FLOAT_EQ(brain->get_transform()->get_position().x, 3.0f) << "the last pose stays";
    // Moves on to a new frame. The brain may run during it as well as in the explicit call after
    // it, and together they may add just one message, which makes two.
    RunFrame();
    brain->ProcessLiveCamera(0.1f);
    EXPECT_EQ(capture.Count("outside the blend styles"), 2u) << "logged again the next frame";
}
} // namespace
} // namespace enginetests
