#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace scriptingtests;

class ModuleScriptingClassesTest : public ScriptingDomainTest
{
};

TEST_F(ModuleScriptingClassesTest, AMethodRowOfAMissingClassLogsTheMethodMessageAlone)
{
    LogCapture capture;
    EXPECT_EQ(GetUIScriptingClasses().canvas_SendWillRenderCanvases, nullptr);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Unable to find method SendWillRenderCanvases in [RazezAraruz.UIModule.dll]RazezAraruz.Canvas");
}

struct ModuleLogCase
{
    ScriptingClassTableModule& (*module)();
    void* (*build)();
    size_t expectedMessages;
};

void* BuildPhysics2D()
{
    return const_cast<Physics2DScriptingClasses*>(&GetPhysics2DScriptingClasses());
}
void* BuildWebRequest()
{
    return const_cast<DurezWebRequestScriptingClasses*>(&GetDurezWebRequestScriptingClasses());
}
void* BuildPhysics()
{
    return const_cast<PhysicsScriptingClasses*>(&GetPhysicsScriptingClasses());
}

TEST_F(ModuleScriptingClassesTest, OnlyRequiredRowsAreLogged)
{
    const ModuleLogCase cases[] = {
        {&GetPhysics2DScriptingClassesModule, &BuildPhysics2D, 0}, // optional rows only
        {&GetDurezWebRequestScriptingClassesModule, &BuildWebRequest, 2},
        {&GetPhysicsScriptingClassesModule, &BuildPhysics, 6}, // 7 required classes, Collider present
    };
    for (const ModuleLogCase& c : cases)
    {
        LogCapture capture;
        c.build();
        EXPECT_EQ(capture.entries().size(), c.expectedMessages) << c.module().assemblyFileName;
        EXPECT_EQ(capture.Count(c.module().assemblyFileName), c.expectedMessages);
    }
    LogCapture capture;
    GetDurezWebRequestScriptingClasses();
    EXPECT_EQ(capture.entries().size(), 0u) << "built once";

    EXPECT_EQ(GetPhysicsScriptingClasses().collider, PhysicsColliderClassForTests());
    EXPECT_EQ(GetPhysicsScriptingClasses().boxCollider, nullptr);
    EXPECT_EQ(GetDurezWebRequestScriptingClasses().downloadHandler_ReceiveData, nullptr);
}

TEST_F(ModuleScriptingClassesTest, AnInvokeWithoutItsMethodLogsOncePerBuildAndCallsNothing)
{
    LogCapture capture;
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(this);
    AudioSettings_InvokeOnAudioManagerUpdate(&exception);
    EXPECT_EQ(exception, nullptr);
    AudioSettings_InvokeOnAudioManagerUpdate();
    EXPECT_FALSE(GUIUtility_EndGUIFromException(nullptr));
    EXPECT_EQ(capture.Count("InvokeOnAudioManagerUpdate was not invoked"), 1u);
    EXPECT_EQ(capture.Count("EndGUIFromException was not invoked"), 1u);

    RebuildScriptingClasses(); // rebuilds the audio table: the next failure is reported again, once
    AudioSettings_InvokeOnAudioManagerUpdate();
    AudioSettings_InvokeOnAudioManagerUpdate();
    EXPECT_EQ(capture.Count("InvokeOnAudioManagerUpdate was not invoked"), 2u);
}

