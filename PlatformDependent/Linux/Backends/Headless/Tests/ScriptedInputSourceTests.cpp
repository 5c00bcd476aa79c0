// The scripted input source: queued frames reach the input kit one per host-loop frame (an empty
// frame when the queue runs dry), the queue's bound, the absent kit, and the kit's messages in the
// engine's log.
#include "PlatformDependent/Linux/Backends/Headless/ScriptedInputSource.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Backends/Headless/HostLoop.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/LogCapture.h"

namespace
{
// The kit's built-in map is a table made once for the process: made before the first test, so the
// per-test memory comparison does not count it.
[[maybe_unused]] const inputkit::ActionMap& g_DefaultMap = inputkit::DefaultActionMap();

// One text per frame that ran, so the length of the list also shows how many frames the loop gave.
struct Seen
{
    std::vector<std::string> frames;
};

// The loop's frame callback. It runs after the loop has fed the kit, so the text shows the input
// of this very frame. std::to_string writes six decimals, hence "0.500000" for an axis at 0.5.
void ReadKit(void* userData)
{
    inputkit::Kit& kit = inputkit::GetKit();
    // The absent kit may have no player list, and the null check turns that into "no player".
    inputkit::Player* player = kit.Players() != nullptr ? kit.Players()->GetPlayer(0) : nullptr;
    std::string text;
    if (player == nullptr)
        text = "no player";
    else
        text = std::string(player->GetButtonDown("Confirm") ? "confirm " : "") +
               (player->GetButton("Confirm") ? "held " : "") + std::to_string(player->GetAxis("MoveHorizontal")) +
               " pointer " + (kit.Pointer().held ? "down" : "up");
    static_cast<Seen*>(userData)->frames.push_back(text);
}

class ScriptedInputSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stop request left pending by an earlier test would end Run before its first frame.
        ClearHostLoopStopRequest();
        m_Clock.Install();
    }
    // This also drops queued frames, so each test starts with an empty queue and no kit.
    void TearDown() override { UninstallScriptedInputKit(); }

    std::vector<std::string> Run(uint64_t frames)
    {
        Seen seen;
        HostLoopOptions options;
        options.frame = &ReadKit;
        options.userData = &seen;
        options.frameCount = frames;
        options.virtualClock = &m_Clock;
        RunHostLoop(options);
        return seen.frames;
    }
    VirtualClock m_Clock;
};

TEST_F(ScriptedInputSourceTest, QueuedFramesReachTheKitOnePerFrame)
{
    InstallScriptedInputKit("");
    inputkit::FrameInput press;
    press.buttonsDown = {"Confirm"};
    press.axes = {{"MoveHorizontal", 0.5f}};
    press.pointerPressed = true;
    ASSERT_TRUE(QueueScriptedInputFrame(press));
    ASSERT_TRUE(QueueScriptedInputFrame(press));
    EXPECT_EQ(QueuedScriptedInputFrames(), 2u);
    // Two queued frames, three run. The second names Confirm again while it is already down, so it
    // reads as held but not as newly pressed. The third finds the queue empty and gets the idle
    // frame, which releases the button, the axis and the pointer.
    const std::vector<std::string> frames = Run(3);
    EXPECT_EQ(frames, (std::vector<std::string>{"confirm held 0.500000 pointer down", "held 0.500000 pointer down",
                                                "0.000000 pointer up"}));
    EXPECT_EQ(QueuedScriptedInputFrames(), 0u);
}

TEST_F(ScriptedInputSourceTest, TheAbsentKitTakesNothingAndTheQueueIsBounded)
{
    // No kit is installed yet: the feed reports false, and the loop still runs its frame.
    EXPECT_FALSE(FeedScriptedInputFrame());
    EXPECT_EQ(Run(1), (std::vector<std::string>{"no player"}));

    InstallScriptedInputKit("", 1);
    LogCapture capture;
    // No loop runs here, so nothing is taken out: all 4096 frames stay waiting and the next one
    // meets the bound.
    for (size_t i = 0; i < kMaxQueuedInputFrames; ++i)
        ASSERT_TRUE(QueueScriptedInputFrame(inputkit::FrameInput{}));
    EXPECT_FALSE(QueueScriptedInputFrame(inputkit::FrameInput{}));
    EXPECT_EQ(capture.Count("the frame is refused"), 1u);
    ClearScriptedInputFrames();
    EXPECT_EQ(QueuedScriptedInputFrames(), 0u);
}

TEST_F(ScriptedInputSourceTest, TheKitsMessagesGoToTheEngineLog)
{
    // Capturing starts before the install because the refusal is logged during it.
    LogCapture capture;
    InstallScriptedInputKit("{ \"actions\": [ oops ] }");
    EXPECT_EQ(capture.Count("the action map was refused (line 1"), 1u);
    // A refused map does not leave the kit absent: player 0 still exists.
    inputkit::Player* player = inputkit::GetKit().Players()->GetPlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->GetButtonDown("Missing"));
    // Asked twice, reported once: an unknown action answers false each time, but the log keeps a
    // single message.
    EXPECT_FALSE(player->GetButtonDown("Missing"));
    EXPECT_EQ(capture.Count("no action \"Missing\""), 1u);
}
} // namespace
