#include "Game/Flow/SaveSystem.h"
#include "Game/Core/GameAssembly.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "Game/Board/LevelAssets.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/GameRunObserver.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3File.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerServices.h"
#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace Game
{
namespace
{
// An entry of a type the game does not store itself (a long, a double, an array, an engine value,
// or one whose type no serializer names): held as its stored type name and value text, unread, so
// every whole-file rewrite keeps it byte for byte.
struct ForeignValue
{
    std::string typeName;
    std::string bytes;
};

// An entry that does not read (a renamed property, a number out of range, null or a text where the
// game's own type belongs, a type name of another type...): all its key held in the file, kept as it
// was stored so every later save writes it back unchanged. Its key answers the default.
struct DamagedEntry
{
    std::string text;
};

using SaveValue = std::variant<std::int32_t, bool, float, std::string, ForeignValue, DamagedEntry>;

struct SaveState
{
    std::unordered_map<std::string, SaveValue> values;
    std::set<std::string> mismatchLogged; // keys whose wrong-type read was logged
    // The cloud failure last logged: the same failure again (every save while offline) is not
    // logged again until a cloud call succeeds.
    std::string cloudErrorLogged;
};

SaveState& StateOf(SaveSystem* save)
{
    if (save->m_Disposed)
    {
        // A disposed save system holds nothing (its memory went back at Dispose).
        static SaveState s_Empty;
        s_Empty.values.clear();
        s_Empty.mismatchLogged.clear();
        s_Empty.cloudErrorLogged.clear();
        return s_Empty;
    }
    if (save->m_State == nullptr)
        save->m_State = new SaveState();
    return *static_cast<SaveState*>(save->m_State);
}

void LogError(const std::string& text)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}

void LogWarning(const std::string& text)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(text.c_str()));
}

void LogCloudError(SaveSystem* save, const std::string& text)
{
    SaveState& state = StateOf(save);
    if (state.cloudErrorLogged == text)
        return;
    state.cloudErrorLogged = text;
    LogError(text);
}

void CloudSucceeded(SaveSystem* save)
{
    StateOf(save).cloudErrorLogged.clear();
}

void LogInfo(const std::string& text)
{
    RazezAraruz::Debug::Log(scripting::StringNew(text.c_str()));
}

std::string TypeLabel(const SaveValue& value)
{
    switch (value.index())
    {
        case 0:
            return "an integer";
        case 1:
            return "a boolean";
        case 2:
            return "a float";
        case 3:
            return "a text";
        case 4:
            return "of the type '" + std::get<ForeignValue>(value).typeName + "'";
        default:
            return "unreadable";
    }
}

template <typename T>
T Read(SaveSystem* save, const std::string& key, const T& defaultValue)
{
    SaveState& state = StateOf(save);
    auto found = state.values.find(key);
    if (found == state.values.end())
        return defaultValue;
    if (const T* value = std::get_if<T>(&found->second))
        return *value;
    // An entry that does not read answers the default; its one line was written when it was loaded.
    if (std::holds_alternative<DamagedEntry>(found->second))
        return defaultValue;
    // A value of another type (a tampered or older file): the default, logged once per key.
    if (state.mismatchLogged.insert(key).second)
        LogError("Save: the value of '" + key + "' is " + TypeLabel(found->second) +
                 " where another type is expected; the default is used.");
    return defaultValue;
}

// The value's entry written through a writer (the whole-file rewrite after a failed save).
void WriteValue(SaveKit3Writer& writer, const std::string& key, const SaveValue& value)
{
    std::visit(
        [&](const auto& held)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, ForeignValue>)
                writer.WriteRawEntry(key, held.typeName, held.bytes);
            else if constexpr (std::is_same_v<std::decay_t<decltype(held)>, DamagedEntry>)
                writer.WriteStoredEntry(key, held.text);
            else
                writer.Write(key, held);
        },
        value);
}

// Every value held, as the whole file (no merge with what is there).
bool WriteAll(SaveState& state)
{
    return savekit3_detail::Guard(false,
                                  [&]
                                  {
                                      std::unique_ptr<SaveKit3Writer> writer =
                                          SaveKit3Writer::Create(SaveKit3Settings(), true, false);
                                      if (writer == nullptr)
                                          SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                                                        "The save target cannot be written in this format.");
                                      for (const auto& [key, value] : state.values)
                                          WriteValue(*writer, key, value);
                                      writer->Save(false);
                                      return true;
                                  });
}