TEST_F(ModuleScriptingClassesTest, ProxiesOfModulesWithoutATableFollowTheDomain)
{
    const ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated();
    ASSERT_NE(registry, nullptr);
    const ScriptingProxyEntry* collider =
        FindScriptingProxyEntry(*registry, "::Scripting::RazezAraruz::ColliderProxy");
    const ScriptingProxyEntry* terrain =
        FindScriptingProxyEntry(*registry, "::Scripting::RazezAraruz::TerrainProxy");
    ASSERT_NE(collider, nullptr);
    ASSERT_NE(terrain, nullptr);
    const auto& colliderProxy = *static_cast<const ScriptingProxy*>(collider->userData);
    const auto& terrainProxy = *static_cast<const ScriptingProxy*>(terrain->userData);
    EXPECT_STREQ(terrainProxy.GetAssemblyFileName(), "RazezAraruz.TerrainModule.dll");

    RebuildScriptingClasses();
    EXPECT_EQ(colliderProxy.GetClass(), PhysicsColliderClassForTests());
    EXPECT_NE(colliderProxy.GetArrayHandle().handle, kScriptingNoGCHandle);
    EXPECT_EQ(terrainProxy.GetClass(), nullptr);
    EXPECT_EQ(terrainProxy.GetArrayHandle().handle, kScriptingNoGCHandle);

    ClearScriptingClasses();
    EXPECT_EQ(colliderProxy.GetClass(), nullptr);
    EXPECT_EQ(colliderProxy.GetArrayHandle().handle, kScriptingNoGCHandle);
}
} // namespace

// XR managed side for the invoker tests: the descriptor lists and three subsystems, recording what
// they receive and raising on demand.
namespace xrtests
{
struct Trace
{
    int calls = 0;
    bool raise = false;
    void* pointer = nullptr;
    scripting::Object* object = nullptr;
    int64_t firstId = 0;
    int64_t secondId = 0;
    int32_t state = 0;
};
Trace& Seen()
{
    static Trace trace;
    return trace;
}
void Record()
{
    ++Seen().calls;
    if (Seen().raise)
        scripting::Raise(scripting::ExceptionNewArgument("the handler failed", nullptr));
}

struct TrackablePose
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/TrackablePose.members.inc"
};

