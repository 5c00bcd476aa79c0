// The player-session tracker: the state rules, the 30-minute resume rule at its edge, elapsed time,
// new ids and their preference, the notices, and the preference wipe keeping both ids.

#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
struct Notice
{
    int32_t state;
    uint64_t sessionId;
    uint64_t elapsedMs;
    bool newSession;
};

class ConnectServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folders.Path().empty());
        m_Folders.UseAsUserFolders();
        PlayerPrefsDeleteAll();
        service.AddListener(
            [this](int32_t state, uint64_t id, uint64_t elapsed, bool fresh) {
                notices.push_back({state, id, elapsed, fresh});
            });
    }
    uint64_t StoredId() const
    {
        return std::stoull(PlayerPrefsGetString(core::string(kPlayerSessionIdPreference), "0").c_str());
    }

    TemporaryDirectory m_Folders{"connect-service"};
    uint64_t now = 1000;
    DurezConnectService service{[this] { return now; }};
    std::vector<Notice> notices;
};

TEST_F(ConnectServiceTest, OnlyAStartLeavesTheStoppedStateAndRepeatsDoNothing)
{
    for (int32_t state : {int32_t(kSessionStopped), int32_t(kSessionPaused), int32_t(kSessionResumed), 7, -1})
        service.SetSessionState(state);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(service.GetSessionId(), 0u);
    service.OnSceneLoaded(0);
    service.OnSceneLoaded(1);
    EXPECT_TRUE(notices.empty()) << "load modes other than 2 and 4 are ignored";
    service.OnSceneLoaded(4);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].state, kSessionStarted);
    EXPECT_TRUE(notices[0].newSession);
    EXPECT_NE(notices[0].sessionId, 0u);
    EXPECT_EQ(notices[0].sessionId >> 63, 0u) << "the top bit is clear";
    EXPECT_EQ(StoredId(), notices[0].sessionId);
    service.OnSceneLoaded(2);
    EXPECT_EQ(notices.size(), 1u) << "already started";
}

TEST_F(ConnectServiceTest, ThirtyMinutesOfPauseKeepTheSessionAndOneMoreMillisecondEndsIt)
{
    struct Case
    {
        uint64_t pauseMs;
        bool newSession;
    };
    for (const Case c : {Case{1800000, false}, Case{1800001, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.pauseMs);
        service.SetSessionState(kSessionStarted);
        const uint64_t first = service.GetSessionId();
        now += 5000;
        service.OnPlayerPause(true);
        EXPECT_EQ(service.GetSessionElapsedMs(), 5000u);
        now += c.pauseMs;
        EXPECT_EQ(service.GetSessionElapsedMs(), 5000u) << "a pause does not count";
        service.OnPlayerPause(false);
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().state, kSessionResumed);
        EXPECT_EQ(notices.back().newSession, c.newSession);
        EXPECT_EQ(service.GetSessionId() != first, c.newSession);
        EXPECT_EQ(notices.back().elapsedMs, c.newSession ? 0u : 5000u);
        now += 250;
        EXPECT_EQ(service.GetSessionElapsedMs(), c.newSession ? 250u : 5250u);
        EXPECT_EQ(StoredId(), service.GetSessionId());
        service.OnPlayerQuit();
        EXPECT_EQ(notices.back().state, kSessionStopped);
        EXPECT_EQ(notices.back().elapsedMs, c.newSession ? 250u : 5250u);
        EXPECT_EQ(service.GetSessionElapsedMs(), notices.back().elapsedMs);
    }
}

TEST_F(ConnectServiceTest, EveryStartDrawsANewId)
{
    std::vector<uint64_t> ids;
    for (int i = 0; i < 3; ++i)
    {
        service.SetSessionState(kSessionStarted);
        ids.push_back(service.GetSessionId());
        service.SetSessionState(kSessionStopped);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(StoredId(), ids[2]);
}

TEST_F(ConnectServiceTest, AWipeKeepsBothIds)
{
    service.SetSessionState(kSessionStarted);
    const uint64_t id = service.GetSessionId();
    PlayerPrefsSetString(core::string(kCloudUserIdPreference), "user-1");
    PlayerPrefsSetString("other", "gone");
    service.OnPreferencesWipe(false);
    PlayerPrefsDeleteAll();
    service.OnPreferencesWipe(true);
    EXPECT_EQ(StoredId(), id);
    EXPECT_STREQ(PlayerPrefsGetString(core::string(kCloudUserIdPreference), "").c_str(), "user-1");
    EXPECT_FALSE(PlayerPrefsHasKey("other"));

    // Nothing to keep: nothing written back.
    PlayerPrefsDeleteAll();
    service.OnPreferencesWipe(false);
    service.OnPreferencesWipe(true);
    EXPECT_FALSE(PlayerPrefsHasKey(core::string(kCloudUserIdPreference)));
    EXPECT_FALSE(PlayerPrefsHasKey(core::string(kPlayerSessionIdPreference)));
}
} // namespace