template <typename T>
void Write(SaveSystem* save, const std::string& key, const T& value)
{
    if (save->m_Disposed)
    {
        LogWarning("Save: '" + key + "' is not saved: this save system was replaced.");
        return;
    }
    SaveState& state = StateOf(save);
    state.values[key] = value;
    state.mismatchLogged.erase(key);
    bool saved;
    if (save->m_WriteAllPending)
        saved = WriteAll(state);
    else
        saved = SaveKit3::Save<T>(key, value);
    // A failed save (logged by the kit) keeps the value; the next save writes every value held.
    save->m_WriteAllPending = !saved;
    if (GameRunObserver* observer = GetGameRunObserver(); saved && observer != nullptr)
        observer->OnSaveCommitted(key);
    save->RequestSync();
}

// ---- the damaged local file ----

// The preference location's damaged entry: its text moves to the damaged-copy key. The store cannot
// list its keys, so older copies there are not pruned.
class PreferencePlace final : public DamagedCopyPlace
{
public:
    // `copy`: the entry stays where it is and a copy of its text is made.
    explicit PreferencePlace(SaveKit3PreferenceStore& prefs, bool copy = false) : m_Prefs(prefs), m_Copy(copy)
    {
    }
    DamagedCopyMove Move(const std::string& name, const std::string& aside, std::string& error) override
    {
        if (m_Prefs.HasKey(aside))
            return DamagedCopyMove::kTaken;
        if (!m_Prefs.SetString(aside, m_Prefs.GetString(name)))
        {
            error = "the preferences refused the copy";
            return DamagedCopyMove::kFailed;
        }
        if (!m_Copy)
            m_Prefs.DeleteKey(name);
        m_Prefs.Save();
        return DamagedCopyMove::kMoved;
    }
    std::vector<std::string> NamesStartingWith(const std::string&) override { return {}; }
    void Remove(const std::string& name) override { m_Prefs.DeleteKey(name); }

private:
    SaveKit3PreferenceStore& m_Prefs;
    bool m_Copy;
};

// Moves the damaged target aside; the new name (empty when the move failed, which is logged).
std::string SetAside(const SaveKit3Settings& settings, const std::string& target)
{
    std::string error;
    std::string aside;
    if (settings.EffectiveLocation() != SaveKit3Location::kFile)
    {
        PreferencePlace place(GetSaveKit3Services().Preferences());
        aside = SetAsideDamaged(place, target, std::time(nullptr), error);
    }
    else
        aside = SetAsideDamagedFile(target, error);
    if (aside.empty())
        LogError("Save: the damaged save file " + target + " cannot be moved aside (" + error + ").");
    return aside;
}

// A line of the load, an error or a warning.
struct LoadLine
{
    bool error;
    std::string text;
};

// An entry of another type, kept as stored. One whose type no serializer resolves is not read at
// all: one line names the key, and the entry goes on to every later save unchanged.
ForeignValue ReadForeign(const std::string& key, const SaveKit3StoredEntry& entry,
                         std::vector<LoadLine>& lines)
{
    ForeignValue foreign;
    foreign.typeName = entry.type != nullptr ? entry.type->TypeName() : entry.storedTypeName;
    foreign.bytes.assign(entry.value.begin(), entry.value.end());
    if (entry.type == nullptr)
        lines.push_back(
            {false, "Save: the value of '" + key + "' has the type '" + foreign.typeName +
                        "', which this game cannot read; it is skipped and kept in the save file."});
    return foreign;
}

