// The managed SetHandle of XR subsystems, called by name as the managed registry calls it: the
// native subsystem behind the managed object keeps a strong handle on the argument and its events
// reach that object; a managed object without a live native subsystem (none, a zero pointer, or a
// subsystem already destroyed) raises ArgumentNullException for "_durez_self" and attaches nothing.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRScriptingHooks.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace xrhooktests
{
inline constexpr const char* kAssembly = "XRHookTests.dll";

// A managed handler of camera frames: records the camera subsystem each frame names.
struct FrameListener : scripting::Object
{
    SCRIPTING_OBJECT(FrameListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/XR/Tests/XRHookListener.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE FrameListener
#include "Modules/XR/Tests/XRHookListener.members.inc"

std::vector<void*>& FramesSeen()
{
    static std::vector<void*> seen;
    return seen;
}
void FrameListener::OnFrame(RazezAraruz::Experimental::XR::FrameReceivedEventArgs args)
{
    FramesSeen().push_back(args.m_CameraSubsystem);
}

// What the other kinds' handlers saw, one line each: the subsystem object and the record's values.
std::vector<std::string>& EventsSeen()
{
    static std::vector<std::string> seen;
    return seen;
}
std::string Text(const void* object)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}
std::string Text(RazezAraruz::Experimental::XR::TrackableId id)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIx64 ":%" PRIx64, id.m_SubId1, id.m_SubId2);
    return text;
}
std::string Text(const RazezAraruz::Experimental::XR::BoundedPlane& plane)
{
    char text[160];
    std::snprintf(text, sizeof text, " related %s centre %.2f %.2f %.2f size %.2f %.2f alignment %d",
                  Text(plane.m_SubsumedById).c_str(), plane.m_Center.x, plane.m_Center.y, plane.m_Center.z,
                  plane.m_Size.x, plane.m_Size.y, int(plane.m_Alignment));
    return Text(plane.m_InstanceId) + text;
}
void FrameListener::OnPointCloud(RazezAraruz::Experimental::XR::PointCloudUpdatedEventArgs args)
{
    EventsSeen().push_back("points " + Text(args.m_DepthSubsystem));
}
void FrameListener::OnPlaneAdded(RazezAraruz::Experimental::XR::PlaneAddedEventArgs args)
{
    EventsSeen().push_back("added " + Text(args.PlaneSubsystem) + " " + Text(args.Plane));
}
void FrameListener::OnPlaneUpdated(RazezAraruz::Experimental::XR::PlaneUpdatedEventArgs args)
{
    EventsSeen().push_back("updated " + Text(args.PlaneSubsystem) + " " + Text(args.Plane));
}
void FrameListener::OnPlaneRemoved(RazezAraruz::Experimental::XR::PlaneRemovedEventArgs args)
{
    EventsSeen().push_back("removed " + Text(args.PlaneSubsystem) + " " + Text(args.Plane));
}
void FrameListener::OnReferencePoint(RazezAraruz::Experimental::XR::ReferencePointUpdatedEventArgs args)
{
    char text[96];
    std::snprintf(text, sizeof text, " state %d position %.2f %.2f %.2f was %d at %.2f",
                  int(args.ReferencePoint.m_TrackingState), args.ReferencePoint.m_Pose.position.x,
                  args.ReferencePoint.m_Pose.position.y, args.ReferencePoint.m_Pose.position.z,
                  int(args.PreviousTrackingState), args.PreviousPose.position.y);
    EventsSeen().push_back("point " + Text(args.ReferencePoint.m_Id) + text);
}
void FrameListener::OnSession(RazezAraruz::Experimental::XR::SessionTrackingStateChangedEventArgs args)
{
    EventsSeen().push_back("session " + Text(args.m_Session) + " state " +
                           std::to_string(int(args.NewState)));
}
} // namespace xrhooktests

SCRIPTING_IMAGE(xrhooktests::kAssembly)
SCRIPTING_CLASS(xrhooktests::FrameListener, "XRHookTests", "FrameListener", xrhooktests::kAssembly)
{
    using namespace xrhooktests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/XR/Tests/XRHookListener.members.inc"
}

