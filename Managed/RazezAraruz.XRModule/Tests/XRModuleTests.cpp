// The XR registries, the subsystems' events, InputTracking and TrackableId, each entry point found by
// name and called as the native XR module calls it: descriptors and instances get and lose their
// pointers in the registries' order (a descriptor's pointer is zeroed while it is still listed),
// removal by a shared pointer takes every match, each event passes its own record, tracking-event
// kinds outside 0 to 3 raise with or without handlers, and TrackableId's equality, hash and text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this hook at start-up for its default options; settings in the
    // ASAN_OPTIONS environment variable are applied after it and can override it.
    return "detect_stack_use_after_return=0";
}

namespace xrtests
{
namespace ex = RazezAraruz::Experimental;
namespace xr = RazezAraruz::Experimental::XR;
using RazezAraruz::XR::InputTracking;
using RazezAraruz::XR::XRNode;
using RazezAraruz::XR::XRNodeState;

// The listener and descriptor classes below are registered under this image name, apart from the
// images whose entry points are being called.
inline constexpr const char* kAssembly = "XRTests.dll";

// One log shared by the handlers, the descriptor setter and the SetHandle recorder, so a single
// comparison checks both content and order across them. As a function-local static it is built on
// first use. The fixture empties it before each test.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Supplies one handler method per event record type. Each method appends a line to Calls() naming
// the event and some of the record's fields, so a wrong record or a wrong event shows up as a text
// difference. The member list declares the methods, and its later inclusions define and register
// them for lookup by Handler.
struct XRListener : scripting::Object
{
    SCRIPTING_OBJECT(XRListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/Tests/XRListener.members.inc"
};
// A concrete descriptor, needed because SubsystemDescriptorBase is registered as abstract. The
// pointer writes made by the registry arrive in RecordedSetPtr, which is how a test can see the
// state of the list at the moment of each write.
struct TestDescriptor : ex::SubsystemDescriptorBase
{
    SCRIPTING_OBJECT(TestDescriptor, ex::SubsystemDescriptorBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.XRModule/Tests/TestDescriptor.members.inc"
};

// The same member list is included three times for a class: to declare inside the struct, to
// define here, and to register in the class block further down. A new member goes into the list,
// not into one of these places.
#define SCRIPTING_MEMBERS_DEFINE XRListener
#include "Managed/RazezAraruz.XRModule/Tests/XRListener.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TestDescriptor
#include "Managed/RazezAraruz.XRModule/Tests/TestDescriptor.members.inc"

// The digits are decimal: pointer 0x10 gives "16" and 0x100 gives "256". Expected strings that
// spell out a pointer must use that form.
std::string Hex(const void* pointer)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(pointer));
}
// Joins the two halves in decimal, so {7, 9} gives "7:9". This differs from TrackableId::ToString,
// which keeps the event checks independent of that formatting.
std::string TextOf(xr::TrackableId id)
{
    return std::to_string(id.m_SubId1) + ":" + std::to_string(id.m_SubId2);
}

void XRListener::OnFrame(xr::FrameReceivedEventArgs args)
{
    Calls().push_back("frame " + Hex(args.m_CameraSubsystem));
}
void XRListener::OnPointCloud(xr::PointCloudUpdatedEventArgs args)
{
    Calls().push_back("points " + Hex(args.m_DepthSubsystem));
}
// The three plane handlers differ in their leading word, so an entry point that fired a
// neighbouring plane event would be caught even though the plane and the subsystem are the same.
void XRListener::OnPlaneAdded(xr::PlaneAddedEventArgs args)
{
    Calls().push_back("added " + Hex(args.PlaneSubsystem) + " " + TextOf(args.Plane.m_InstanceId));
}
void XRListener::OnPlaneUpdated(xr::PlaneUpdatedEventArgs args)
{
    Calls().push_back("updated " + Hex(args.PlaneSubsystem) + " " + TextOf(args.Plane.m_InstanceId));
}
void XRListener::OnPlaneRemoved(xr::PlaneRemovedEventArgs args)
{
    Calls().push_back("removed " + Hex(args.PlaneSubsystem) + " " + TextOf(args.Plane.m_InstanceId));
}
// No subsystem is logged because this record is built without one. One component of the position
// and one of the rotation stand for the pose; std::to_string prints six decimals, so 1.5 becomes
// "1.500000".
void XRListener::OnReferencePoint(xr::ReferencePointUpdatedEventArgs args)
{
    Calls().push_back("point " + TextOf(args.ReferencePoint.m_Id) + " " +
                      std::to_string(static_cast<int>(args.PreviousTrackingState)) + " " +
                      std::to_string(args.PreviousPose.position.y) + " " +
                      std::to_string(args.PreviousPose.rotation.w));
}
// The state is logged as its number, so the expected line for Unavailable ends in 2.
void XRListener::OnSession(xr::SessionTrackingStateChangedEventArgs args)
{
    Calls().push_back("session " + Hex(args.m_Session) + " " +
                      std::to_string(static_cast<int>(args.NewState)));
}
// Logs the three values that InvokeTrackingEvent sets, and adds a suffix if a sampled field it
// leaves alone is not zero. The expected lines carry no suffix, so a stray value there fails the
// comparison.
void XRListener::OnNode(XRNodeState state)
{
    // A sample rather than a full check: the available-fields value and one component each of
    // position, rotation and angular acceleration.
    const bool middleZero = state.m_AvailableFields == 0 && state.m_Position.x == 0.0f &&
                            state.m_Rotation.w == 0.0f && state.m_AngularAcceleration.z == 0.0f;
    Calls().push_back("node " + std::to_string(static_cast<int>(state.get_nodeType())) + " " +
                      std::to_string(state.get_uniqueID()) + " " +
                      (state.get_tracked() ? "tracked" : "untracked") +
                      (middleZero ? "" : " (other fields set)"));
}

// What the registry held each time a pointer was set: the value and the list's count.
void TestDescriptor::RecordedSetPtr(scripting::IntPtr value)
{
    auto* list =
        scripting::StaticsOf<ex::Internal_SubsystemDescriptors, ex::Internal_SubsystemDescriptorsStatics>()
            ->s_SubsystemDescriptors;
    // The count is taken before the pointer is stored and before the registry goes on, so it tells
    // whether the write came ahead of the Add or the Clear.
    Calls().push_back("set " + Hex(value.m_Value) + " listed " + std::to_string(list->GetCount()));
    // Forwards to the base setter so that m_Ptr really changes; without this the later checks on
    // the stored pointers would fail.
    set_ptr(value);
}

// The native XR module's SetHandle as a recorder: the receiver and its argument.
void RecordSetHandle(scripting::Object* receiver, scripting::Object* subsystem)
{
    // Reads the native pointer out of the receiver at the time of the call. A nonzero number here
    // therefore proves that the registry stored the pointer first. The cast relies on the receiver
    // being a Subsystem, which is what the instance registry passes.
    Calls().push_back("handle " + Hex(receiver) + " " + Hex(subsystem) + " ptr " +
                      Hex(static_cast<ex::Subsystem*>(receiver)->m_NativePtr.m_Value));
}
} // namespace xrtests