// A reason for a log line, at most a few hundred bytes (a damaged value can be very long), cut at a
// character's first byte.
std::string Clipped(const std::string& text)
{
    constexpr std::size_t kMost = 200;
    if (text.size() <= kMost)
        return text;
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// What a read of the local file found beside the values: the lines to log once the file as a whole
// read, and the parts that are damaged (each entry that does not read, each later entry of a key
// stored twice) as key and part text (DamagedPartText).
struct LocalRead
{
    std::unordered_map<std::string, SaveValue> values;
    std::vector<LoadLine> lines;
    std::vector<std::pair<std::string, std::string>> damaged;
};

// The entry's value when it is of one of the game's own types and reads whole; else none.
template <typename T>
std::optional<SaveValue> ReadOwn(SaveKit3Reader& reader, const SaveKit3StoredEntry& entry,
                                 std::string& problem)
{
    T read{};
    try
    {
        reader.ReadStoredValue(entry.value, *entry.type, &read);
    }
    catch (const SaveKit3Exception& error)
    {
        problem = error.Message();
        return std::nullopt;
    }
    return SaveValue(std::move(read));
}

// A damaged part as the next save keeps it: an entry whose layout reads is written back from its
// stored type name and its value's bytes (SaveKit3Writer::MergeFrom: a separator the salvaging read
// did without is put back), one whose layout does not read byte for byte. The same damage gives the
// same text before and after a save, so a copy set aside once is recognised at the next start.
std::string DamagedPartText(const SaveKit3StoredEntry& entry)
{
    if (!entry.readable)
        return "stored " + std::string(entry.text);
    const std::string& type = entry.type != nullptr ? entry.type->TypeName() : entry.storedTypeName;
    return "entry " + type + '\n' + std::string(entry.value);
}

// Reads the local file entry by entry, in file order. Raises the kit's errors only when the file
// as a whole does not read (not a save text, cut inside an entry, a value with no text...); an
// entry that does not read is kept as stored, and of a key stored twice the first entry is taken
// (the one the kit's reads and every merge find).
void ReadAllEntries(const SaveKit3Settings& settings, LocalRead& out)
{
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(settings);
    if (reader == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFileNotFound, "The save file cannot be opened.");
    const SaveKit3Type* intType = &SaveKit3TypeRegistry::GetOrCreate<std::int32_t>();
    const SaveKit3Type* boolType = &SaveKit3TypeRegistry::GetOrCreate<bool>();
    const SaveKit3Type* floatType = &SaveKit3TypeRegistry::GetOrCreate<float>();
    const SaveKit3Type* textType = &SaveKit3TypeRegistry::GetOrCreate<std::string>();
    std::string key;
    SaveKit3StoredEntry entry;
    while (reader->NextStoredEntry(key, entry))
    {
        if (out.values.count(key) != 0)
        {
            out.lines.push_back({true, "Save: the key '" + key +
                                           "' is stored twice; its first entry is used and the later one is "
                                           "dropped at the next save."});
            out.damaged.emplace_back(key, DamagedPartText(entry));
            continue;
        }
        std::string problem = entry.problem;
        std::optional<SaveValue> value;
        if (!entry.readable)
            value = std::nullopt;
        else if (entry.type == intType)
            value = ReadOwn<std::int32_t>(*reader, entry, problem);
        else if (entry.type == boolType)
            value = ReadOwn<bool>(*reader, entry, problem);
        else if (entry.type == floatType)
            value = ReadOwn<float>(*reader, entry, problem);
        else if (entry.type == textType)
            value = ReadOwn<std::string>(*reader, entry, problem);
        else
            value = ReadForeign(key, entry, out.lines);
        if (!value.has_value())
        {
            out.lines.push_back(
                {true, "Save: the entry '" + key + "' cannot be read (" + Clipped(problem) +
                           "); it answers its default and stays in the save file as stored."});
            out.damaged.emplace_back(key, DamagedPartText(entry));
            value = DamagedEntry{std::string(entry.text)};
        }
        out.values.emplace(key, std::move(*value));
    }
}

// True when an earlier copy set aside holds every damaged part (its key with the same part text):
// a file damaged in part is copied aside once, not at every start.
bool CopyHoldsDamage(const SaveKit3Settings& settings, const std::string& copyPath,
                     const std::vector<std::pair<std::string, std::string>>& damaged)
{
    return savekit3_detail::Guard(false,
                                  [&]
                                  {
                                      SaveKit3Settings copy = settings.Clone();
                                      copy.path = copyPath;
                                      copy.location = SaveKit3Location::kFile;
                                      std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(copy);
                                      if (reader == nullptr)
                                          return false;
                                      std::set<std::pair<std::string, std::string>> held;
                                      std::string key;
                                      SaveKit3StoredEntry entry;
                                      while (reader->NextStoredEntry(key, entry))
                                          held.emplace(key, DamagedPartText(entry));
                                      return std::all_of(damaged.begin(), damaged.end(),
                                                         [&](const auto& part)
                                                         { return held.count(part) != 0; });
                                  });
}

// The record of a file damaged in part: a copy set aside beside it, unless an earlier copy already
// holds the same damage. The preference location keeps the damage it last copied under its own key.
void CopyAsideOnce(const SaveKit3Settings& settings, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& damaged)
{
    std::string error;
    std::string aside;
    if (settings.EffectiveLocation() != SaveKit3Location::kFile)
    {
        SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
        std::string record;
        for (const auto& [key, text] : damaged)
            record += key + '\n' + text + '\n';
        const std::string recordKey = target + kDamagedCopyMarker + "copied";
        if (prefs.HasKey(recordKey) && prefs.GetString(recordKey) == record)
            return;
        PreferencePlace place(prefs, true);
        aside = SetAsideDamaged(place, target, std::time(nullptr), error);
        if (!aside.empty())
        {
            prefs.SetString(recordKey, record);
            prefs.Save();
        }
    }
    else
    {
        for (const std::string& copy : DamagedCopiesOfFile(target))
            if (CopyHoldsDamage(settings, copy, damaged))
                return;
        aside = CopyAsideDamagedFile(target, std::time(nullptr), error);
    }
    if (aside.empty())
        LogError("Save: the save file " + target + " is damaged in part and cannot be copied aside (" +
                 error + ").");
    else
        LogError("Save: the save file " + target + " is damaged in part; a copy was set aside as " + aside +
                 ", and every entry that reads is used.");
}

// ---- the kit's answers, through GC handles ----

struct Pending
{
    scripting::GCHandle handle;
};

std::shared_ptr<Pending> Hold(SaveSystem* save)
{
    auto pending = std::make_shared<Pending>();
    pending->handle = scripting::GCHandleNew(save, false);
    return pending;
}

// The save system a pending answer belongs to (null when disposed); frees the handle.
SaveSystem* Release(const std::shared_ptr<Pending>& pending)
{
    if (pending->handle == scripting::kInvalidGCHandle)
        return nullptr;
    auto* save = static_cast<SaveSystem*>(scripting::GCHandleGetTarget(pending->handle));
    scripting::GCHandleFree(pending->handle);
    pending->handle = scripting::kInvalidGCHandle;
    return save != nullptr && !save->m_Disposed ? save : nullptr;
}
} // namespace