namespace
{
namespace ex = RazezAraruz::Experimental;
namespace xr = RazezAraruz::Experimental::XR;

// The managed runtime, the XR module's internal calls, the engine's XR table and the first lookups
// of the managed XR classes are made before any test of the program, so they are in every test's memory
// baseline (the input tracking's event delivery looks its class up too). No collections: the tests hold
// managed objects in native locals only.
class ManagedXREnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeOptions options;
        options.collectionEnabled = false;
        scripting::RuntimeInitialize(options);
        // The XR module's start-up registers it in the player.
        RegisterXRSubsystemInternalCalls();
        if (ScriptingClassPtr tracking =
                FindManagedClassSilent("RazezAraruz.dll", "RazezAraruz.XR", "InputTracking"))
            ScriptingFindMethodByName(tracking, "InvokeTrackingEvent", 4);
        FindManagedClassSilent(RazezAraruz::kXRModuleFileName, "RazezAraruz.Experimental",
                               "Internal_SubsystemInstances");
        // The engine's XR table, which the scripting hooks read (built on first use).
        GetXRScriptingClassesStub();
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ManagedXREnvironment);

// Binds `subsystem` to the native pointer as the native XR module does, through the managed
// registry (which stores the pointer, then calls SetHandle on the subsystem with itself); the
// exception raised.
scripting::Exception* BindThroughRegistry(void* native, ex::Subsystem* subsystem)
{
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kXRModuleFileName),
                                 "RazezAraruz.Experimental", "Internal_SubsystemInstances");
    EXPECT_NE(klass, nullptr);
    if (klass == nullptr)
        return nullptr;
    scripting::MethodRecord* method = scripting::ClassFindMethod(klass, "Internal_InitializeManagedInstance",
                                                                 2, scripting::kFindStaticOnly);
    EXPECT_NE(method, nullptr);
    if (method == nullptr)
        return nullptr;
    scripting::IntPtr pointer{native};
    void* arguments[] = {&pointer, subsystem};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(method, nullptr, arguments, 2, &exception);
    return exception;
}

std::string ParamNameOf(scripting::Exception* exception)
{
    std::string text;
    if (exception != nullptr)
        scripting::StringToUtf8(scripting::ExceptionGetParamName(exception), text);
    return text;
}

struct Delivery
{
    XRSubsystem* subsystem;
    ScriptingObjectPtr target;
    int32_t slot;
};
std::vector<Delivery> g_Deliveries;

class XRSubsystemSetHandle : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        // Class records and the runtime's tables live for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        XRSubsystemFixture::SetUp();
        g_Deliveries.clear();
        WriteManifest("p", R"({"name":"P","libraryName":"L","cameras":[{"id":"c"}]})");
        Scan();
        XRManagedHooks hooks;
        hooks.deliverEvent = [](XRSubsystem* subsystem, ScriptingObjectPtr target, int32_t slot, void* const*,
                                size_t) {
            g_Deliveries.push_back({subsystem, target, slot});
        };
        XRSubsystemManager::Get().SetManagedHooks(hooks);
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        XRSubsystemManager::Get().SetManagedHooks(XRManagedHooks{});
        XRSubsystemFixture::TearDown();
    }
    // Outlives the instances, which the tear-down shuts down.
    RecordingLifecycle lifecycle;
    static xr::XRCameraSubsystem* NewManaged()
    {
        return static_cast<xr::XRCameraSubsystem*>(
            scripting::ObjectNew(xr::XRCameraSubsystem::ManagedClass()));
    }
};

// Answers a frame with nothing in it.
class EmptyFrames final : public IDurezXRCameraProvider
{
public:
    int32_t GetFrame(const XRCameraParams*, XRCameraFrame*) override { return 1; }
};
} // namespace

TEST_F(XRSubsystemSetHandle, TheNativeSubsystemKeepsTheObjectAndItsEventsReachIt)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "c", &lifecycle));
    auto* camera = static_cast<XRCameraSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(camera, nullptr);
    EmptyFrames provider;
    camera->SetProvider(&provider);
    ASSERT_EQ(camera->Initialize(), 0);
    ASSERT_EQ(camera->Start(), 0);

    // Without a managed object the event is skipped.
    XRFrameCallbacks::EarlyUpdate();
    EXPECT_TRUE(g_Deliveries.empty());

    xr::XRCameraSubsystem* managed = NewManaged();
    EXPECT_EQ(BindThroughRegistry(static_cast<XRSubsystem*>(camera), managed), nullptr);
    EXPECT_NE(camera->GetManagedWrapper().handle, kScriptingNoGCHandle);
    EXPECT_EQ(camera->GetManagedWrapper().kind, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(GetGCHandleTarget(camera->GetManagedWrapper()), static_cast<ScriptingObjectPtr>(managed));

    XRFrameCallbacks::EarlyUpdate();
    ASSERT_EQ(g_Deliveries.size(), 1u);
    EXPECT_EQ(g_Deliveries[0].subsystem, camera);
    EXPECT_EQ(g_Deliveries[0].target, static_cast<ScriptingObjectPtr>(managed));
    EXPECT_EQ(g_Deliveries[0].slot, kXRCameraFrameReceivedMethodSlot);

    // Binding another object moves the handle to it.
    xr::XRCameraSubsystem* other = NewManaged();
    EXPECT_EQ(BindThroughRegistry(static_cast<XRSubsystem*>(camera), other), nullptr);
    EXPECT_EQ(GetGCHandleTarget(camera->GetManagedWrapper()), static_cast<ScriptingObjectPtr>(other));
}

