// RazezAraruz.Camera through its managed members: the clear colour crosses unchanged, a new camera has
// the default one, and Camera.main is the first enabled camera on an active game object tagged as the
// main camera; command buffers attach at an event, read back as new handles and detach, and the
// managed checks refuse undefined events and missing buffers before the engine sees them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedCamera = RazezAraruz::Camera;

// The registered function of the managed member, null when none is registered.
void* IcallFunction(const char* name)
{
    // The registry hands back a const pointer, and the const is dropped so that callers can cast
    // the result to a function type. Calling through it skips the managed member and enters the
    // registered function directly.
    return const_cast<void*>(FindIcallFunction(name));
}

// The watcher's methods and the callback test share this list. It is a function-local static,
// built on first use and kept across tests, so a test has to clear it before it fires anything.
std::vector<std::string>& Fired()
{
    static std::vector<std::string> fired;
    return fired;
}
} // namespace

namespace camerafixtures
{
// The managed class whose methods serve as camera listeners. Its member list is included three
// times under different macros, to declare, define and register the members. A new listener
// therefore needs an entry in that list and a body here, because the test looks methods up by
// name.
struct CallbackWatcher : scripting::Object
{
    SCRIPTING_OBJECT(CallbackWatcher, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/CameraCallbackWatcher.members.inc"
};
// The entry says whether the camera argument arrived, so a callback that runs but loses its
// argument gives "first null" instead of "first camera".
void CallbackWatcher::First(RazezAraruz::Camera* camera)
{
    Fired().push_back(std::string("first ") + (camera != nullptr ? "camera" : "null"));
}
void CallbackWatcher::Second(RazezAraruz::Camera*)
{
    Fired().push_back("second");
}

#define SCRIPTING_MEMBERS_DEFINE CallbackWatcher
#include "Runtime/Export/Tests/CameraCallbackWatcher.members.inc"
} // namespace camerafixtures
} // namespace enginetests

// The registration stands at global scope, outside the namespaces above, so it names the type with
// its full qualification.
SCRIPTING_CLASS(enginetests::camerafixtures::CallbackWatcher, "ExportTests", "CameraCallbackWatcher",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/CameraCallbackWatcher.members.inc"
}

namespace enginetests
{
namespace
{
// Tests build a native camera with NewCamera and reach its managed side through Wrap, so a value
// can be set on one side and checked on the other.
class CameraIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    ::Camera* NewCamera(const char* name, uint16_t tag)
    {
        GameObject* gameObject = NewGameObject(name);
        GameObjectSetTag(*gameObject, tag);
        core::string error(kMemString);
        // The cast in the return below relies on asking for exactly the Camera type here. EXPECT
        // is used because a gtest ASSERT cannot return from a non-void function, so after a failed
        // add the caller receives null and carries on.
        Component* added = AddComponent(*gameObject, ::Camera::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<::Camera*>(added);
    }
    // Tests compare its result by address with what managed members return, which relies on one
    // native camera giving the same managed object on each request.
    static ManagedCamera* Wrap(::Camera* camera)
    {
        return static_cast<ManagedCamera*>(ManagedObjectForNative(camera));
    }
};

TEST_F(CameraIcalls, TheBackgroundColourStartsAtTheDefaultAndCrossesUnchanged)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(wrapper), ManagedCamera::ManagedClass());

    const RazezAraruz::Color initial = wrapper->get_backgroundColor();
    // The comparison is exact, so the engine's default must round to the same floats as these
    // divisions by 255. Alpha starts at zero, not one.
    EXPECT_EQ(initial.r, 49.0f / 255.0f);
    EXPECT_EQ(initial.g, 77.0f / 255.0f);
    EXPECT_EQ(initial.b, 121.0f / 255.0f);
    EXPECT_EQ(initial.a, 0.0f);

    // The four values are powers of two and therefore exact in a float, and they all differ, so a
    // rounded, scaled or swapped channel shows up in the checks below.
    wrapper->set_backgroundColor(RazezAraruz::Color{0.125f, 0.25f, 0.5f, 1.0f});
    const ColorRGBAf& stored = camera->GetBackgroundColor();
    EXPECT_EQ(stored.r, 0.125f);
    EXPECT_EQ(stored.g, 0.25f);
    EXPECT_EQ(stored.b, 0.5f);
    EXPECT_EQ(stored.a, 1.0f);
    EXPECT_EQ(wrapper->get_backgroundColor().b, 0.5f);
}