// ---- construction ----

SaveSystem* SaveSystem::New()
{
    SaveSystem* save = NewObject<SaveSystem>();
    save->Construct();
    return save;
}

void SaveSystem::Construct()
{
    InstallGameSaveServices();
    m_Loaded = GameEvent::New();
    m_CloudOpened = GameEvent::New();
    m_Subscriptions = SubscriptionSet::New();
    m_CloudReadStarted = false;
    StateOf(this);
    LoadLocal();
    OpenCloud();
}

void SaveSystem::Finalize()
{
    delete static_cast<SaveState*>(m_State);
    m_State = nullptr;
}

// ---- values ----

std::int32_t SaveSystem::GetInt(const std::string& key, std::int32_t defaultValue)
{
    return Read<std::int32_t>(this, key, defaultValue);
}

bool SaveSystem::GetBool(const std::string& key, bool defaultValue)
{
    return Read<bool>(this, key, defaultValue);
}

float SaveSystem::GetFloat(const std::string& key, float defaultValue)
{
    return Read<float>(this, key, defaultValue);
}

std::string SaveSystem::GetText(const std::string& key, const std::string& defaultValue)
{
    return Read<std::string>(this, key, defaultValue);
}

void SaveSystem::SetInt(const std::string& key, std::int32_t value)
{
    Write(this, key, value);
}

void SaveSystem::SetBool(const std::string& key, bool value)
{
    Write(this, key, value);
}