SCRIPTING_IMAGE(xrtests::kAssembly)
SCRIPTING_CLASS(xrtests::XRListener, "XRTests", "XRListener", xrtests::kAssembly)
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/Tests/XRListener.members.inc"
}
SCRIPTING_CLASS(xrtests::TestDescriptor, "XRTests", "TestDescriptor", xrtests::kAssembly)
{
    using namespace xrtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.XRModule/Tests/TestDescriptor.members.inc"
}

namespace xrtests
{
namespace
{
// Starts the scripting runtime once for the whole run, ahead of the first test, because the tests
// look up classes and create managed objects from their first lines.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        // The text names the internal call by class, method and parameter type, and ties it to the
        // recorder. With it in place, the s_SetHandle call made while an instance is initialised
        // lands in RecordSetHandle.
        scripting::InternalCallRegisterFunction(
            "RazezAraruz.Experimental.Subsystem::SetHandle(RazezAraruz.Experimental.Subsystem)",
            &RecordSetHandle);
    }
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. Registering from a
// namespace-scope initialiser gets it in before the tests run; the variable exists just to trigger
// that call, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// Makes a pointer from a plain number. The registries store and compare such pointers without
// reading through them, so the address need not be valid.
scripting::IntPtr Ptr(std::uintptr_t value)
{
    return scripting::IntPtr{reinterpret_cast<void*>(value)};
}

// A static or instance entry point as the native XR module calls it: by name and parameter count on
// the class of its image. The exception it raised, or null.
scripting::Exception* Call(const char* image, const char* nameSpace, const char* className,
                           const char* method, void* target, std::vector<void*> arguments)
{
    // Searches by image, namespace and class name, so a misspelt registration fails here just as a
    // real lookup by name would.
    scripting::ClassRecord* klass =
        scripting::ClassFromName(scripting::ImageFind(image), nameSpace, className);
    // EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void. The
    // null returned after a failed lookup looks like "nothing was raised" to the caller, but the
    // recorded failure still fails the test.
    EXPECT_NE(klass, nullptr) << className;
    if (klass == nullptr)
        return nullptr;
    // The argument count is part of the lookup, so callers must pass exactly as many entries as
    // the method has parameters. A null target restricts the search to static methods, and a
    // non-null one to instance methods.
    scripting::MethodRecord* found = scripting::ClassFindMethod(
        klass, method, static_cast<int>(arguments.size()),
        target == nullptr ? scripting::kFindStaticOnly : scripting::kFindInstanceOnly);
    EXPECT_NE(found, nullptr) << className << "." << method;
    if (found == nullptr)
        return nullptr;
    scripting::Exception* exception = nullptr;
    // Entries for value types are addresses of the values, while entries for objects are the
    // object pointers themselves, as in {&a, first}. The values must stay alive until this call
    // returns.
    scripting::RuntimeInvoke(found, target, arguments.data(), arguments.size(), &exception);
    return exception;
}
// Registry methods are static, so the target is null, which makes Call search static methods.
scripting::Exception* CallRegistry(const char* className, const char* method, std::vector<void*> arguments)
{
    return Call(RazezAraruz::kXRModuleFileName, "RazezAraruz.Experimental", className, method, nullptr,
                std::move(arguments));
}
// Event entry points are instance methods: the subsystem becomes the target and is not counted
// among the arguments.
scripting::Exception* CallEvent(scripting::Object* subsystem, const char* className, const char* method,
                                std::vector<void*> arguments)
{
    return Call(RazezAraruz::kXRModuleFileName, "RazezAraruz.Experimental.XR", className, method, subsystem,
                std::move(arguments));
}
// The four addresses point at this function's own parameters, which outlive the call. Their order
// must match InvokeTrackingEvent: kind, node, id, tracked. The lookup goes to the engine image,
// not the XR module's, because InputTracking is registered there.
scripting::Exception* Track(std::int32_t kind, XRNode node, std::uint64_t id, bool tracked)
{
    return Call(RazezAraruz::kEngineImageFileName, "RazezAraruz.XR", "InputTracking", "InvokeTrackingEvent",
                nullptr, {&kind, &node, &id, &tracked});
}

// Reads the registry's own static list, so the tests see what the entry points changed without
// calling another entry point.
ex::DescriptorList* Descriptors()
{
    return scripting::StaticsOf<ex::Internal_SubsystemDescriptors, ex::Internal_SubsystemDescriptorsStatics>()
        ->s_SubsystemDescriptors;
}
ex::InstanceList* Instances()
{
    return scripting::StaticsOf<ex::Internal_SubsystemInstances, ex::Internal_SubsystemInstancesStatics>()
        ->s_SubsystemInstances;
}
// Returns "none" for null, so a call that should have raised but did not gives a readable mismatch
// instead of a null dereference. For an exception the result is the full name, such as
// "System.ArgumentException".
std::string ClassOf(scripting::Exception* exception)
{
    if (exception == nullptr)
        return "none";
    scripting::ClassRecord* klass = scripting::ObjectGetClass(exception);
    return std::string(scripting::ClassGetNamespace(klass)) + "." + scripting::ClassGetName(klass);
}
// Unlike ClassOf there is no branch for null, so call it where an exception is expected.
std::string MessageOf(scripting::Exception* exception)
{
    std::string text;
    scripting::StringToUtf8(scripting::ExceptionGetMessage(exception), text);
    return text;
}

// Builds a delegate of class D bound to the listener. Method is a template argument, so the
// handler is named as a C++ member and a misspelling fails to compile. The downcast holds because
// DelegateNew is given D's own managed class.
template <class D, auto Method>
D* Handler(XRListener* listener)
{
    scripting::Exception* exception = nullptr;
    scripting::Delegate* handler =
        scripting::DelegateNew(D::ManagedClass(), listener,
                               scripting::ClassFindMethodOf<Method>(XRListener::ManagedClass()), &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_NE(handler, nullptr);
    return static_cast<D*>(handler);
}

// Clears the state that outlives a test: both registries, the tracking events and the call log.
// Without that, entries or handlers left by one test would change the counts and lines seen by the
// next.
class XRRegistries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records, statics and delegates' classes live for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The lists are emptied directly rather than through the clearing entry points, so the
        // set-up does not depend on the code under test and writes no "set" lines.
        Descriptors()->Clear();
        Instances()->Clear();
        // Assigning a fresh statics object drops the handlers that an earlier test attached to the
        // four kinds.
        RazezAraruz::XR::InputTrackingStatics* tracking =
            scripting::StaticsOf<InputTracking, RazezAraruz::XR::InputTrackingStatics>();
        *tracking = RazezAraruz::XR::InputTrackingStatics{};
        Calls().clear();
    }
    // Creates the object through its managed class, as the registries and events expect; the tests
    // do not delete what it returns.
    template <class T>
    static T* New()
    {
        return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    }
};

