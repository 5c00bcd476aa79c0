// The standard virtual camera on real components: its defaults; the stage run (prepare pass, the
// components by stage, each stage's extension callbacks once, IgnoreLookAt without an aim); the
// transform write and its suppression; a camera as look-at target; a follow change forcing an
// undamped step; pose taking and the live event; a warp; the legacy blend hint; and the pipeline
// object (the hidden child, the show switch, two marked children, disabled components, an addition
// replacing its stage, a reference into another camera, visibility after destruction, the hooks).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/TargetRotationAim.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
using RazezAraruz::Quaternion;
using RazezAraruz::Transform;
using Vevazuraduz::CameraState;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

// What the stages and extensions did, in order (cleared by each test's set-up).
std::vector<std::string>& StageLog()
{
    // Built on first use and shared by the stages, the extension and the live sink, so that one
    // list shows their order relative to each other.
    static std::vector<std::string> log;
    return log;
}
// A value outside the four stages gives "?", so an unexpected stage shows up in the log
// comparison.
const char* StageName(PipelineStage stage)
{
    switch (stage)
    {
        case PipelineStage::Body:
            return "body";
        case PipelineStage::Aim:
            return "aim";
        case PipelineStage::Noise:
            return "noise";
        case PipelineStage::Final:
            return "final";
    }
    return "?";
}