void SaveSystem::SetFloat(const std::string& key, float value)
{
    Write(this, key, value);
}

void SaveSystem::SetText(const std::string& key, const std::string& value)
{
    Write(this, key, value);
}

std::int32_t SaveSystem::GetInt(scripting::String* key, std::int32_t defaultValue)
{
    return GetInt(Utf8Of(key), defaultValue);
}

bool SaveSystem::GetBool(scripting::String* key, bool defaultValue)
{
    return GetBool(Utf8Of(key), defaultValue);
}

float SaveSystem::GetFloat(scripting::String* key, float defaultValue)
{
    return GetFloat(Utf8Of(key), defaultValue);
}

scripting::String* SaveSystem::GetString(scripting::String* key, scripting::String* defaultValue)
{
    SaveState& state = StateOf(this);
    auto found = state.values.find(Utf8Of(key));
    if (found == state.values.end() || !std::holds_alternative<std::string>(found->second))
        return found == state.values.end()
                   ? defaultValue
                   : scripting::StringNew(GetText(found->first, Utf8Of(defaultValue)).c_str());
    return scripting::StringNew(std::get<std::string>(found->second).c_str());
}

void SaveSystem::SetInt(scripting::String* key, std::int32_t value)
{
    SetInt(Utf8Of(key), value);
}

void SaveSystem::SetBool(scripting::String* key, bool value)
{
    SetBool(Utf8Of(key), value);
}

void SaveSystem::SetFloat(scripting::String* key, float value)
{
    SetFloat(Utf8Of(key), value);
}

void SaveSystem::SetString(scripting::String* key, scripting::String* value)
{
    SetText(Utf8Of(key), Utf8Of(value));
}

bool SaveSystem::HasValue(const std::string& key)
{
    return StateOf(this).values.count(key) != 0;
}

std::int32_t SaveSystem::get_ValueCount()
{
    return static_cast<std::int32_t>(StateOf(this).values.size());
}

// ---- progress ----

scripting::String* SaveSystem::get_LastLevel()
{
    return scripting::StringNew(GetText(kLastLevelKey, std::string()).c_str());
}

void SaveSystem::set_LastLevel(scripting::String* saveId)
{
    SetText(kLastLevelKey, Utf8Of(saveId));
}

scripting::String* SaveSystem::LevelKey(LevelData* level)
{
    if (!RazezAraruz::Object::op_Implicit(level))
        return scripting::StringNew("");
    return scripting::StringNew((std::string(kLevelKeyMarker) + Utf8Of(level->get_SaveId())).c_str());
}

bool SaveSystem::IsLevelCompleted(LevelData* level)
{
    if (!RazezAraruz::Object::op_Implicit(level))
        return false;
    return GetInt(Utf8Of(LevelKey(level)), -1) >= 0;
}

void SaveSystem::SetLevelResult(LevelData* level, std::int32_t result)
{
    if (!RazezAraruz::Object::op_Implicit(level))
        return;
    SetResult(Utf8Of(LevelKey(level)), result);
    if (GameRunObserver* observer = GetGameRunObserver(); observer != nullptr && result >= 0)
        observer->OnLevelResult(Utf8Of(level->get_SaveId()), result);
}

void SaveSystem::SetResult(scripting::String* key, std::int32_t result)
{
    SetResult(Utf8Of(key), result);
}

void SaveSystem::SetResult(const std::string& key, std::int32_t result)
{
    if (key.empty() || result < 0)
        return;
    SetInt(key, result);
}

void SaveSystem::DeleteAll()
{
    // The values held go with the file: reads answer defaults, and a later save (even one that
    // writes every value held) cannot bring erased progress back.
    SaveState& state = StateOf(this);
    state.values.clear();
    state.mismatchLogged.clear();
    m_WriteAllPending = false;
    SaveKit3::DeleteFile();
    // The cloud copy goes too, open or not: one left behind would be merged back by the next read.
    if (mobileservices::GetServices().IsInitialized())
        mobileservices::GetServices().DeleteSavedGame(
            kSavedGameName,
            [](const std::string& error)
            {
                if (!error.empty())
                    LogError("Save: the cloud copy cannot be deleted: " + error);
            });
}

