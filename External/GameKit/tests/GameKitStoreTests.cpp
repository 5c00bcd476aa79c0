// The fake service's JSON store: kept across a restart of the kit, written whole after each
// change, and refused (the store left empty) for texts that are not a whole store.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

#include "GameKit/GameKit.h"

namespace
{
// The array has to be writable because mkdtemp replaces the six X characters in place and returns
// the same buffer. The name is unique, so tests running at the same time do not share a store
// file.
std::string TemporaryFolder()
{
    char pattern[] = "/tmp/gamekit-store-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

// Waits for the completion the kit's worker runs (a generous bound).
template <class Start>
bool Completes(Start start)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The flag is set and the notification sent under the mutex, so the waiter cannot return and
    // destroy these locals while notify_all is still running. The error pointer is ignored: a
    // completion that carries an error also counts as finished.
    start(
        [&](const gk::Error*)
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            done.notify_all();
        });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a completion that ran before the wait began, as well as spurious
    // wake-ups. The result is the flag itself, so it is false only when the bound runs out.
    return done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; });
}

class GameKitStore : public ::testing::Test
{
protected:
    void TearDown() override
    {
        gk::KitReset();
        // The file goes before the folder, because rmdir removes only an empty directory.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    void Start()
    {
        gk::KitSettings settings;
        settings.enabled = true;
        settings.storePath = path;
        gk::KitConfigure(settings);
        gk::LocalPlayer::Shared().SetAuthenticateHandler([](void*, const gk::Error*) {});
        gk::RunMainThreadWork();
        // A failed ASSERT here returns from Start alone; the test body that called it carries on.
        ASSERT_TRUE(gk::LocalPlayer::Shared().IsAuthenticated());
    }
    // Members are initialised in declaration order, so folder must stay above path, which is built
    // from it.
    std::string folder = TemporaryFolder();
    std::string path = folder + "/store.json";
};
} // namespace

TEST_F(GameKitStore, AchievementsAndScoresAreKeptAcrossARestart)
{
    Start();
    gk::Achievement progress;
    progress.identifier = "level.1";
    progress.percentComplete = 40.0;
    ASSERT_TRUE(Completes([&](gk::CompletionHandler h) { gk::ReportAchievements({progress}, h); }));
    gk::Score score;
    score.leaderboardIdentifier = "high";
    score.value = 77;
    ASSERT_TRUE(Completes([&](gk::CompletionHandler h) { gk::ReportScores({score}, h); }));

    // The second Start uses the same path, so the 40.0 and the 77 reported above have to survive
    // the reset to be found again.
    gk::KitReset();
    Start();
    gk::Achievement stored;
    ASSERT_TRUE(gk::GetStoredAchievement("level.1", stored));
    EXPECT_EQ(stored.percentComplete, 40.0);
    const std::string text = gk::StoreToJson();
    EXPECT_NE(text.find("\"high\""), std::string::npos) << text;
    EXPECT_NE(text.find("77"), std::string::npos) << text;
    EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1) << "no temporary file is left behind";
}

TEST_F(GameKitStore, TextsThatAreNotAWholeStoreAreRefused)
{
    // Both lists hold one complete entry, and several of the refused texts below change a single
    // field of it.
    const std::string good =
        R"({"achievements":[{"identifier":"a","percentComplete":5,"lastReportedDate":1}],)"
        R"("scores":[{"leaderboardIdentifier":"b","playerID":"p","value":3,"date":2}]})";
    ASSERT_TRUE(gk::StoreFromJson(good.data(), good.size()));
    EXPECT_NE(gk::StoreToJson().find("\"a\""), std::string::npos);
    // The cases go from no JSON at all, through a missing or mistyped list, to single bad fields:
    // a numeric identifier, a percentage of 500, a fractional score. The last one cuts the closing
    // "]}" off the good text.
    const std::string bad[] = {
        "",
        "not json",
        "[]",
        R"({"achievements":[]})",
        R"({"achievements":{},"scores":[]})",
        R"({"achievements":[{"identifier":7,"percentComplete":5,"lastReportedDate":1}],"scores":[]})",
        R"({"achievements":[{"identifier":"a","percentComplete":500,"lastReportedDate":1}],"scores":[]})",
        R"({"achievements":[],"scores":[{"leaderboardIdentifier":"b","playerID":"p","value":1.5,"date":2}]})",
        good.substr(0, good.size() - 2),
    };
    for (const std::string& text : bad)
    {
        EXPECT_FALSE(gk::StoreFromJson(text.data(), text.size())) << text;
        // The first pass starts with the entries of the good text loaded, so it shows that a
        // refusal also drops what was there before.
        EXPECT_EQ(gk::StoreToJson(), R"({"achievements":[],"scores":[]})") << "left empty after " << text;
    }
    std::string huge = good;
    // JSON allows trailing spaces, so the padded text is still well formed and only its length,
    // one byte above the limit, can get it refused.
    huge.resize(gk::kMaxStoreBytes + 1, ' ');
    EXPECT_FALSE(gk::StoreFromJson(huge.data(), huge.size()));
    EXPECT_FALSE(gk::StoreFromJson(nullptr, 0));
}

// A process that ends while the kit's worker lives (no reset) ends cleanly.
TEST(GameKitWorker, TheProcessEndsCleanlyWithTheWorkerRunning)
{
    // EXPECT_EXIT runs the block in a child process, so neither the configuration nor the exit
    // touches the test runner. The exit code must be 0, which a crash during shutdown would not
    // give.
    EXPECT_EXIT(
        {
            gk::KitSettings settings;
            settings.enabled = true;
            gk::KitConfigure(settings);
            gk::LoadPlayersForIdentifiers({"G:1"}, [](const std::vector<gk::Player>*, const gk::Error*) {});
            gk::WaitForWorkerIdle(60000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