TEST_F(CameraIcalls, MainIsTheFirstEnabledCameraTaggedAsMain)
{
    EXPECT_EQ(ManagedCamera::get_main(), nullptr) << "no camera";
    ::Camera* untagged = NewCamera("untagged", 0);
    // This camera stays enabled for the rest of the test, so the null result at the end also shows
    // that an enabled camera without the tag is not used as a fallback.
    EXPECT_EQ(ManagedCamera::get_main(), nullptr) << "a camera without the tag";

    ::Camera* first = NewCamera("first", kMainCameraTag);
    ::Camera* second = NewCamera("second", kMainCameraTag);
    EXPECT_EQ(ManagedCamera::get_main(), Wrap(first));

    // Disabling the first camera leaves its tag in place, so the switch to the second one comes
    // from the enabled state alone.
    first->SetEnabled(false);
    EXPECT_EQ(ManagedCamera::get_main(), Wrap(second)) << "a disabled camera is passed over";
    // The first camera is still disabled here, so taking the tag from the second leaves no
    // candidate although both objects still exist.
    GameObjectSetTag(second->GetGameObject(), 0);
    EXPECT_EQ(ManagedCamera::get_main(), nullptr);
    (void)untagged;
}

TEST_F(CameraIcalls, AllCamerasAreTheEnabledOnesInRenderOrderUpToTheArraysLength)
{
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 0);
    ::Camera* later = NewCamera("later", 0);
    // The camera made first gets the higher depth, so the expected order, sooner then later, is
    // the reverse of creation order and must come from depth.
    later->SetDepth(1.0f);
    ::Camera* sooner = NewCamera("sooner", 0);
    ::Camera* disabled = NewCamera("disabled", 0);
    // Three cameras exist from here on, but the count below must be two.
    disabled->SetEnabled(false);
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 2);

    // The array length handed in, and the number of cameras that must be reported as written.
    struct Case
    {
        std::intptr_t length;
        std::int32_t written;
    };
    // With length 3 the two enabled cameras fill slots 0 and 1 and slot 2 stays null. With length
    // 2 they fit exactly.
    for (const Case c : {Case{3, 2}, Case{2, 2}})
    {
        scripting::Array* array = scripting::ArrayNew(ManagedCamera::ManagedClass(), c.length, nullptr);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ManagedCamera::GetAllCameras(array), c.written) << c.length;
        // The list has three entries, the last for the unused slot. A case longer than three would
        // read past its end.
        const ::Camera* expected[] = {sooner, later, nullptr};
        for (std::intptr_t i = 0; i < c.length; ++i)
            EXPECT_EQ(scripting::ArrayGetReference(array, size_t(i)),
                      expected[i] != nullptr ? Wrap(const_cast<::Camera*>(expected[i])) : nullptr)
                << c.length << " " << i;
    }
    // Two cameras are enabled and one slot is offered. The call raises instead of filling the
    // array with the first camera and dropping the other.
    scripting::Array* shortArray = scripting::ArrayNew(ManagedCamera::ManagedClass(), 1, nullptr);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { ManagedCamera::GetAllCameras(shortArray); })),
              "System.ArgumentException")
        << "one element short";
    // The same null gives two different exceptions: a null reference from the managed member, and
    // an argument exception from the registered function called directly further down.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { ManagedCamera::GetAllCameras(nullptr); })),
              "System.NullReferenceException");
    using Impl = std::int32_t (*)(ScriptingArrayPtr);
    // The lookup yields an untyped pointer, so nothing checks this signature against the
    // registered function. It has to be kept in step by hand.
    const auto impl = reinterpret_cast<Impl>(IcallFunction("RazezAraruz.Camera::GetAllCamerasImpl"));
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { impl(nullptr); })), "System.ArgumentNullException");
}

TEST_F(CameraIcalls, AnUnboundReceiverRaisesNullReference)
{
    // An object made by the runtime alone has a managed side but no native camera behind it,
    // unlike one obtained through Wrap. Both the getter and the setter must notice this before
    // touching a camera.
    auto* unbound = static_cast<ManagedCamera*>(scripting::ObjectNew(ManagedCamera::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_backgroundColor(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_backgroundColor(RazezAraruz::Color{}); })),
              "System.NullReferenceException");
}

