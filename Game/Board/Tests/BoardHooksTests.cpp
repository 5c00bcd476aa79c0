// The board's hooks: the board reaches the game flow above it only through its table. A recording
// table sees the board's sound steps and the goal step in the order they run; an empty table (a board
// without the flow) leaves every call answering as the flow does without a game root or a level.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/TimedStep.h"

namespace gametests
{
namespace
{
// What the recording table was asked, in order. Native and fixed-size: the collector never looks at
// it and it allocates nothing, so the test's memory labels end as they began.
struct AskedLog
{
    struct Entry
    {
        const char* what;
        std::int32_t index; // the sound's, -1 for the others
    };
    std::array<Entry, 16> entries{};
    std::size_t count = 0;

    void Record(const char* what, std::int32_t index = -1)
    {
        if (count < entries.size())
            entries[count++] = {what, index};
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < count; ++i)
            texts.push_back(entries[i].index < 0
                                ? std::string(entries[i].what)
                                : entries[i].what + (" " + std::to_string(entries[i].index)));
        return texts;
    }
};
AskedLog g_Asked;

void RecordPlay(std::int32_t index)
{
    g_Asked.Record("play", index);
}
void RecordStop(std::int32_t index)
{
    g_Asked.Record("stop", index);
}
Game::Board* RecordBoard()
{
    g_Asked.Record("board");
    return nullptr;
}
void RecordSolved()
{
    g_Asked.Record("solved");
}
Game::DevConsole* RecordConsole()
{
    g_Asked.Record("console");
    return nullptr;
}
bool RecordCompleted(Game::LevelData*)
{
    g_Asked.Record("completed");
    return true;
}
bool RecordUnlockAll()
{
    g_Asked.Record("unlock all");
    return false;
}

Game::BoardHooks RecordingHooks()
{
    Game::BoardHooks hooks;
    hooks.playSound = &RecordPlay;
    hooks.stopSound = &RecordStop;
    hooks.runningBoard = &RecordBoard;
    hooks.levelSolved = &RecordSolved;
    hooks.console = &RecordConsole;
    hooks.isLevelCompleted = &RecordCompleted;
    hooks.unlockAll = &RecordUnlockAll;
    return hooks;
}

// Puts a table in force for the test and the one it found (the flow's, in this program) back after,
// so the other tests of the process still run with the flow.
class BoardHooksTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        m_Found = Game::GetBoardHooks();
        g_Asked = AskedLog{};
    }
    void TearDown() override
    {
        Game::SetBoardHooks(m_Found);
        BoardTest::TearDown();
    }

    // The steps the board plans for a sound, a stopped sound and a goal reached (no ball, no goal
    // block: only the goal's report and its sound remain), one tick each: the first two finish in
    // their tick, the goal step does its work when it starts.
    static void RunBoardSteps()
    {
        Game::StepSequence* sequence = Game::StepSequence::New();
        sequence->Add(Game::SoundStep::New(207));
        sequence->Add(Game::StopSoundStep::New(218));
        Game::GoalStep* goal = Game::GoalStep::New(nullptr, nullptr);
        sequence->Add(goal);
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_FALSE(sequence->Tick());
        EXPECT_TRUE(goal->m_Started);
    }

    Game::BoardHooks m_Found;
};

TEST_F(BoardHooksTest, TheBoardAsksThroughTheTableInTheOrderItsStepsRun)
{
    Game::SetBoardHooks(RecordingHooks());
    RunBoardSteps();
    EXPECT_EQ(g_Asked.Texts(),
              (std::vector<std::string>{"play 207", "stop 218", "solved",
                                        "play " + std::to_string(Game::BlockSounds::kGoalDrop)}));

    g_Asked = AskedLog{};
    EXPECT_EQ(Game::RunningBoard(), nullptr);
    EXPECT_EQ(Game::RunningConsole(), nullptr);
    Game::LevelData* level = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelData>();
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(level));
    Track(level);
    EXPECT_TRUE(level->IsCompleted()) << "the save data's answer, as the table gives it";
    EXPECT_TRUE(level->IsUnlocked()) << "completed, after the unlock-all switch was asked";
    EXPECT_EQ(g_Asked.Texts(),
              (std::vector<std::string>{"board", "console", "completed", "unlock all", "completed"}));
}

TEST_F(BoardHooksTest, AnEmptyTableAnswersAsTheFlowDoesWithoutAGameRoot)
{
    Game::SetBoardHooks(Game::BoardHooks{});
    RunBoardSteps(); // the sounds and the solved report go nowhere; every step still starts
    EXPECT_EQ(Game::RunningBoard(), nullptr);
    EXPECT_EQ(Game::RunningConsole(), nullptr);
    EXPECT_FALSE(Game::IsLevelCompletedInSave(nullptr));
    EXPECT_FALSE(Game::IsUnlockAllOn());
}
} // namespace
} // namespace gametests
