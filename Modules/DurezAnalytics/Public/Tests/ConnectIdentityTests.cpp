// The connect client's clocks and cloud user id: the time stamps against the system clock, the
// local offset under fixed zones, and the user id from the cache, the preference, the legacy file
// (replacing a zero id) or a new GUID.

#include "Modules/DurezAnalytics/CoreStats/ConnectIdentity.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::Analytics;

namespace
{
uint64_t SystemMs()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_usec) / 1000;
}

TEST(ConnectClock, TimeStampsFollowTheSystemClockAndNeverGoBack)
{
    const uint64_t before = SystemMs();
    const uint64_t first = NowMs();
    const uint64_t second = NowMs();
    const uint64_t after = SystemMs();
    EXPECT_LE(first, second);
    // The base is read once; allow a generous second for the clocks' different readings.
    EXPECT_GE(first + 1000, before);
    EXPECT_LE(second, after + 1000);
}

TEST(ConnectClock, TheLocalOffsetIsNegativeEastOfUtc)
{
    const char* previous = ::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    struct Case
    {
        const char* zone;
        int32_t offset;
    };
    for (const Case c : {Case{"UTC0", 0}, Case{"EAST-2", -7200000}, Case{"WEST+5:30", 19800000}})
    {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(LocalTimeOffsetMs(), c.offset) << c.zone;
    }
    if (previous != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

class CloudUserIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folders.Path().empty());
        folders.UseAsUserFolders();
        PlayerPrefsDeleteAll();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PlayerSettings::RegisterPlayerSettingsClass());
        InitializeAllRuntimeTypes();
        player = static_cast<PlayerSettings*>(ProduceObjectFromType(
            nullptr, PlayerSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(player, nullptr);
        player->cloudProjectId = "proj";
        SetManagerInContext(kManagerPlayerSettings, player);
    }
    void TearDown() override
    {
        ClearManagerContext();
        if (player != nullptr)
            DeleteObjectInternal(player);
        DestroyObjectTablesAndTypeRegistry();
    }
    void WriteLegacy(const std::string& text)
    {
        const std::string folder = folders.Path() + "/data/vantorel/Durez/proj/Analytics";
        std::filesystem::create_directories(folder);
        folders.Write("data/vantorel/Durez/proj/Analytics/values", text);
    }
    std::string Stored() const
    {
        return PlayerPrefsGetString(core::string(kCloudUserIdPreference), core::string()).c_str();
    }

    TemporaryDirectory folders{"cloud-user-id"};
    PlayerSettings* player = nullptr;
};

TEST_F(CloudUserIdTest, TheCacheAndThePreferenceComeFirst)
{
    core::string cache("cached");
    PlayerPrefsSetString(core::string(kCloudUserIdPreference), "stored");
    EXPECT_STREQ(ResolveCloudUserId(cache).c_str(), "cached");
    cache.clear();
    EXPECT_STREQ(ResolveCloudUserId(cache).c_str(), "stored");
    EXPECT_STREQ(cache.c_str(), "stored");
    PlayerPrefsSetString(core::string(kCloudUserIdPreference), "changed");
    EXPECT_STREQ(ResolveCloudUserId(cache).c_str(), "stored") << "cached for the client's life";
}

TEST_F(CloudUserIdTest, AZeroOrMissingIdIsReplacedByTheLegacyOne)
{
    WriteLegacy("{\"userid\":\"legacy-7\"}");
    for (const char* start : {"00000000000000000000000000000000", ""})
    {
        PlayerPrefsSetString(core::string(kCloudUserIdPreference), start);
        core::string cache;
        EXPECT_STREQ(ResolveCloudUserId(cache).c_str(), "legacy-7") << start;
        EXPECT_EQ(Stored(), "legacy-7");
    }
    // A near-zero id is an id of its own.
    PlayerPrefsSetString(core::string(kCloudUserIdPreference), "0000000000000000000000000000000");
    core::string cache;
    EXPECT_STREQ(ResolveCloudUserId(cache).c_str(), "0000000000000000000000000000000");
}

TEST_F(CloudUserIdTest, WithoutAnyIdANewOneIsDrawnAndStored)
{
    core::string cache;
    const std::string first = ResolveCloudUserId(cache).c_str();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, "00000000000000000000000000000000");
    EXPECT_EQ(Stored(), first);
    PlayerPrefsDeleteAll();
    core::string other;
    EXPECT_NE(std::string(ResolveCloudUserId(other).c_str()), first);
}
} // namespace