TEST_F(CameraIcalls, PropertiesGoThroughTheCameraAndReadBack)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    // One row per float property: the setter and getter as member pointers, the value written and
    // the value expected back.
    struct FloatCase
    {
        void (ManagedCamera::*set)(float);
        float (ManagedCamera::*get)();
        // The two values differ where the engine limits its input: a field of view of 200 reads
        // back as 179. The other rows expect their own value again.
        float written, read;
    } floats[] = {
        {&ManagedCamera::set_nearClipPlane, &ManagedCamera::get_nearClipPlane, 0.5f, 0.5f},
        {&ManagedCamera::set_farClipPlane, &ManagedCamera::get_farClipPlane, 250.0f, 250.0f},
        {&ManagedCamera::set_fieldOfView, &ManagedCamera::get_fieldOfView, 200.0f, 179.0f},
        {&ManagedCamera::set_orthographicSize, &ManagedCamera::get_orthographicSize, 3.0f, 3.0f},
        {&ManagedCamera::set_depth, &ManagedCamera::get_depth, -2.0f, -2.0f},
        {&ManagedCamera::set_aspect, &ManagedCamera::get_aspect, 1.5f, 1.5f},
        {&ManagedCamera::set_stereoSeparation, &ManagedCamera::get_stereoSeparation, 0.05f, 0.05f},
        {&ManagedCamera::set_stereoConvergence, &ManagedCamera::get_stereoConvergence, 7.0f, 7.0f},
    };
    // The rows run in order on the same camera and their values stay set, which is why the native
    // near plane can still be checked against 0.5 further down.
    for (const FloatCase& c : floats)
    {
        (wrapper->*c.set)(c.written);
        EXPECT_FLOAT_EQ((wrapper->*c.get)(), c.read) << c.written;
    }
    // Enumerations and masks cross as plain 32-bit integers in these accessors, so they share one
    // table.
    struct IntCase
    {
        void (ManagedCamera::*set)(std::int32_t);
        std::int32_t (ManagedCamera::*get)();
        // Target display is the row where these differ: writing 1 reads back 0. The -1 in the
        // event mask row sets every bit and must return with its sign intact.
        std::int32_t written, read;
    } ints[] = {
        {&ManagedCamera::set_renderingPath, &ManagedCamera::get_renderingPath, 1, 1},
        {&ManagedCamera::set_opaqueSortMode, &ManagedCamera::get_opaqueSortMode, 2, 2},
        {&ManagedCamera::set_transparencySortMode, &ManagedCamera::get_transparencySortMode, 3, 3},
        {&ManagedCamera::set_cullingMask, &ManagedCamera::get_cullingMask, 0x0F0F, 0x0F0F},
        {&ManagedCamera::set_eventMask, &ManagedCamera::get_eventMask, -1, -1},
        {&ManagedCamera::set_cameraType, &ManagedCamera::get_cameraType, 2, 2},
        {&ManagedCamera::set_clearFlags, &ManagedCamera::get_clearFlags, 3, 3},
        {&ManagedCamera::set_depthTextureMode, &ManagedCamera::get_depthTextureMode, 1, 1},
        {&ManagedCamera::set_stereoTargetEye, &ManagedCamera::get_stereoTargetEye, 1, 1},
        {&ManagedCamera::set_targetDisplay, &ManagedCamera::get_targetDisplay, 1, 0},
    };
    for (const IntCase& c : ints)
    {
        (wrapper->*c.set)(c.written);
        EXPECT_EQ((wrapper->*c.get)(), c.read) << c.written;
    }
    struct BoolCase
    {
        void (ManagedCamera::*set)(bool);
        bool (ManagedCamera::*get)();
    } bools[] = {
        {&ManagedCamera::set_allowHDR, &ManagedCamera::get_allowHDR},
        {&ManagedCamera::set_orthographic, &ManagedCamera::get_orthographic},
        {&ManagedCamera::set_layerCullSpherical, &ManagedCamera::get_layerCullSpherical},
        {&ManagedCamera::set_useOcclusionCulling, &ManagedCamera::get_useOcclusionCulling},
        {&ManagedCamera::set_clearStencilAfterLightingPass,
         &ManagedCamera::get_clearStencilAfterLightingPass},
        {&ManagedCamera::set_usePhysicalProperties, &ManagedCamera::get_usePhysicalProperties},
        {&ManagedCamera::set_useJitteredProjectionMatrixForTransparentRendering,
         &ManagedCamera::get_useJitteredProjectionMatrixForTransparentRendering},
    };
    // Writing true, false, true changes the property at least twice whatever its default is. A
    // setter that does nothing would fail on one of the first two values.
    for (const BoolCase& c : bools)
        for (bool value : {true, false, true})
        {
            (wrapper->*c.set)(value);
            EXPECT_EQ((wrapper->*c.get)(), value);
        }
    // This flag and the next are set from the managed side and read from the native camera, which
    // shows that the setter reached the engine and not just a managed copy.
    wrapper->set_allowMSAA(false);
    EXPECT_FALSE(camera->GetAllowMSAA());
    wrapper->set_forceIntoRenderTexture(true);
    EXPECT_TRUE(camera->GetForceIntoRT());
    EXPECT_EQ(camera->GetNear(), 0.5f) << "the native camera holds what was set";
    // Stereo separation, convergence and target eye were all written above, and that alone must
    // not turn stereo on.
    EXPECT_FALSE(wrapper->get_stereoEnabled());
    EXPECT_EQ(wrapper->get_stereoActiveEye(), 2) << "mono without stereo";

    RazezAraruz::Matrix4x4 view{};
    // Indices 0, 5, 10 and 15 are the multiples of five below sixteen, which are the diagonal, so
    // this builds an identity matrix.
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<float*>(&view)[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Element 12 is off the diagonal and its mirror, element 3, stays zero. A matrix transposed on
    // the way would therefore carry the 4 in the wrong place and fail both checks.
    reinterpret_cast<float*>(&view)[12] = 4.0f;
    wrapper->set_worldToCameraMatrix(view);
    EXPECT_EQ(camera->GetWorldToCameraMatrix()[12], 4.0f);
    const RazezAraruz::Matrix4x4 readBack = wrapper->get_worldToCameraMatrix();
    EXPECT_EQ(reinterpret_cast<const float*>(&readBack)[12], 4.0f);
    // The four numbers are different, so comparing the whole rectangle on the native side catches
    // exchanged fields as well as wrong values.
    RazezAraruz::Rect rect{0.25f, 0.0f, 0.5f, 1.0f};
    wrapper->set_rect(rect);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(wrapper->get_rect().m_Width, 0.5f);
    wrapper->set_lensShift(RazezAraruz::Vector2{0.1f, -0.2f});
    EXPECT_EQ(wrapper->get_lensShift().y, -0.2f);
    // The expected width is taken from the native camera, so this check does not depend on a
    // particular default sensor size.
    EXPECT_EQ(wrapper->get_sensorSize().x, camera->GetSensorSize().x);
}