struct Descriptors : scripting::Object
{
    SCRIPTING_OBJECT(Descriptors, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Descriptors.members.inc"
};

inline void Descriptors::Clear()
{
    Record();
}
inline void Descriptors::Initialize(scripting::IntPtr nativeDescriptor, scripting::Object* descriptor)
{
    Seen().pointer = nativeDescriptor.m_Value;
    Seen().object = descriptor;
    Record();
}
struct Instances : scripting::Object
{
    SCRIPTING_OBJECT(Instances, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Instances.members.inc"
};

inline void Instances::Clear()
{
    Record();
}
struct CameraSubsystem : scripting::Object
{
    SCRIPTING_OBJECT(CameraSubsystem, scripting::Object)
    std::int32_t m_Frames;
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/CameraSubsystem.members.inc"
};

inline std::int32_t CameraSubsystem::FrameReceived()
{
    Seen().object = this;
    Record();
    return ++m_Frames;
}
struct PlaneSubsystem : scripting::Object
{
    SCRIPTING_OBJECT(PlaneSubsystem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/PlaneSubsystem.members.inc"
};

inline void PlaneSubsystem::Added(TrackablePose plane)
{
    Seen().firstId = plane.m_Id;
    Record();
}
struct SessionSubsystem : scripting::Object
{
    SCRIPTING_OBJECT(SessionSubsystem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/SessionSubsystem.members.inc"
};

inline std::int32_t SessionSubsystem::TrackingStateChanged(std::int32_t state)
{
    Seen().state = state;
    Record();
    return state * 10;
}
struct ReferencePointSubsystem : scripting::Object
{
    SCRIPTING_OBJECT(ReferencePointSubsystem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/ReferencePointSubsystem.members.inc"
};

inline bool ReferencePointSubsystem::Updated(TrackablePose first, std::int32_t state, TrackablePose second)
{
    Seen().firstId = first.m_Id;
    Seen().state = state;
    Seen().secondId = second.m_Id;
    Record();
    return true;
}
} // namespace xrtests

SCRIPTING_DECLARE_VALUE_TYPE(xrtests::TrackablePose)
namespace xrtests
{
#define SCRIPTING_MEMBERS_DEFINE TrackablePose
#include "Runtime/Scripting/Tests/TrackablePose.members.inc"
} // namespace xrtests

SCRIPTING_VALUE_TYPE(xrtests::TrackablePose, "RazezAraruz.Experimental.XR", "BoundedPlane",
                     "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/TrackablePose.members.inc"
}
namespace xrtests
{
#define SCRIPTING_MEMBERS_DEFINE Descriptors
#include "Runtime/Scripting/Tests/Descriptors.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Instances
#include "Runtime/Scripting/Tests/Instances.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraSubsystem
#include "Runtime/Scripting/Tests/CameraSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PlaneSubsystem
#include "Runtime/Scripting/Tests/PlaneSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SessionSubsystem
#include "Runtime/Scripting/Tests/SessionSubsystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ReferencePointSubsystem
#include "Runtime/Scripting/Tests/ReferencePointSubsystem.members.inc"
} // namespace xrtests

SCRIPTING_CLASS(xrtests::Descriptors, "RazezAraruz.Experimental", "Internal_SubsystemDescriptors",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Descriptors.members.inc"
}
SCRIPTING_CLASS(xrtests::Instances, "RazezAraruz.Experimental", "Internal_SubsystemInstances",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Instances.members.inc"
}
SCRIPTING_CLASS(xrtests::CameraSubsystem, "RazezAraruz.Experimental.XR", "XRCameraSubsystem",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/CameraSubsystem.members.inc"
}
SCRIPTING_CLASS(xrtests::PlaneSubsystem, "RazezAraruz.Experimental.XR", "XRPlaneSubsystem",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/PlaneSubsystem.members.inc"
}
SCRIPTING_CLASS(xrtests::SessionSubsystem, "RazezAraruz.Experimental.XR", "XRSessionSubsystem",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/SessionSubsystem.members.inc"
}
SCRIPTING_CLASS(xrtests::ReferencePointSubsystem, "RazezAraruz.Experimental.XR", "XRReferencePointSubsystem",
                "RazezAraruz.XRModule.dll")
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/ReferencePointSubsystem.members.inc"
}

namespace
{
using xrtests::Seen;

TEST_F(ModuleScriptingClassesTest, AMissingVideoModuleLogsOneLinePerLoggingEntry)
{
    LogCapture capture;
    const VideoScriptingClasses& video = GetVideoScriptingClasses();
    EXPECT_EQ(capture.Count("Unable to find type [RazezAraruz.VideoModule.dll]"), 10u);
    EXPECT_EQ(capture.Count("Unable to find method "), 8u);
    EXPECT_EQ(capture.Count("in [RazezAraruz.VideoModule.dll]RazezAraruz.Video.VideoPlayer"), 8u);
    EXPECT_EQ(capture.Count("RazezAraruzInternal"), 0u) << "entries 18 to 21 are silent";
    EXPECT_EQ(capture.entries().size(), 18u);
    EXPECT_EQ(video.videoPlayer, nullptr);
    EXPECT_EQ(video.videoPlaybackMgr, nullptr);

    // Built once per get: the second get and the forwarding entry return it without a lookup.
    const uint32_t builds = GetVideoScriptingClassesModule().buildCount.load();
    EXPECT_EQ(&GetVideoScriptingClasses(), &video);
    EXPECT_EQ(&GetVideoScriptingClassesStub(), &video);
    EXPECT_EQ(GetVideoScriptingClassesModule().buildCount.load(), builds);
    EXPECT_EQ(capture.entries().size(), 18u);
    EXPECT_TRUE(IsScriptingClassTableRegistered(&BuildVideoScriptingClasses));
}

// A table's free function drops it and the next get builds it again; its build function makes a
// fresh table; the clear sequence reaches the free function the first get registered.
TEST_F(ModuleScriptingClassesTest, TheVideoAndXRTablesAreFreedAndRebuiltByTheirOwnFunctions)
{
    LogCapture capture;
    struct Case
    {
        const char* name;
        ScriptingClassTableModule& (*module)();
        const void* (*get)();
        void (*build)();
        int (*free)();
    };
    const Case cases[] = {
        {"video", &GetVideoScriptingClassesModule,
         [] { return static_cast<const void*>(&GetVideoScriptingClasses()); }, &BuildVideoScriptingClasses,
         &FreeVideoScriptingClasses},
        {"XR", &GetXRScriptingClassesModule,
         [] { return static_cast<const void*>(&GetXRScriptingClasses()); }, &BuildXRScriptingClasses,
         &FreeXRScriptingClasses},
    };
    for (const Case& c : cases)
    {
        ScriptingClassTableModule& module = c.module();
        c.get();
        ASSERT_NE(GetScriptingClassTableIfBuilt(module), nullptr) << c.name;
        const uint32_t builds = module.buildCount.load();
        EXPECT_EQ(c.free(), 0) << c.name;
        EXPECT_EQ(GetScriptingClassTableIfBuilt(module), nullptr) << c.name;
        c.get();
        EXPECT_EQ(module.buildCount.load(), builds + 1) << c.name << ": the get after a free builds";
        c.build();
        EXPECT_EQ(module.buildCount.load(), builds + 2) << c.name;
        EXPECT_EQ(c.get(), GetScriptingClassTableIfBuilt(module)) << c.name << ": the built table is current";
        ClearScriptingClasses();
        EXPECT_EQ(GetScriptingClassTableIfBuilt(module), nullptr) << c.name << ": freed by the clear";
    }
}

TEST_F(ModuleScriptingClassesTest, TheXRTableResolvesWhatTheModuleHolds)
{
    LogCapture capture;
    const XRScriptingClasses& xr = GetXRScriptingClassesStub();
    EXPECT_EQ(&GetXRScriptingClasses(), &xr);
    EXPECT_NE(xr.subsystemDescriptors_Internal_ClearManagedDescriptors, nullptr);
    EXPECT_NE(xr.xrCameraSubsystem_InvokeFrameReceivedEvent, nullptr);
    EXPECT_EQ(xr.boundedPlane, scripting::ManagedClassOf<xrtests::TrackablePose>::Get());
    EXPECT_EQ(xr.xrDepthSubsystem, nullptr);
    // Logged: the required rows the test module lacks (entries 3, 4, 19, 27, 28), never the optional
    // ones; InputTracking's rows are the tracking table's, sought in "RazezAraruz.dll".
    EXPECT_EQ(capture.entries().size(), 5u);
    EXPECT_EQ(capture.Count("InputTracking"), 0u);
    EXPECT_EQ(capture.Count("XRDepthSubsystem"), 1u);
    EXPECT_EQ(capture.Count("XRNodeState"), 0u);
}

struct XRInvokeCase
{
    const char* name;
    void (*run)(ScriptingExceptionPtr* exception);
};

xrtests::CameraSubsystem* NewCamera()
{
    return static_cast<xrtests::CameraSubsystem*>(
        scripting::ObjectNew(xrtests::CameraSubsystem::ManagedClass()));
}

const XRInvokeCase kXRInvokeCases[] = {
    {"ClearManagedDescriptors", [](ScriptingExceptionPtr* e) { XRInvokeClearManagedDescriptors(e); }},
    {"ClearManagedInstances", [](ScriptingExceptionPtr* e) { XRInvokeClearManagedInstances(e); }},
    {"InitializeManagedDescriptor",
     [](ScriptingExceptionPtr* e) { XRInvokeInitializeManagedDescriptor(&Seen(), nullptr, e); }},
    {"FrameReceivedEvent", [](ScriptingExceptionPtr* e) { XRInvokeFrameReceivedEvent(NewCamera(), e); }},
};

TEST_F(ModuleScriptingClassesTest, XRInvokersHandBackOrLogAnEscapingException)
{
    GetXRScriptingClasses();
    for (const XRInvokeCase& c : kXRInvokeCases)
    {
        for (bool giveOutPointer : {true, false})
        {
            Seen() = xrtests::Trace{};
            Seen().raise = true;
            LogCapture capture;
            ScriptingExceptionPtr exception = nullptr;
            c.run(giveOutPointer ? &exception : nullptr);
            EXPECT_EQ(Seen().calls, 1) << c.name;
            EXPECT_EQ(exception != nullptr, giveOutPointer) << c.name;
            EXPECT_EQ(capture.Count("the handler failed"), giveOutPointer ? 0u : 1u) << c.name;
        }
    }
}

TEST_F(ModuleScriptingClassesTest, XRInvokersPassTheirArgumentsAndResults)
{
    GetXRScriptingClasses();
    Seen() = xrtests::Trace{};
    scripting::Object* descriptor = scripting::ObjectNew(xrtests::Instances::ManagedClass());
    ScriptingExceptionPtr exception = nullptr;
    XRInvokeInitializeManagedDescriptor(&Seen(), descriptor, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Seen().pointer, &Seen());
    EXPECT_EQ(Seen().object, descriptor);

    xrtests::CameraSubsystem* camera = NewCamera();
    ScriptingObjectPtr frames = nullptr;
    for (int i = 0; i < 2; ++i)
        frames = XRInvokeFrameReceivedEvent(camera);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(frames)), 2) << "called on the subsystem";
    EXPECT_EQ(Seen().object, camera);

