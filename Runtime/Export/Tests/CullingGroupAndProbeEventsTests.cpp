// The engine's culling group and reflection probe events reaching managed listeners through the
// entry points the engine looks up by name: a camera's cull sends each changed sphere's record to
// the group's m_OnStateChanged, a probe joining and leaving the manager reaches
// ReflectionProbe.reflectionProbeChanged with 0 and 1, and a new default reflection reaches
// ReflectionProbe.defaultReflectionSet. A listener's exception is logged and ends only its own batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace eventfixtures
{
// One list shared by every listener in a test, so the order of entries shows the order of calls
// across listeners as well as within one. It outlives each test because it is a function static;
// the fixture empties it on both sides of a test.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// A listener object: records what it hears as "<id>:<what>", then throws when asked to.
struct EventWatcher : scripting::Object
{
    SCRIPTING_OBJECT(EventWatcher, scripting::Object)
    std::int32_t m_Id;
    // When set, Done raises after the entry is recorded, so a failing listener still shows up once
    // in Heard().
    bool m_Throws;

#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/EventWatcher.members.inc"

    // Called last in each handler. Raising before the push would hide the call that failed, and
    // the tests could not tell a listener that threw from one that was never reached.
    void Done()
    {
        if (m_Throws)
            scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                     "listener failed"));
    }
};
// Gives "<id>:<index>,<previous state>,<new state>". For example "1:2,0,128" is watcher 1 hearing
// that sphere 2 went from state 0, out of view, to 128, in view.
void EventWatcher::OnStateChanged(RazezAraruz::CullingGroupEvent sphere)
{
    Heard().push_back(std::to_string(m_Id) + ":" + std::to_string(sphere.m_Index) + "," +
                      std::to_string(sphere.m_PrevState) + "," + std::to_string(sphere.m_ThisState));
    Done();
}
// Only whether the probe is null is recorded, together with the event as a number: 0 when the
// probe joins the manager, 1 when it leaves. "1:probe,1" is watcher 1 told of a leaving probe.
void EventWatcher::OnProbe(RazezAraruz::ReflectionProbe* probe, RazezAraruz::ReflectionProbeEvent probeEvent)
{
    Heard().push_back(std::to_string(m_Id) + ":" + (probe != nullptr ? "probe" : "null") + "," +
                      std::to_string(static_cast<std::int32_t>(probeEvent)));
    Done();
}
void EventWatcher::OnDefault(RazezAraruz::Cubemap* cubemap)
{
    Heard().push_back(std::to_string(m_Id) + ":" + (cubemap != nullptr ? "cubemap" : "null"));
    Done();
}

// The same member list is included three times, each under a different macro: in the struct to
// declare, here to define, and in the class block below to register. Registration is what lets
// Handler find a method by its name.
#define SCRIPTING_MEMBERS_DEFINE EventWatcher
#include "Runtime/Export/Tests/EventWatcher.members.inc"
} // namespace eventfixtures
} // namespace enginetests

SCRIPTING_CLASS(enginetests::eventfixtures::EventWatcher, "ExportTests", "EventWatcher",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests::eventfixtures;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/EventWatcher.members.inc"
}

