#pragma once
// The save system: the only owner of the player's saved progress. Every value lives in memory and is
// written through to the JSON save file (SaveKit3 with the default settings); the whole file is
// mirrored into one saved game of the mobile-services kit: at start the cloud copy is read and its
// per-level results merged into the local file, and after every change the local file is uploaded
// (one upload in flight, one more remembered).
//
// Values: 32-bit integers, booleans, floats and texts, each kept with its type. A read of another
// type (a tampered file) logs once per key and answers the default.
//
// Entries of a type the game does not store itself (a long, a double, an array, an engine value, a
// level result stored as a long) do not damage the file: each is held as stored, a typed read of it
// answers the default with one line, and every later save keeps it byte for byte. An entry whose
// type no serializer resolves is skipped with one line naming its key and kept the same way.
//
// A damaged local file never stops the game, and one damaged entry costs nothing else: LoadLocal
// reads the file entry by entry. An entry that does not read on its own (a renamed or garbled
// property name, a number of the game's own types out of range, null or a value of another kind, a
// type name of another type, no entry object at all) is kept exactly as stored: one error names its
// key and why, its key answers the default, and every later save writes it back byte for byte (a
// new value of the key replaces it). Of a key stored twice the first entry is used (the one the
// kit's reads and merges find) with one error; the next save drops the later one. A file damaged so
// in part stays in use, and a copy of it is set aside once as "<name>.damaged-<UTC>Z" (not again
// while an earlier copy holds the same damage). Only when the file as a whole cannot be read (cut,
// not a save text, not one object of entries, a folder in its place...) is it renamed aside to such
// a name (DamagedCopies.h; the newest kSetAsideKept copies are kept), one error names the file, the
// reason and the new name, and the game starts with no values, as a new player does. A save that
// fails keeps the value in memory; the next successful save writes every value held.
//
// The cloud copy is outside input too: a copy that is not a save text, or a result that is not an
// integer, is logged and ignored (nothing is merged; the next upload replaces it). A read with
// neither an error nor bytes counts as empty: it warns every time and opens the saved game once more
// the first time.
//
// Dispose drops the subscriptions and turns the object off: answers of the kit that arrive later
// (an upload or a read still in flight) are dropped, so a replaced save system never writes old
// progress back.
//
// The kit's answers reach this object through GC handles held by the pending callbacks.
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Core/GameBehaviour.h"
#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct GameEvent;
struct LevelData;
struct SubscriptionSet;

struct SaveSystem : scripting::Object
{
    SCRIPTING_OBJECT(SaveSystem, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/SaveSystem.members.inc"

    static constexpr const char* kLastLevelKey = "last_level";
    static constexpr const char* kLevelKeyMarker = "level_result:";
    static constexpr const char* kSavedGameName = "progress";
    static constexpr const char* kSetAsideSuffix = kDamagedCopyMarker;
    static constexpr std::size_t kSetAsideKept = kDamagedCopiesKept;
    static constexpr const char* kNoSavedGameError = "the saved game is not open";

    // Runs LoadLocal, then OpenCloud.
    static SaveSystem* New();

    // Native forms of the same (UTF-8 keys).
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    bool GetBool(const std::string& key, bool defaultValue);
    float GetFloat(const std::string& key, float defaultValue);
    std::string GetText(const std::string& key, const std::string& defaultValue);
    void SetInt(const std::string& key, std::int32_t value);
    void SetBool(const std::string& key, bool value);
    void SetFloat(const std::string& key, float value);
    void SetText(const std::string& key, const std::string& value);
    bool HasValue(const std::string& key);

    void SetResult(const std::string& key, std::int32_t result);

    // Merges the per-level results of a cloud copy; false (logged, nothing merged) for bytes that are
    // not a save text or a result that is not an integer.
    bool MergeCloudData(const std::vector<std::uint8_t>& bytes);

    // The kit's answers (public for the callbacks; they do nothing once disposed).
    void OnCloudOpened(std::int32_t savedGame, const std::string& error);
    void OnCloudRead(const std::vector<std::uint8_t>& bytes, const std::string& error);
    void OnCloudWritten(const std::string& error);
};

inline bool SaveSystem::get_IsLoaded()
{
    return m_IsLoaded;
}
inline void SaveSystem::set_IsLoaded(bool loaded)
{
    m_IsLoaded = loaded;
}
inline GameEvent* SaveSystem::get_Loaded()
{
    return m_Loaded;
}
inline GameEvent* SaveSystem::get_CloudOpened()
{
    return m_CloudOpened;
}
inline bool SaveSystem::get_IsDisposed()
{
    return m_Disposed;
}
inline bool SaveSystem::get_SyncInProgress()
{
    return m_SyncInProgress;
}
inline std::int32_t SaveSystem::get_UploadsStarted()
{
    return m_UploadsStarted;
}

// Installs the game's save services once: the JSON save kit over the engine (the defaults object
// of the game's resources, the player's preferences) with the engine types' serializers
// registered. Idempotent.
void InstallGameSaveServices();
} // namespace Game
