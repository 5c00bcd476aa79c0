// RemoteConfigSettings: the constructor makes the object's own store for its key; the store is released
// once, by Dispose or by the finaliser, through the bindings' release (a refresh already posted to a
// destroyed store does nothing); a refresh reaches the object's Updated handler with its flag, and
// nothing without one. The module's rows resolve against the bindings.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"
#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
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
using RazezAraruz::Analytics::RemoteSettings;
using RazezAraruz::Analytics::RemoteSettingValue;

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
        g_FlagCount = 0;
    }

    // A settings object made by its constructor, with the test's own reference on its store (so the
    // store can be looked at after the object let it go).
    static RemoteConfigSettings* WithStore(const char* key, RemoteSettings*& store)
    {
        auto* settings =
            static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
        settings->Construct(scripting::StringNew(key));
        store = static_cast<RemoteSettings*>(settings->nativeHandle.m_Value);
        if (store != nullptr)
            store->AddRef();
        return settings;
    }
};

TEST_F(RemoteConfigSettingsTest, DisposeAndTheFinaliserReleaseTheStoreOnce)
{
    RemoteSettings* disposed = nullptr;
    RemoteConfigSettings* first = WithStore("level", disposed);
    ASSERT_NE(disposed, nullptr);
    EXPECT_EQ(disposed->GetKey(), "level");
    EXPECT_FALSE(disposed->IsDestroyed());
    EXPECT_EQ(disposed->GetReferenceCount(), 2);
    first->Dispose();
    EXPECT_EQ(first->nativeHandle.m_Value, nullptr);
    EXPECT_TRUE(disposed->IsDestroyed());
    EXPECT_EQ(disposed->GetReferenceCount(), 1);
    first->Dispose();
    first->Finalize();
    EXPECT_EQ(disposed->GetReferenceCount(), 1) << "released once";
    disposed->Release();

    RemoteSettings* finalised = nullptr;
    RemoteConfigSettings* second = WithStore("menu", finalised);
    ASSERT_NE(finalised, nullptr);
    second->Finalize();
    EXPECT_EQ(second->nativeHandle.m_Value, nullptr);
    EXPECT_TRUE(finalised->IsDestroyed());
    EXPECT_EQ(finalised->GetReferenceCount(), 1);
    finalised->Release();

    // A handle without a store releases nothing; the release itself takes a zero handle.
    auto* empty =
        static_cast<RemoteConfigSettings*>(scripting::ObjectNew(RemoteConfigSettings::ManagedClass()));
    empty->Dispose();
    RemoteConfigSettings::s_Internal_Destroy(scripting::IntPtr{nullptr});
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

// Objects made while the connect client exists, whose stores hear its configuration.
class RemoteConfigSettingsOfTheClient : public RemoteConfigSettingsTest
{
protected:
    void SetUp() override
    {
        RemoteConfigSettingsTest::SetUp();
        JobSystemCreate();
        client = RazezAraruz::Analytics::CreateConnectClient();
    }
    void TearDown() override
    {
        RunMainThread();
        RazezAraruz::Analytics::DestroyConnectClient();
        JobSystemStop();
        JobSystemDestroy();
        RemoteConfigSettingsTest::TearDown();
    }
    static void RunMainThread() { RunMainThreadCallbacks(GetBackgroundJobQueue()); }
    // A new text each time (the hub hands out only changed texts).
    void Deliver(const std::string& text, bool fromServer)
    {
        client->GetHub()->DispatchConfigText(text + std::string(++m_Count, ' '), true, fromServer, 200);
    }
    RemoteConfigSettings* WithHandler(const char* key, RemoteSettings*& store)
    {
        RemoteConfigSettings* settings = WithStore(key, store);
        auto* listener = scripting::ObjectNew(RemoteConfigListener::ManagedClass());
        settings->Updated = static_cast<scripting::ActionOf<bool>*>(
            scripting::DelegateNewOf<&RemoteConfigListener::OnUpdated>(
                scripting::ActionOf<bool>::ManagedClass(), listener));
        return settings;
    }

    RazezAraruz::Analytics::DurezAnalytics* client = nullptr;
    int m_Count = 0;
};

TEST_F(RemoteConfigSettingsOfTheClient, EachRefreshOfItsKeyReachesTheUpdatedHandler)
{
    ASSERT_NE(client, nullptr);
    RemoteSettings* store = nullptr;
    RemoteConfigSettings* settings = WithHandler("level", store);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->IsSubscribed());
    Deliver(R"({"level": {"speed": 2}})", true);
    RunMainThread();
    Deliver(R"({"level": {"speed": 3}})", false);
    RunMainThread();
    // Without the key's object: nothing.
    Deliver(R"({"menu": {"speed": 4}})", true);
    RunMainThread();
    EXPECT_EQ(std::vector<bool>(g_Flags, g_Flags + g_FlagCount), (std::vector<bool>{true, false}));
    RemoteSettingValue speed;
    ASSERT_TRUE(store->GetValue("speed", speed));
    EXPECT_EQ(speed.intValue, 3);
    settings->Dispose();
    EXPECT_FALSE(store->IsSubscribed());
    store->Release();
}

TEST_F(RemoteConfigSettingsOfTheClient, ARefreshPostedBeforeDisposeDoesNothing)
{
    RemoteSettings* store = nullptr;
    RemoteConfigSettings* settings = WithHandler("level", store);
    ASSERT_NE(store, nullptr);
    Deliver(R"({"level": {"speed": 2}})", true);
    // The posted refresh holds the store; the object lets its store go before the refresh runs.
    EXPECT_EQ(store->GetReferenceCount(), 3);
    settings->Dispose();
    EXPECT_TRUE(store->IsDestroyed());
    RunMainThread();
    EXPECT_EQ(g_FlagCount, 0u);
    EXPECT_EQ(store->GetReferenceCount(), 1);
    store->Release();
}

ENGINE_MEMBER_ROW_SUITE(DurezAnalytics, RemoteConfigSettingsRow,
                        enginetests::MemberRowsOfImage(RazezAraruz::kDurezAnalyticsModuleFileName));
} // namespace
} // namespace durezanalyticstests
