// The headless mobile services: saved games under the persistent data folder, answered by the host
// loop at the start of the next frame, in call order; a folder that cannot be made.
#include "PlatformDependent/Linux/Backends/Headless/HeadlessMobileServices.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{

struct Script
{
    std::vector<std::string> log;
    int frame = 0;
};

// Frame 0 asks to open, write and read; the answers are logged with the frame they arrive in.
void Frame(void* userData)
{
    Script& script = *static_cast<Script*>(userData);
    const int frame = script.frame++;
    mobileservices::Services& services = mobileservices::GetServices();
    if (frame != 1)
        return;
    services.OpenSavedGame("game", [&script](const std::string& error, mobileservices::SavedGameId id) {
        script.log.push_back("open " + error + " in " + std::to_string(script.frame));
        mobileservices::GetServices().WriteSavedGame(id, {'s', 'a', 'v', 'e'}, [&script](const std::string& e) {
            script.log.push_back("write " + e + " in " + std::to_string(script.frame));
        });
    });
    services.SignIn([&script](const std::string& error) { script.log.push_back("sign-in " + error); });
}

class HeadlessMobileServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first run of a file-writing frame in the process leaves one process-lifetime block
        // (later runs in the same process leave none, see --gtest_repeat), so this label is not
        // compared per test.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ClearHostLoopStopRequest();
        m_Clock.Install();
        char pattern[] = "/tmp/headless-services-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        StopHeadlessMobileServices();
        DeliverMobileServiceAnswers();
        ::unlink((m_Folder + "/SavedGames/game.save").c_str());
        ::rmdir((m_Folder + "/SavedGames").c_str());
        ::rmdir(m_Folder.c_str());
    }
    VirtualClock m_Clock;
    std::string m_Folder;
};

TEST_F(HeadlessMobileServicesTest, SavedGamesAreAnsweredAtTheNextFrame)
{
    ASSERT_TRUE(StartHeadlessMobileServices(m_Folder, HeadlessServiceSettings{}));
    Script script;
    HostLoopOptions options;
    options.frame = &Frame;
    options.userData = &script;
    options.frameCount = 4;
    options.virtualClock = &m_Clock;
    RunHostLoop(options);
    // Asked in frame 1: answered before frame 2 runs (the script's counter reads 2); the write asked
    // from the open's answer comes a frame later again.
    EXPECT_EQ(script.log, (std::vector<std::string>{"open  in 2", "sign-in ", "write  in 3"}));
    struct stat info{};
    ASSERT_EQ(::stat((m_Folder + "/SavedGames/game.save").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);
    EXPECT_TRUE(mobileservices::GetServices().IsSignedIn());
}

TEST_F(HeadlessMobileServicesTest, AFolderThatCannotBeMadeIsReported)
{
    LogCapture capture;
    EXPECT_FALSE(StartHeadlessMobileServices(m_Folder + "/missing/deeper", HeadlessServiceSettings{}));
    EXPECT_EQ(capture.Count("cannot be made"), 1u);
    EXPECT_FALSE(StartHeadlessMobileServices("", HeadlessServiceSettings{}));
    EXPECT_FALSE(mobileservices::GetServices().IsInitialized());
}
} // namespace