// Two descriptors are the smallest case that tells zeroing the whole list and then emptying it
// apart from removing entries one at a time.
TEST_F(XRRegistries, DescriptorsGetTheirPointerAndLoseItWhileStillListed)
{
    auto* first = New<TestDescriptor>();
    auto* second = New<TestDescriptor>();
    scripting::IntPtr a = Ptr(0x10);
    scripting::IntPtr b = Ptr(0x20);
    EXPECT_EQ(
        CallRegistry("Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor", {&a, first}),
        nullptr);
    EXPECT_EQ(
        CallRegistry("Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor", {&b, second}),
        nullptr);
    // ASSERT stops the test here, since the next lines index entries 0 and 1.
    ASSERT_EQ(Descriptors()->GetCount(), 2);
    EXPECT_EQ(static_cast<scripting::Object*>(Descriptors()->GetItem(0)), first);
    EXPECT_EQ(static_cast<scripting::Object*>(Descriptors()->GetItem(1)), second);
    // Reads the pointer back through the virtual getter, whereas the checks after clearing read
    // m_Ptr directly.
    EXPECT_EQ(ex::DescriptorHandlePtr(first).m_Value, a.m_Value);
    EXPECT_EQ(ex::DescriptorHandlePtr(second).m_Value, b.m_Value);

    EXPECT_EQ(CallRegistry("Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors", {}), nullptr);
    EXPECT_EQ(Descriptors()->GetCount(), 0);
    EXPECT_EQ(first->m_Ptr.m_Value, nullptr) << "a caller still holding it sees zero";
    EXPECT_EQ(second->m_Ptr.m_Value, nullptr);
    // 0x10 is logged as 16 with 0 entries listed, and 0x20 as 32 with 1, so each pointer is set
    // before its own descriptor is added. During clearing both zero writes see 2 entries; had
    // entries been dropped one by one, the last line would say 1.
    const std::vector<std::string> expected = {"set 16 listed 0", "set 32 listed 1", "set 0 listed 2",
                                               "set 0 listed 2"};
    EXPECT_EQ(Calls(), expected) << "each pointer is zeroed before the list empties";

    // A null descriptor raises and stores nothing.
    scripting::Exception* raised =
        CallRegistry("Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor", {&a, nullptr});
    // The null check sits in the pointer setter, which runs before Add, so the count below stays
    // 0.
    EXPECT_EQ(ClassOf(raised), "System.NullReferenceException");
    EXPECT_EQ(Descriptors()->GetCount(), 0);
}

