/*
 * Holds the single table of functions through which screens query the game flow, and wraps each
 * entry in a call that tolerates a null pointer. Every wrapper reads the table anew, so a table
 * set later takes effect at the next call. ClickSoundSuppressed bypasses the table and asks the
 * input kit directly.
 */
#include "Game/Screens/ScreenHooks.h"

#include "InputKit/InputKit.h"

namespace Game
{
namespace
{
// Constant-initialised, so a filler running at static initialisation in any order finds it ready.
constinit ScreenHooks g_Hooks;
} // namespace

const ScreenHooks& GetScreenHooks()
{
    // This refers to the live table: to restore it later, copy it before calling SetScreenHooks.
    return g_Hooks;
}

void SetScreenHooks(const ScreenHooks& hooks)
{
    // The whole table is replaced, so entries left null in the argument also clear those set
    // before.
    g_Hooks = hooks;
}

GameEvent* AllLevelsUnlockedEvent()
{
    return g_Hooks.allLevelsUnlocked != nullptr ? g_Hooks.allLevelsUnlocked() : nullptr;
}

GameEvent* SaveLoadedEvent()
{
    return g_Hooks.saveLoaded != nullptr ? g_Hooks.saveLoaded() : nullptr;
}

scripting::String* LastLevelPlayed()
{
    return g_Hooks.lastLevel != nullptr ? g_Hooks.lastLevel() : nullptr;
}

bool HasSaveSystem()
{
    return g_Hooks.hasSaveSystem != nullptr && g_Hooks.hasSaveSystem();
}

bool IsLandscapeDevice()
{
    return g_Hooks.isLandscape != nullptr && g_Hooks.isLandscape();
}

bool HasScreenInset()
{
    return g_Hooks.hasScreenInset != nullptr && g_Hooks.hasScreenInset();
}

RunningLoaderView RunningLoader()
{
    // The default view has null links and an undo count of -1.
    return g_Hooks.runningLoader != nullptr ? g_Hooks.runningLoader() : RunningLoaderView();
}

LevelList* NextWorldOf(LevelList* world)
{
    return g_Hooks.nextWorld != nullptr ? g_Hooks.nextWorld(world) : nullptr;
}

ConsoleCommand* NewAddCardCommand(DevConsole* console)
{
    return g_Hooks.newAddCardCommand != nullptr ? g_Hooks.newAddCardCommand(console) : nullptr;
}

bool IsDragInverted()
{
    return g_Hooks.invertDrag != nullptr && g_Hooks.invertDrag();
}

void EnableDeveloperMode()
{
    if (g_Hooks.enableDeveloperMode != nullptr)
        g_Hooks.enableDeveloperMode();
}

bool ClickSoundSuppressed()
{
    inputkit::Kit& kit = inputkit::GetKit();
    return kit.IsReady() && kit.SuppressClickSound();
}
} // namespace Game
