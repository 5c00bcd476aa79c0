// The configuration hub and the client's transition rule: sections told only for a changed text
// and only for their own keys, the refresh list told every time, lists that bound their size and
// tolerate removal while told, the connect section read through the hub, and every transition.

#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/DurezAnalytics/CoreStats/ConnectClientState.h"
#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Tests/LogCapture.h"

using namespace RazezAraruz::Analytics;

namespace
{
// Feeds configuration texts to a hub and records in local vectors and counters which callbacks
// ran, in what order and with what arguments. A text goes through DispatchConfigText, which
// compares it with the last one by hash, tells the section callbacks and then reports to the
// refresh list. The fixture owns one hub reference per test, taken at creation and given back in
// TearDown, so a test must balance any reference it adds. The transition table at the end needs no
// hub, since ValidateTransition works from its arguments alone.
class HubTest : public ::testing::Test
{
protected:
    void TearDown() override { hub->Release(); }
    ConfigCallbackHub* hub = ConfigCallbackHub::Create();
};

TEST_F(HubTest, AnUnchangedTextTellsOnlyTheRefreshList)
{
    std::vector<std::string> told;
    ConfigValue connect;
    hub->GetSectionCallbacks("connect").Add(
        [&](const char* key, JSONRead& reader, bool have)
        {
            // The suffix records the third argument, so "connect+" means the callback ran with it
            // true.
            told.push_back(std::string(key) + (have ? "+" : "-"));
            ReadConnectSection(reader, key, connect);
        });
    hub->GetSectionCallbacks("prefs").Add([&](const char* key, JSONRead&, bool) { told.push_back(key); });
    // No text below has an "absent" member, so this callback must stay silent; "other" is the
    // reverse case, a member without a listener.
    hub->GetSectionCallbacks("absent").Add([&](const char* key, JSONRead&, bool) { told.push_back(key); });
    std::vector<std::string> refreshes;
    hub->GetRefreshCallbacks().Add(
        [&](bool have, bool changed, int32_t code) {
            // An entry reads as the two flags, a colon and the code: "11:200" is have, changed and
            // code 200.
            refreshes.push_back(std::to_string(have) + std::to_string(changed) + ":" + std::to_string(code));
        });

    const std::string text = "{\"connect\":{\"protocol_version\":6},\"prefs\":{},\"other\":1}";
    EXPECT_TRUE(hub->DispatchConfigText(text, true, true, 200));
    EXPECT_EQ(told, (std::vector<std::string>{"connect+", "prefs"}));
    EXPECT_EQ(connect.protocolVersion, 6);
    EXPECT_FALSE(hub->DispatchConfigText(text, true, false, 304));
    EXPECT_EQ(told.size(), 2u) << "the same hash is not handed out again";
    // This text differs from the last one, yet the false second argument alone keeps it from the
    // sections.
    EXPECT_FALSE(hub->DispatchConfigText("{\"connect\":{}}", false, false, -1)) << "a failed read";
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(refreshes, (std::vector<std::string>{"11:200", "00:304", "00:-1"}));

    // Without this the next call would match the stored hash and tell nobody; with it both
    // listeners run again, taking the count from 2 to 4.
    hub->ClearLastContentHash();
    EXPECT_TRUE(hub->DispatchConfigText(text, true, false, 0));
    EXPECT_EQ(told.size(), 4u) << "a cleared hash hands the same text out again";
    // A text that is not an object is new but tells no section.
    EXPECT_TRUE(hub->DispatchConfigText("[1,2]", true, false, 0));
    EXPECT_TRUE(hub->DispatchConfigText("not json", true, false, 0));
    EXPECT_EQ(told.size(), 4u);
    // Six dispatches, six notices: the refresh list also hears of the failed read and of the two
    // texts without sections.
    EXPECT_EQ(refreshes.size(), 6u);
}

TEST_F(HubTest, ListsBoundTheirSizeAndTolerateRemovalWhileTold)
{
    ConfigCallbackList<BeforeFetchCallback>& list = hub->GetBeforeFetchCallbacks();
    std::vector<int> calls;
    // Declared ahead of the first callback, which captures it by reference and reads the id only
    // when told, after the assignment below.
    uint32_t second = 0;
    const uint32_t first = list.Add(
        [&]
        {
            calls.push_back(1);
            list.Remove(second);
            list.Add([&] { calls.push_back(9); });
        });
    second = list.Add([&] { calls.push_back(2); });
    list.Add([&] { calls.push_back(3); });
    hub->TellBeforeFetch();
    EXPECT_EQ(calls, (std::vector<int>{1, 3})) << "removed before its turn; the added one waits";
    // Three were added, one was removed and one was added during the call: 3 - 1 + 1.
    EXPECT_EQ(list.Count(), 3u);
    // The first callback has to go before the next round, or it would add yet another 9. Removing
    // the same id twice reports false.
    EXPECT_TRUE(list.Remove(first));
    EXPECT_FALSE(list.Remove(first));
    calls.clear();
    hub->TellBeforeFetch();
    EXPECT_EQ(calls, (std::vector<int>{3, 9}));

    ConfigCallbackList<RefreshCallback>& refresh = hub->GetRefreshCallbacks();
    for (size_t i = 0; i < kConfigCallbackListLimit; ++i)
        ASSERT_NE(refresh.Add([](bool, bool, int32_t) {}), 0u) << i;
    // 0 is the refusal value of Add, so a real registration id is never 0.
    EXPECT_EQ(refresh.Add([](bool, bool, int32_t) {}), 0u) << "the 129th is refused";
    EXPECT_EQ(refresh.Count(), kConfigCallbackListLimit);
}

TEST_F(HubTest, ADocumentNestedTooDeeplyIsNotHandedOut)
{
    int told = 0;
    hub->GetSectionCallbacks("connect").Add([&](const char*, JSONRead&, bool) { ++told; });
    // The harmless "connect" member stands before the deep one, so a hub that told sections while
    // still checking the depth would raise the count.
    std::string text = "{\"connect\":{},\"x\":";
    for (int i = 0; i < 70; ++i)
        text += "[";
    for (int i = 0; i < 70; ++i)
        text += "]";
    text += "}";
    LogCapture capture;
    // True says that the text was new, not that a section received it.
    EXPECT_TRUE(hub->DispatchConfigText(text, true, true, 200));
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(capture.Contains("nested too deeply"));
}

TEST_F(HubTest, ReferencesFreeTheHubAtTheLastRelease)
{
    // Creation already counts as one reference, and the test must end at 1 because TearDown makes
    // the last release.
    EXPECT_EQ(hub->GetReferenceCount(), 1);
    hub->AddRef();
    EXPECT_EQ(hub->GetReferenceCount(), 2);
    hub->Release();
    EXPECT_EQ(hub->GetReferenceCount(), 1);
}

TEST(ConnectClientStateTest, EveryTransition)
{
    struct Case
    {
        int32_t current, requested;
        bool remoteEnabled, configApplied, newSessionPending;
        // The state to enter, or -1 when the request leads to no change.
        int32_t result;
    };
    // The result can differ from the request. From 1, asking for 3 gives 2. From 4, asking for 3
    // gives 3 only in the row with the remote switch on, the configuration applied and no new
    // session pending; the other rows give 2. Requests outside the known states, 6 and -1, give
    // -1.
    const Case cases[] = {
        {0, 0, true, false, false, -1}, {0, 1, true, false, false, 1},  {0, 2, true, false, false, -1},
        {0, 3, true, false, false, -1}, {5, 1, true, false, false, 1},  {5, 4, true, false, false, -1},
        {5, 5, true, false, false, -1}, {1, 1, true, false, false, -1}, {1, 4, true, false, false, -1},
        {1, 3, true, false, false, 2},  {1, 2, true, false, false, 2},  {1, 5, true, false, false, 5},
        {1, 0, true, false, false, 0},  {2, 3, false, true, false, 4},  {2, 3, true, false, false, 3},
        {2, 4, false, false, false, 4}, {2, 5, true, false, false, 5},  {2, 2, true, false, false, -1},
        {4, 3, true, true, false, 3},   {4, 3, true, true, true, 2},    {4, 3, true, false, false, 2},
        {4, 3, false, false, true, 2},  {4, 5, true, false, false, 5},  {4, 2, true, false, false, 2},
        {3, 4, true, false, false, 4},  {3, 2, true, false, false, 2},  {3, 5, false, false, false, 5},
        {3, 3, true, true, false, -1},  {3, 6, true, true, false, -1},  {1, -1, true, true, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ValidateTransition(c.current, c.requested, c.remoteEnabled, c.configApplied, c.newSessionPending),
            c.result)
            << c.current << " -> " << c.requested;
}
} // namespace