TEST_F(XRSubsystemSetHandle, AManagedObjectWithoutALiveSubsystemRaises)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    XRSubsystem* live = manager.CreateSubsystem(manager.GetDescriptors()[0]);
    ASSERT_NE(live, nullptr);
    xr::XRCameraSubsystem* managed = NewManaged();

    // A zero pointer, then an address that is not a subsystem the manager holds.
    int notASubsystem = 0;
    for (void* pointer : {static_cast<void*>(nullptr), static_cast<void*>(&notASubsystem)})
    {
        scripting::Exception* raised = BindThroughRegistry(pointer, managed);
        ASSERT_NE(raised, nullptr) << pointer;
        EXPECT_EQ(std::string(scripting::ClassGetName(scripting::ObjectGetClass(raised))),
                  "ArgumentNullException");
        EXPECT_EQ(ParamNameOf(raised), "_durez_self");
    }
    EXPECT_EQ(live->GetManagedWrapper().handle, kScriptingNoGCHandle);

    // A subsystem destroyed (a rescan) leaves its address behind in the managed object.
    EXPECT_EQ(BindThroughRegistry(live, managed), nullptr);
    EXPECT_EQ(GetGCHandleTarget(live->GetManagedWrapper()), static_cast<ScriptingObjectPtr>(managed));
    Scan();
    EXPECT_TRUE(manager.GetInstances().empty());
    EXPECT_EQ(ParamNameOf(BindThroughRegistry(live, managed)), "_durez_self");
}

// The scripting runtime's hooks, as xr-run and the player install them: a created subsystem gets a
// managed object of its kind's class through the managed registry (pointer stored, SetHandle run,
// so the native holds it); destroying the instances zeroes that pointer again.
TEST_F(XRSubsystemSetHandle, TheScriptingHooksGiveACreatedSubsystemItsManagedObject)
{
    // Every kind's subsystem and descriptor class: the slot reaches the XR module's class.
    const struct
    {
        int32_t slot;
        scripting::ClassRecord* klass;
    } kinds[] = {
        {kXRCameraSubsystemClassSlot, xr::XRCameraSubsystem::ManagedClass()},
        {kXRDepthSubsystemClassSlot, xr::XRDepthSubsystem::ManagedClass()},
        {kXRExampleSubsystemClassSlot, xr::XRExampleSubsystem::ManagedClass()},
        {kXRInputSubsystemClassSlot, xr::XRInputSubsystem::ManagedClass()},
        {kXRPlaneSubsystemClassSlot, xr::XRPlaneSubsystem::ManagedClass()},
        {kXRRaycastSubsystemClassSlot, xr::XRRaycastSubsystem::ManagedClass()},
        {kXRReferencePointSubsystemClassSlot, xr::XRReferencePointSubsystem::ManagedClass()},
        {kXRSessionSubsystemClassSlot, xr::XRSessionSubsystem::ManagedClass()},
        {kXRCameraDescriptorClassSlot, xr::XRCameraSubsystemDescriptor::ManagedClass()},
        {kXRDepthDescriptorClassSlot, xr::XRDepthSubsystemDescriptor::ManagedClass()},
        {kXRExampleDescriptorClassSlot, xr::XRExampleSubsystemDescriptor::ManagedClass()},
        {kXRInputDescriptorClassSlot, xr::XRInputSubsystemDescriptor::ManagedClass()},
        {kXRPlaneDescriptorClassSlot, xr::XRPlaneSubsystemDescriptor::ManagedClass()},
        {kXRRaycastDescriptorClassSlot, xr::XRRaycastSubsystemDescriptor::ManagedClass()},
        {kXRReferencePointDescriptorClassSlot, xr::XRReferencePointSubsystemDescriptor::ManagedClass()},
        {kXRSessionDescriptorClassSlot, xr::XRSessionSubsystemDescriptor::ManagedClass()},
    };
    for (const auto& kind : kinds)
    {
        ASSERT_NE(kind.klass, nullptr) << kind.slot;
        EXPECT_EQ(XRScriptingClassAt(kind.slot), kind.klass) << kind.slot;
    }
    for (int32_t slot : {-1, kXRCameraFrameReceivedMethodSlot, 100000})
        EXPECT_EQ(XRScriptingClassAt(slot), nullptr) << slot;

    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.SetManagedHooks(MakeXRScriptingHooks());
    XRSubsystem* camera = manager.CreateSubsystem(manager.GetDescriptors()[0]);
    ASSERT_NE(camera, nullptr);
    ScriptingObjectPtr target = GetGCHandleTarget(camera->GetManagedWrapper());
    ASSERT_NE(target, nullptr) << "no managed object was attached";
    EXPECT_EQ(camera->GetManagedWrapper().kind, ScriptingGCHandleKind::kStrong);
    EXPECT_EQ(scripting::ObjectGetClass(static_cast<scripting::Object*>(target)),
              xr::XRCameraSubsystem::ManagedClass());
    auto* managed = static_cast<ex::Subsystem*>(target);
    EXPECT_EQ(managed->m_NativePtr.m_Value, static_cast<void*>(camera));

    manager.DestroyAllInstances();
    EXPECT_EQ(managed->m_NativePtr.m_Value, nullptr) << "the managed registry was not cleared";
}

