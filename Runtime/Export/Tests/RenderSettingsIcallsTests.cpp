// RazezAraruz.RenderSettings' fog through its managed members: the values of the render settings in
// their slot, and a fresh manager's values while there is none.
#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedRenderSettings = RazezAraruz::RenderSettings;

class RenderSettingsIcalls : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(RenderSettingsIcalls, FogValuesAreTheSlotsManagersOrTheDefaults)
{
    // The empty scene's own render settings are in the slot: take them out first.
    Object* scenes = GetManagerPtrFromContext(kManagerRenderSettings);
    SetManagerInContext(kManagerRenderSettings, nullptr);
    EXPECT_FALSE(ManagedRenderSettings::get_fog());
    EXPECT_EQ(ManagedRenderSettings::get_fogStartDistance(), 0.0f);
    EXPECT_EQ(ManagedRenderSettings::get_fogEndDistance(), 300.0f);
    EXPECT_EQ(ManagedRenderSettings::get_fogDensity(), 0.01f);
    EXPECT_EQ(ManagedRenderSettings::get_fogColor().g, 0.5f);

    auto* settings = NewManagerObject<::RenderSettings>();
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    settings->m_Fog = true;
    settings->m_LinearFogStart = 5.0f;
    settings->m_LinearFogEnd = 50.0f;
    settings->m_FogDensity = 0.25f;
    settings->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    SetManagerInContext(kManagerRenderSettings, settings);
    EXPECT_TRUE(ManagedRenderSettings::get_fog());
    EXPECT_EQ(ManagedRenderSettings::get_fogStartDistance(), 5.0f);
    EXPECT_EQ(ManagedRenderSettings::get_fogEndDistance(), 50.0f);
    EXPECT_EQ(ManagedRenderSettings::get_fogDensity(), 0.25f);
    const RazezAraruz::Color color = ManagedRenderSettings::get_fogColor();
    EXPECT_EQ(color.r, 0.1f);
    EXPECT_EQ(color.b, 0.3f);
    EXPECT_EQ(color.a, 0.4f);
    SetManagerInContext(kManagerRenderSettings, scenes);
}
} // namespace
} // namespace enginetests
