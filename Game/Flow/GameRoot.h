#pragma once
// The game root and the running level's session, in their least form: what the board model reaches.
// The board reaches them only through its hooks (Game/Board/BoardHooks.h): sounds, the running board,
// the console, a solved level and the save data. GameRoot.cpp fills that table, and the haptics query
// of HapticFeedback, when the flow's code starts.
//
// GameRoot is the game's central singleton behaviour, found or created through get_Instance (a game
// object "GameRoot" carrying it is made, and kept across scene loads, when none exists). The
// instance reference lives in the class's managed static, so the collector sees it; a destroyed
// instance reads as missing and the scene is searched again. A second GameRoot that wakes while one
// is live logs a warning and destroys itself. FindInstance answers the live instance without
// creating one (callers that "skip when missing" use it).
//
// It holds the save data (completed levels in memory), the unlock-all switch, the haptics setting
// (off by default) and the audio volumes object (none in this build: PlaySound and StopSound then
// only count the request, which tests read through get_SoundRequests and get_LastSound).
//
// LevelSession is the running level's behaviour: it holds the level loader (null before a level is
// loaded) and the developer console (null when the game has none: nothing is then registered).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/List.h"

namespace Game
{
struct DevConsole;
struct LevelData;
struct LevelLoader;
struct LevelSession;

// The completed-levels record of the save data, kept in memory. A level's key is its object name.
struct SaveData : scripting::Object
{
    SCRIPTING_OBJECT(SaveData, scripting::Object)

    scripting::List<scripting::String*>* m_CompletedLevels;

    static SaveData* New();
    void Construct();
    // False for a null (or destroyed) level; true when the level's key is stored.
    bool IsLevelCompleted(LevelData* level);
    // Stores the level's key once; a null level is ignored.
    void MarkCompleted(LevelData* level);
    std::int32_t get_CompletedCount();
};

struct GameRoot : GameBehaviour
{
    SCRIPTING_OBJECT(GameRoot, GameBehaviour)

    SaveData* m_SaveData;
    bool m_UnlockAll;
    bool m_HapticsEnabled;
    scripting::Object* m_AudioVolumes; // none in this build: sounds do nothing
    LevelSession* m_LevelSession;
    std::int32_t m_SoundRequests; // PlaySound calls, counted whether or not a sound could play
    std::int32_t m_LastSound;     // the index of the last PlaySound, -1 before the first
    std::int32_t m_StopRequests;
    std::int32_t m_LastStoppedSound;

    static constexpr const char* kGameObjectName = "GameRoot";

    void Construct();
    // Found or created (SingletonBehaviour.get_Instance); null only when creation failed (logged).
    static GameRoot* get_Instance();
    // The live instance, or null; never creates one.
    static GameRoot* FindInstance();

    void Awake();
    void OnDestroy();
    // The session when it is live, else null.
    LevelSession* get_LevelSession();
    void set_LevelSession(LevelSession* session) { m_LevelSession = session; }
    SaveData* get_SaveData() { return m_SaveData; }
    bool get_UnlockAll() { return m_UnlockAll; }
    void set_UnlockAll(bool value) { m_UnlockAll = value; }
    bool get_HapticsEnabled() { return m_HapticsEnabled; }
    void set_HapticsEnabled(bool value) { m_HapticsEnabled = value; }
    std::int32_t get_SoundRequests() { return m_SoundRequests; }
    std::int32_t get_LastSound() { return m_LastSound; }
    std::int32_t get_StopRequests() { return m_StopRequests; }
    std::int32_t get_LastStoppedSound() { return m_LastStoppedSound; }

    void PlaySound(std::int32_t index);
    void StopSound(std::int32_t index);
    // Static forms over FindInstance: nothing when there is no game root.
    static void PlaySoundIndex(std::int32_t index);
    static void StopSoundIndex(std::int32_t index);
};

struct LevelSession : GameBehaviour
{
    SCRIPTING_OBJECT(LevelSession, GameBehaviour)

    LevelLoader* m_LevelLoader;
    DevConsole* m_Console;

    LevelLoader* get_LevelLoader() { return m_LevelLoader; }
    void set_LevelLoader(LevelLoader* loader) { m_LevelLoader = loader; }
    DevConsole* get_Console() { return m_Console; }
    void set_Console(DevConsole* console) { m_Console = console; }
    // Registers itself with the game root (GameRoot.get_Instance) when it wakes, and takes the level
    // loader found on its game object or below when none is set.
    void Awake();
    // Leaves the game root when it is still the root's session.
    void OnDestroy();

    // The running level's loader through the game root (null when any link is missing).
    static LevelLoader* RunningLoader();
    // The game's console through the game root (null when there is none).
    static DevConsole* RunningConsole();
};
} // namespace Game
