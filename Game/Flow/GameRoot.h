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

    GameEvent* m_DeveloperModeEnabled;
    GameEvent* m_AllLevelsUnlocked;
    SaveSystem* m_SaveSystem;
    GameSettings* m_Settings;
    AchievementReporter* m_Achievements;
    MainMenuSystem* m_MainMenuSystem;
    LevelSession* m_LevelSession;
    SceneLoader* m_SceneLoader;
    scripting::Object* m_AudioVolumes; // the attached AudioVolumes (sounds are also counted)
    bool m_IsInitialized;
    bool m_DeveloperMode;
    bool m_IsLandscapeDevice;
    scripting::List<EventBehaviour*>* m_Behaviours;
    bool m_UnlockAll; // while set, every level counts as unlocked
    SubscriptionSet* m_Subscriptions;
    std::int32_t m_SoundRequests; // PlaySound calls, counted whether or not a sound could play
    std::int32_t m_LastSound;     // the index of the last PlaySound, -1 before the first
    std::int32_t m_StopRequests;
    std::int32_t m_LastStoppedSound;
    std::int32_t m_Reloads;       // ResetAndReload calls
    bool m_StartedMobileServices; // this root started the mobile services (and stops them)

    static constexpr const char* kGameObjectName = "GameRoot";
    static constexpr const char* kSavedGamesFolder = "SavedGames";
    // The marker of a landscape device in its generation's name.
    static constexpr const char* kLandscapeGenerationMarker = "iPad";
    static constexpr std::int32_t kPortraitOrientation = 1;
    static constexpr std::int32_t kAutoRotation = 5;

    void Construct();
    // get_Instance (found or created; a created root runs Initialize), FindInstance (never creates)
    // and Awake (a second root destroys itself) are the singleton base's.
    void OnDestroy();
    void OnApplicationQuit();

    // Makes the services once; answers true.
    bool EnsureInitialized();
    bool get_ServicesInitialized() { return m_IsInitialized; }
    void Shutdown();
    void Quit();
    void ResetAndReload();
    void EraseProgressAndReload();

    SaveSystem* get_SaveSystem() { return m_SaveSystem; }
    GameSettings* get_Settings() { return m_Settings; }
    AchievementReporter* get_Achievements() { return m_Achievements; }
    // The systems when they are live, else null.
    MainMenuSystem* get_MainMenuSystem();
    LevelSession* get_LevelSession();
    SceneLoader* get_SceneLoader();
    void SetMainMenuSystem(MainMenuSystem* system);
    void SetLevelSession(LevelSession* system);
    void SetSceneLoader(SceneLoader* system);
    void set_LevelSession(LevelSession* system) { SetLevelSession(system); }
    scripting::Object* get_AudioVolumes() { return m_AudioVolumes; }
    void SetAudioVolumes(scripting::Object* volumes);

    scripting::List<EventBehaviour*>* get_Behaviours();
    void AddBehaviour(EventBehaviour* behaviour);
    void RemoveBehaviour(EventBehaviour* behaviour, bool keep);
    void RemoveAllBehaviours();

    bool get_DeveloperMode() { return m_DeveloperMode; }
    GameEvent* get_DeveloperModeEnabled() { return m_DeveloperModeEnabled; }
    void EnableDeveloperMode();
    bool get_UnlockAll() { return m_UnlockAll; }
    void set_UnlockAll(bool value) { m_UnlockAll = value; }
    GameEvent* get_AllLevelsUnlocked() { return m_AllLevelsUnlocked; }
    void UnlockAllLevels();
    bool get_IsLandscape() { return m_IsLandscapeDevice; }
    // The haptics switch (HapticFeedback.Enabled), kept here for the options and tests.
    bool get_HapticsEnabled();
    void set_HapticsEnabled(bool value);

    std::int32_t get_SoundRequests() { return m_SoundRequests; }
    std::int32_t get_LastSound() { return m_LastSound; }
    std::int32_t get_StopRequests() { return m_StopRequests; }
    std::int32_t get_LastStoppedSound() { return m_LastStoppedSound; }
    void PlaySound(std::int32_t index);
    void StopSound(std::int32_t index);
    // Static forms over FindInstance: nothing when there is no game root.
    static void PlaySoundIndex(std::int32_t index);
    static void StopSoundIndex(std::int32_t index);

    // The device presents itself as a tablet: its device generation's name marks one (the model
    // string plays no part).
    static bool IsLandscapeDevice();
    // True when the generation's enumeration name holds kLandscapeGenerationMarker.
    static bool IsLandscapeGeneration(std::int32_t generation);
    // The device's screen has an inset (its generation or its model says so).
    static bool HasScreenInset();
};

struct LevelSession : GameSystem
{
    SCRIPTING_OBJECT(LevelSession, GameSystem)

    LevelLoader* m_LevelLoader;
    GameController* m_GameController;
    EnvironmentColors* m_EnvironmentColors;
    DevTools* m_DevTools;
    GameplayLayout* m_Screens;
    scripting::Object* m_AudioVolumes;

    LevelLoader* get_LevelLoader() { return m_LevelLoader; }
    void set_LevelLoader(LevelLoader* loader) { m_LevelLoader = loader; }
    GameController* get_GameController() { return m_GameController; }
    EnvironmentColors* get_EnvironmentColors() { return m_EnvironmentColors; }
    DevTools* get_DevTools() { return m_DevTools; }
    GameplayLayout* get_Screens() { return m_Screens; }
    scripting::Object* get_AudioVolumes() { return m_AudioVolumes; }
    // The developer console of the session's tools, else the host's console (null when there is
    // neither).
    DevConsole* get_Console();
    // Puts the console into the session's tools (made when missing).
    void set_Console(DevConsole* console);
    // Takes the level loader found on its game object or below when none is set, then registers with
    // the game root (which activates it).
    void Awake();
    // Deactivates itself (its children end) and leaves the root's slot when it holds it.
    void OnDestroy();
    void OnActivateBody();

    // The running level's loader through the game root (null when any link is missing).
    static LevelLoader* RunningLoader();
    // The game's console through the game root (null when there is none).
    static DevConsole* RunningConsole();
    // The console a host runs beside the game (a player's console on its standard input): every
    // session whose tools hold no console of their own uses it. Null takes it away.
    static DevConsole* get_HostConsole();
    static void set_HostConsole(DevConsole* console);
};
} // namespace Game