TEST_F(CameraIcalls, ConversionsDefaultToTheMonoEyeAndRaycastsNeedADistance)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    const RazezAraruz::Vector3 point{0.5f, 0.25f, 10.0f};
    const RazezAraruz::Vector3 mono = wrapper->WorldToScreenPoint(point, ManagedCamera::kMonoEye);
    const RazezAraruz::Vector3 defaulted = wrapper->WorldToScreenPoint(point);
    // A bytewise comparison asks for bit-identical results. The two overloads must do the same
    // calculation, as a merely close answer would fail.
    EXPECT_EQ(std::memcmp(&mono, &defaulted, sizeof(mono)), 0);
    // The camera has not been moved and the point lies 10 units along z, so the z of the screen
    // point is that distance, within a small tolerance.
    EXPECT_NEAR(mono.z, 10.0f, 1e-4f) << "in front of the camera at the origin";

    const RazezAraruz::Ray fromVector3 = wrapper->ScreenPointToRay(RazezAraruz::Vector3{3.0f, 4.0f, 99.0f});
    // The explicit eye 2 is the value the active eye reports without stereo. The first call leaves
    // the eye out and passes a z of 99, and both rays must still match.
    const RazezAraruz::Ray fromVector2 = wrapper->ScreenPointToRay(RazezAraruz::Vector2{3.0f, 4.0f}, 2);
    EXPECT_EQ(std::memcmp(&fromVector3, &fromVector2, sizeof(fromVector3)), 0)
        << "z never reaches the engine";

    RazezAraruz::Ray ray{};
    // The origin stays zero from the initialiser. A direction is needed so that a null result
    // below is not down to a ray that points nowhere.
    ray.m_Direction = RazezAraruz::Vector3{0.0f, 0.0f, 1.0f};
    // The distance is zero while the mask of -1 has every layer bit set, so the missing hit is not
    // caused by the layer filter.
    EXPECT_EQ(wrapper->RaycastTry(ray, 0.0f, -1), nullptr);
    EXPECT_EQ(wrapper->RaycastTry2D(ray, 100.0f, -1), nullptr) << "no 2D physics";

    // The capture has to exist before the call whose message it counts. The call reports its
    // refusal through the log, exactly once, and raises no exception.
    LogCapture log;
    wrapper->SetStereoProjectionMatrix(0, RazezAraruz::Matrix4x4{});
    EXPECT_EQ(log.Count("Can't set custom eye projection matrix when not in multipass mode"), 1u);
}

