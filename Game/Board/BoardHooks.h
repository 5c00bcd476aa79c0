#pragma once
// What the board model asks of the game flow above it, as one table of functions: the flow (the game
// root, the level session and its loader) fills it when its code starts (Game/Flow/GameRoot.cpp, at
// static initialisation), so the board never includes the flow. Each call below reads the table at
// the moment the board used to ask the game root, and the flow's entries look the root up then as
// before, so what is answered and the order of every effect (each sound on its frame) stay the flow's.
//
// An entry left null answers as the flow does without a game root or a running level: a sound does
// nothing, there is no game root, running board or console, a goal reached marks nothing solved, no level is
// completed in the save data and unlock-all is off. A program that links the board without the flow
// runs so.
//
// Threads: main thread only. The table is set before the engine runs; a test may set another and put
// the one it found back.

#include <cstdint>

namespace Game
{
struct Ball;
struct Board;
struct DevConsole;
struct LevelData;

// What the running level holds, as the game root's level session sees it: each link may be missing.
struct RunningLevelView
{
    bool hasGameRoot = false;
    bool hasLevel = false; // the session's level loader
    Board* board = nullptr;
    Ball* ball = nullptr;
};

struct BoardHooks
{
    // Plays or stops the game's sound of that index.
    void (*playSound)(std::int32_t index) = nullptr;
    void (*stopSound)(std::int32_t index) = nullptr;
    // The running level's board; null when there is none.
    Board* (*runningBoard)() = nullptr;
    // The game root, its level session's loader, and the loader's board and ball.
    RunningLevelView (*runningLevel)() = nullptr;
    // The ball has dropped into the goal: the running level is solved.
    void (*levelSolved)() = nullptr;
    // The game's developer console; null when the game has none.
    DevConsole* (*console)() = nullptr;
    // Whether the save data holds the level as completed.
    bool (*isLevelCompleted)(LevelData* level) = nullptr;
    // Whether the game's unlock-all switch is on.
    bool (*unlockAll)() = nullptr;
};

// The table in force: every entry null until the flow fills it.
const BoardHooks& GetBoardHooks();
void SetBoardHooks(const BoardHooks& hooks);

// The board's calls through the table, each answering as described above when its entry is null.
void PlayBoardSound(std::int32_t index);
void StopBoardSound(std::int32_t index);
Board* RunningBoard();
RunningLevelView RunningLevel();
void ReportLevelSolved();
DevConsole* RunningConsole();
bool IsLevelCompletedInSave(LevelData* level);
bool IsUnlockAllOn();
} // namespace Game
