// The touch provider on a real component: it installs its reader on waking, maps a one-finger drag
// to its two axes over their sensitivities, leaves every other axis (and both without a touch) to
// the engine, lets the horizontal mapping win a shared name, and reads 0 for a sensitivity of 0.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Pipeline/TouchInputProvider.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::TouchInputProvider;
using Vevazuraduz::VirtualCameraRegistry;

class TouchInputProviderTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        m_Standard = VirtualCameraRegistry::get_ReadInputAxis();
    }
    void TearDown() override
    {
        VirtualCameraRegistry::set_ReadInputAxis(m_Standard);
        ScriptedEngineTest::TearDown();
    }
    TouchInputProvider* NewProvider()
    {
        ::GameObject* object = NewGameObject("Touch");
        ::MonoBehaviour* behaviour = AddScript(*object, TouchInputProvider::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(TouchInputProvider::ManagedClass())));
        return static_cast<TouchInputProvider*>(behaviour->GetInstance());
    }
    static float Read(const char* axis)
    {
        return VirtualCameraRegistry::get_ReadInputAxis()->Invoke(scripting::StringNew(axis));
    }
    Vevazuraduz::InputAxisReader* m_Standard = nullptr;
};

TEST_F(TouchInputProviderTest, WakingInstallsTheReaderAndNoTouchReadsTheEngineAxes)
{
    TouchInputProvider* provider = NewProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->m_TouchSensitivityX, 10.0f);
    EXPECT_EQ(provider->m_TouchSensitivityY, 10.0f);
    EXPECT_NE(VirtualCameraRegistry::get_ReadInputAxis(), m_Standard);
    ASSERT_EQ(RazezAraruz::Input::get_touchCount(), 0);
    for (const char* axis : {"Mouse X", "Mouse Y", "Horizontal"})
        EXPECT_EQ(Read(axis), RazezAraruz::Input::GetAxis(scripting::StringNew(axis))) << axis;
}

TEST_F(TouchInputProviderTest, ADragOfTwentyPixelsReadsTwo)
{
    TouchInputProvider* provider = NewProvider();
    ASSERT_NE(provider, nullptr);
    const RazezAraruz::Vector2 drag{20.0f, -30.0f};
    const auto value = [&](const char* axis, bool touched)
    { return provider->AxisValueFor(scripting::StringNew(axis), touched, drag); };
    EXPECT_FLOAT_EQ(value("Mouse X", true), 2.0f);
    EXPECT_FLOAT_EQ(value("Mouse Y", true), -3.0f);
    EXPECT_EQ(value("Horizontal", true), RazezAraruz::Input::GetAxis(scripting::StringNew("Horizontal")));
    EXPECT_EQ(value("Mouse X", false), RazezAraruz::Input::GetAxis(scripting::StringNew("Mouse X")));
    // One name for both: the horizontal mapping wins.
    provider->m_TouchAxisY = scripting::StringNew("Mouse X");
    EXPECT_FLOAT_EQ(value("Mouse X", true), 2.0f);
    // A sensitivity of 0 reads 0, not an infinite value; a negative one turns the axis round.
    provider->m_TouchSensitivityX = 0.0f;
    EXPECT_EQ(value("Mouse X", true), 0.0f);
    provider->m_TouchSensitivityX = -5.0f;
    EXPECT_FLOAT_EQ(value("Mouse X", true), -4.0f);
}

} // namespace
} // namespace enginetests