// A pipeline component whose stage is a field, so that one class can fill the body, aim or noise
// slot. It logs each call and gives an easily recognised result per stage, from which the tests
// tell which stages ran and which results reached the transform.
struct RecordingStage : Vevazuraduz::PipelineComponent
{
    SCRIPTING_OBJECT(RecordingStage, Vevazuraduz::PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/RecordingStage.members.inc"
    PipelineStage m_TestStage;
    // The delta time of the latest ApplyStage. The tests read -1 here as an undamped step.
    float m_LastDelta;
    // Counts each warp passed on, whichever object was warped.
    int m_Warps;
    Vector3 m_WarpDelta;
};
// True whatever the targets are, so the component's validity does not depend on a follow or
// look-at target.
bool RecordingStage::get_IsValid()
{
    return true;
}
// Logs only and leaves the state alone, so the log can show that this pass covers all components
// before the first one is applied.
void RecordingStage::PrepareState(CameraState&)
{
    StageLog().push_back(std::string("prepare ") + StageName(m_TestStage));
}
// Read from a field that a test sets after adding the component, so the camera's pipeline has to
// be invalidated after a change, as AddStage does.
PipelineStage RecordingStage::get_Stage()
{
    return m_TestStage;
}
// Body: 5 behind the follow target; aim: a 45° yaw; noise: half a unit up.
void RecordingStage::ApplyStage(CameraState& state, float deltaTime)
{
    // Stored before the stage is looked at, so it is also recorded for a body without a target.
    m_LastDelta = deltaTime;
    StageLog().push_back(std::string("apply ") + StageName(m_TestStage));
    // A body without a follow target changes nothing and the base position stays as it came in.
    // With a target at (10, 0, 0) the result is (10, 0, -5). The noise goes into the position
    // adjustment, so it never shows in BasePosition.
    if (m_TestStage == PipelineStage::Body && get_FollowTarget() != nullptr)
        state.BasePosition = get_FollowTargetPosition() + Vector3{0, 0, -5};
    else if (m_TestStage == PipelineStage::Aim)
        state.BaseOrientation = Quaternion::Euler(0.0f, 45.0f, 0.0f);
    else if (m_TestStage == PipelineStage::Noise)
        state.PositionAdjustment = state.PositionAdjustment + Vector3{0, 0.5f, 0};
}
void RecordingStage::OnTargetWarped(Transform*, Vector3 delta)
{
    // Only the latest delta is kept, while the count covers them all.
    ++m_Warps;
    m_WarpDelta = delta;
}

// Logs each stage callback it gets, so the tests can see that a stage without a component still
// reaches the extensions.
struct StageLogExtension : Vevazuraduz::CameraExtension
{
    SCRIPTING_OBJECT(StageLogExtension, Vevazuraduz::CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/StageLogExtension.members.inc"
    int m_Warps;
};
void StageLogExtension::PostStageCallback(Vevazuraduz::VirtualCameraBase*, PipelineStage stage,
                                          CameraState& state, float)
{
    // The suffix shows the flag as it stands at this callback, which lets a test find the stage
    // from which the look-at is ignored.
    std::string entry = std::string("extension ") + StageName(stage);
    if (Vevazuraduz::HasFlag(state.BlendFlags, Vevazuraduz::BlendHintFlags::IgnoreLookAt))
        entry += " ignoring look-at";
    StageLog().push_back(entry);
}
void StageLogExtension::OnTargetWarped(Transform*, Vector3)
{
    ++m_Warps;
}

// A brain whose live camera and output camera are set by the test, which is enough for a virtual
// camera to take over the output pose without real blending.
struct PoseBrain : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PoseBrain, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/PoseBrain.members.inc"
    IVirtualCamera* m_Live;
    RazezAraruz::Camera* m_Output;
};
// The null check matters while m_Live is unset: null would otherwise equal null and count as live.
bool PoseBrain::IsLiveInBrain(IVirtualCamera* camera)
{
    return camera != nullptr && camera == m_Live;
}
RazezAraruz::Camera* PoseBrain::get_OutputCamera()
{
    return m_Output;
}
// The brain's own events are not under test, so both are dropped.
void PoseBrain::RaiseCameraActivated(IVirtualCamera*, IVirtualCamera*) {}
void PoseBrain::RaiseCameraCut() {}

// Records the live event's two cameras and the camera's transform position at that moment.
struct LiveSink : scripting::Object
{
    // The receiver of three delegates: the camera-live event and the two pipeline hooks. Its
    // methods are looked up by name and parameter count when the delegates are made, so renaming
    // one or changing its parameters also needs a change at the lookup.
    SCRIPTING_OBJECT(LiveSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/LiveSink.members.inc"
    IVirtualCamera* m_Incoming;
    IVirtualCamera* m_Outgoing;
    int m_Calls;
    int m_Made;
    int m_Dropped;
    // 0 for a null array as well as for an empty one; m_CopyGiven tells the two apart.
    std::size_t m_CopyLength;
    bool m_CopyGiven;
    // Holds 31 characters and the terminator; snprintf cuts longer names.
    char m_Name[32];
};
// Also writes to the stage log, so a test can check that the event comes after the last stage of
// the new state.
void LiveSink::TakeLive(IVirtualCamera* incoming, IVirtualCamera* outgoing)
{
    m_Incoming = incoming;
    m_Outgoing = outgoing;
    ++m_Calls;
    StageLog().push_back("live event");
}

// The create hook. It makes a child under the camera, marks it with a PipelineHost and returns its
// transform. It notes the components handed over but does not copy them, so the child holds
// nothing but the marker.
Transform* LiveSink::MakePipeline(Vevazuraduz::VevazuraduzVirtualCamera* camera, scripting::String* name,
                                  scripting::Array* copy)
{
    ++m_Made;
    m_CopyGiven = copy != nullptr;
    m_CopyLength = copy != nullptr ? scripting::ArrayLength(copy) : 0u;
    std::string text;
    scripting::StringToUtf8(name, text);
    std::snprintf(m_Name, sizeof(m_Name), "%s", text.c_str());
    // ObjectNew only allocates; the object is not usable until ConstructWithName has run.
    auto* object =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    // The changed name lets the test tell an object made here from one the camera made itself.
    object->ConstructWithName(scripting::StringNew((text + " by hook").c_str()));
    object->get_transform()->set_parent(camera->get_transform());
    // The marker by which the camera recognises a child as its pipeline object.
    object->AddComponent<Vevazuraduz::PipelineHost>();
    return object->get_transform();
}
// The destroy hook. Destroy takes effect at the end of the frame, so a test has to run a frame
// before it checks that the object is gone.
void LiveSink::DropPipeline(RazezAraruz::GameObject* object)
{
    ++m_Dropped;
    RazezAraruz::Object::Destroy(object, 0.0f);
}

// Each class's member list is included three times: inside the class to declare, here to define,
// and in the registration below to register. The macro set before the include chooses which, and
// here it also names the class. A member is therefore added in its list once and not in three
// places.
#define SCRIPTING_MEMBERS_DEFINE RecordingStage
#include "Managed/Vevazuraduz/Pipeline/Tests/RecordingStage.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StageLogExtension
#include "Managed/Vevazuraduz/Pipeline/Tests/StageLogExtension.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PoseBrain
#include "Managed/Vevazuraduz/Pipeline/Tests/PoseBrain.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LiveSink
#include "Managed/Vevazuraduz/Pipeline/Tests/LiveSink.members.inc"
} // namespace enginetests

// The four registrations stand at global scope, between two openings of the test namespace, so the
// class names are qualified and each body brings the namespace in for the names in its member
// list.
SCRIPTING_CLASS(enginetests::RecordingStage, "ExportFixture", "RecordingStage",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/RecordingStage.members.inc"
}
SCRIPTING_CLASS(enginetests::StageLogExtension, "ExportFixture", "StageLogExtension",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/StageLogExtension.members.inc"
}
SCRIPTING_CLASS(enginetests::PoseBrain, "ExportFixture", "PoseBrain", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/PoseBrain.members.inc"
}
SCRIPTING_CLASS(enginetests::LiveSink, "ExportFixture", "LiveSink", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/Tests/LiveSink.members.inc"
}

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendHint;
using Vevazuraduz::PipelineComponent;
using Vevazuraduz::PipelineHost;
using Vevazuraduz::TargetRotationAim;
using Vevazuraduz::VevazuraduzVirtualCamera;
using Vevazuraduz::VirtualCameraRegistry;

const Vector3 kUp{0, 1, 0};

// Keeps only the bits the camera manages, so other hide flags on the object cannot disturb a
// comparison with 3 (hidden) or 0 (shown).
int HideBits(Transform* pipeline)
{
    return static_cast<int>(pipeline->get_gameObject()->get_hideFlags()) & Vevazuraduz::kPipelineHideBits;
}
std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Sets up and takes down what outlives a single test: the stage log, the registry's update status
// and its show switch, and the two static hooks.
class VirtualCameraTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        StageLog().clear();
        // The update status is static, so without this a test could start with what an earlier one
        // left.
        VirtualCameraRegistry::ResetUpdateStatus();
    }
    void TearDown() override
    {
        // Undone here and not in the tests that set them, so a test that stops at a failed
        // assertion still leaves the switch off and no hook behind for the next one.
        VirtualCameraRegistry::set_ShowHiddenPipelineObjects(false);
        // The hooks are shared by all cameras. They are cleared before the fixture's own
        // tear-down, so nothing taken down there can reach a hook with a finished test's sink.
        VevazuraduzVirtualCamera::Statics()->CreatePipelineHook = nullptr;
        VevazuraduzVirtualCamera::Statics()->DestroyPipelineHook = nullptr;
        // The marker's script record, made by the camera's own creation of its pipeline object.
        // The script records of components the camera adds itself.
        Track(static_cast<::Object*>(FindMonoScriptByClass(PipelineHost::ManagedClass())));
        Track(static_cast<::Object*>(FindMonoScriptByClass(TargetRotationAim::ManagedClass())));
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::Transposer::ManagedClass())));
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::Composer::ManagedClass())));
        PipelineTest::TearDown();
        // The registry is a single instance that outlives the test, so it is brought up to date
        // and its status reset after the fixture's tear-down, not before.
        VirtualCameraRegistry::get_Instance()->UpdateActiveCamerasAt(0, kUp, 0.1f, -1000.0f, 0);
        VirtualCameraRegistry::ResetUpdateStatus();
        StageLog().clear();
    }
    // Adds only the component. No pipeline object exists yet, and the result may be null, so
    // callers assert on it.
    VevazuraduzVirtualCamera* NewCamera(const char* name)
    {
        return Add<VevazuraduzVirtualCamera>(*NewGameObject(name));
    }
    // A recording stage of the given kind on the camera's pipeline object.
    RecordingStage* AddStage(VevazuraduzVirtualCamera* camera, PipelineStage stage)
    {
        // Makes the pipeline object if the camera has none yet, so this call also ends the state
        // in which the camera has no children.
        Transform* pipeline = camera->GetPipelineObject();
        if (pipeline == nullptr)
            return nullptr;
        // The stage goes on the pipeline object and not on the camera's own object, where
        // extensions go.
        RecordingStage* added = Add<RecordingStage>(NativeOf(pipeline->get_gameObject()));
        if (added != nullptr)
            added->m_TestStage = stage;
        // Has to follow the setting of m_TestStage: the camera caches its pipeline sorted by
        // stage, so an earlier rebuild would file the component under the wrong stage, and without
        // one it would not be seen.
        camera->InvalidatePipeline();
        return added;
    }
};