TEST_F(CameraIcalls, TheRenderCallbacksRunEveryListenerInOrder)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    // The list outlives tests, so it is emptied before the first firing. That firing happens with
    // no listener set and must be harmless.
    Fired().clear();
    ManagedCamera::FireOnPreCull(wrapper);
    EXPECT_TRUE(Fired().empty()) << "nobody listens";

    // Builds a camera callback around a watcher method found by name and by its single parameter.
    // No target object is bound, hence the null.
    auto listener = [](const char* method)
    {
        return scripting::DelegateNew(
            RazezAraruz::CameraCallback::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(camerafixtures::CallbackWatcher::ManagedClass(), method, 1),
            nullptr);
    };
    scripting::Exception* failure = nullptr;
    // Combining gives one delegate that calls First and then Second. A failure comes back through
    // the out parameter and is checked before the result is used.
    scripting::Delegate* both = scripting::DelegateCombine(listener("First"), listener("Second"), &failure);
    ASSERT_EQ(failure, nullptr);
    ManagedCamera::SetOnPreRender(static_cast<RazezAraruz::CameraCallback*>(both));
    // Pre-render is the one callback with listeners. The pre-cull and post-render firings that
    // follow must add nothing, so exactly two entries are expected for the three calls.
    ManagedCamera::FireOnPreRender(wrapper);
    ManagedCamera::FireOnPreCull(wrapper);
    ManagedCamera::FireOnPostRender(wrapper);
    // The callback is held by the class, not by this camera, so it is cleared here. Otherwise the
    // watchers would stay attached for whatever runs next in the process.
    ManagedCamera::SetOnPreRender(nullptr);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"first camera", "second"}));
}
using RazezAraruz::Rendering::CameraEvent;
using ManagedBuffer = RazezAraruz::Rendering::CommandBuffer;

// Gives the native buffer behind a handle without taking a reference. The pointer stays usable as
// long as some handle or camera entry still holds the buffer.
RenderingCommandBuffer* NativeBuffer(ManagedBuffer* buffer)
{
    return static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
}
// Copies the camera's list at one event into a standard vector, which can be compared with a
// literal list. It is a snapshot and does not follow later changes.
std::vector<RenderingCommandBuffer*> Attached(const ::Camera& camera, int event)
{
    const dynamic_array<RenderingCommandBuffer*>& buffers = camera.GetCommandBuffers(event);
    return std::vector<RenderingCommandBuffer*>(buffers.begin(), buffers.end());
}

