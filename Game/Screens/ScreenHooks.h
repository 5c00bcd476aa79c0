#pragma once
// What the screens ask of the game flow above them, as one table of functions the flow fills when its
// code starts (Game/Flow/GameRoot.cpp, at static initialisation), so the screens never include the
// flow. Sounds, level completion and the unlock-all switch come through the board's table
// (Game/Board/BoardHooks.h), which the flow fills the same way; what the screens hand back to the
// flow (a level chosen, a card picked, a swipe) are events the flow subscribes to.
//
// An entry left null answers as the flow does without a game root or a save system: no events to
// listen to, no last level, no save system, a portrait device without an inset, no running level,
// no next world, no add-card command, drags not inverted, developer mode left as it is.
//
// Threads: main thread only. The table is set before the engine runs; a test may set another and put
// the one it found back.

#include <cstdint>

#include "Game/Core/GameEvent.h"
#include "ScriptingRuntime/List.h"

namespace Game
{
struct Board;
struct CardData;
struct ConsoleCommand;
struct DevConsole;
struct LevelList;

// What the screens see of the running level's loader, read when asked (the values are not kept):
// each link may be missing.
struct RunningLoaderView
{
    scripting::Object* loader = nullptr; // null when no level runs
    GameEventOf<CardData*>* cardAdded = nullptr;
    GameEventOf<CardData*, bool>* cardRemoved = nullptr;   // with "immediately"
    GameEventOf<CardData*>* selectedCardChanged = nullptr; // null card when cleared
    GameEventOf<Board*>* levelLoaded = nullptr; // with the board just built
    GameEvent* historyChanged = nullptr;
    scripting::List<CardData*>* hand = nullptr;
    std::int32_t undoCount = -1; // -1 without an undo stack
};

struct ScreenHooks
{
    // The game root's event raised when every level is unlocked at once; null without a root.
    GameEvent* (*allLevelsUnlocked)() = nullptr;
    // The save system's event raised after its data is loaded again; null without one.
    GameEvent* (*saveLoaded)() = nullptr;
    // The save identifier of the last level played; null when none is stored or there is no save.
    scripting::String* (*lastLevel)() = nullptr;
    // Whether the game root holds a save system.
    bool (*hasSaveSystem)() = nullptr;
    // Whether the device is one of the landscape (tablet) class.
    bool (*isLandscape)() = nullptr;
    // Whether the device's screen has an inset.
    bool (*hasScreenInset)() = nullptr;
    // The running level's loader as the level session holds it.
    RunningLoaderView (*runningLoader)() = nullptr;
    // The world after the given one in the running loader's worlds; null for none.
    LevelList* (*nextWorld)(LevelList* world) = nullptr;
    // The console command that deals a card into the running level's hand, made for the console.
    ConsoleCommand* (*newAddCardCommand)(DevConsole* console) = nullptr;
    // The player's setting that inverts drags.
    bool (*invertDrag)() = nullptr;
    // Turns the game root's developer mode on.
    void (*enableDeveloperMode)() = nullptr;
};

const ScreenHooks& GetScreenHooks();
void SetScreenHooks(const ScreenHooks& hooks);

// The calls through the table, each answering as described above when its entry is null.
GameEvent* AllLevelsUnlockedEvent();
GameEvent* SaveLoadedEvent();
scripting::String* LastLevelPlayed();
bool HasSaveSystem();
bool IsLandscapeDevice();
bool HasScreenInset();
RunningLoaderView RunningLoader();
LevelList* NextWorldOf(LevelList* world);
ConsoleCommand* NewAddCardCommand(DevConsole* console);
bool IsDragInverted();
void EnableDeveloperMode();
// Whether the input kit asks for the click sound to be left out this frame (false without a kit).
bool ClickSoundSuppressed();
} // namespace Game