// Runs the main paths of the tests below once: the stage run, adding and finding a component, a
// warp, and pose taking with the live event.
class VirtualCameraWarmUp : public WarmUpRun<VirtualCameraTest>
{
protected:
    void Exercise() override
    {
        // Lives to the end of the function, so it covers everything logged by the run.
        LogCapture capture;
        VevazuraduzVirtualCamera* camera = NewCamera("warm");
        if (camera == nullptr)
            return;
        Add<StageLogExtension>(NativeOf(camera->get_gameObject()));
        AddStage(camera, PipelineStage::Body);
        camera->set_Follow(NewTransform("warm target"));
        camera->ComputeState(kUp, 0.1f);
        camera->AddPipelineComponentOf<TargetRotationAim>();
        (void)camera->GetPipelineComponent(PipelineStage::Aim);
        camera->OnTargetWarped(camera->get_Follow(), Vector3{0, 0, 1});
        ::GameObject* brainObject = NewGameObject("warm brain");
        PoseBrain* brain = Add<PoseBrain>(*brainObject);
        if (brain != nullptr)
        {
            brain->m_Output = Wrapper(brainObject)->AddComponent<RazezAraruz::Camera>();
            brain->m_Live = camera->AsInterface();
            // Needed before OnTransitionIn, which looks for the output pose through an active
            // brain.
            VirtualCameraRegistry::get_Instance()->AddActiveBrain(brain);
            LiveSink* sink = static_cast<LiveSink*>(scripting::ObjectNew(LiveSink::ManagedClass()));
            using Live = RazezAraruz::Events::EngineDelegate<IVirtualCamera*, IVirtualCamera*>;
            camera->m_Transition.m_OnCameraLive = Vevazuraduz::CameraLiveEvent::New();
            camera->m_Transition.m_OnCameraLive->AddListener(static_cast<Live*>(scripting::DelegateNew(
                Live::ManagedClass(), sink,
                scripting::ClassGetMethodFromName(LiveSink::ManagedClass(), "TakeLive", 2), nullptr)));
            camera->m_Transition.m_InheritOutputPose = true;
            // With a null outgoing camera, the case of nothing having been live before.
            camera->OnTransitionIn(nullptr, kUp, 0.1f);
            // Taken out before the frame is run, so the registry does not go on using this brain.
            VirtualCameraRegistry::get_Instance()->RemoveActiveBrain(brain);
        }
        RunFrame();
    }
};
void WarmUpVirtualCamera()
{
    VirtualCameraWarmUp warm;
    warm.Run();
}
// Registers the warm-up during static initialisation, before any test starts. Only the call
// matters and the value is never read, hence the attribute.
[[maybe_unused]] const bool g_VirtualCameraWarmUp = AddTestWarmUp(&WarmUpVirtualCamera);

// Reads the values straight after the component is added, before any computation or validation
// could change them.
TEST_F(VirtualCameraTest, ANewCameraHasTheDefaultLensAndState)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_Lens.FieldOfView, 40.0f);
    EXPECT_EQ(camera->m_Lens.OrthographicSize, 10.0f);
    EXPECT_NEAR(camera->m_Lens.NearClipPlane, 0.1f, 1e-7f);
    EXPECT_EQ(camera->m_Lens.FarClipPlane, 5000.0f);
    EXPECT_EQ(camera->m_LegacyBlendHint, BlendHint::None);
    EXPECT_FALSE(camera->get_SuppressTransformWrite());
    EXPECT_EQ(camera->get_LookAt(), nullptr);
    EXPECT_EQ(camera->get_Follow(), nullptr);
    // Has to come before anything that asks for the pipeline, as GetPipelineObject alone would
    // make the child.
    EXPECT_EQ(camera->get_transform()->get_childCount(), 0) << "the pipeline object is made on first need";
}

// Also covers when the hide flags are written: at a rebuild of the pipeline and not when the
// switch changes.
TEST_F(VirtualCameraTest, TheFirstComputationMakesOneHiddenMarkedChild)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    camera->ComputeState(kUp, 0.1f);
    ASSERT_EQ(camera->get_transform()->get_childCount(), 1);
    Transform* child = camera->get_transform()->GetChild(0);
    EXPECT_EQ(camera->GetPipelineObject(), child);
    EXPECT_NE(child->GetComponent<PipelineHost>(), nullptr);
    EXPECT_EQ(Utf8(child->get_gameObject()->get_name()), "Pipeline");
    // Both managed bits set, while the show switch is off.
    EXPECT_EQ(HideBits(child), 3);
    camera->ComputeState(kUp, 0.1f);
    EXPECT_EQ(camera->get_transform()->get_childCount(), 1) << "found again, not made twice";

    VirtualCameraRegistry::set_ShowHiddenPipelineObjects(true);
    (void)camera->GetPipeline();
    // GetPipeline answers from its cache here, so the switch has no effect yet.
    EXPECT_EQ(HideBits(child), 3) << "the flags change only at a rebuild";
    camera->InvalidatePipeline();
    (void)camera->GetPipeline();
    // The invalidation forces a rebuild, which writes the flags anew with the switch now on.
    EXPECT_EQ(HideBits(child), 0);
}

