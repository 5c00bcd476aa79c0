// RazezAraruz.Light through its managed members: every property goes through the light's setters
// (clamps included) and reads back; the colour crosses unchanged; shadow strength is clamped with a
// warning; an unbound wrapper raises NullReferenceException.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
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
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    ::Light* NewLight()
    {
        GameObject* gameObject = NewGameObject("lamp");
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, ::Light::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<::Light*>(added);
    }
};

TEST_F(LightIcalls, EveryPropertyGoesThroughTheLightAndReadsBack)
{
    ::Light* light = NewLight();
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(wrapper), ManagedLight::ManagedClass());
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
    EXPECT_EQ(light->GetType(), LightType::kSpot);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_CustomResolution, 512);
    wrapper->set_type(3);
    EXPECT_EQ(light->GetLightData().m_Lightmapping, kLightmappingBaked) << "an area light is baked";

    wrapper->set_color(RazezAraruz::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(light->GetColor().g, 0.5f);
    EXPECT_EQ(wrapper->get_color().b, 0.75f);

    LogCapture capture;
    wrapper->set_shadowStrength(1.5f);
    EXPECT_EQ(wrapper->get_shadowStrength(), 1.0f);
    EXPECT_EQ(capture.Count("Shadow strength 1.500000 was clamped to 0..1 range."), 1u);
    EXPECT_EQ(wrapper->get_cookie(), nullptr);
    EXPECT_EQ(wrapper->get_flare(), nullptr);

    // Shadow types 0..2 and resolutions -1..3 only: others raise and change nothing.
    wrapper->set_shadows(2);
    wrapper->set_shadowResolution(3);
    struct Refused
    {
        void (ManagedLight::*set)(int32_t);
        int32_t value;
    };
    for (const Refused& r :
         {Refused{&ManagedLight::set_shadows, 3}, Refused{&ManagedLight::set_shadows, -1},
          Refused{&ManagedLight::set_shadowResolution, 4}, Refused{&ManagedLight::set_shadowResolution, -2}})
    {
        const ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { (wrapper->*r.set)(r.value); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentException") << r.value;
    }
    EXPECT_EQ(wrapper->get_shadows(), 2);
    EXPECT_EQ(wrapper->get_shadowResolution(), 3);
}

// A managed flare made from script is a native flare with its reset values that a light carries.
TEST_F(LightIcalls, AManagedFlareIsMadeNativeAndALightCarriesIt)
{
    auto* flare = static_cast<RazezAraruz::Flare*>(scripting::ObjectNew(RazezAraruz::Flare::ManagedClass()));
    flare->Construct();
    auto* native = static_cast<::Flare*>(NativePtrFromManagedObject(flare));
    ASSERT_NE(native, nullptr);
    DestroyAtTearDown(native->GetInstanceID());
    EXPECT_EQ(native->GetElements().size(), 1u);
    EXPECT_TRUE(native->GetUseFog());
    EXPECT_EQ(ManagedObjectForNative(native), flare);

    ::Light* light = NewLight();
    auto* wrapper = static_cast<ManagedLight*>(ManagedObjectForNative(light));
    ASSERT_NE(wrapper, nullptr);
    wrapper->set_flare(flare);
    EXPECT_EQ(light->GetFlare(), native);
    EXPECT_EQ(wrapper->get_flare(), flare);
}

TEST_F(LightIcalls, AnUnboundReceiverRaisesNullReference)
{
    auto* unbound = static_cast<ManagedLight*>(scripting::ObjectNew(ManagedLight::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_intensity(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_color(RazezAraruz::Color{}); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