    auto* plane =
        static_cast<xrtests::PlaneSubsystem*>(scripting::ObjectNew(xrtests::PlaneSubsystem::ManagedClass()));
    const xrtests::TrackablePose pose{0x1234567890, 2.5f};
    XRInvokePlaneAddedEvent(plane, &pose);
    EXPECT_EQ(Seen().firstId, 0x1234567890);

    auto* session = static_cast<xrtests::SessionSubsystem*>(
        scripting::ObjectNew(xrtests::SessionSubsystem::ManagedClass()));
    ScriptingObjectPtr state = XRInvokeTrackingStateChangedEvent(session, 2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(scripting::ObjectUnbox(state)), 20);

    auto* points = static_cast<xrtests::ReferencePointSubsystem*>(
        scripting::ObjectNew(xrtests::ReferencePointSubsystem::ManagedClass()));
    const xrtests::TrackablePose second{77, 0.0f};
    ScriptingObjectPtr updated = XRInvokeReferencePointUpdatedEvent(points, &pose, 3, &second);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(Seen().firstId, 0x1234567890);
    EXPECT_EQ(Seen().state, 3);
    EXPECT_EQ(Seen().secondId, 77);

    // Entries missing from the module: logged once per build, nothing runs, the result is null.
    LogCapture capture;
    XRInvokePointCloudUpdatedEvent(camera);
    XRInvokePlaneRemovedEvent(plane, &pose);
    XRInvokePlaneRemovedEvent(plane, &pose);
    EXPECT_EQ(capture.Count("InvokePointCloudUpdatedEvent was not invoked"), 1u);
    EXPECT_EQ(capture.Count("InvokePlaneRemovedEvent was not invoked"), 1u);
}
} // namespace

namespace
{
// The animation module's table: 33 rows over the module's three namespaces, built on first use with its
// build and release registered with the domain once, however often it is asked for.
TEST_F(ModuleScriptingClassesTest, TheAnimationTableIsBuiltOnceWithItsThirtyThreeRows)
{
    ScriptingClassTableModule& module = GetAnimationScriptingClassesModule();
    EXPECT_EQ(module.rowCount, 33u);
    EXPECT_STREQ(module.assemblyFileName, "RazezAraruz.AnimationModule.dll");
    const uint32_t builds = module.buildCount.load();
    {
        LogCapture quiet;
        const AnimationScriptingClasses* first = &GetAnimationScriptingClasses();
        EXPECT_EQ(first, &GetAnimationScriptingClasses()) << "the same table every time";
    }
    EXPECT_EQ(module.buildCount.load(), builds + 1);
    EXPECT_TRUE(IsScriptingClassTableRegistered(&BuildAnimationScriptingClasses));
    LogCapture capture;
    GetAnimationScriptingClasses();
    EXPECT_EQ(module.buildCount.load(), builds + 1) << "built once";
    EXPECT_TRUE(capture.entries().empty());
}
} // namespace