TEST_F(CameraIcalls, CommandBuffersAttachAtTheirEventReadBackAndDetach)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    ManagedBuffer* first = ManagedBuffer::New();
    ManagedBuffer* second = ManagedBuffer::New();
    RenderingCommandBuffer* a = NativeBuffer(first);
    RenderingCommandBuffer* b = NativeBuffer(second);
    // The queue is first moved away from the default, so that the check after attaching can see it
    // being reset.
    a->SetExecutionQueue(1);

    // The first buffer goes in at two events and the second at one, which gives three entries for
    // two buffers. The count below is of entries, not of distinct buffers.
    wrapper->AddCommandBuffer(CameraEvent::AfterForwardOpaque, first);
    wrapper->AddCommandBuffer(CameraEvent::AfterForwardOpaque, second);
    wrapper->AddCommandBuffer(CameraEvent::BeforeLighting, first);
    EXPECT_EQ(wrapper->get_commandBufferCount(), 3);
    // The native side takes the event as a number: 11 is AfterForwardOpaque and 6 is
    // BeforeLighting. Buffers keep the order in which they were added.
    EXPECT_EQ(Attached(*camera, 11), (std::vector<RenderingCommandBuffer*>{a, b}));
    EXPECT_EQ(Attached(*camera, 6), (std::vector<RenderingCommandBuffer*>{a}));
    EXPECT_EQ(a->GetExecutionQueue(), kCommandBufferDefaultQueue)
        << "attaching puts it on the graphics queue";
    EXPECT_EQ(a->GetRefCount(), 3) << "the handle's and one per entry";

    // Read back: new handles on the same buffers, each with a reference of its own.
    scripting::Array* read = wrapper->GetCommandBuffers(CameraEvent::AfterForwardOpaque);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(scripting::ArrayLength(read), 2u);
    auto* readFirst = static_cast<ManagedBuffer*>(scripting::ArrayGetReference(read, 0));
    auto* readSecond = static_cast<ManagedBuffer*>(scripting::ArrayGetReference(read, 1));
    ASSERT_NE(readFirst, nullptr);
    ASSERT_NE(readSecond, nullptr);
    // The handle is a different managed object although the native buffer underneath, checked
    // next, is the same one.
    EXPECT_NE(readFirst, first);
    EXPECT_EQ(scripting::ObjectGetClass(readFirst), ManagedBuffer::ManagedClass());
    EXPECT_EQ(NativeBuffer(readFirst), a);
    EXPECT_EQ(NativeBuffer(readSecond), b);
    // Three references existed before the read, and the new handle adds a fourth.
    EXPECT_EQ(a->GetRefCount(), 4);
    // Disposing the handles returns their references at once, so the count can be checked here
    // without waiting for a garbage collection.
    readFirst->Dispose();
    readSecond->Dispose();
    EXPECT_EQ(a->GetRefCount(), 3);
    // An event with nothing attached gives an empty array, not null, so callers can loop over the
    // result without a check.
    scripting::Array* none = wrapper->GetCommandBuffers(CameraEvent::AfterSkybox);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(scripting::ArrayLength(none), 0u);

    // Disposing the script's handle leaves the camera's entries in place.
    first->Dispose();
    // Of the three references the handle's is gone and the two entries remain. They keep the
    // native buffer alive, which is why its raw pointer may still be used below.
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(wrapper->get_commandBufferCount(), 3);

    // Removal takes every occurrence at that event only; a second removal changes nothing.
    wrapper->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, second);
    EXPECT_EQ(Attached(*camera, 11), (std::vector<RenderingCommandBuffer*>{a}));
    // The camera's single entry for this buffer has gone and the reference left belongs to the
    // script's handle. The repeated removal must not take that one too.
    EXPECT_EQ(b->GetRefCount(), 1);
    wrapper->RemoveCommandBuffer(CameraEvent::AfterForwardOpaque, second);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(wrapper->get_commandBufferCount(), 2);

    // Clears one event whatever is attached there. The same buffer's entry at the other event
    // survives, so its count goes from two to one.
    wrapper->RemoveCommandBuffers(CameraEvent::AfterForwardOpaque);
    EXPECT_TRUE(Attached(*camera, 11).empty());
    EXPECT_EQ(Attached(*camera, 6), (std::vector<RenderingCommandBuffer*>{a}));
    EXPECT_EQ(a->GetRefCount(), 1);
    // That last reference was the camera's own entry, so the first buffer's raw pointer must not
    // be used after this call. The remaining check asks the camera instead.
    wrapper->RemoveAllCommandBuffers();
    EXPECT_EQ(wrapper->get_commandBufferCount(), 0);
    second->Dispose();
}

