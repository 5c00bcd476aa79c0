// The remote settings store: a delivery's members typed and stored, deliveries without the key's
// object ignored, the before-fetch and completion notices only for a store that hears more than
// updates, one hold of the hub however often it subscribes, and a store destroyed while its
// update is posted: the posted call holds a reference and does nothing.

#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace RazezAraruz::Analytics;

namespace
{
class RemoteSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JobSystemCreate();
        hub = ConfigCallbackHub::Create();
    }
    void TearDown() override
    {
        RunMainThread();
        hub->Release();
        JobSystemStop();
        JobSystemDestroy();
    }
    static void RunMainThread() { RunMainThreadCallbacks(GetBackgroundJobQueue()); }
    // A new text each time (the hub hands out only changed texts).
    void Deliver(const std::string& text, bool fromServer = true)
    {
        hub->DispatchConfigText(text + std::string(++m_Count, ' '), true, fromServer, 200);
    }

    ConfigCallbackHub* hub = nullptr;
    int m_Count = 0;
};

TEST_F(RemoteSettingsTest, ADeliveryStoresTheKeysObjectByType)
{
    int updates = 0;
    RemoteSettings* store = RemoteSettings::Create(
        "prefs", [&](RemoteSettings&) { ++updates; }, 1);
    store->Subscribe(hub);
    Deliver(R"({"prefs": {"a": 5, "b": 3000000000, "g": -5000000000, "h": 18446744073709551615,
                "c": 1.5, "d": true, "n": false, "e": "x", "f": null, "l": [1], "o": {}, "a": 9}})");
    EXPECT_EQ(updates, 0) << "posted to the main thread";
    RunMainThread();
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(store->WasLastUpdatedFromServer());
    struct Case
    {
        const char* key;
        int32_t type;
    };
    const Case cases[] = {{"a", 0}, {"b", 1}, {"g", 1}, {"h", 2}, {"c", 3}, {"d", 4}, {"n", 4}, {"e", 5}};
    const auto values = store->GetValues();
    EXPECT_EQ(values.size(), std::size(cases)) << "null, arrays and objects are not stored";
    for (const Case& c : cases)
    {
        RemoteSettingValue value;
        ASSERT_TRUE(store->GetValue(c.key, value)) << c.key;
        EXPECT_EQ(value.type, c.type) << c.key;
    }
    RemoteSettingValue value;
    ASSERT_TRUE(store->GetValue("a", value));
    EXPECT_EQ(value.intValue, 5) << "a repeated name keeps its first value";
    ASSERT_TRUE(store->GetValue("b", value));
    EXPECT_EQ(value.longValue, 3000000000);
    ASSERT_TRUE(store->GetValue("g", value));
    EXPECT_EQ(value.longValue, -5000000000);
    ASSERT_TRUE(store->GetValue("h", value));
    EXPECT_EQ(value.unsignedValue, 18446744073709551615ull);
    ASSERT_TRUE(store->GetValue("c", value));
    EXPECT_EQ(value.doubleValue, 1.5);
    ASSERT_TRUE(store->GetValue("d", value));
    EXPECT_TRUE(value.boolValue);
    ASSERT_TRUE(store->GetValue("n", value));
    EXPECT_FALSE(value.boolValue);
    ASSERT_TRUE(store->GetValue("e", value));
    EXPECT_EQ(value.text, "x");
    EXPECT_FALSE(store->GetValue("f", value));

    // Deliveries without the key's object leave the values and post nothing.
    for (const char* text : {R"({"prefs": 7})", R"({"other": {"a": 1}})", R"({"prefs": [1, 2]})"})
    {
        Deliver(text, false);
        RunMainThread();
        EXPECT_EQ(updates, 1) << text;
        EXPECT_EQ(store->GetValues().size(), std::size(cases)) << text;
        EXPECT_TRUE(store->WasLastUpdatedFromServer()) << text;
    }
    // A new object replaces the map whole.
    Deliver(R"({"prefs": {"z": "only"}})", false);
    RunMainThread();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(store->GetValues().size(), 1u);
    EXPECT_FALSE(store->WasLastUpdatedFromServer());
    RemoteSettings::Destroy(store);
}

TEST_F(RemoteSettingsTest, OnlyTheFullStoreHearsTheFetchAndTheCompletion)
{
    for (const int32_t onlyUpdates : {0, 1})
    {
        SCOPED_TRACE(onlyUpdates);
        int beforeFetch = 0;
        std::vector<std::string> completed;
        RemoteSettings* store = RemoteSettings::Create("prefs", nullptr, onlyUpdates);
        store->SetNotices({[&] { ++beforeFetch; },
                           [&](bool fromServer, bool changed, int32_t code) {
                               completed.push_back(std::to_string(fromServer) + std::to_string(changed) +
                                                   " " + std::to_string(code));
                           }});
        store->Subscribe(hub);
        hub->TellBeforeFetch();
        Deliver(R"({"prefs": {}})");
        EXPECT_TRUE(completed.empty()) << "posted to the main thread";
        RunMainThread();
        if (onlyUpdates == 0)
        {
            EXPECT_EQ(beforeFetch, 1);
            EXPECT_EQ(completed, (std::vector<std::string>{"11 200"}));
        }
        else
        {
            EXPECT_EQ(beforeFetch, 0);
            EXPECT_TRUE(completed.empty());
        }
        RemoteSettings::Destroy(store);
        EXPECT_EQ(hub->GetBeforeFetchCallbacks().Count(), 0u);
        EXPECT_EQ(hub->GetRefreshCallbacks().Count(), 0u);
    }
}

TEST_F(RemoteSettingsTest, SubscribingTwiceHoldsTheHubOnce)
{
    RemoteSettings* store = RemoteSettings::Create("prefs", nullptr, 0);
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    store->Subscribe(nullptr);
    EXPECT_FALSE(store->IsSubscribed());
    store->Subscribe(hub);
    store->Subscribe(hub);
    EXPECT_EQ(hub->GetReferenceCount(), 2);
    EXPECT_EQ(hub->GetSectionCallbacks("prefs").Count(), 1u);
    store->Unsubscribe();
    store->Unsubscribe();
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    EXPECT_EQ(hub->GetSectionCallbacks("prefs").Count(), 0u);
    RemoteSettings::Destroy(store);
}

TEST_F(RemoteSettingsTest, AStoreDestroyedWhileItsUpdateIsPostedIsNotUsed)
{
    int updates = 0;
    int completions = 0;
    RemoteSettings* store = RemoteSettings::Create(
        "prefs", [&](RemoteSettings&) { ++updates; }, 0);
    store->SetNotices({nullptr, [&](bool, bool, int32_t) { ++completions; }});
    store->Subscribe(hub);
    Deliver(R"({"prefs": {"a": 1}})");
    // The update and the completion are posted, each holding the store.
    EXPECT_EQ(store->GetReferenceCount(), 3);
    RemoteSettings::Destroy(store);
    EXPECT_EQ(hub->GetReferenceCount(), 1) << "unsubscribed at once";
    // The posted calls do nothing and let the last references go (the sanitizer sees any use after).
    RunMainThread();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(completions, 0);
    RemoteSettings::Destroy(nullptr);
}
} // namespace