// The expected log has three parts to watch: all prepare calls come before the first apply, each
// of the four stages reaches the extension once whether or not it has a component, and the look-at
// is ignored from the aim stage on.
TEST_F(VirtualCameraTest, ABodyAndNoisePipelineRunsEachStagesCallbacksOnceInOrder)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(Add<StageLogExtension>(NativeOf(camera->get_gameObject())), nullptr);
    // Added noise first: the pipeline is sorted by stage, not by order of addition.
    ASSERT_NE(AddStage(camera, PipelineStage::Noise), nullptr);
    ASSERT_NE(AddStage(camera, PipelineStage::Body), nullptr);
    camera->set_Follow(NewTransform("Target"));
    // Drops what the set-up may have logged, so the comparison covers one ComputeState only.
    StageLog().clear();
    camera->ComputeState(kUp, 0.1f);
    // No component fills the aim, so the flag is set by the time its callback runs and stays for
    // noise and final. The body callback comes earlier and does not see it. Final has a callback
    // but no apply line, as no component was added for it.
    const std::vector<std::string> expected = {"prepare body",
                                               "prepare noise",
                                               "apply body",
                                               "extension body",
                                               "extension aim ignoring look-at",
                                               "apply noise",
                                               "extension noise ignoring look-at",
                                               "extension final ignoring look-at"};
    EXPECT_EQ(StageLog(), expected);
}

TEST_F(VirtualCameraTest, AnAimComponentKeepsTheLookAtAndACameraWithoutStagesGetsEveryCallback)
{
    VevazuraduzVirtualCamera* withAim = NewCamera("With aim");
    VevazuraduzVirtualCamera* bare = NewCamera("Bare");
    ASSERT_NE(withAim, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(Add<StageLogExtension>(NativeOf(withAim->get_gameObject())), nullptr);
    ASSERT_NE(AddStage(withAim, PipelineStage::Aim), nullptr);
    StageLog().clear();
    withAim->ComputeState(kUp, 0.1f);
    // No entry carries the suffix although this camera has no look-at target: the aim component
    // decides the flag, not the target.
    EXPECT_EQ(StageLog(), (std::vector<std::string>{"prepare aim", "extension body", "apply aim",
                                                    "extension aim", "extension noise", "extension final"}));

    ASSERT_NE(Add<StageLogExtension>(NativeOf(bare->get_gameObject())), nullptr);
    StageLog().clear();
    bare->ComputeState(kUp, 0.1f);
    // Without components there are no prepare or apply lines, but the four callbacks still come in
    // order.
    EXPECT_EQ(StageLog(), (std::vector<std::string>{"extension body", "extension aim ignoring look-at",
                                                    "extension noise ignoring look-at",
                                                    "extension final ignoring look-at"}));
}

// Which targets are set, whether the write is suppressed, and what the transform shows afterwards.
struct WriteCase
{
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool follow;
    bool lookAt;
    bool suppress;
    // Whether the transform is expected to take the state's position; turns says the same for the
    // rotation.
    bool movesPosition;
    bool turns;
};

class VirtualCameraWriteTest : public VirtualCameraTest, public ::testing::WithParamInterface<WriteCase>
{
};

// Both stages run in each case and change the state as far as they can. What varies is how much is
// written to the transform: the position needs a follow target, the rotation a look-at target, and
// suppression stops both.
TEST_P(VirtualCameraWriteTest, TheTransformShowsOnlyWhatTheTargetsDrive)
{
    const WriteCase& c = GetParam();
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    // Not the origin and not the body's result, so an unwritten position can be told from both.
    camera->get_transform()->set_position(Vector3{1, 1, 1});
    ASSERT_NE(AddStage(camera, PipelineStage::Body), nullptr);
    ASSERT_NE(AddStage(camera, PipelineStage::Aim), nullptr);
    Transform* target = NewTransform("Target");
    target->set_position(Vector3{10, 0, 0});
    if (c.follow)
        camera->set_Follow(target);
    if (c.lookAt)
        camera->set_LookAt(target);
    camera->set_SuppressTransformWrite(c.suppress);
    camera->ComputeState(kUp, 0.1f);

    // Depends on the follow target alone, since the body stage does nothing without one. In the
    // suppressed case the state is therefore (10, 0, -5) while the transform stays at (1, 1, 1).
    const Vector3 stateExpected = c.follow ? Vector3{10, 0, -5} : Vector3{1, 1, 1};
    EXPECT_LT(Distance(camera->get_State().BasePosition, stateExpected), 1e-5f)
        << "the state moves regardless";
    const Vector3 shown = c.movesPosition ? Vector3{10, 0, -5} : Vector3{1, 1, 1};
    EXPECT_LT(Distance(camera->get_transform()->get_position(), shown), 1e-5f);
    // The aim stage puts 45° into the state in each case, so with only a follow target the
    // transform must still show no turn.
    const Quaternion turned = c.turns ? Quaternion::Euler(0.0f, 45.0f, 0.0f) : Quaternion::get_identity();
    EXPECT_LT(AngleBetween(camera->get_transform()->get_rotation(), turned), 0.1f);
    // A suppressed write still counts as a computed state, so the next step may be damped.
    EXPECT_TRUE(camera->get_PreviousStateValid());
}
// The last row has both targets and still expects neither position nor rotation, which shows that
// suppression wins over the targets.
INSTANTIATE_TEST_SUITE_P(Cases, VirtualCameraWriteTest,
                         ::testing::Values(WriteCase{"follow", true, false, false, true, false},
                                           WriteCase{"lookAt", false, true, false, false, true},
                                           WriteCase{"both", true, true, false, true, true},
                                           WriteCase{"none", false, false, false, false, false},
                                           WriteCase{"suppressed", true, true, true, false, false}),
                         [](const ::testing::TestParamInfo<WriteCase>& info)
                         { return std::string(info.param.name); });

TEST_F(VirtualCameraTest, ALookAtCameraGivesItsOutputPositionAsTheLookAtPoint)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    VevazuraduzVirtualCamera* targetCamera = NewCamera("Target camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(targetCamera, nullptr);
    // The target camera's transform and its state are set to different places, so the result shows
    // which of the two was used.
    targetCamera->get_transform()->set_position(Vector3{-30, 0, 0});
    targetCamera->SetBasePosition(Vector3{4, 5, 6});
    camera->set_LookAt(targetCamera->get_transform());
    // CalculateState hands the state back, so the look-at point can be read from it directly.
    const CameraState state = camera->CalculateState(kUp, 0.1f);
    EXPECT_LT(Distance(state.LookAtPoint, Vector3{4, 5, 6}), 1e-5f);

    // An object that is not a virtual camera has no state, so its transform position is used.
    Transform* plain = NewTransform("Plain");
    plain->set_position(Vector3{7, 8, 9});
    camera->set_LookAt(plain);
    EXPECT_LT(Distance(camera->CalculateState(kUp, 0.1f).LookAtPoint, Vector3{7, 8, 9}), 1e-5f);
    camera->set_LookAt(nullptr);
    // Without a target the state must say that it has no point, not give one left from the call
    // before.
    EXPECT_FALSE(camera->CalculateState(kUp, 0.1f).get_HasLookAtPoint());
}

// The stage sees -1 in place of the given 0.1 whenever there is no usable previous state. Damping
// from the old target's position would make the camera glide across to the new one.
TEST_F(VirtualCameraTest, AFollowChangeMakesTheNextStepUndamped)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    RecordingStage* body = AddStage(camera, PipelineStage::Body);
    ASSERT_NE(body, nullptr);
    camera->set_Follow(NewTransform("First"));
    camera->ComputeState(kUp, 0.1f);
    EXPECT_EQ(body->m_LastDelta, -1.0f) << "the first state has no previous one";
    camera->ComputeState(kUp, 0.1f);
    // The second step with the same target has a valid previous state, so the delta comes through
    // as given.
    EXPECT_FLOAT_EQ(body->m_LastDelta, 0.1f);
    // A different transform. The change alone must make the next step undamped, with no call to
    // reset the state.
    camera->set_Follow(NewTransform("Second"));
    camera->ComputeState(kUp, 0.1f);
    EXPECT_EQ(body->m_LastDelta, -1.0f);
}

