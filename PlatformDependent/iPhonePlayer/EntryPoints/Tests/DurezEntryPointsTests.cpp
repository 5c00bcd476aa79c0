// The entry points before and after a start-up: nothing started means nothing done, however often
// they are called (the four steps themselves run as the player's process tests).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerStartUp.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(DurezEntryPoints, WithoutAStartUpTheyDoNothing)
{
    LogCapture capture;
    DurezShutdown();
    DurezShutdown();
    DurezProcessInput();
    DurezRunFrame();
    DurezHandleLowMemory();
    EXPECT_FALSE(DurezIsStarted());
    EXPECT_FALSE(DurezIsInputStarted());
    EXPECT_FALSE(DurezIsFirstSceneLoading());
    EXPECT_EQ(DurezFramesRun(), 0u);
    EXPECT_TRUE(capture.entries().empty());
}

int g_KeyboardShows = 0;
void CountKeyboardShow()
{
    ++g_KeyboardShows;
}

// A keyboard asked for any number of times before a repaint is shown once at that repaint, and a
// repaint with nothing asked for shows nothing.
TEST(DurezEntryPoints, KeyboardRequestsAreDeliveredOncePerRepaint)
{
    g_KeyboardShows = 0;
    EXPECT_FALSE(DurezDeliverKeyboardEvents(&CountKeyboardShow));
    QueueKeyboardShow();
    QueueKeyboardShow();
    EXPECT_TRUE(DurezDeliverKeyboardEvents(&CountKeyboardShow));
    EXPECT_EQ(g_KeyboardShows, 1);
    EXPECT_FALSE(DurezDeliverKeyboardEvents(&CountKeyboardShow));
    EXPECT_EQ(g_KeyboardShows, 1);
    // Without a handler the request is still taken, so a later handler is not shown a stale one.
    QueueKeyboardShow();
    EXPECT_TRUE(DurezDeliverKeyboardEvents(nullptr));
    EXPECT_FALSE(DurezDeliverKeyboardEvents(&CountKeyboardShow));
    EXPECT_EQ(g_KeyboardShows, 1);
}

TEST(DurezEntryPoints, StepsOutOfOrderAreRefused)
{
    LogCapture capture;
    DurezStartGraphics();
    DurezRequestFirstScene();
    DurezStartEngineWithoutGraphics(nullptr);
    EXPECT_EQ(capture.Count("DurezStartGraphics: the engine is not started"), 1u);
    EXPECT_EQ(capture.Count("DurezRequestFirstScene: graphics are not started"), 1u);
    EXPECT_EQ(capture.Count("DurezStartEngineWithoutGraphics: the runtime is not started"), 1u);
    EXPECT_FALSE(DurezIsStarted());
}

std::vector<std::string> g_ConsoleLines;
int g_ConsoleAnswer = 0;

int RecordConsoleLine(int, const char* format, va_list args)
{
    char line[256];
    std::vsnprintf(line, sizeof(line), format, args);
    g_ConsoleLines.emplace_back(line);
    return g_ConsoleAnswer;
}

// The application layer's console handler sees every line; its answer says whether the line also
// goes to standard output.
TEST(DurezEntryPoints, TheConsoleHandlerSeesEveryLineAndDecidesOnTheRest)
{
    DurezSetConsoleLogHandler(&RecordConsoleLine);
    for (int answer : {0, 1})
    {
        g_ConsoleAnswer = answer;
        ::testing::internal::CaptureStdout();
        PrintConsole("line %d of %s\n", answer, "the console");
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, answer == 0 ? "" : "line 1 of the console\n");
    }
    DurezSetConsoleLogHandler(nullptr);
    PrintConsole("after\n");
    EXPECT_EQ(g_ConsoleLines,
              (std::vector<std::string>{"line 0 of the console\n", "line 1 of the console\n"}));
    std::vector<std::string>().swap(g_ConsoleLines);
}

int g_FatalStatus = -1;

void RecordFatalExit(int status)
{
    g_FatalStatus = status;
}

// A step that fails prints its text, shuts down what was started and ends with status 1; here the
// exit is recorded instead, so the shut-down is seen to leave nothing running.
TEST(DurezEntryPoints, AFailedStepShutsDownAndExitsWithOne)
{
    PlayerStartOptions options;
    options.dataFolder = "/nonexistent/vantorel-entry-points/Data";
    options.hostBackend = "no such backend";
    DurezSetStartOptions(options);
    DurezSetFatalExit(&RecordFatalExit);
    const char* program[] = {"entry-points"};
    LogCapture capture;
    std::vector<std::string> systemLog;
    NSLogSetObserver([](const char* line, void* user)
                     { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                     &systemLog);
    DurezStartRuntime(1, program);
    NSLogSetObserver(nullptr, nullptr);
    // The build's identity reaches the system log first, even when the start-up then fails.
    ASSERT_FALSE(systemLog.empty());
    EXPECT_EQ(systemLog.front(), "Built from '2018.2/staging' branch, Version '2018.2.18f1 (5c1e0a7d93f2)', "
                                 "Build type 'Release', Scripting Backend 'ra2diz'");
    EXPECT_EQ(capture.Count("Built from"), 0u); // not the engine's log
    EXPECT_EQ(g_FatalStatus, 1);
    EXPECT_EQ(capture.Count("Player start-up failed at step 'host'"), 1u);
    EXPECT_EQ(capture.Count("DurezShutdown: shut down"), 1u);
    EXPECT_EQ(capture.Count("DurezStartRuntime: runtime started"), 0u);
    EXPECT_FALSE(DurezIsStarted());
    DurezShutdown(); // the second finds nothing
    EXPECT_EQ(capture.Count("DurezShutdown: shut down"), 1u);
    DurezSetFatalExit(nullptr);
}
} // namespace