namespace enginetests
{
namespace
{
using eventfixtures::EventWatcher;
using eventfixtures::Heard;
using ManagedGroup = RazezAraruz::CullingGroup;
using StateChanged = RazezAraruz::CullingGroup::StateChanged;
using ProbeChanged = RazezAraruz::ReflectionProbeChangedAction;
using DefaultSet = RazezAraruz::DefaultReflectionSetAction;

// Planes of a box -10..10 on every axis.
SceneCullingParameters BoxView()
{
    SceneCullingParameters parameters;
    // Each plane is an inward normal and a distance, so a point is inside when normal·point +
    // distance is not negative. For the last plane a centre at z = 5 gives 5, inside, while z = 50
    // gives -40, which a radius of 1 cannot bring back into the box.
    const Plane planes[6] = {Plane(1, 0, 0, 10),  Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                             Plane(0, -1, 0, 10), Plane(0, 0, 1, 10),  Plane(0, 0, -1, 10)};
    std::copy(planes, planes + 6, parameters.cullingPlanes);
    // Must match the number of planes copied above.
    parameters.cullingPlaneCount = 6;
    return parameters;
}

class ManagedEngineEvents : public EngineTest
{
protected:
    // The base set-up runs first because the calls after it rely on the engine environment. The
    // list is cleared here too, so a test starts empty whatever ran before it.
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, closed actions and invokers made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        Heard().clear();
        SetCullingGroupEventSender(nullptr); // the engine's own: the managed SendEvents
    }
    void TearDown() override
    {
        // Frees the native groups a test left alive. Entries are null where the wrapper's Dispose
        // already destroyed the group.
        for (CullingGroup* group : m_Groups)
            if (group != nullptr)
                DisposeCullingGroup(group);
        // These two listeners are static, not part of any object in the test, so they would
        // otherwise carry this test's watchers into the next one.
        RazezAraruz::ReflectionProbe::SetReflectionProbeChanged(nullptr);
        RazezAraruz::ReflectionProbe::SetDefaultReflectionSet(nullptr);
        // Swapping with an empty vector gives the storage back; clear() would keep the buffer
        // allocated in the static list after the test.
        std::vector<std::string>().swap(Heard());
        EngineTest::TearDown();
    }

    ::Camera* NewCamera(const char* name)
    {
        core::string error(kMemString);
        // A failure is reported with the engine's error text but does not stop here: the helper
        // returns a value, so a fatal assertion cannot be used, and the caller receives null.
        Component* added =
            AddComponent(*NewGameObject(name), ::Camera::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<::Camera*>(added);
    }

    static EventWatcher* NewWatcher(std::int32_t id, bool throws = false)
    {
        auto* watcher = static_cast<EventWatcher*>(scripting::ObjectNew(EventWatcher::ManagedClass()));
        watcher->m_Id = id;
        watcher->m_Throws = throws;
        return watcher;
    }
    // Binds a watcher's method to a delegate of type D. The method is looked up by name and
    // parameter count, so the count has to agree with the handler: 1 for OnStateChanged and
    // OnDefault, 2 for OnProbe.
    template <class D>
    static D* Handler(EventWatcher* watcher, const char* method, std::size_t parameters)
    {
        scripting::Exception* exception = nullptr;
        scripting::Delegate* handler = scripting::DelegateNew(
            D::ManagedClass(), watcher,
            scripting::ClassGetMethodFromName(EventWatcher::ManagedClass(), method, parameters), &exception);
        EXPECT_EQ(exception, nullptr);
        return static_cast<D*>(handler);
    }

    // A native group over the spheres, aimed at the camera, with its managed handle as the engine
    // keeps it (m_Ptr the group, the group's callback handle on the wrapper).
    ManagedGroup* NewGroup(std::vector<Sphere>& spheres, ::Camera& camera)
    {
        CullingGroup* group = CreateCullingGroup();
        m_Groups.push_back(group);
        group->SetTargetCamera(&camera);
        // The group works on the vector's own storage: tests later overwrite elements and the next
        // cull sees the new positions. The vector must therefore not grow or go away while the
        // group is still being culled.
        EXPECT_TRUE(group->SetBoundingSpheres(spheres.data(), int32_t(spheres.size())));
        auto* wrapper = static_cast<ManagedGroup*>(scripting::ObjectNew(ManagedGroup::ManagedClass()));
        wrapper->m_Ptr = group;
        // The strong handle keeps the wrapper alive and is the native group's way to its managed
        // side. Without it a cull would have no wrapper whose listener it could call.
        AcquireStrongGCHandle(group->GetCallback(), wrapper);
        return wrapper;
    }
    // The group the wrapper's Dispose destroyed is no longer the test's to free.
    void Disposed(ManagedGroup* wrapper)
    {
        // The slot has to be found before Dispose runs, since Dispose sets m_Ptr to null and the
        // comparison would no longer match; TearDown would then destroy the group a second time.
        // The loop takes a reference to the pointer so that the assignment changes the vector.
        for (CullingGroup*& group : m_Groups)
            if (group == wrapper->m_Ptr)
                group = nullptr;
        wrapper->Dispose();
    }

    // Hands every existing group to the cull with a fixed box as the view. The camera's own
    // position plays no part here; it only decides which groups are concerned, through their
    // target camera.
    static void Cull(::Camera& camera)
    {
        CullGroupsForCamera(GetCullingGroups(), JobFence(), camera, BoxView(), nullptr);
    }

    // Native groups that TearDown still has to destroy. A test that destroys one by another route
    // must take it out first.
    std::vector<CullingGroup*> m_Groups;
};

TEST_F(ManagedEngineEvents, ACameraCullDeliversEveryChangedSphereToTheListener)
{
    ::Camera* camera = NewCamera("camera");
    // Spheres 0 and 2 lie inside the box and sphere 1 is far beyond its z limit. The first cull
    // starts from state 0, so sphere 1 stays unchanged and gets no record.
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(0, 0, 50), 1),
                                   Sphere(Vector3f(5, 0, 0), 1)};
    ManagedGroup* group = NewGroup(spheres, *camera);
    group->m_OnStateChanged = Handler<StateChanged>(NewWatcher(1), "OnStateChanged", 1);

