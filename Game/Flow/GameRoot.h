#pragma once
// The game root: the one object every part of the game reaches first, a SingletonBehaviour<GameRoot>:
// found or created through get_Instance (a game object "GameRoot" carrying it is made when none
// exists) and kept across scene loads. A second GameRoot that wakes while one is live logs a warning
// and destroys its game object. FindInstance answers the live instance without creating one
// (callers that skip when it is missing use it). The instance lives in the singleton base's managed
// statics, so the collector sees it; a destroyed instance reads as missing.
//
// It holds the game-wide services, made by EnsureInitialized (the first system registration does
// it): the save system (which reads the save file; a damaged one is set aside and the game starts
// fresh), the settings over it and the achievement reporter. The scene systems register in their
// slots (main menu, level session, scene loader): registering deactivates the system the slot held
// and then activates the new one. It also holds the audio volumes object (none in this build: the
// sounds are only counted, which tests read), the running behaviours, the developer-mode and
// unlock-all flags with their events (neither is stored) and the device's orientation set-up.
//
// Shutdown (also on the application-quit message and the root's destruction) ends the behaviours,
// disposes the save system and stops the mobile services when this root started them;
// ResetAndReload shuts down first, so the save system it replaces drops every late answer of the
// mobile services, then loads the active scene again; the next access initialises afresh.
//
// LevelSession is the level scene's root system: it registers itself with the root when it wakes,
// and its activation begins its children in order: the level loader, the layout, the game
// controller, the environment colours; its deactivation (on its destruction, or when another session
// replaces it) ends them last added first.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/SingletonBehaviour.h"
#include "Game/Flow/GameSystem.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct AchievementReporter;
struct DevConsole;
struct DevTools;
struct GameController;
struct GameplayLayout;
struct GameSettings;
struct LevelData;
struct LevelLoader;
struct LevelSession;
struct MainMenuSystem;
struct SaveSystem;
struct SceneLoader;
struct SubscriptionSet;

struct GameRoot : SingletonBehaviour<GameRoot>
{
    SCRIPTING_OBJECT(GameRoot, SingletonBehaviour<GameRoot>)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/GameRoot.members.inc"

    static constexpr const char* kGameObjectName = "GameRoot";
    static constexpr const char* kSavedGamesFolder = "SavedGames";
    // The marker of a landscape device in its generation's name.
    static constexpr const char* kLandscapeGenerationMarker = "iPad";
    static constexpr std::int32_t kPortraitOrientation = 1;
    static constexpr std::int32_t kAutoRotation = 5;

    bool get_ServicesInitialized()
    {
        return m_IsInitialized;
    }

    std::int32_t get_SoundRequests()
    {
        return m_SoundRequests;
    }
    std::int32_t get_LastSound()
    {
        return m_LastSound;
    }
    std::int32_t get_StopRequests()
    {
        return m_StopRequests;
    }
    std::int32_t get_LastStoppedSound()
    {
        return m_LastStoppedSound;
    }

    // True when the generation's enumeration name holds kLandscapeGenerationMarker.
    static bool IsLandscapeGeneration(std::int32_t generation);
};

inline SaveSystem* GameRoot::get_SaveSystem()
{
    return m_SaveSystem;
}
inline GameSettings* GameRoot::get_Settings()
{
    return m_Settings;
}
inline AchievementReporter* GameRoot::get_Achievements()
{
    return m_Achievements;
}
inline void GameRoot::set_LevelSession(LevelSession* system)
{
    SetLevelSession(system);
}
inline scripting::Object* GameRoot::get_AudioVolumes()
{
    return m_AudioVolumes;
}
inline bool GameRoot::get_DeveloperMode()
{
    return m_DeveloperMode;
}
inline GameEvent* GameRoot::get_DeveloperModeEnabled()
{
    return m_DeveloperModeEnabled;
}
inline bool GameRoot::get_UnlockAll()
{
    return m_UnlockAll;
}
inline void GameRoot::set_UnlockAll(bool value)
{
    m_UnlockAll = value;
}
inline GameEvent* GameRoot::get_AllLevelsUnlocked()
{
    return m_AllLevelsUnlocked;
}
inline bool GameRoot::get_IsLandscape()
{
    return m_IsLandscapeDevice;
}

struct LevelSession : GameSystem
{
    SCRIPTING_OBJECT(LevelSession, GameSystem)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LevelSession.members.inc"
};

inline LevelLoader* LevelSession::get_LevelLoader()
{
    return m_LevelLoader;
}
inline void LevelSession::set_LevelLoader(LevelLoader* loader)
{
    m_LevelLoader = loader;
}
inline GameController* LevelSession::get_GameController()
{
    return m_GameController;
}
inline EnvironmentColors* LevelSession::get_EnvironmentColors()
{
    return m_EnvironmentColors;
}
inline DevTools* LevelSession::get_DevTools()
{
    return m_DevTools;
}
inline GameplayLayout* LevelSession::get_Screens()
{
    return m_Screens;
}
inline scripting::Object* LevelSession::get_AudioVolumes()
{
    return m_AudioVolumes;
}
} // namespace Game
