// RazezAraruz.Light through its managed members: every property goes through the light's setters
// (clamps included) and reads back; the colour crosses unchanged; shadow strength is clamped with a
// warning; an unbound wrapper raises NullReferenceException; command buffers attach at a light event
// with their shadow-pass mask, read back and detach, and undefined events and missing buffers are
// refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedLight = RazezAraruz::Light;

class LightIcalls : public EngineTest
{
protected:
    // The base set-up runs first because the tests need its environment before they make any
    // object.
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    ::Light* NewLight()
    {
        // Each call makes a new game object, so lights made by separate calls never share one.
        GameObject* gameObject = NewGameObject("lamp");
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, ::Light::GetClassRuntimeType(), nullptr, &error);
        // This is EXPECT and not ASSERT because a fatal assertion can only stand in a function
        // that returns void. On failure the caller gets null.
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<::Light*>(added);
    }
};

TEST_F(LightIcalls, EveryPropertyGoesThroughTheLightAndReadsBack)
{
    ::Light* light = NewLight();
    // ::Light is the native component and ManagedLight its script-side wrapper. The cast is
    // unchecked, so the class comparison below confirms that the wrapper really has that type.
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(wrapper), ManagedLight::ManagedClass());
    // Pointers to members let one loop drive every float property. The written and read values
    // differ where the light clamps: an intensity of -2 reads back 0, and a spot angle of 200
    // reads back 179.
    struct FloatCase
    {
        void (ManagedLight::*set)(float);
        float (ManagedLight::*get)();
        float written, read;
    } floats[] = {
        {&ManagedLight::set_intensity, &ManagedLight::get_intensity, -2.0f, 0.0f},
        {&ManagedLight::set_range, &ManagedLight::get_range, 12.0f, 12.0f},
        {&ManagedLight::set_spotAngle, &ManagedLight::get_spotAngle, 200.0f, 179.0f},
        {&ManagedLight::set_cookieSize, &ManagedLight::get_cookieSize, 4.0f, 4.0f},
        {&ManagedLight::set_bounceIntensity, &ManagedLight::get_bounceIntensity, 0.5f, 0.5f},
        {&ManagedLight::set_shadowBias, &ManagedLight::get_shadowBias, 0.2f, 0.2f},
        {&ManagedLight::set_shadowNormalBias, &ManagedLight::get_shadowNormalBias, 0.6f, 0.6f},
        {&ManagedLight::set_shadowNearPlane, &ManagedLight::get_shadowNearPlane, 0.3f, 0.3f},
    };
    for (const FloatCase& c : floats)
    {
        (wrapper->*c.set)(c.written);
        EXPECT_FLOAT_EQ((wrapper->*c.get)(), c.read) << c.written;
    }
    // The same table for properties that cross as 32-bit integers. The type row writes 0, and the
    // check after the loop relies on that to find a spot light.
    struct IntCase
    {
        void (ManagedLight::*set)(std::int32_t);
        std::int32_t (ManagedLight::*get)();
        std::int32_t written, read;
    } ints[] = {
        {&ManagedLight::set_shadows, &ManagedLight::get_shadows, 2, 2},
        {&ManagedLight::set_shadowResolution, &ManagedLight::get_shadowResolution, 3, 3},
        {&ManagedLight::set_shadowCustomResolution, &ManagedLight::get_shadowCustomResolution, 512, 512},
        {&ManagedLight::set_renderMode, &ManagedLight::get_renderMode, 1, 1},
        {&ManagedLight::set_cullingMask, &ManagedLight::get_cullingMask, 0x0F, 0x0F},
        {&ManagedLight::set_type, &ManagedLight::get_type, 0, 0},
    };
    for (const IntCase& c : ints)
    {
        (wrapper->*c.set)(c.written);
        EXPECT_EQ((wrapper->*c.get)(), c.read) << c.written;
    }
    // The native light is read as well, because a setter and getter could agree with each other
    // without the value ever reaching the light.
    EXPECT_EQ(light->GetType(), LightType::kSpot);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_CustomResolution, 512);
    // Writing the type also changes the lightmapping mode, so this single write has an effect that
    // its own getter does not show.
    wrapper->set_type(3);
    EXPECT_EQ(light->GetLightData().m_Lightmapping, kLightmappingBaked) << "an area light is baked";

    // Each channel has its own value, so swapped channels would be noticed. All four are exact in
    // binary, which is why plain equality is enough.
    wrapper->set_color(RazezAraruz::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(light->GetColor().g, 0.5f);
    EXPECT_EQ(wrapper->get_color().b, 0.75f);

    // The capture starts just before the write, so messages logged by the earlier property writes
    // are not in its count.
    LogCapture capture;
    wrapper->set_shadowStrength(1.5f);
    EXPECT_EQ(wrapper->get_shadowStrength(), 1.0f);
    EXPECT_EQ(capture.Count("Shadow strength 1.500000 was clamped to 0..1 range."), 1u);
    // Nothing has given this light a cookie or a flare, so both getters must answer null and not a
    // wrapper around nothing.
    EXPECT_EQ(wrapper->get_cookie(), nullptr);
    EXPECT_EQ(wrapper->get_flare(), nullptr);

    // Shadow types 0..2, resolutions -1..3 and render modes 0..2 only: others raise and change nothing.
    wrapper->set_shadows(2);
    // These are the highest accepted values: 2 for shadows, 3 for resolution and 2 for render
    // mode. They show that the upper limits are inclusive and give the refused writes a known
    // state to leave alone.
    wrapper->set_shadowResolution(3);
    wrapper->set_renderMode(2);
    // Each property gets one value just past either end of its range, for example 4 and -2 where
    // -1 to 3 is allowed.
    struct Refused
    {
        void (ManagedLight::*set)(int32_t);
        int32_t value;
    };
    for (const Refused& r :
         {Refused{&ManagedLight::set_shadows, 3}, Refused{&ManagedLight::set_shadows, -1},
          Refused{&ManagedLight::set_shadowResolution, 4}, Refused{&ManagedLight::set_shadowResolution, -2},
          Refused{&ManagedLight::set_renderMode, 3}, Refused{&ManagedLight::set_renderMode, -1}})
    {
        const ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { (wrapper->*r.set)(r.value); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentException") << r.value;
    }
    // A setter that stored its value before checking it would leave -1, -2 and -1 here, the last
    // refused value of each property.
    EXPECT_EQ(wrapper->get_shadows(), 2);
    EXPECT_EQ(wrapper->get_shadowResolution(), 3);
    EXPECT_EQ(wrapper->get_renderMode(), 2);
}

// A managed flare made from script is a native flare with its reset values that a light carries.
TEST_F(LightIcalls, AManagedFlareIsMadeNativeAndALightCarriesIt)
{
    // ObjectNew only makes the managed object; Construct then creates the native flare and binds
    // it. Without the second step there would be no native pointer to read.
    auto* flare = static_cast<RazezAraruz::Flare*>(scripting::ObjectNew(RazezAraruz::Flare::ManagedClass()));
    flare->Construct();
    auto* native = static_cast<::Flare*>(NativePtrFromManagedObject(flare));
    ASSERT_NE(native, nullptr);
    // The flare is not a component of any game object, so it is registered by instance ID for
    // destruction when the test ends.
    DestroyAtTearDown(native->GetInstanceID());
    EXPECT_EQ(native->GetElements().size(), 1u);
    EXPECT_TRUE(native->GetUseFog());
    // The way back from the native flare must give this same managed object and not a second
    // wrapper for it.
    EXPECT_EQ(ManagedObjectForNative(native), flare);

    ::Light* light = NewLight();
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    wrapper->set_flare(flare);
    // The light holds the native flare, and the getter maps it back to the managed object that was
    // passed in, so identity survives the round trip.
    EXPECT_EQ(light->GetFlare(), native);
    EXPECT_EQ(wrapper->get_flare(), flare);
}

TEST_F(LightIcalls, AnUnboundReceiverRaisesNullReference)
{
    // ObjectNew without a native light gives a wrapper that is bound to nothing.
    auto* unbound = static_cast<ManagedLight*>(scripting::ObjectNew(ManagedLight::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_intensity(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_color(RazezAraruz::Color{}); })),
              "System.NullReferenceException");
    // The checked setters look at their value first: a bad value raises its argument error even here.
    EXPECT_EQ(ExceptionMessage(CatchManaged([&] { unbound->set_renderMode(7); })), "Invalid value for renderMode");
    EXPECT_EQ(ExceptionMessage(CatchManaged([&] { unbound->set_shadows(-1); })), "Invalid value for shadows");
    // The value 1 is valid, so the value check passes and the call goes on to the receiver check,
    // which is the one that raises.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_renderMode(1); })),
              "System.NullReferenceException");
}