// Follows OnTransitionIn from start to end: the camera takes the pose of the live brain's output,
// computes a first state from it, and only then raises the event.
TEST_F(VirtualCameraTest, PoseTakingJumpsToTheOutputPoseThenTheLiveEventFires)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    VevazuraduzVirtualCamera* previous = NewCamera("Previous");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(previous, nullptr);
    RecordingStage* body = AddStage(camera, PipelineStage::Body);
    ASSERT_NE(body, nullptr);
    ::GameObject* brainObject = NewGameObject("Brain");
    PoseBrain* brain = Add<PoseBrain>(*brainObject);
    ASSERT_NE(brain, nullptr);
    // The output camera sits on the brain's object, so the pose given to the brain's transform
    // below is also the pose to be taken over.
    brain->m_Output = Wrapper(brainObject)->AddComponent<RazezAraruz::Camera>();
    // Makes the brain answer that this camera is live in it, which is how the camera finds the
    // brain whose output it should take.
    brain->m_Live = camera->AsInterface();
    brain->get_transform()->set_position(Vector3{3, 4, 5});
    brain->get_transform()->set_rotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    VirtualCameraRegistry::get_Instance()->AddActiveBrain(brain);

    LiveSink* sink = static_cast<LiveSink*>(scripting::ObjectNew(LiveSink::ManagedClass()));
    ASSERT_NE(sink, nullptr);
    camera->m_Transition.m_OnCameraLive = Vevazuraduz::CameraLiveEvent::New();
    using Live = RazezAraruz::Events::EngineDelegate<IVirtualCamera*, IVirtualCamera*>;
    // Bound by name and parameter count: TakeLive with two parameters.
    camera->m_Transition.m_OnCameraLive->AddListener(static_cast<Live*>(scripting::DelegateNew(
        Live::ManagedClass(), sink,
        scripting::ClassGetMethodFromName(LiveSink::ManagedClass(), "TakeLive", 2), nullptr)));
    camera->m_Transition.m_InheritOutputPose = true;
    // An ordinary step first, so that a valid previous state exists. The -1 checked below can then
    // only come from the transition having dropped it.
    camera->ComputeState(kUp, 0.1f);
    ASSERT_TRUE(camera->get_PreviousStateValid());

    camera->OnTransitionIn(previous->AsInterface(), kUp, 0.1f);
    // Taken out before the checks, so a failed one does not leave the brain registered for later
    // tests.
    VirtualCameraRegistry::get_Instance()->RemoveActiveBrain(brain);
    EXPECT_LT(Distance(camera->get_transform()->get_position(), Vector3{3, 4, 5}), 1e-5f);
    EXPECT_LT(AngleBetween(camera->get_transform()->get_rotation(), Quaternion::Euler(0.0f, 30.0f, 0.0f)),
              0.1f);
    EXPECT_EQ(body->m_LastDelta, -1.0f) << "the first state after the jump is undamped";
    // The camera has no follow target, so the body stage leaves the base position where the jump
    // put it.
    EXPECT_LT(Distance(camera->get_State().BasePosition, Vector3{3, 4, 5}), 1e-5f);
    EXPECT_EQ(sink->m_Calls, 1);
    EXPECT_EQ(sink->m_Incoming, camera->AsInterface());
    EXPECT_EQ(sink->m_Outgoing, previous->AsInterface());
    ASSERT_FALSE(StageLog().empty());
    // Last in the log, so a listener already finds the state of the new pose.
    EXPECT_EQ(StageLog().back(), "live event") << "the event comes after the state";
}