// Uses three different subsystem classes to show that the registry treats them through their
// common base, with two of them sharing one pointer.
TEST_F(XRRegistries, InstancesAreBoundThenListedAndRemovalTakesEveryMatch)
{
    auto* a = New<xr::XRCameraSubsystem>();
    auto* b = New<xr::XRPlaneSubsystem>();
    auto* c = New<xr::XRSessionSubsystem>();
    scripting::IntPtr shared = Ptr(0x100);
    scripting::IntPtr other = Ptr(0x200);
    // The order is a, c, b, which puts the two holders of the shared pointer side by side. That is
    // the arrangement in which a forward loop would skip the second one after removing the first.
    for (auto [subsystem, ptr] :
         {std::pair<ex::Subsystem*, scripting::IntPtr*>{a, &shared}, {c, &shared}, {b, &other}})
        EXPECT_EQ(CallRegistry("Internal_SubsystemInstances", "Internal_InitializeManagedInstance",
                               {ptr, subsystem}),
                  nullptr);
    ASSERT_EQ(Instances()->GetCount(), 3);
    // Each line repeats the same object because the registry passes the instance as receiver and
    // as argument. 0x100 prints as 256 and 0x200 as 512.
    const std::vector<std::string> bound = {"handle " + Hex(a) + " " + Hex(a) + " ptr 256",
                                            "handle " + Hex(c) + " " + Hex(c) + " ptr 256",
                                            "handle " + Hex(b) + " " + Hex(b) + " ptr 512"};
    EXPECT_EQ(Calls(), bound) << "the pointer is stored before SetHandle binds the subsystem itself";

    // A pointer nobody holds changes nothing.
    scripting::IntPtr none = Ptr(0x300);
    EXPECT_EQ(CallRegistry("Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr", {&none}), nullptr);
    EXPECT_EQ(Instances()->GetCount(), 3);
    // The shared pointer takes both of its (neighbouring) subsystems and zeroes them; the other stays.
    EXPECT_EQ(CallRegistry("Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr", {&shared}),
              nullptr);
    // With the wrong count, reading entry 0 below would be meaningless, hence ASSERT.
    ASSERT_EQ(Instances()->GetCount(), 1);
    EXPECT_EQ(Instances()->GetItem(0), b);
    EXPECT_EQ(a->m_NativePtr.m_Value, nullptr);
    EXPECT_EQ(c->m_NativePtr.m_Value, nullptr);
    // Shows that the pointer comparison spares an instance with a different value, not merely that
    // it stays listed.
    EXPECT_EQ(b->m_NativePtr.m_Value, other.m_Value);

    EXPECT_EQ(CallRegistry("Internal_SubsystemInstances", "Internal_ClearManagedInstances", {}), nullptr);
    EXPECT_EQ(Instances()->GetCount(), 0);
    // The cleared registry must leave no stale native pointer in an object that native or test
    // code still holds.
    EXPECT_EQ(b->m_NativePtr.m_Value, nullptr);

    // A null subsystem raises before anything is stored or bound.
    Calls().clear();
    scripting::Exception* raised =
        CallRegistry("Internal_SubsystemInstances", "Internal_InitializeManagedInstance", {&shared, nullptr});
    EXPECT_EQ(ClassOf(raised), "System.NullReferenceException");
    EXPECT_EQ(Instances()->GetCount(), 0);
    // The log was emptied just before, so an empty log means SetHandle was not reached with the
    // null subsystem.
    EXPECT_TRUE(Calls().empty());
}

