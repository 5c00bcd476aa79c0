/*
 * Holds the one table of flow callbacks and forwards the board's calls through it. Each forwarder
 * reads the table afresh, so a table set by SetBoardHooks is in force at the next call.
 */
#include "Game/Board/BoardHooks.h"

namespace Game
{
namespace
{
// Constant-initialised (every entry null), so a filler running at static initialisation in any order
// finds it ready.
constinit BoardHooks g_Hooks;
} // namespace

// Gives a reference to the live table, not a snapshot: a caller that means to put it back must
// copy it before SetBoardHooks overwrites it.
const BoardHooks& GetBoardHooks()
{
    return g_Hooks;
}

void SetBoardHooks(const BoardHooks& hooks)
{
    g_Hooks = hooks;
}

void PlayBoardSound(std::int32_t index)
{
    if (g_Hooks.playSound != nullptr)
        g_Hooks.playSound(index);
}

void StopBoardSound(std::int32_t index)
{
    if (g_Hooks.stopSound != nullptr)
        g_Hooks.stopSound(index);
}

Board* RunningBoard()
{
    return g_Hooks.runningBoard != nullptr ? g_Hooks.runningBoard() : nullptr;
}

RunningLevelView RunningLevel()
{
    return g_Hooks.runningLevel != nullptr ? g_Hooks.runningLevel() : RunningLevelView();
}

void ReportLevelSolved()
{
    if (g_Hooks.levelSolved != nullptr)
        g_Hooks.levelSolved();
}

DevConsole* RunningConsole()
{
    return g_Hooks.console != nullptr ? g_Hooks.console() : nullptr;
}

bool IsLevelCompletedInSave(LevelData* level)
{
    return g_Hooks.isLevelCompleted != nullptr && g_Hooks.isLevelCompleted(level);
}

bool IsUnlockAllOn()
{
    return g_Hooks.unlockAll != nullptr && g_Hooks.unlockAll();
}
} // namespace Game