    Cull(*camera);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:0,0,128", "1:2,0,128"}));

    // Nothing changed: nothing heard. Then sphere 1 comes into view and sphere 0 leaves it: the one
    // that became visible is reported first.
    Heard().clear();
    Cull(*camera);
    EXPECT_TRUE(Heard().empty());
    spheres[0] = Sphere(Vector3f(0, 0, -50), 1);
    spheres[1] = Sphere(Vector3f(0, 0, 5), 1);
    Cull(*camera);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:1,0,128", "1:0,128,0"}));

    // Another camera's cull sends this group nothing.
    Heard().clear();
    // Sphere 2 was in view, so moving it out leaves a change waiting. If the other camera's cull
    // reached this group, "1:2,128,0" would be heard.
    spheres[2] = Sphere(Vector3f(0, 0, -50), 1);
    Cull(*NewCamera("other"));
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ManagedEngineEvents, TheCamerasOwnCullSendsTheEvents)
{
    // CameraCull goes through the full camera path, so a null graphics device is installed for it.
    // The inner block makes the cull results and spheres go away before the device is unset.
    GfxDeviceNull device;
    SetGfxDevice(&device);
    {
        ::Camera* camera = NewCamera("camera"); // at the origin, looking along +z
        // One sphere behind the camera and one in front, so only index 1 is expected to become
        // visible.
        std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, -10), 1), Sphere(Vector3f(0, 0, 10), 1)};
        ManagedGroup* group = NewGroup(spheres, *camera);
        group->m_OnStateChanged = Handler<StateChanged>(NewWatcher(1), "OnStateChanged", 1);
        CameraCullResults results;
        ASSERT_TRUE(CameraCull(*camera, results, 0));
        EXPECT_EQ(Heard(), (std::vector<std::string>{"1:1,0,128"}));
    }
    SetGfxDevice(nullptr);
}