// Runs one table of calls twice, first without handlers and then with one on each event, so both
// branches of each entry point get the same arguments.
TEST_F(XRRegistries, EachEventEntryPointPassesItsOwnRecordAndNoHandlerIsQuiet)
{
    auto* camera = New<xr::XRCameraSubsystem>();
    auto* depth = New<xr::XRDepthSubsystem>();
    auto* planes = New<xr::XRPlaneSubsystem>();
    auto* points = New<xr::XRReferencePointSubsystem>();
    auto* session = New<xr::XRSessionSubsystem>();
    // Value-initialised and then given just an id, because the id is the part of the plane that
    // the handlers log.
    xr::BoundedPlane plane{};
    plane.m_InstanceId = xr::TrackableId{7, 9};
    xr::ReferencePoint point{};
    point.m_Id = xr::TrackableId{3, 4};
    xr::TrackingState previous = xr::TrackingState::Tracking;
    RazezAraruz::Pose pose{};
    pose.position.y = 1.5f;
    pose.rotation.w = 1.0f;
    xr::TrackingState lost = xr::TrackingState::Unavailable;

    // One call to make: the target, the names to look it up by, and its arguments. The argument
    // pointers refer to locals of this test, so a case must not outlive them.
    struct Case
    {
        scripting::Object* subsystem;
        const char* className;
        const char* method;
        std::vector<void*> arguments;
    };
    // The order of this table is the order of the expected lines below. The reference point's
    // arguments follow the method's parameters: point, previous state, previous pose.
    const std::vector<Case> cases = {
        {camera, "XRCameraSubsystem", "InvokeFrameReceivedEvent", {}},
        {depth, "XRDepthSubsystem", "InvokePointCloudUpdatedEvent", {}},
        {planes, "XRPlaneSubsystem", "InvokePlaneAddedEvent", {&plane}},
        {planes, "XRPlaneSubsystem", "InvokePlaneUpdatedEvent", {&plane}},
        {planes, "XRPlaneSubsystem", "InvokePlaneRemovedEvent", {&plane}},
        {points, "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent", {&point, &previous, &pose}},
        {session, "XRSessionSubsystem", "InvokeTrackingStateChangedEvent", {&lost}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallEvent(c.subsystem, c.className, c.method, c.arguments), nullptr) << c.method;
    EXPECT_TRUE(Calls().empty()) << "no handler, no call";

    // A single listener serves the seven events; the distinct text of each handler tells them
    // apart.
    XRListener* listener = New<XRListener>();
    using L = XRListener;
    camera->add_FrameReceived(
        Handler<scripting::ActionOf<xr::FrameReceivedEventArgs>, &L::OnFrame>(listener));
    depth->add_PointCloudUpdated(
        Handler<scripting::ActionOf<xr::PointCloudUpdatedEventArgs>, &L::OnPointCloud>(listener));
    planes->add_PlaneAdded(Handler<scripting::ActionOf<xr::PlaneAddedEventArgs>, &L::OnPlaneAdded>(listener));
    planes->add_PlaneUpdated(
        Handler<scripting::ActionOf<xr::PlaneUpdatedEventArgs>, &L::OnPlaneUpdated>(listener));
    planes->add_PlaneRemoved(
        Handler<scripting::ActionOf<xr::PlaneRemovedEventArgs>, &L::OnPlaneRemoved>(listener));
    points->add_ReferencePointUpdated(
        Handler<scripting::ActionOf<xr::ReferencePointUpdatedEventArgs>, &L::OnReferencePoint>(listener));
    session->add_TrackingStateChanged(
        Handler<scripting::ActionOf<xr::SessionTrackingStateChangedEventArgs>, &L::OnSession>(listener));
    for (const Case& c : cases)
        EXPECT_EQ(CallEvent(c.subsystem, c.className, c.method, c.arguments), nullptr) << c.method;
    // Seven cases give seven lines, so an event that fired twice or set off another would lengthen
    // the list. In the point line, 3:4 is the id, 1 is Tracking, and the two decimals are the y
    // position and w rotation set above.
    const std::vector<std::string> expected = {"frame " + Hex(camera),
                                               "points " + Hex(depth),
                                               "added " + Hex(planes) + " 7:9",
                                               "updated " + Hex(planes) + " 7:9",
                                               "removed " + Hex(planes) + " 7:9",
                                               "point 3:4 1 1.500000 1.000000",
                                               "session " + Hex(session) + " 2"};
    EXPECT_EQ(Calls(), expected);
}

// Covers the three outcomes of a report: a known kind with handlers, a known kind without, and an
// unknown kind.
TEST_F(XRRegistries, TrackingEventsPickTheirEventByKindAndUnknownKindsRaise)
{
    // Kind 4 raises with no handler installed; kind 2 without a handler returns quietly.
    scripting::Exception* raised = Track(4, XRNode::Head, 1, true);
    EXPECT_EQ(ClassOf(raised), "System.ArgumentException");
    EXPECT_EQ(MessageOf(raised), "Unknown tracking event kind: 4");
    EXPECT_EQ(Track(2, XRNode::Head, 1, true), nullptr);

    XRListener* listener = New<XRListener>();
    using A = RazezAraruz::XR::NodeStateAction;
    // Kind 0 gets one handler, kind 2 gets two and kind 1 none, so the number of lines logged for
    // a kind identifies the slot that was used.
    InputTracking::add_kind0Event(Handler<A, &XRListener::OnNode>(listener));
    InputTracking::add_kind2Event(Handler<A, &XRListener::OnNode>(listener));
    // Same listener and method as the line above, yet a separate delegate. Combining keeps both,
    // so a report of kind 2 is logged twice.
    InputTracking::add_kind2Event(Handler<A, &XRListener::OnNode>(listener));
    // Kind 3's event gets the handler, then loses it again: nothing is left to call.
    A* dropped = Handler<A, &XRListener::OnNode>(listener);
    // Removal is given the same delegate object that was added.
    InputTracking::add_kind3Event(dropped);
    InputTracking::remove_kind3Event(dropped);

    // Takes the values just below and just above the valid range, plus one well beyond it, now
    // with handlers installed.
    for (std::int32_t kind : {-1, 4, 17})
    {
        scripting::Exception* unknown = Track(kind, XRNode::LeftHand, 5, false);
        EXPECT_EQ(ClassOf(unknown), "System.ArgumentException") << kind;
        EXPECT_EQ(MessageOf(unknown), "Unknown tracking event kind: " + std::to_string(kind));
    }
    // Proves that raising happens instead of a call, not in addition to one.
    EXPECT_TRUE(Calls().empty());
    // 2^63 + 11 is 9223372036854775819, which does not fit a signed 64-bit integer. Its low digits
    // would also be lost in a double, so the exact text shows that the id is carried as unsigned
    // 64-bit throughout.
    const std::uint64_t big = (std::uint64_t{1} << 63) + 11;
    EXPECT_EQ(Track(0, XRNode::LeftHand, 42, true), nullptr);
    EXPECT_EQ(Track(1, XRNode::RightHand, 43, true), nullptr);
    EXPECT_EQ(Track(2, XRNode::HardwareTracker, big, false), nullptr);
    EXPECT_EQ(Track(3, XRNode::Head, 44, true), nullptr);
    // Four reports give three lines: one for kind 0, two for kind 2, none for kinds 1 and 3. The
    // numbers 4 and 8 are the values of LeftHand and HardwareTracker.
    const std::vector<std::string> expected = {"node 4 42 tracked",
                                               "node 8 " + std::to_string(big) + " untracked",
                                               "node 8 " + std::to_string(big) + " untracked"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(XRRegistries, TrackableIdsCompareByBothHalvesAndHashAndPrintThem)
{
    // The runtime's 64-bit hash folds the halves of the value; the identifier's folds both results.
    const auto fold = [](std::uint64_t v) {
        // Written out here again instead of calling the module's helper, so that an error there
        // cannot cancel itself out. For 0x0123456789ABCDEF the halves 0x89ABCDEF and 0x01234567
        // give 0x88888888.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) ^ static_cast<std::uint32_t>(v >> 32));
    };
    struct Row
    {
        std::uint64_t one, two;
        const char* text;
    };
    // The rows cover zero padding, upper-case digits and full-width values. For {1, 0xAB} the hash
    // is 1 xor 171, which is 170; in the last row the first half folds to 0, leaving 0x88888888.
    for (const Row& r :
         {Row{0, 0, "0000000000000000-0000000000000000"}, Row{1, 0xAB, "0000000000000001-00000000000000AB"},
          Row{0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull, "FFFFFFFFFFFFFFFF-0123456789ABCDEF"}})
    {
        const xr::TrackableId id{r.one, r.two};
        const xr::TrackableId same{r.one, r.two};
        EXPECT_TRUE(id.Equals(same));
        EXPECT_EQ(id.GetHashCode(), same.GetHashCode());
        EXPECT_EQ(id.GetHashCode(), fold(r.one) ^ fold(r.two));
        std::string text;
        scripting::StringToUtf8(id.ToString(), text);
        EXPECT_EQ(text, r.text);
        // The boxed value goes to the object overload, which checks the class and then unboxes.
        EXPECT_TRUE(id.Equals(scripting::ValueBox(scripting::ManagedClassOf<xr::TrackableId>::Get(), &same)));
    }
    const xr::TrackableId a{5, 6};
    // Each line changes one half, so a comparison that ignored either half would fail one of them.
    EXPECT_FALSE(a.Equals(xr::TrackableId{5, 7}));
    EXPECT_FALSE(a.Equals(xr::TrackableId{6, 6}));
    // The cast selects the object overload, where null must give false and not raise.
    EXPECT_FALSE(a.Equals(static_cast<scripting::Object*>(nullptr)));
    // A boxed value of another type with the same bytes is not equal.
    const RazezAraruz::Vector2 bytes{0, 0};
    EXPECT_FALSE(xr::TrackableId{}.Equals(
        scripting::ValueBox(scripting::ManagedClassOf<RazezAraruz::Vector2>::Get(), &bytes)));
    const xr::TrackableId invalid = xr::TrackableId::get_invalidId();
    // The invalid id is plain zeros, so it equals a value-initialised TrackableId.
    EXPECT_EQ(invalid.m_SubId1, 0u);
    EXPECT_EQ(invalid.m_SubId2, 0u);
}

// Sets the fields directly, without an event, to check the storage behind the accessors.
TEST_F(XRRegistries, ANodeStateIsZeroButForWhatItsSettersSet)
{
    XRNodeState state{};
    state.set_nodeType(XRNode::RightEye);
    state.set_tracked(true);
    state.set_uniqueID(99);
    EXPECT_EQ(state.get_nodeType(), XRNode::RightEye);
    EXPECT_TRUE(state.get_tracked());
    // The raw field is checked too, because the getter would also accept other nonzero values.
    EXPECT_EQ(state.m_Tracked, 1);
    EXPECT_EQ(state.get_uniqueID(), 99u);
    state.set_tracked(false);
    EXPECT_EQ(state.m_Tracked, 0);
    // The node type is the first field, the tracked flag and the unique ID the last two.
    EXPECT_EQ(offsetof(XRNodeState, m_Type), 0u);
    EXPECT_GT(offsetof(XRNodeState, m_Tracked), offsetof(XRNodeState, m_AngularAcceleration));
    EXPECT_GT(offsetof(XRNodeState, m_UniqueID), offsetof(XRNodeState, m_Tracked));
}
// The engine's side: the XR table finds every row the native XR module needs in this module, and its
// invokers reach the registries and the events with the values as given.
TEST_F(XRRegistries, TheEnginesTableAndInvokersReachTheEntryPoints)
{
    // Comes before the table getters and is paired with ClearScriptingClasses at the end.
    InitializeRuntimeStatics();
    {
        // Has to exist before the table is fetched, so that messages logged while its rows are
        // looked up are captured.
        LogCapture capture;
        const XRScriptingClasses& table = GetXRScriptingClasses();
        for (const auto* method :
             {table.subsystemDescriptors_Internal_ClearManagedDescriptors,
              table.subsystemDescriptors_Internal_InitializeManagedDescriptor,
              table.subsystemInstances_Internal_ClearManagedInstances,
              table.subsystemInstances_Internal_InitializeManagedInstance,
              table.subsystemInstances_Internal_RemoveInstanceByPtr,
              table.xrCameraSubsystem_InvokeFrameReceivedEvent,
              table.xrDepthSubsystem_InvokePointCloudUpdatedEvent,
              table.xrPlaneSubsystem_InvokePlaneAddedEvent, table.xrPlaneSubsystem_InvokePlaneRemovedEvent,
              table.xrPlaneSubsystem_InvokePlaneUpdatedEvent,
              table.xrReferencePointSubsystem_InvokeReferencePointUpdatedEvent,
              table.xrSessionSubsystem_InvokeTrackingStateChangedEvent})
            EXPECT_NE(method, nullptr);
        EXPECT_EQ(table.subsystem, ex::Subsystem::ManagedClass());
        // This row is the generic definition, registered under the name "Subsystem`1", not the
        // plain Subsystem of the row above.
        EXPECT_EQ(table.subsystem1, ex::SubsystemDefinition::ManagedClass());
        EXPECT_EQ(table.subsystemDescriptorBase, ex::SubsystemDescriptorBase::ManagedClass());
        EXPECT_EQ(table.trackableId, scripting::ManagedClassOf<xr::TrackableId>::Get());
        EXPECT_EQ(table.boundedPlane, scripting::ManagedClassOf<xr::BoundedPlane>::Get());
        // Every row resolves, nothing is logged: InputTracking and XRNodeState are the tracking
        // table's, sought in "RazezAraruz.dll" where they live (and where the tracking hub finds them).
        std::vector<std::string> logged;
        for (const CapturedLogEntry& entry : capture.entries())
            logged.push_back(entry.message);
        // Comparing whole lists, rather than testing for emptiness, makes a failure print the
        // messages that were logged.
        EXPECT_EQ(logged, std::vector<std::string>{});
        const XRTrackingScriptingClasses& tracking = GetXRTrackingScriptingClasses();
        EXPECT_EQ(tracking.inputTracking, InputTracking::ManagedClass());
        EXPECT_EQ(tracking.xrNodeState, scripting::ManagedClassOf<XRNodeState>::Get());
        ASSERT_NE(tracking.inputTracking_InvokeTrackingEvent, nullptr);
        // A full lookup by name with four parameters must give the very same method record that
        // the table holds.
        EXPECT_EQ(tracking.inputTracking_InvokeTrackingEvent,
                  scripting::ClassFindMethod(InputTracking::ManagedClass(), "InvokeTrackingEvent", 4,
                                             scripting::kFindStaticOnly));
        EXPECT_EQ(
            FindManagedClassSilent(RazezAraruz::kEngineImageFileName, "RazezAraruz.XR", "InputTracking"),
            InputTracking::ManagedClass());

        auto* descriptor = New<TestDescriptor>();
        // Just a convenient distinct address; the descriptor stores it and the variable's value is
        // not used.
        int native = 0;
        XRInvokeInitializeManagedDescriptor(&native, descriptor);
        EXPECT_EQ(descriptor->m_Ptr.m_Value, &native);
        XRInvokeClearManagedDescriptors();
        EXPECT_EQ(descriptor->m_Ptr.m_Value, nullptr);
        EXPECT_EQ(Descriptors()->GetCount(), 0);

        auto* planes = New<xr::XRPlaneSubsystem>();
        XRListener* listener = New<XRListener>();
        planes->add_PlaneRemoved(
            Handler<scripting::ActionOf<xr::PlaneRemovedEventArgs>, &XRListener::OnPlaneRemoved>(listener));
        xr::BoundedPlane plane{};
        plane.m_InstanceId = xr::TrackableId{11, 12};
        // The descriptor steps above wrote "set" lines, which have to go before the event's line
        // is compared.
        Calls().clear();
        // Takes the plane by address, and the id 11:12 in the log shows that the value arrived
        // intact.
        XRInvokePlaneRemovedEvent(planes, &plane);
        const std::vector<std::string> expected = {"removed " + Hex(planes) + " 11:12"};
        EXPECT_EQ(Calls(), expected);
    }
    // Runs after the inner scope closes, so the references to the tables are out of scope by then.
    ClearScriptingClasses();
}
} // namespace
} // namespace xrtests