void SaveSystem::Dispose()
{
    m_Subscriptions->UnsubscribeAll();
    m_Disposed = true;
    Finalize();
}

// ---- the local file ----

void SaveSystem::LoadLocal()
{
    SaveState& state = StateOf(this);
    state.values.clear();
    state.mismatchLogged.clear();
    SaveKit3Settings settings;
    std::string target;
    std::string reason;
    LocalRead read;
    try
    {
        target = settings.FullPath();
        if (settings.EffectiveLocation() == SaveKit3Location::kFile)
        {
            struct stat info
            {
            };
            if (::lstat(target.c_str(), &info) != 0)
                return; // no file: a new player
            if (!S_ISREG(info.st_mode))
                SaveKit3Raise(SaveKit3ErrorKind::kIO, "It is not a regular file.");
        }
        else if (!SaveKit3::FileExists(settings))
            return;
        ReadAllEntries(settings, read);
    }
    catch (const SaveKit3Exception& error)
    {
        reason = std::string(SaveKit3ErrorKindName(error.Kind())) + ": " + error.Message();
    }
    catch (const std::bad_alloc&)
    {
        reason = "out of memory";
    }
    if (!reason.empty())
    {
        if (target.empty())
        {
            LogError("Save: the save file cannot be located (" + reason +
                     "); the game starts without saved values.");
            return;
        }
        const std::string aside = SetAside(settings, target);
        LogError("Save: the save file " + target + " is damaged (" + reason + "); " +
                 (aside.empty() ? std::string("it could not be moved aside") : "it was moved to " + aside) +
                 " and the game starts without saved values.");
        return;
    }
    for (const LoadLine& line : read.lines)
        line.error ? LogError(line.text) : LogWarning(line.text);
    if (!read.damaged.empty())
        CopyAsideOnce(settings, target, read.damaged);
    state.values = std::move(read.values);
    m_IsLoaded = true;
    m_Loaded->RaiseEmpty();
}

// ---- the cloud copy ----

bool SaveSystem::get_IsCloudOpen()
{
    return m_SavedGame != 0 && mobileservices::GetServices().IsOpen(m_SavedGame);
}

void SaveSystem::OpenCloud()
{
    if (m_Disposed)
        return;
    std::shared_ptr<Pending> pending = Hold(this);
    mobileservices::GetServices().OpenSavedGame(
        kSavedGameName,
        [pending](const std::string& error, mobileservices::SavedGameId id)
        {
            if (SaveSystem* save = Release(pending))
                save->OnCloudOpened(id, error);
        });
}

void SaveSystem::OnCloudOpened(std::int32_t savedGame, const std::string& error)
{
    if (m_Disposed)
        return;
    if (error.empty())
    {
        CloudSucceeded(this);
        m_SavedGame = savedGame;
        if (!m_CloudReadStarted)
            ReadCloud();
    }
    else
        LogCloudError(this, "Save: the cloud copy cannot be opened: " + error);
    m_CloudOpened->RaiseEmpty();
}

bool SaveSystem::ReadCloud()
{
    if (!get_IsCloudOpen())
        return false;
    m_CloudReadStarted = true;
    std::shared_ptr<Pending> pending = Hold(this);
    mobileservices::GetServices().ReadSavedGame(
        m_SavedGame,
        [pending](const std::string& error, const std::vector<std::uint8_t>& bytes)
        {
            if (SaveSystem* save = Release(pending))
                save->OnCloudRead(bytes, error);
        });
    return true;
}

void SaveSystem::OnCloudRead(const std::vector<std::uint8_t>& bytes, const std::string& error)
{
    if (m_Disposed)
        return;
    if (!error.empty())
    {
        LogCloudError(this, "Save: the cloud copy cannot be read: " + error);
        return;
    }
    CloudSucceeded(this);
    if (!bytes.empty())
    {
        MergeCloudData(bytes);
        return;
    }
    LogWarning("Save: the cloud copy is empty.");
    if (!m_EmptyCloudHandled)
    {
        LogInfo("Save: opening the cloud copy once more for its first upload.");
        m_EmptyCloudHandled = true;
        OpenCloud();
    }
}