TEST_F(CameraIcalls, CommandBufferMembersRefuseUndefinedEventsAndMissingBuffers)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    ManagedBuffer* live = ManagedBuffer::New();
    ManagedBuffer* released = ManagedBuffer::New();
    // After disposal the managed object is still there and not null, but it has no native buffer.
    // It must be told apart from a missing buffer.
    released->Dispose();

    using Member = void (ManagedCamera::*)(CameraEvent, ManagedBuffer*);
    // The add and remove members share one signature, so a single table covers both. The event is
    // kept as a plain number because some rows use values that the enumeration does not define.
    struct Case
    {
        const char* what;
        Member member;
        int32_t event;
        ManagedBuffer* buffer;
        const char* exception;
        const char* detail; // the message for ArgumentException, the parameter for ArgumentNullException
    } cases[] = {
        {"add, event 25", &ManagedCamera::AddCommandBuffer, 25, live, "System.ArgumentException",
         "Invalid CameraEvent value \"25\"."},
        {"add, event -1 and no buffer", &ManagedCamera::AddCommandBuffer, -1, nullptr,
         "System.ArgumentException", "Invalid CameraEvent value \"-1\"."},
        {"add, no buffer", &ManagedCamera::AddCommandBuffer, 11, nullptr, "System.NullReferenceException",
         nullptr},
        {"add, released", &ManagedCamera::AddCommandBuffer, 11, released, "System.ArgumentNullException",
         "buffer"},
        {"remove, event 25", &ManagedCamera::RemoveCommandBuffer, 25, nullptr, "System.ArgumentException",
         "Invalid CameraEvent value \"25\"."},
        {"remove, no buffer", &ManagedCamera::RemoveCommandBuffer, 0, nullptr,
         "System.NullReferenceException", nullptr},
        {"remove, released", &ManagedCamera::RemoveCommandBuffer, 0, released, "System.ArgumentNullException",
         "buffer"},
    };
    // Rows with both a bad event and a null buffer expect the complaint about the event, which
    // fixes the order of the checks: event first, then buffer.
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr raised =
            CatchManaged([&] { (wrapper->*c.member)(static_cast<CameraEvent>(c.event), c.buffer); });
        EXPECT_EQ(ExceptionClassName(raised), c.exception) << c.what;
        // The meaning of the detail depends on the exception raised. Rows expecting a null
        // reference leave it null and skip both comparisons.
        if (c.detail != nullptr && ExceptionClassName(raised) == "System.ArgumentException")
        {
            EXPECT_EQ(ExceptionMessage(raised), c.detail) << c.what;
            EXPECT_EQ(ExceptionParamName(raised), "evt") << c.what;
        }
        else if (c.detail != nullptr)
        {
            EXPECT_EQ(ExceptionParamName(raised), c.detail) << c.what;
        }
        // A refused call must leave the camera without entries. This also keeps the rows
        // independent of one another, as nothing carries over to the next.
        EXPECT_EQ(camera->GetCommandBufferCount(), 0u) << c.what;
    }
    // The two members that take just an event apply the same check to it, on values both above and
    // below the defined ones.
    EXPECT_EQ(
        ExceptionClassName(CatchManaged([&] { wrapper->GetCommandBuffers(static_cast<CameraEvent>(25)); })),
        "System.ArgumentException");
    EXPECT_EQ(ExceptionClassName(
                  CatchManaged([&] { wrapper->RemoveCommandBuffers(static_cast<CameraEvent>(-3)); })),
              "System.ArgumentException");

    // The engine's own check: a destroyed camera raises before the buffer is looked at.
    using Impl = void (*)(ScriptingObjectPtr, int32_t, ScriptingObjectPtr);
    // The registered function takes the receiver as its first argument and the event as an
    // integer. The untyped lookup cannot verify that this signature fits.
    const auto impl = reinterpret_cast<Impl>(IcallFunction("RazezAraruz.Camera::AddCommandBufferImpl"));
    ASSERT_NE(impl, nullptr);
    auto* unbound = static_cast<ManagedCamera*>(scripting::ObjectNew(ManagedCamera::ManagedClass()));
    // Receiver and buffer are both unusable here, and the error raised is the receiver's. The next
    // call repeats the null buffer on a live camera and gets the buffer's error instead.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { impl(unbound, 11, nullptr); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { impl(wrapper, 11, nullptr); })),
              "System.ArgumentNullException");
    // The refused add with event 25 was given this buffer. A count of one shows that it took no
    // reference before raising.
    EXPECT_EQ(NativeBuffer(live)->GetRefCount(), 1);
    live->Dispose();
}
} // namespace
} // namespace enginetests