// A warp shifts the camera along with its target instead of letting it catch up. Transform and
// state must move by the same amount, or the next damped step would start from the old place.
TEST_F(VirtualCameraTest, AWarpOfTheFollowTargetMovesTheCameraAndTellsEveryone)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    StageLogExtension* extension = Add<StageLogExtension>(NativeOf(camera->get_gameObject()));
    ASSERT_NE(extension, nullptr);
    RecordingStage* body = AddStage(camera, PipelineStage::Body);
    RecordingStage* noise = AddStage(camera, PipelineStage::Noise);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(noise, nullptr);
    Transform* target = NewTransform("Target");
    camera->set_Follow(target);
    camera->ComputeState(kUp, 0.1f);
    // Both positions are read after a step, so the checks compare the warp alone. With the target
    // at the origin the base position goes from z = -5 to z = 5.
    const Vector3 before = camera->get_transform()->get_position();
    const Vector3 baseBefore = camera->get_State().BasePosition;
    // The target itself is not moved here; the camera has only the delta it is told.
    camera->OnTargetWarped(target, Vector3{0, 0, 10});
    EXPECT_LT(Distance(camera->get_transform()->get_position(), before + Vector3{0, 0, 10}), 1e-5f);
    EXPECT_LT(Distance(camera->get_State().BasePosition, baseBefore + Vector3{0, 0, 10}), 1e-5f);
    EXPECT_EQ(body->m_Warps, 1);
    EXPECT_EQ(noise->m_Warps, 1);
    EXPECT_LT(Distance(noise->m_WarpDelta, Vector3{0, 0, 10}), 1e-6f);
    EXPECT_EQ(extension->m_Warps, 1);

    // Another object's warp moves nothing but is still passed on.
    camera->OnTargetWarped(NewTransform("Other"), Vector3{0, 0, 10});
    EXPECT_LT(Distance(camera->get_transform()->get_position(), before + Vector3{0, 0, 10}), 1e-5f);
    // The camera compares the warped object with its own target, but the stages are told each
    // time, so the body's count goes on to 2.
    EXPECT_EQ(body->m_Warps, 2);
}

// The legacy hint is moved, not copied: it is set back to None, so a later validation does not
// write it over a hint chosen since.
TEST_F(VirtualCameraTest, ValidationMovesTheLegacyBlendHintAndValidatesTheLens)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    camera->m_LegacyBlendHint = BlendHint::Cylindrical;
    // Out of range on purpose, one value too low and one too high, to show that the lens is
    // validated in the same call.
    camera->m_Lens.NearClipPlane = 0.0f;
    camera->m_Lens.FieldOfView = 500.0f;
    camera->OnValidate();
    EXPECT_EQ(camera->m_Transition.m_PositionBlendHint, BlendHint::Cylindrical);
    EXPECT_EQ(camera->m_LegacyBlendHint, BlendHint::None);
    EXPECT_GE(camera->m_Lens.NearClipPlane, 0.01f);
    EXPECT_LE(camera->m_Lens.FieldOfView, 179.0f);
    // Without a legacy hint the transition's own hint stands.
    camera->m_Transition.m_PositionBlendHint = BlendHint::Spherical;
    // The second validation finds the legacy hint at None and must leave Spherical as it is.
    camera->OnValidate();
    EXPECT_EQ(camera->m_Transition.m_PositionBlendHint, BlendHint::Spherical);
}

// A body is added on two conditions: the loaded data version is old enough and there is a follow
// target. The rows that differ only by one in the version show the limit, and the last row shows
// that old data alone is not enough.
TEST_F(VirtualCameraTest, OldDataWithAFollowTargetGainsABodyOnEnable)
{
    const struct
    {
        std::int32_t version;
        bool follow;
        bool gains;
    } cases[] = {
        {20170926, true, true}, {20160101, true, true}, {20170927, true, false}, {20170926, false, false}};
    for (const auto& c : cases)
    {
        VevazuraduzVirtualCamera* camera = NewCamera("Old");
        ASSERT_NE(camera, nullptr);
        if (c.follow)
            camera->set_Follow(NewTransform("Target"));
        camera->m_DataVersion = c.version;
        // Takes the version field over as the loaded version, which OnEnable then goes by. Without
        // this call OnEnable would not see the version set above.
        camera->OnValidate();
        ASSERT_EQ(camera->get_LoadedDataVersion(), c.version);
        // Called by hand, since the component was already enabled before the version was set.
        camera->OnEnable();
        PipelineComponent* body = camera->GetPipelineComponent(PipelineStage::Body);
        EXPECT_EQ(body != nullptr, c.gains) << c.version << " follow " << c.follow;
        if (body != nullptr)
        {
            // The added body is a Transposer, not just any component of that stage.
            EXPECT_NE(camera->GetPipelineComponentOf<Vevazuraduz::Transposer>(), nullptr);
        }
        // Run again to show that an existing body stops the upgrade from adding a second one.
        camera->OnEnable();
        EXPECT_EQ(scripting::ArrayLength(camera->GetPipeline()), c.gains ? 1u : 0u) << "added once";
    }
}

// The body depends on the follow target and the aim on the look-at target, each on its own, and
// both only for an old enough version. The rows cover each target alone, both and neither, and
// newer data with both.
TEST_F(VirtualCameraTest, OldDataWithALookAtTargetGainsAComposerAimOnEnable)
{
    const struct
    {
        std::int32_t version;
        bool follow;
        bool lookAt;
        bool gainsBody;
        bool gainsAim;
    } cases[] = {{20170926, false, true, false, true}, {20170926, true, true, true, true},
                 {20160101, true, true, true, true},   {20170927, true, true, false, false},
                 {20170926, true, false, true, false}, {20170926, false, false, false, false}};
    for (const auto& c : cases)
    {
        VevazuraduzVirtualCamera* camera = NewCamera("Old");
        ASSERT_NE(camera, nullptr);
        if (c.follow)
            camera->set_Follow(NewTransform("Target"));
        if (c.lookAt)
            camera->set_LookAt(NewTransform("Subject"));
        camera->m_DataVersion = c.version;
        camera->OnValidate();
        camera->OnEnable();
        // Names the row in failure messages, for example with both targets after the version
        // number.
        const std::string label =
            std::to_string(c.version) + (c.follow ? " follow" : "") + (c.lookAt ? " look-at" : "");
        EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Body) != nullptr, c.gainsBody) << label;
        // Looks for the Composer by class, and the next check for anything in the aim stage, so
        // another kind of aim would be noticed in either direction.
        EXPECT_EQ(camera->GetPipelineComponentOf<Vevazuraduz::Composer>() != nullptr, c.gainsAim) << label;
        EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Aim) != nullptr, c.gainsAim) << label;
        camera->OnEnable();
        // A row with both targets gives 2, one target gives 1, and a row that gains nothing leaves
        // an empty pipeline.
        const std::size_t expected = (c.gainsBody ? 1u : 0u) + (c.gainsAim ? 1u : 0u);
        EXPECT_EQ(scripting::ArrayLength(camera->GetPipeline()), expected) << label << ": added once";
        if (c.gainsBody && c.gainsAim)
        {
            // The body is sorted first whichever was added first.
            EXPECT_EQ(camera->PipelineAt(0)->Stage(), PipelineStage::Body) << label;
        }
    }
}