using RazezAraruz::Rendering::LightEvent;
using RazezAraruz::Rendering::ShadowMapPass;
using ManagedBuffer = RazezAraruz::Rendering::CommandBuffer;

// The pointer is borrowed: no reference is added, so calling this does not disturb the reference
// counts the test compares.
RenderingCommandBuffer* NativeBuffer(ManagedBuffer* buffer)
{
    return static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
}

TEST_F(LightIcalls, CommandBuffersAttachWithTheirPassMaskReadBackAndDetach)
{
    ::Light* light = NewLight();
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    ManagedBuffer* first = ManagedBuffer::New();
    ManagedBuffer* second = ManagedBuffer::New();
    RenderingCommandBuffer* a = NativeBuffer(first);
    RenderingCommandBuffer* b = NativeBuffer(second);

    wrapper->AddCommandBuffer(LightEvent::BeforeShadowMapPass, first, ShadowMapPass::Spotlight);
    wrapper->AddCommandBuffer(LightEvent::BeforeShadowMapPass, second);
    wrapper->AddCommandBuffer(LightEvent::AfterScreenspaceMask, first);
    // The total counts attachments over all events, not distinct buffers: two at one event and one
    // at another make 3, with the first buffer counted twice.
    EXPECT_EQ(wrapper->get_commandBufferCount(), 3);
    const CommandBufferEventList& lists = light->GetLightData().m_CommandBuffers;
    // Index 4 is the list of BeforeShadowMapPass. The size is asserted first because the element
    // reads below would be out of range on a shorter list.
    ASSERT_EQ(lists.GetBuffers(4).size(), 2u);
    EXPECT_EQ(lists.GetBuffers(4)[0], a);
    EXPECT_EQ(lists.GetBuffers(4)[1], b);
    EXPECT_EQ(lists.GetMasks(4)[0], 1024u) << "the given mask";
    // 2047 is 2^11 - 1, so the low eleven bits are set; the 1024 given for the other buffer is the
    // highest of them.
    EXPECT_EQ(lists.GetMasks(4)[1], 2047u) << "every pass without one";
    // One reference belongs to the managed handle and one to each of the two attachments.
    EXPECT_EQ(a->GetRefCount(), 3);

    // The array holds fresh handles, each with a reference of its own, so they have to be disposed
    // before the counts can match again.
    scripting::Array* read = wrapper->GetCommandBuffers(LightEvent::BeforeShadowMapPass);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(scripting::ArrayLength(read), 2u);
    std::vector<RenderingCommandBuffer*> natives;
    for (size_t i = 0; i < 2; ++i)
    {
        auto* handle = static_cast<ManagedBuffer*>(scripting::ArrayGetReference(read, i));
        ASSERT_NE(handle, nullptr);
        // The native pointer is noted before Dispose gives up the handle's reference. It stays
        // valid afterwards because the light still holds the buffer.
        natives.push_back(NativeBuffer(handle));
        handle->Dispose();
    }
    // The buffers come back in the order they were attached.
    EXPECT_EQ(natives, (std::vector<RenderingCommandBuffer*>{a, b}));
    EXPECT_EQ(a->GetRefCount(), 3) << "the read handles' references are gone again";

    wrapper->RemoveCommandBuffer(LightEvent::BeforeShadowMapPass, first);
    // The second removal finds no match and must do nothing: the other buffer stays at this event,
    // and the same buffer stays at AfterScreenspaceMask.
    wrapper->RemoveCommandBuffer(LightEvent::BeforeShadowMapPass, first);
    ASSERT_EQ(light->GetLightData().m_CommandBuffers.GetBuffers(4).size(), 1u);
    EXPECT_EQ(light->GetLightData().m_CommandBuffers.GetBuffers(4)[0], b);
    EXPECT_EQ(wrapper->get_commandBufferCount(), 2);
    wrapper->RemoveCommandBuffers(LightEvent::AfterScreenspaceMask);
    EXPECT_EQ(wrapper->get_commandBufferCount(), 1);
    // Both attachments of the first buffer are gone, one removed by buffer and one by event, so
    // only its managed handle still counts.
    EXPECT_EQ(a->GetRefCount(), 1);
    wrapper->RemoveAllCommandBuffers();
    EXPECT_EQ(wrapper->get_commandBufferCount(), 0);
    EXPECT_EQ(b->GetRefCount(), 1);
    // Each handle now holds the last reference, so the raw pointers a and b must not be used after
    // these calls.
    first->Dispose();
    second->Dispose();
}