// Through the same hooks a camera frame reaches the managed object's handler, which sees that
// object as the frame's subsystem.
TEST_F(XRSubsystemSetHandle, TheScriptingHooksDeliverACameraFrameToItsManagedHandler)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.SetManagedHooks(MakeXRScriptingHooks());
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "c", &lifecycle));
    auto* camera = static_cast<XRCameraSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(camera, nullptr);
    EmptyFrames provider;
    camera->SetProvider(&provider);
    ASSERT_EQ(camera->Initialize(), 0);
    ASSERT_EQ(camera->Start(), 0);
    auto* managed = static_cast<xr::XRCameraSubsystem*>(GetGCHandleTarget(camera->GetManagedWrapper()));
    ASSERT_NE(managed, nullptr);

    using xrhooktests::FrameListener;
    auto* listener = static_cast<FrameListener*>(scripting::ObjectNew(FrameListener::ManagedClass()));
    scripting::Exception* exception = nullptr;
    scripting::Delegate* handler = scripting::DelegateNew(
        scripting::ActionOf<xr::FrameReceivedEventArgs>::ManagedClass(), listener,
        scripting::ClassFindMethodOf<&FrameListener::OnFrame>(FrameListener::ManagedClass()), &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(handler, nullptr);
    managed->add_FrameReceived(static_cast<scripting::ActionOf<xr::FrameReceivedEventArgs>*>(handler));

    xrhooktests::FramesSeen().clear();
    XRFrameCallbacks::EarlyUpdate();
    EXPECT_EQ(xrhooktests::FramesSeen(), std::vector<void*>{managed});
    std::vector<void*>().swap(xrhooktests::FramesSeen());
}

