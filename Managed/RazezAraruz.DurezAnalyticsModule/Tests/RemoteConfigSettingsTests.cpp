// RemoteConfigSettings: the native block is released once, by Dispose or by the finaliser, through the
// bindings' registered release (which destroys the contents and frees the block); the service's
// refresh by name reaches the object's Updated handler with its flag, and nothing without one. The
// module's rows resolve against the bindings.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <vector>

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/RuntimeSupportBindings.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"

namespace durezanalyticstests
{
// What the handler saw, in order (fixed storage: the tests' memory labels stay balanced).
bool g_Flags[4];
std::size_t g_FlagCount = 0;

struct RemoteConfigListener : scripting::Object
{
    SCRIPTING_OBJECT(RemoteConfigListener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/RemoteConfigListener.members.inc"
};
void RemoteConfigListener::OnUpdated(bool wasLastUpdatedFromServer)
{
    if (g_FlagCount < std::size(g_Flags))
        g_Flags[g_FlagCount++] = wasLastUpdatedFromServer;
}
#define SCRIPTING_MEMBERS_DEFINE RemoteConfigListener
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/RemoteConfigListener.members.inc"
} // namespace durezanalyticstests

SCRIPTING_IMAGE("DurezAnalyticsTests.dll")
SCRIPTING_CLASS(durezanalyticstests::RemoteConfigListener, "DurezAnalyticsTests", "RemoteConfigListener",
                "DurezAnalyticsTests.dll")
{
    using durezanalyticstests::RemoteConfigListener;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/Tests/RemoteConfigListener.members.inc"
}

namespace durezanalyticstests
{
namespace
{
using RazezAraruz::RemoteConfigSettings;

// The blocks whose contents the release destroyed, in order.
void* g_Destroyed[4];
std::size_t g_DestroyedCount = 0;

std::vector<void*> Destroyed()
{
    return std::vector<void*>(g_Destroyed, g_Destroyed + g_DestroyedCount);
}

// A delegate over the listener's handler, made once before the tests so the closed handler class and
// the method look-up are in every test's memory baseline.
scripting::ActionOf<bool>* UpdatedHandler()
{
    auto* listener = scripting::ObjectNew(RemoteConfigListener::ManagedClass());
    return static_cast<scripting::ActionOf<bool>*>(scripting::DelegateNewOf<&RemoteConfigListener::OnUpdated>(
        scripting::ActionOf<bool>::ManagedClass(), listener));
}
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    []
    {
        auto* settings =
            static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
        settings->Updated = UpdatedHandler();
        RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, false);
        settings->Dispose();
        g_FlagCount = 0;
    });

class RemoteConfigSettingsTest : public enginetests::DomainTest
{
protected:
    void SetUp() override
    {
        enginetests::DomainTest::SetUp();
        g_DestroyedCount = 0;
        g_FlagCount = 0;
        SetRemoteConfigSettingsContentsDestroyer(
            [](void* block)
            {
                if (g_DestroyedCount < std::size(g_Destroyed))
                    g_Destroyed[g_DestroyedCount++] = block;
            });
    }
    void TearDown() override
    {
        SetRemoteConfigSettingsContentsDestroyer(nullptr);
        enginetests::DomainTest::TearDown();
    }

    // A settings object holding a fresh native block, as the service hands them out.
    static RemoteConfigSettings* WithBlock(void*& block)
    {
        block = MALLOC_WITH_LABEL(kMemDefault, 16);
        auto* settings =
            static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
        settings->nativeHandle.m_Value = block;
        return settings;
    }
};

TEST_F(RemoteConfigSettingsTest, DisposeAndTheFinaliserReleaseTheBlockOnce)
{
    void* disposed = nullptr;
    RemoteConfigSettings* first = WithBlock(disposed);
    first->Dispose();
    EXPECT_EQ(first->nativeHandle.m_Value, nullptr);
    first->Dispose();
    first->Finalize();

    void* finalised = nullptr;
    RemoteConfigSettings* second = WithBlock(finalised);
    second->Finalize();
    EXPECT_EQ(second->nativeHandle.m_Value, nullptr);

    // A handle the service never filled releases nothing.
    auto* empty =
        static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
    empty->Dispose();
    EXPECT_EQ(Destroyed(), (std::vector<void*>{disposed, finalised}));
}

TEST_F(RemoteConfigSettingsTest, TheServicesRefreshReachesTheUpdatedHandlerWithItsFlag)
{
    scripting::MethodRecord* refresh =
        scripting::ClassFindMethodOf<&RemoteConfigSettings::RemoteConfigSettingsUpdated>(
            RemoteConfigSettings::ManagedClass());
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(scripting::ClassFindMethod(RemoteConfigSettings::ManagedClass(), "RemoteConfigSettingsUpdated",
                                         2, scripting::kFindStaticOnly),
              refresh);

    auto* settings =
        static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, true); // no handler: nothing
    RemoteConfigSettings::RemoteConfigSettingsUpdated(nullptr, true);
    auto* listener = scripting::ObjectNew(RemoteConfigListener::ManagedClass());
    settings->Updated =
        static_cast<scripting::ActionOf<bool>*>(scripting::DelegateNewOf<&RemoteConfigListener::OnUpdated>(
            scripting::ActionOf<bool>::ManagedClass(), listener));
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, true);
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, false);
    EXPECT_EQ(std::vector<bool>(g_Flags, g_Flags + g_FlagCount), (std::vector<bool>{true, false}));
}

ENGINE_MEMBER_ROW_SUITE(DurezAnalytics, RemoteConfigSettingsRow,
                        enginetests::MemberRowsOfImage(RazezAraruz::kDurezAnalyticsModuleFileName));
} // namespace
} // namespace durezanalyticstests