bool SaveSystem::MergeCloudData(const std::vector<std::uint8_t>& bytes)
{
    LogInfo("Save: the cloud copy: " + std::string(bytes.begin(), bytes.end()));
    // Every result is checked before one is taken, so a bad copy merges nothing.
    std::vector<std::pair<std::string, std::int32_t>> results;
    std::string reason;
    try
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, SaveKit3Settings());
        if (reader == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The bytes are not a save text.");
        const SaveKit3Type* intType = &SaveKit3TypeRegistry::GetOrCreate<std::int32_t>();
        while (std::optional<std::string> key = reader->NextPropertyName())
        {
            std::string storedType;
            const SaveKit3Type* type = reader->ReadEntryHeader(false, &storedType);
            const bool levelKey = !key->empty() && key->find(kLevelKeyMarker) != std::string::npos;
            if (levelKey && type != intType)
                SaveKit3Raise(SaveKit3ErrorKind::kInvalidCast,
                              "The result of '" + *key + "' is not an integer.");
            if (levelKey)
                results.emplace_back(*key, reader->ReadInt32());
            else
                reader->SkipValue();
            reader->ReadEntryEnd();
        }
    }
    catch (const SaveKit3Exception& error)
    {
        reason = std::string(SaveKit3ErrorKindName(error.Kind())) + ": " + error.Message();
    }
    catch (const std::bad_alloc&)
    {
        reason = "out of memory";
    }
    if (!reason.empty())
    {
        LogError("Save: the cloud copy is ignored (" + reason + "); the next upload replaces it.");
        return false;
    }
    for (const auto& [key, result] : results)
        SetResult(key, result);
    if (std::optional<std::string> local = SaveKit3::LoadRawString())
        LogInfo("Save: the local save file: " + *local);
    LoadLocal();
    return true;
}

// ---- uploads ----

void SaveSystem::RequestSync()
{
    m_SyncRequested = true;
    if (m_SyncInProgress)
        return;
    StartSync();
}

void SaveSystem::StartSync()
{
    m_SyncRequested = false;
    m_SyncInProgress = true;
    if (get_IsCloudOpen())
    {
        WriteToCloud();
        return;
    }
    m_Subscriptions->SubscribeMethod<&SaveSystem::WriteToCloud>(m_CloudOpened, this);
    OpenCloud();
}

void SaveSystem::WriteToCloud()
{
    if (m_Disposed)
        return;
    if (!get_IsCloudOpen())
    {
        OnCloudWritten(kNoSavedGameError);
        return;
    }
    m_Subscriptions->Unsubscribe(m_CloudOpened, GameEvent::MakeListener<&SaveSystem::WriteToCloud>(this));
    std::vector<std::uint8_t> bytes = SaveKit3::LoadRawBytes().value_or(std::vector<std::uint8_t>());
    ++m_UploadsStarted;
    std::shared_ptr<Pending> pending = Hold(this);
    mobileservices::GetServices().WriteSavedGame(m_SavedGame, bytes,
                                                 [pending](const std::string& error)
                                                 {
                                                     if (SaveSystem* save = Release(pending))
                                                         save->OnCloudWritten(error);
                                                 });
}

void SaveSystem::OnCloudWritten(const std::string& error)
{
    if (m_Disposed)
        return;
    if (!error.empty())
        LogCloudError(this, "Save: the cloud copy cannot be written: " + error);
    else
        CloudSucceeded(this);
    m_SyncInProgress = false;
    if (m_SyncRequested)
        StartSync();
}

// ---- the game's save services ----

// The kit's engine services: the defaults object and text assets from the resources, the
// preference location in the player's preferences. Installing them also registers the engine
// types' serializers, so stored engine objects resolve from the first load on.
void InstallGameSaveServices()
{
    static SaveKit3EngineServices services;
    if (&GetSaveKit3Services() != &services)
        SetSaveKit3Services(&services);
    SaveKit3RegisterEngineTypes();
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE SaveSystem
#include "Game/Flow/SaveSystem.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::SaveSystem, Game::kGameNamespace, "SaveSystem", Game::kGameImageName)
{
    using Game::SaveSystem;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/SaveSystem.members.inc"
}