TEST_F(ManagedEngineEvents, WithoutAListenerOrAfterItsRemovalNothingIsHeard)
{
    ::Camera* camera = NewCamera("camera");
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1)};
    ManagedGroup* group = NewGroup(spheres, *camera);
    LogCapture log;
    // The sphere comes into view with nobody listening. Its state still moves to 128, which is why
    // the later record reads 0,128,0 and not 0,0,0.
    Cull(*camera);
    EXPECT_TRUE(group->m_Ptr != nullptr);

    StateChanged* handler = Handler<StateChanged>(NewWatcher(1), "OnStateChanged", 1);
    // Combining and removing hand back the resulting delegate, so the field must be assigned each
    // time. Removing the first handler leaves watcher 2 alone.
    group->m_OnStateChanged = static_cast<StateChanged*>(scripting::DelegateCombine(
        handler, Handler<StateChanged>(NewWatcher(2), "OnStateChanged", 1), nullptr));
    group->m_OnStateChanged =
        static_cast<StateChanged*>(scripting::DelegateRemove(group->m_OnStateChanged, handler));
    spheres[0] = Sphere(Vector3f(0, 0, 50), 1);
    Cull(*camera);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"2:0,128,0"})) << "only the listener left";
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ManagedEngineEvents, AThrowingListenerIsLoggedAndEndsOnlyItsOwnBatch)
{
    ::Camera* camera = NewCamera("camera");
    std::vector<Sphere> first = {Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(1, 0, 0), 1)};
    std::vector<Sphere> second = {Sphere(Vector3f(2, 0, 0), 1)};
    ManagedGroup* failing = NewGroup(first, *camera);
    // Two spheres and two listeners could give four calls. Watcher 1 throws on sphere 0, which
    // drops watcher 2 for that sphere and both listeners for sphere 1, leaving a single entry.
    failing->m_OnStateChanged = static_cast<StateChanged*>(
        scripting::DelegateCombine(Handler<StateChanged>(NewWatcher(1, true), "OnStateChanged", 1),
                                   Handler<StateChanged>(NewWatcher(2), "OnStateChanged", 1), nullptr));
    ManagedGroup* healthy = NewGroup(second, *camera);
    healthy->m_OnStateChanged = Handler<StateChanged>(NewWatcher(3), "OnStateChanged", 1);

    LogCapture log;
    Cull(*camera);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:0,0,128", "3:0,0,128"}))
        << "the failing group's later listener and record are skipped; the other group hears its own";
    // One exception ends the batch, so the message appears once and not once per sphere.
    EXPECT_EQ(log.Count("listener failed"), 1u);

    // The states moved on all the same: the next cull reports nothing again.
    Heard().clear();
    Cull(*camera);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ManagedEngineEvents, ADisposedGroupHearsNothingAndCannotBeDisposedTwice)
{
    ::Camera* camera = NewCamera("camera");
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1)};
    ManagedGroup* group = NewGroup(spheres, *camera);
    group->m_OnStateChanged = Handler<StateChanged>(NewWatcher(1), "OnStateChanged", 1);
    // Goes through the fixture's helper so that TearDown does not free the group again.
    Disposed(group);
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_TRUE(GetCullingGroups().empty());
    EXPECT_NE(group->m_OnStateChanged, nullptr) << "Dispose leaves the listener";

    Cull(*camera);
    EXPECT_TRUE(Heard().empty());

    // With m_Ptr null there is no native group to pass on, so a second Dispose raises instead of
    // returning quietly. The finaliser below differs: it accepts the null.
    ScriptingExceptionPtr raised = CatchManaged([&] { group->Dispose(); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(raised), "_durez_self");

    // The finaliser of a disposed group reaches nothing and logs nothing.
    LogCapture log;
    group->Finalize();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(ManagedEngineEvents, AGroupTheEngineDestroysLeavesItsWrapperWithoutTheAddress)
{
    ::Camera* camera = NewCamera("camera");
    std::vector<Sphere> spheres = {Sphere(Vector3f(0, 0, 0), 1)};
    ManagedGroup* group = NewGroup(spheres, *camera);
    group->m_OnStateChanged = Handler<StateChanged>(NewWatcher(1), "OnStateChanged", 1);
    CullingGroup* native = static_cast<CullingGroup*>(group->m_Ptr);
    // The test destroys the group itself on the next line, so TearDown must no longer hold it.
    m_Groups.clear();
    DisposeCullingGroup(native); // by its native owner, not through the wrapper
    // Destroying the native side clears the address in the wrapper, so neither a later Dispose nor
    // the finaliser can use a group that is gone.
    EXPECT_EQ(group->m_Ptr, nullptr);

    Cull(*camera);
    EXPECT_TRUE(Heard().empty());
    ScriptingExceptionPtr raised = CatchManaged([&] { group->Dispose(); });
    EXPECT_EQ(ExceptionParamName(raised), "_durez_self");
    LogCapture log;
    group->Finalize();
    EXPECT_TRUE(log.entries().empty()) << "nothing left to report";
}

TEST_F(ManagedEngineEvents, AProbeJoiningAndLeavingTheManagerReachesTheListener)
{
    // The manager is created only when the environment has none, and destroyed at the end only in
    // that case, so one that was already there is left in place.
    const bool madeManager = ReflectionProbes::Get() == nullptr;
    if (madeManager)
        ReflectionProbes::Create();
    ASSERT_NE(ReflectionProbes::Get(), nullptr);
    // Set before the component is added, because adding it is what makes the probe join the
    // manager and send the first event.
    RazezAraruz::ReflectionProbe::SetReflectionProbeChanged(static_cast<ProbeChanged*>(
        scripting::DelegateCombine(Handler<ProbeChanged>(NewWatcher(1), "OnProbe", 2),
                                   Handler<ProbeChanged>(NewWatcher(2), "OnProbe", 2), nullptr)));

    GameObject* holder = NewGameObject("probe");
    core::string error(kMemString);
    auto* probe = static_cast<::ReflectionProbe*>(
        AddComponent(*holder, ::ReflectionProbe::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(probe, nullptr) << error.c_str();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:probe,0", "2:probe,0"}));

    Heard().clear();
    // Disabling takes the probe out of the manager, and enabling puts it back, without destroying
    // the component.
    probe->SetEnabled(false);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:probe,1", "2:probe,1"}));

    // A throwing listener is logged; the probe still joins the manager.
    RazezAraruz::ReflectionProbe::SetReflectionProbeChanged(static_cast<ProbeChanged*>(
        scripting::DelegateCombine(Handler<ProbeChanged>(NewWatcher(3, true), "OnProbe", 2),
                                   Handler<ProbeChanged>(NewWatcher(4), "OnProbe", 2), nullptr)));
    Heard().clear();
    LogCapture log;
    probe->SetEnabled(true);
    // Watcher 3 is called first and throws, so watcher 4 is never reached for this event.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"3:probe,0"}));
    EXPECT_EQ(log.Count("listener failed"), 1u);

    // Removed listener: nothing.
    RazezAraruz::ReflectionProbe::SetReflectionProbeChanged(nullptr);
    Heard().clear();
    probe->SetEnabled(false);
    EXPECT_TRUE(Heard().empty());

    // A probe destroyed while it is in the manager leaves it with the leaving event.
    RazezAraruz::ReflectionProbe::SetReflectionProbeChanged(
        Handler<ProbeChanged>(NewWatcher(5), "OnProbe", 2));
    probe->SetEnabled(true);
    // Drops the joining entry "5:probe,0" from the line above, so that only what the destruction
    // sends is compared.
    Heard().clear();
    // The listener still gets a probe that is not null, so the event is sent while the managed
    // side can be reached.
    DestroyObjectImmediately(probe);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"5:probe,1"}));
    if (madeManager)
        ReflectionProbes::Destroy();
}

