// The mobile-services kit: answers a frame later in call order (a request from a callback waits for
// the next frame), saved games as files written atomically, refused names, injected failures, the
// absent mode, sign-in and its notification, achievements and the store-rating rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "MobileServices/MobileServices.h"

namespace
{
using mobileservices::Operation;
using mobileservices::SavedGameId;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Gives each test its own Services object and a new temporary folder, so neither kit state nor
// files carry over. The kit starts out uninitialized; a test calls Start when it wants it running.
class MobileServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mobileservices-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // Files returns a finished list, so nothing is deleted while the folder is being read.
        // rmdir works only on an empty folder, hence the order.
        for (const std::string& name : Files())
            ::unlink((m_Folder + "/" + name).c_str());
        ::rmdir(m_Folder.c_str());
    }

    void Start(bool signInSucceeds = true)
    {
        mobileservices::Config config;
        config.savedGamesFolder = m_Folder;
        config.signInSucceeds = signInSucceeds;
        // Low minimums let the rating test reach them with two launches and one event.
        config.rating.minimumLaunches = 2;
        config.rating.minimumSignificantEvents = 1;
        // The placeholder text tells a callback that never ran from one that reported success.
        std::string error = "unanswered";
        services.Initialize(config, [&](const std::string& e) { error = e; });
        services.Update();
        ASSERT_EQ(error, "");
    }
    // Opens the saved game and answers its id (0 on failure).
    SavedGameId Open(const std::string& name)
    {
        SavedGameId id = 0;
        services.OpenSavedGame(name, [&](const std::string& error, SavedGameId opened) {
            if (error.empty())
                id = opened;
        });
        // Update answers whatever is queued, so requests a test made before calling Open are
        // answered here too.
        services.Update();
        return id;
    }
    // readdir gives no fixed order, so comparing the list with a literal is reliable only for one
    // entry or none.
    Strings Files() const
    {
        Strings names;
        if (DIR* dir = ::opendir(m_Folder.c_str()))
        {
            while (dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
    // Reads the disk directly instead of through the kit, so a test can check what was really
    // stored. A missing file gives an empty text.
    std::string FileText(const std::string& name) const
    {
        std::ifstream in(m_Folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    mobileservices::Services services;
    std::string m_Folder;
};

TEST_F(MobileServicesTest, AnswersComeAFrameLaterInCallOrder)
{
    Start();
    const SavedGameId id = Open("progress");
    ASSERT_NE(id, 0);
    EXPECT_TRUE(services.IsOpen(id));
    Strings log;
    services.WriteSavedGame(id, Bytes{'h', 'i'}, [&](const std::string& e) { log.push_back("write " + e); });
    // The read is queued behind the write and answered in the same Update, so it already sees the
    // new bytes.
    services.ReadSavedGame(id, [&](const std::string& e, const Bytes& bytes) {
        log.push_back("read " + e + std::string(bytes.begin(), bytes.end()));
        // Asked from a callback: answered at the next frame.
        services.DeleteSavedGame("progress", [&](const std::string& d) { log.push_back("delete " + d); });
    });
    services.OpenSavedGame("other", [&](const std::string& e, SavedGameId) { log.push_back("open " + e); });
    EXPECT_TRUE(log.empty()) << "nothing is answered inside the request";
    services.Update();
    // Each entry is a label followed by the error text, so "write " with nothing after the blank
    // means success. "delete" is missing because it was asked while this batch ran.
    EXPECT_EQ(log, (Strings{"write ", "read hi", "open "}));
    EXPECT_EQ(services.PendingAnswers(), 1u);
    services.Update();
    EXPECT_EQ(log.back(), "delete ");
    EXPECT_FALSE(services.IsOpen(id)) << "deleting closes it";
    EXPECT_TRUE(Files().empty());
}

TEST_F(MobileServicesTest, WritesReplaceTheFileWhole)
{
    Start();
    const SavedGameId id = Open("slot");
    std::string error = "unanswered";
    // Joins the error and the size, so "0" means both no error and no bytes.
    services.ReadSavedGame(id, [&](const std::string& e, const Bytes& bytes) { error = e + std::to_string(bytes.size()); });
    services.Update();
    EXPECT_EQ(error, "0") << "a saved game never written reads empty";
    // The longer write goes first: a file overwritten in place without truncation would hold one
    // 'b' and then 99 'a' characters.
    services.WriteSavedGame(id, Bytes(100, 'a'), nullptr);
    services.WriteSavedGame(id, Bytes{'b'}, nullptr);
    services.Update();
    EXPECT_EQ(FileText("slot.save"), "b");
    EXPECT_EQ(Files(), (Strings{"slot.save"})) << "no temporary file stays behind";
}

TEST_F(MobileServicesTest, BadNamesAreRefusedAndNothingIsWritten)
{
    Start();
    // Several names break just one rule: "a/b" a forward slash, "x\\y" a backslash, and "a..b" two
    // dots in the middle of a harmless name.
    for (const char* name : {"", "a/b", "..", "a..b", "x\\y", "/etc/passwd"})
    {
        std::string openError, deleteError;
        services.OpenSavedGame(name, [&](const std::string& e, SavedGameId) { openError = e; });
        services.DeleteSavedGame(name, [&](const std::string& e) { deleteError = e; });
        services.Update();
        EXPECT_EQ(openError, mobileservices::kBadName) << name;
        EXPECT_EQ(deleteError, mobileservices::kBadName) << name;
    }
    EXPECT_TRUE(Files().empty());
    std::string error;
    // No open succeeded in this test, so no id can be valid. The name checks do not apply here;
    // the refusal comes from the id lookup.
    services.WriteSavedGame(12345, Bytes{'x'}, [&](const std::string& e) { error = e; });
    services.Update();
    EXPECT_EQ(error, mobileservices::kNotOpen);
}

TEST_F(MobileServicesTest, InjectedFailuresGiveTheirTextsAndKeepTheData)
{
    Start();
    const SavedGameId id = Open("slot");
    services.WriteSavedGame(id, Bytes{'o', 'k'}, nullptr);
    services.Update();

    struct Case
    {
        Operation operation;
        const char* text;
    };
    // The order matters little, because an injected failure has no effect beyond its text: after
    // the failed delete, the id is still open.
    const Case cases[] = {{Operation::kOpen, "open failed"},   {Operation::kRead, "read failed"},
                          {Operation::kWrite, "write failed"}, {Operation::kDelete, "delete failed"},
                          {Operation::kSignIn, "sign-in failed"}};
    for (const Case& c : cases)
    {
        services.InjectFailure(c.operation, c.text);
        std::string error;
        // The callbacks hold references to locals of this pass, so the Update below must run
        // before the pass ends.
        auto done = [&](const std::string& e) { error = e; };
        switch (c.operation)
        {
        case Operation::kOpen:
            services.OpenSavedGame("slot", [&](const std::string& e, SavedGameId) { error = e; });
            break;
        case Operation::kRead:
            services.ReadSavedGame(id, [&](const std::string& e, const Bytes&) { error = e; });
            break;
        case Operation::kWrite:
            // These bytes differ from the stored "ok", so a write that went through despite the
            // failure would show in the file check after the loop.
            services.WriteSavedGame(id, Bytes{'n', 'o'}, done);
            break;
        case Operation::kDelete:
            services.DeleteSavedGame("slot", done);
            break;
        // Only the sign-in case gets here; a new entry in the table needs its own case label.
        default:
            services.SignIn(done);
            break;
        }
        services.Update();
        EXPECT_EQ(error, c.text);
    }
    EXPECT_EQ(FileText("slot.save"), "ok");
    EXPECT_FALSE(services.IsSignedIn());
    // One use each: the next request succeeds.
    std::string error = "unanswered";
    // Works with the id from the start of the test, which also shows that the failed delete did
    // not close it.
    services.WriteSavedGame(id, Bytes{'n', 'e', 'w'}, [&](const std::string& e) { error = e; });
    services.Update();
    EXPECT_EQ(error, "");
    EXPECT_EQ(FileText("slot.save"), "new");
}

TEST_F(MobileServicesTest, TheAbsentKitAnswersEveryRequestWithItsText)
{
    // Start has not been called, so the requests below meet a kit that was never initialized.
    Strings errors;
    auto done = [&](const std::string& e) { errors.push_back(e); };
    services.OpenSavedGame("slot", [&](const std::string& e, SavedGameId) { errors.push_back(e); });
    services.ReadSavedGame(1, [&](const std::string& e, const Bytes&) { errors.push_back(e); });
    services.WriteSavedGame(1, Bytes{'x'}, done);
    services.DeleteSavedGame("slot", done);
    services.SignIn(done);
    services.ReportAchievement("world1", 100.0, done);
    services.Update();
    // The parentheses matter: they build six copies of the text, one for each request above.
    EXPECT_EQ(errors, Strings(6, mobileservices::kNotAvailable));
    EXPECT_FALSE(services.IsOpen(1));
    EXPECT_FALSE(services.ShowAchievements());
    EXPECT_FALSE(services.RequestRating());

    // A folder that is not there leaves the kit absent.
    mobileservices::Config config;
    // The parent folder exists but this entry does not, so stat fails and Initialize keeps the kit
    // uninitialized.
    config.savedGamesFolder = m_Folder + "/missing";
    std::string error;
    services.Initialize(config, [&](const std::string& e) { error = e; });
    services.Update();
    EXPECT_NE(error.find("is not a folder"), std::string::npos);
    EXPECT_FALSE(services.IsInitialized());

    // Shutting down with answers queued still answers them.
    Start();
    errors.clear();
    // Asked while the kit is running but answered after Shutdown. The check happens at answer
    // time, so the request gets the text of the absent kit.
    services.OpenSavedGame("slot", [&](const std::string& e, SavedGameId) { errors.push_back(e); });
    services.Shutdown();
    services.Update();
    EXPECT_EQ(errors, Strings{mobileservices::kNotAvailable});
}

TEST_F(MobileServicesTest, SignInNotifiesOnceAndAchievementsNeedIt)
{
    Start();
    int notified = 0;
    const std::int32_t handle = services.AddSignedInListener([&] { ++notified; });
    std::string error;
    // A valid identifier and percentage, so the missing sign-in is the only possible reason for
    // the refusal.
    services.ReportAchievement("world1", 100.0, [&](const std::string& e) { error = e; });
    services.Update();
    EXPECT_EQ(error, mobileservices::kNotSignedIn);
    EXPECT_FALSE(services.ShowAchievements());

    // Both requests wait in one batch. The first signs in and notifies; the second finds the
    // sign-in done and succeeds silently, so the count stays at 1.
    services.SignIn(nullptr);
    services.SignIn(nullptr);
    services.Update();
    EXPECT_TRUE(services.IsSignedIn());
    EXPECT_EQ(notified, 1);
    services.ReportAchievement("world1", 50.0, nullptr);
    services.ReportAchievement("world1", 20.0, nullptr); // progress never goes back
    // Only this report has a callback, so the error checked below can come from no other request
    // in the batch.
    services.ReportAchievement("bad", 101.0, [&](const std::string& e) { error = e; });
    services.Update();
    EXPECT_DOUBLE_EQ(services.AchievementPercent("world1"), 50.0);
    EXPECT_NE(error.find("percentage"), std::string::npos);
    EXPECT_TRUE(services.ShowAchievements());
    EXPECT_EQ(services.AchievementViewsShown(), 1);
    EXPECT_TRUE(services.RemoveSignedInListener(handle));

    // A separate instance with its own state: the sign-in above does not count here.
    mobileservices::Services refusing;
    mobileservices::Config config;
    config.savedGamesFolder = m_Folder;
    config.signInSucceeds = false;
    // Initialize takes effect at once, so SignIn may follow in the same frame, and one Update
    // answers both.
    refusing.Initialize(config, nullptr);
    refusing.SignIn([&](const std::string& e) { error = e; });
    refusing.Update();
    EXPECT_EQ(error, mobileservices::kNotSignedIn);
}

TEST_F(MobileServicesTest, TheRatingPromptFollowsItsRules)
{
    Start();
    EXPECT_FALSE(services.RatingRulesMet());
    services.RecordLaunch();
    services.RecordLaunch();
    // Two launches meet the minimum of 2, but 0 events miss the minimum of 1. The refusal leaves
    // the launches counted, so the single event recorded next is enough.
    EXPECT_FALSE(services.RequestRating()) << "no significant event yet";
    services.RecordSignificantEvent();
    EXPECT_TRUE(services.RequestRating());
    EXPECT_FALSE(services.RequestRating()) << "the counts start over after a prompt";
    services.RecordLaunch();
    services.RecordLaunch();
    services.RecordSignificantEvent();
    // The counts are at 2 and 1 again, so only this switch can explain the refusal that follows.
    services.SetRatingNeverAgain();
    EXPECT_FALSE(services.RequestRating());
    EXPECT_EQ(services.RatingPromptsShown(), 1);
}

// The engine's quit path can still reach the process's services from an exit handler, after the
// statics made since that handler was registered are gone (a scene's quit message sent while the
// process ends through exit()). The services outlive every handler: a shutdown, a listener and a
// query from the last handler run find them whole (a freed instance fails under the sanitizer, or
// as a crash, not as exit status 0).
void ShutDownTheServicesAtExit()
{
    // Runs while the process is exiting. Shutdown empties the listener list, so the handle added
    // next must be found for the removal to succeed.
    mobileservices::Services& services = mobileservices::GetServices();
    services.Shutdown();
    const std::int32_t handle = services.AddSignedInListener([] {});
    if (services.IsSignedIn() || !services.RemoveSignedInListener(handle))
        std::_Exit(3);
}

// Exit handlers and static destructors run in reverse order of registration. Registering the
// handler before the first GetServices call therefore makes it run after the cleanup of statics
// made later.
TEST(MobileServicesExitTest, AnExitHandlerRegisteredBeforeTheFirstUseFindsTheServicesWhole)
{
    // In this style the child process runs the test binary afresh, so the first use of the
    // services really happens after the handler is registered there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The listeners, the achievement and the injected failure give the containers contents, so
    // memory released too early would be touched by the handler. The child must end with code 0;
    // the handler's failure code is 3.
    EXPECT_EXIT(
        {
            std::atexit(&ShutDownTheServicesAtExit);
            mobileservices::Services& services = mobileservices::GetServices();
            services.AddSignedInListener([] {});
            services.AddSignedInListener([] {});
            services.ReportAchievement("first", 50.0, nullptr);
            services.InjectFailure(Operation::kSignIn, "refused", 2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