// The components of all marked children go into one pipeline sorted by stage, while
// GetPipelineObject answers only the last of those children.
TEST_F(VirtualCameraTest, TwoMarkedChildrenBothContributeAndTheLastIsTheObject)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    ::GameObject* first = NewGameObject("First");
    ::GameObject* second = NewGameObject("Second");
    for (::GameObject* child : {first, second})
    {
        // False keeps the child's local values, so it takes its place relative to the camera and
        // not to the world.
        Wrapper(child)->get_transform()->SetParent(camera->get_transform(), false);
        ASSERT_NE(Add<PipelineHost>(*child), nullptr);
    }
    // The noise is on the first child and the body on the second, so the order by child is the
    // reverse of the order by stage and shows whether the sort took place.
    RecordingStage* noise = Add<RecordingStage>(*first);
    RecordingStage* body = Add<RecordingStage>(*second);
    RecordingStage* disabledAim = Add<RecordingStage>(*second);
    ASSERT_NE(noise, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(disabledAim, nullptr);
    noise->m_TestStage = PipelineStage::Noise;
    body->m_TestStage = PipelineStage::Body;
    disabledAim->m_TestStage = PipelineStage::Aim;
    // Still on a marked child and of a stage nothing else fills, so only the enabled flag can keep
    // it out.
    disabledAim->set_enabled(false);
    // Needed after the stages and the flag have been set by hand, as the pipeline would otherwise
    // be whatever was cached before.
    camera->InvalidatePipeline();
    scripting::Array* pipeline = camera->GetPipeline();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_EQ(scripting::ArrayLength(pipeline), 2u);
    EXPECT_EQ(camera->PipelineAt(0), body);
    EXPECT_EQ(camera->PipelineAt(1), noise);
    EXPECT_EQ(camera->GetPipelineObject(), Wrapper(second)->get_transform());
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Aim), nullptr) << "disabled components drop out";
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Noise), noise);
    // Both enabled components are of this class; the first in stage order is returned, which is
    // the body.
    EXPECT_EQ(camera->GetPipelineComponentOf<RecordingStage>(), body);
    EXPECT_EQ(camera->GetPipelineComponentOf<TargetRotationAim>(), nullptr);
}

// One component per stage: adding a second TargetRotationAim removes the first, and the body,
// being of another stage, is not touched.
TEST_F(VirtualCameraTest, AnAdditionReplacesTheComponentOfItsStage)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    RecordingStage* body = AddStage(camera, PipelineStage::Body);
    ASSERT_NE(body, nullptr);
    TargetRotationAim* first = camera->AddPipelineComponentOf<TargetRotationAim>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Aim), first);
    TargetRotationAim* second = camera->AddPipelineComponentOf<TargetRotationAim>();
    ASSERT_NE(second, nullptr);
    // The old component lives until the end of the frame. Being disabled it already drops out of
    // the pipeline, so the two never run together in between.
    EXPECT_FALSE(first->get_enabled()) << "switched off at once";
    // Lets the delayed destruction take place, so that the alive check below means something.
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::IsAlive(first));
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Aim), second);
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Body), body) << "other stages stay";
    // PipelineHost is a component but not a pipeline component, so the request is refused with
    // null.
    EXPECT_EQ(camera->AddPipelineComponentOfClass(PipelineHost::ManagedClass()), nullptr)
        << "only pipeline components are added";

    // Removal by class works like the replacement: the component is gone after the frame and the
    // other stages stay.
    camera->DestroyPipelineComponentOf<TargetRotationAim>();
    RunFrame();
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Aim), nullptr);
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Body), body);
}

// Shows the state of a duplicated camera: the copy's pipeline reference still points at the
// original's child. The copy must end up with a child of its own and leave the original's alone.
TEST_F(VirtualCameraTest, AReferenceIntoAnotherCameraIsRepairedThroughTheCreateHook)
{
    VevazuraduzVirtualCamera* source = NewCamera("Source");
    VevazuraduzVirtualCamera* copy = NewCamera("Copy");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    RecordingStage* sourceBody = AddStage(source, PipelineStage::Body);
    ASSERT_NE(sourceBody, nullptr);
    Transform* sourcePipeline = source->GetPipelineObject();
    // The copy's own marked child, and a reference into the source's pipeline object.
    Transform* stale = copy->GetPipelineObject();
    ASSERT_NE(stale, nullptr);
    // Set directly to make the wrong reference. The copy now has its own marked child and a
    // reference that does not match it.
    copy->m_PipelineObject = sourcePipeline;

    // Without a hook: the copy's own marked children go, a fresh child is made under the copy.
    copy->InvalidatePipeline();
    Transform* repaired = copy->GetPipelineObject();
    ASSERT_NE(repaired, nullptr);
    // Under the copy and not the source's object, so later changes to one camera's stages no
    // longer reach the other.
    EXPECT_EQ(repaired->get_parent(), copy->get_transform());
    EXPECT_NE(repaired, sourcePipeline);
    // The old child is destroyed at the end of the frame, so its state can be checked only after
    // this.
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::IsAlive(stale)) << "the copy's old marked child is destroyed";
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(sourcePipeline)) << "the source keeps its own";
    // The source still finds the same body component, so the repair took nothing away from it.
    EXPECT_EQ(source->GetPipelineComponent(PipelineStage::Body), sourceBody);
}