TEST_F(LightIcalls, CommandBufferMembersRefuseUndefinedEventsAndMissingBuffers)
{
    ::Light* light = NewLight();
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    // This handle exists but its buffer is gone, a different case from a null handle: adding it
    // raises ArgumentNullException, where null raises NullReferenceException.
    ManagedBuffer* released = ManagedBuffer::New();
    released->Dispose();
    // The first row combines an undefined event with a null buffer and expects ArgumentException,
    // which fixes the order: the event is checked before the buffer.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    } cases[] = {
        {"add, event 6", [&] { wrapper->AddCommandBuffer(static_cast<LightEvent>(6), nullptr); },
         "System.ArgumentException"},
        {"add with a mask, event -1",
         [&] { wrapper->AddCommandBuffer(static_cast<LightEvent>(-1), released, ShadowMapPass::All); },
         "System.ArgumentException"},
        {"add, no buffer", [&] { wrapper->AddCommandBuffer(LightEvent::BeforeShadowMap, nullptr); },
         "System.NullReferenceException"},
        {"add, released", [&] { wrapper->AddCommandBuffer(LightEvent::BeforeShadowMap, released); },
         "System.ArgumentNullException"},
        {"remove, event 6", [&] { wrapper->RemoveCommandBuffer(static_cast<LightEvent>(6), released); },
         "System.ArgumentException"},
        {"remove, no buffer", [&] { wrapper->RemoveCommandBuffer(LightEvent::AfterShadowMap, nullptr); },
         "System.NullReferenceException"},
        {"remove all at event 7", [&] { wrapper->RemoveCommandBuffers(static_cast<LightEvent>(7)); },
         "System.ArgumentException"},
        {"read event 6", [&] { wrapper->GetCommandBuffers(static_cast<LightEvent>(6)); },
         "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr raised = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(raised), c.exception) << c.what;
        // The class name is compared exactly, so the ArgumentNullException row is left out; only
        // the rejected events have to name "evt".
        if (ExceptionClassName(raised) == "System.ArgumentException")
        {
            EXPECT_EQ(ExceptionParamName(raised), "evt") << c.what;
        }
        // Checked after every row, so a call that attached something before raising is caught at
        // the row that did it.
        EXPECT_EQ(light->GetCommandBufferCount(), 0u) << c.what;
    }
    // The message carries the rejected number in quotes, so the text is compared for one value as
    // well as the exception class.
    EXPECT_EQ(ExceptionMessage(
                  CatchManaged([&] { wrapper->AddCommandBuffer(static_cast<LightEvent>(6), nullptr); })),
              "Invalid LightEvent value \"6\".");
}
} // namespace
} // namespace enginetests
