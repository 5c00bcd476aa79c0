#pragma once
// What the screens ask of the game flow above them, as one table of functions the flow fills when its
// code starts (Game/Flow/GameRoot.cpp, at static initialisation), so the screens never include the
// flow. Sounds, level completion and the unlock-all switch come through the board's table
// (Game/Board/BoardHooks.h), which the flow fills the same way; what the screens hand back to the
// flow (a level chosen, a card picked, a swipe) are events the flow subscribes to.
//
// An entry left null answers as the flow does without a game root or a save system: no events to
// listen to, no last level, no save system, a portrait device.
//
// Threads: main thread only. The table is set before the engine runs; a test may set another and put
// the one it found back.

namespace scripting
{
struct String;
}

namespace Game
{
struct GameEvent;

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
};

const ScreenHooks& GetScreenHooks();
void SetScreenHooks(const ScreenHooks& hooks);

// The calls through the table, each answering as described above when its entry is null.
GameEvent* AllLevelsUnlockedEvent();
GameEvent* SaveLoadedEvent();
scripting::String* LastLevelPlayed();
bool HasSaveSystem();
bool IsLandscapeDevice();
// Whether the input kit asks for the click sound to be left out this frame (false without a kit).
bool ClickSoundSuppressed();
} // namespace Game