TEST_F(ManagedEngineEvents, ANewDefaultReflectionReachesTheListener)
{
    const bool madeManager = ReflectionProbes::Get() == nullptr;
    if (madeManager)
        ReflectionProbes::Create();
    ASSERT_NE(ReflectionProbes::Get(), nullptr);
    auto* cubemap = static_cast<::Cubemap*>(NewObjectOfType(::Cubemap::GetClassRuntimeType()));
    ASSERT_NE(cubemap, nullptr);

    // Sets the cubemap with no listener attached, which must pass silently.
    ReflectionProbes::Get()->SetDefaultReflection(cubemap, 1.0f);
    EXPECT_TRUE(Heard().empty()) << "no listener";

    RazezAraruz::ReflectionProbe::SetDefaultReflectionSet(Handler<DefaultSet>(NewWatcher(1), "OnDefault", 1));
    // The same cubemap and intensity value as before are passed again and still reported, so the
    // event follows each call and not a change of value. Setting null is reported as well, with a
    // null argument.
    ReflectionProbes::Get()->SetDefaultReflection(cubemap, 1.0f);
    ReflectionProbes::Get()->SetDefaultReflection(nullptr, 1.0f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1:cubemap", "1:null"}));
    if (madeManager)
        ReflectionProbes::Destroy();
}
} // namespace
} // namespace enginetests