TEST_F(VirtualCameraTest, TheHooksReplaceCreationAndDestructionAndGetTheCopiedComponents)
{
    VevazuraduzVirtualCamera* source = NewCamera("Source");
    VevazuraduzVirtualCamera* copy = NewCamera("Copy");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(AddStage(source, PipelineStage::Body), nullptr);
    ASSERT_NE(AddStage(source, PipelineStage::Noise), nullptr);
    // Made before the hooks are set, so the counts below start from 0 and cover the repair only.
    Transform* stale = copy->GetPipelineObject();
    ASSERT_NE(stale, nullptr);

    LiveSink* sink = static_cast<LiveSink*>(scripting::ObjectNew(LiveSink::ManagedClass()));
    ASSERT_NE(sink, nullptr);
    // MakePipeline is found by its name and its three parameters: the camera, the name for the
    // child and the components to copy.
    auto* create = static_cast<Vevazuraduz::CreatePipelineDelegate*>(scripting::DelegateNew(
        Vevazuraduz::CreatePipelineDelegate::ManagedClass(), sink,
        scripting::ClassGetMethodFromName(LiveSink::ManagedClass(), "MakePipeline", 3), nullptr));
    auto* destroy = static_cast<Vevazuraduz::DestroyPipelineDelegate*>(scripting::DelegateNew(
        Vevazuraduz::DestroyPipelineDelegate::ManagedClass(), sink,
        scripting::ClassGetMethodFromName(LiveSink::ManagedClass(), "DropPipeline", 1), nullptr));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    // Static, so from here on the hooks serve each camera in the test, the fresh one below
    // included. The fixture's tear-down clears them.
    VevazuraduzVirtualCamera::Statics()->CreatePipelineHook = create;
    VevazuraduzVirtualCamera::Statics()->DestroyPipelineHook = destroy;

    // No invalidation here, unlike in the test before: GetPipelineObject has to notice the foreign
    // reference by itself.
    copy->m_PipelineObject = source->GetPipelineObject();
    Transform* repaired = copy->GetPipelineObject();
    EXPECT_EQ(sink->m_Dropped, 1) << "the copy's own marked child went through the destroy hook";
    EXPECT_EQ(sink->m_Made, 1);
    // The hook is asked for the same name the camera would have used. The ending checked below is
    // added by the hook.
    EXPECT_STREQ(sink->m_Name, "Pipeline");
    EXPECT_TRUE(sink->m_CopyGiven);
    // The body and the noise, taken from the source's pipeline object although the copy is the one
    // being repaired.
    EXPECT_EQ(sink->m_CopyLength, 2u) << "the source's two components are handed over";
    ASSERT_NE(repaired, nullptr);
    // The camera uses the object the hook returned and does not make another.
    EXPECT_EQ(Utf8(repaired->get_gameObject()->get_name()), "Pipeline by hook");
    EXPECT_EQ(repaired->get_parent(), copy->get_transform());
    // The state computed with the old pipeline no longer counts, so the next step is undamped.
    EXPECT_FALSE(copy->get_PreviousStateValid());

    // A camera without a marked child: the hook makes it, with nothing to copy.
    VevazuraduzVirtualCamera* fresh = NewCamera("Fresh");
    ASSERT_NE(fresh, nullptr);
    (void)fresh->GetPipelineObject();
    EXPECT_EQ(sink->m_Made, 2);
    // A null array and not an empty one, as there is no source to copy from.
    EXPECT_FALSE(sink->m_CopyGiven);
    // The destroy hook used a delayed Destroy, so the old child lives until this frame ends.
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::IsAlive(stale));
}

// Only the camera component is destroyed, not its object, so the child stays in the scene. Left
// hidden, it could not be found there by a user.
TEST_F(VirtualCameraTest, DestroyingACameraShowsItsPipelineChildren)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    Transform* pipeline = camera->GetPipelineObject();
    ASSERT_NE(pipeline, nullptr);
    ASSERT_EQ(HideBits(pipeline), 3);
    // Immediate, so the flags can be read on the next line without running a frame.
    RazezAraruz::Object::DestroyImmediate(camera);
    EXPECT_EQ(HideBits(pipeline), 0);
}

// The reset gives up the pipeline object and the computed state together, and neither stays away
// for good: the next request for the object makes a new one.
TEST_F(VirtualCameraTest, ResetDestroysThePipelineObjectThroughTheDestroyHookWhenSet)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    Transform* pipeline = camera->GetPipelineObject();
    ASSERT_NE(pipeline, nullptr);
    // Makes the previous state valid first, so the check after the reset shows that it was cleared
    // and not just never set.
    camera->ComputeState(kUp, 0.1f);
    ASSERT_TRUE(camera->get_PreviousStateValid());
    camera->Reset();
    // Cleared at once, while the object itself goes only at the end of the frame.
    EXPECT_FALSE(camera->get_PreviousStateValid());
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::IsAlive(pipeline));
    EXPECT_EQ(camera->get_transform()->get_childCount(), 0);
    (void)camera->GetPipelineObject();
    EXPECT_EQ(camera->get_transform()->get_childCount(), 1) << "made again at the next refresh";
}

// The camera keeps its cached pipeline until it is told of a change, so a component added behind
// its back is found only after the callback.
TEST_F(VirtualCameraTest, ChildChangesInvalidateThePipeline)
{
    VevazuraduzVirtualCamera* camera = NewCamera("A");
    ASSERT_NE(camera, nullptr);
    Transform* pipeline = camera->GetPipelineObject();
    ASSERT_NE(pipeline, nullptr);
    // Added directly and not through AddStage, which would invalidate the pipeline and hide what
    // is tested. The stage field is left as created, and the last check relies on that value being
    // Body.
    RecordingStage* body = Add<RecordingStage>(NativeOf(pipeline->get_gameObject()));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Body), nullptr) << "the cached pipeline stands";
    // Called by hand: a component added to the existing child does not change the camera's
    // children, so nothing raises it here.
    camera->OnTransformChildrenChanged();
    EXPECT_EQ(camera->GetPipelineComponent(PipelineStage::Body), body);
}
} // namespace
} // namespace enginetests
