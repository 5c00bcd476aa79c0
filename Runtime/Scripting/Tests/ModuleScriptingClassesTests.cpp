#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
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

    ScriptingDomainLoaded(); // rebuilds the audio table: the next failure is reported again, once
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

    ScriptingDomainLoaded();
    EXPECT_EQ(colliderProxy.GetClass(), PhysicsColliderClassForTests());
    EXPECT_NE(colliderProxy.GetArrayHandle().handle, kScriptingNoGCHandle);
    EXPECT_EQ(terrainProxy.GetClass(), nullptr);
    EXPECT_EQ(terrainProxy.GetArrayHandle().handle, kScriptingNoGCHandle);

    ScriptingDomainUnloading();
    EXPECT_EQ(colliderProxy.GetClass(), nullptr);
    EXPECT_EQ(colliderProxy.GetArrayHandle().handle, kScriptingNoGCHandle);
}
} // namespace