// The other kinds' events, delivered by the hooks with the records the native subsystems pass (a plane
// value, a reference point with its previous state and pose, a tracking state), reach the handlers
// added to each kind's managed object, which see that object and the record's values.
TEST_F(XRSubsystemSetHandle, TheScriptingHooksDeliverEveryKindsEventsToItsManagedHandlers)
{
    using xrhooktests::FrameListener;
    auto make = [](scripting::ClassRecord* klass) { return scripting::ObjectNew(klass); };
    auto* depth = static_cast<xr::XRDepthSubsystem*>(make(xr::XRDepthSubsystem::ManagedClass()));
    auto* planes = static_cast<xr::XRPlaneSubsystem*>(make(xr::XRPlaneSubsystem::ManagedClass()));
    auto* points =
        static_cast<xr::XRReferencePointSubsystem*>(make(xr::XRReferencePointSubsystem::ManagedClass()));
    auto* session = static_cast<xr::XRSessionSubsystem*>(make(xr::XRSessionSubsystem::ManagedClass()));
    auto* listener = static_cast<FrameListener*>(make(FrameListener::ManagedClass()));
    ASSERT_TRUE(depth != nullptr && planes != nullptr && points != nullptr && session != nullptr &&
                listener != nullptr);
    auto handler = [&]<typename Action, auto method>()
    {
        scripting::Exception* exception = nullptr;
        scripting::Delegate* made = scripting::DelegateNew(
            Action::ManagedClass(), listener,
            scripting::ClassFindMethodOf<method>(FrameListener::ManagedClass()), &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_NE(made, nullptr);
        return static_cast<Action*>(made);
    };
    depth->add_PointCloudUpdated(
        handler.template
        operator()<scripting::ActionOf<xr::PointCloudUpdatedEventArgs>, &FrameListener::OnPointCloud>());
    planes->add_PlaneAdded(handler.template operator()<scripting::ActionOf<xr::PlaneAddedEventArgs>,
                                                       &FrameListener::OnPlaneAdded>());
    planes->add_PlaneUpdated(handler.template operator()<scripting::ActionOf<xr::PlaneUpdatedEventArgs>,
                                                         &FrameListener::OnPlaneUpdated>());
    planes->add_PlaneRemoved(handler.template operator()<scripting::ActionOf<xr::PlaneRemovedEventArgs>,
                                                         &FrameListener::OnPlaneRemoved>());
    points->add_ReferencePointUpdated(
        handler.template operator()<scripting::ActionOf<xr::ReferencePointUpdatedEventArgs>,
                                    &FrameListener::OnReferencePoint>());
    session->add_TrackingStateChanged(
        handler.template operator()<scripting::ActionOf<xr::SessionTrackingStateChangedEventArgs>,
                                    &FrameListener::OnSession>());

    // The records as the plane, reference point and session subsystems build them.
    XRBoundedPlane plane{};
    plane.subsystemId = 3;
    plane.id = XRTrackableId{{0x11, 0x22, 0x33, 0x44}};
    plane.relatedId = XRTrackableId{{5, 0, 6, 0}};
    plane.pose.rotation.w = 1.0f;
    plane.center = Vector3f(1.0f, 2.0f, 3.0f);
    plane.size = Vector2f(4.0f, 0.5f);
    plane.alignment = XRPlaneAlignment(2);
    XRReferencePoint point{};
    point.id = XRTrackableId{{7, 0, 8, 0}};
    point.trackingState = 1;
    point.pose.position = Vector3f(0.25f, 0.5f, 0.75f);
    point.pose.rotation.w = 1.0f;
    int32_t previousState = 2;
    XRPose previousPose{};
    previousPose.position.y = 1.5f;
    previousPose.rotation.w = 1.0f;
    int32_t trackingState = 2;

    void* planeArguments[] = {&plane};
    void* pointArguments[] = {&point, &previousState, &previousPose};
    void* sessionArguments[] = {&trackingState};
    const struct
    {
        ScriptingObjectPtr target;
        int32_t slot;
        void* const* arguments;
        size_t count;
    } deliveries[] = {
        {depth, kXRDepthPointCloudUpdatedMethodSlot, nullptr, 0},
        {planes, kXRPlaneAddedMethodSlot, planeArguments, 1},
        {planes, kXRPlaneUpdatedMethodSlot, planeArguments, 1},
        {planes, kXRPlaneRemovedMethodSlot, planeArguments, 1},
        {points, kXRReferencePointUpdatedMethodSlot, pointArguments, 3},
        {session, kXRSessionTrackingStateChangedMethodSlot, sessionArguments, 1},
    };
    const XRManagedHooks hooks = MakeXRScriptingHooks();
    xrhooktests::EventsSeen().clear();
    for (const auto& delivery : deliveries)
        hooks.deliverEvent(nullptr, delivery.target, delivery.slot, delivery.arguments, delivery.count);

    using xrhooktests::Text;
    const std::string thePlane =
        "2200000011:4400000033 related 5:6 centre 1.00 2.00 3.00 size 4.00 0.50 alignment 2";
    const std::vector<std::string> expected = {
        "points " + Text(depth),
        "added " + Text(planes) + " " + thePlane,
        "updated " + Text(planes) + " " + thePlane,
        "removed " + Text(planes) + " " + thePlane,
        "point 7:8 state 1 position 0.25 0.50 0.75 was 2 at 1.50",
        "session " + Text(session) + " state 2",
    };
    EXPECT_EQ(xrhooktests::EventsSeen(), expected);
    std::vector<std::string>().swap(xrhooktests::EventsSeen());
}
