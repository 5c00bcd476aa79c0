#pragma once

// SaveKit3: the static interface of the JSON save format. Save and load values under keys, raw reads
// and writes of whole targets, existence tests, deletion, copies, renames, key and file listings,
// backups and time stamps; each over a target described by SaveKit3Settings, in forms that build the
// settings from the defaults, from a path, or take them whole.
//
// Errors never leave this interface: an operation that fails logs one error ("JSON save: ...") and
// returns its failure value (false, none, or the given default); `SaveKit3LastError()` tells the kind.
// A save replaces its target only at its commit, so a failed save leaves the old target whole.
// Images and audio are not built into this player: those operations fail with kMissingMethod.
// Main thread only.

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "Game/Save/Json/SaveKit3Types.h"
#include "Game/Save/Json/SaveKit3Writer.h"
#include "ScriptingRuntime/DateTimeText.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace scripting
{
struct ClassRecord;
struct Object;
} // namespace scripting

namespace savekit3_detail
{
// Runs `body`; a raised error is logged and recorded, and `failure` returned.
template <typename Result, typename Body>
Result Guard(Result failure, Body&& body)
{
    SaveKit3ClearError();
    try
    {
        return body();
    }
    catch (const SaveKit3Exception& error)
    {
        SaveKit3ReportError(error.Kind(), error.Message());
    }
    catch (const std::bad_alloc&)
    {
        SaveKit3ReportError(SaveKit3ErrorKind::kIO, "Out of memory.");
    }
    return failure;
}
} // namespace savekit3_detail

class SaveKit3
{
public:
    // ---- values ----
    template <typename T>
    static bool Save(const std::string& key, const T& value, const SaveKit3Settings& settings)
    {
        return savekit3_detail::Guard(false, [&] {
            std::unique_ptr<SaveKit3Writer> writer = OpenWriter(settings);
            writer->Write(key, value);
            writer->Save(true);
            return true;
        });
    }
    template <typename T>
    static bool Save(const std::string& key, const T& value)
    {
        return Save(key, value, SaveKit3Settings());
    }
    template <typename T>
    static bool Save(const std::string& key, const T& value, const std::string& path)
    {
        return Save(key, value, SaveKit3Settings(path));
    }

    // The value under `key` into `value`; false (kFileNotFound, kKeyNotFound, kFormat...) otherwise,
    // `value` then as it was or partly read.
    template <typename T>
    static bool Load(const std::string& key, T& value, const SaveKit3Settings& settings)
    {
        return savekit3_detail::Guard(false, [&] {
            std::unique_ptr<SaveKit3Reader> reader = OpenReader(settings);
            T read{};
            reader->ReadInto(key, read);
            value = std::move(read);
            return true;
        });
    }
    template <typename T>
    static bool Load(const std::string& key, T& value)
    {
        return Load(key, value, SaveKit3Settings());
    }
    template <typename T>
    static bool Load(const std::string& key, T& value, const std::string& path)
    {
        return Load(key, value, SaveKit3Settings(path));
    }

    // The value under `key`, or `defaultValue` when the target or the key is missing (no error) or
    // when the read fails (logged).
    template <typename T>
    static T LoadOr(const std::string& key, const T& defaultValue, const SaveKit3Settings& settings)
    {
        return savekit3_detail::Guard(defaultValue, [&]() -> T {
            std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(settings);
            if (reader == nullptr)
                return defaultValue;
            return reader->Read(key, defaultValue);
        });
    }
    template <typename T>
    static T LoadOr(const std::string& key, const T& defaultValue)
    {
        return LoadOr(key, defaultValue, SaveKit3Settings());
    }

    // Reads the stored value over an existing one (a structure keeps the members not stored).
    template <typename T>
    static bool LoadInto(const std::string& key, T& target, const SaveKit3Settings* settings = nullptr)
    {
        return savekit3_detail::Guard(false,
                                      [&]
                                      {
                                          std::unique_ptr<SaveKit3Reader> reader = OpenReader(
                                              settings != nullptr ? *settings : SaveKit3Settings());
                                          reader->ReadInto(key, target);
                                          return true;
                                      });
    }

    // The stored collection under `key` read into the existing elements of `target` (the element-wise
    // read of SaveKit3Types.h: the target keeps its length; a stored collection of another length
    // fails with kIndexOutOfRange, a stored null with kNullReference). LoadInto instead replaces the
    // collection's content.
    template <typename T>
    static bool LoadElementsInto(const std::string& key, T& target,
                                 const SaveKit3Settings* settings = nullptr)
    {
        return savekit3_detail::Guard(false,
                                      [&]
                                      {
                                          std::unique_ptr<SaveKit3Reader> reader = OpenReader(
                                              settings != nullptr ? *settings : SaveKit3Settings());
                                          reader->ReadElementsInto(key, target);
                                          return true;
                                      });
    }

    // ---- raw targets ----
    static bool SaveRaw(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& settings);
    static bool SaveRaw(const std::string& text, const SaveKit3Settings& settings);
    static bool AppendRaw(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& settings);
    static bool AppendRaw(const std::string& text, const SaveKit3Settings& settings);
    static std::optional<std::vector<std::uint8_t>> LoadRawBytes(const SaveKit3Settings& settings);
    static std::optional<std::vector<std::uint8_t>> LoadRawBytes() { return LoadRawBytes(SaveKit3Settings()); }
    static std::optional<std::string> LoadRawString(const SaveKit3Settings& settings);
    static std::optional<std::string> LoadRawString() { return LoadRawString(SaveKit3Settings()); }

    // ---- images (not in this player) and audio ----
    static bool SaveImage(const SaveKit3Settings& settings);
    static bool LoadImage(const SaveKit3Settings& settings);
    // The clip of the local file at the full path of (path, settings), downloaded through the
    // services (blocking). Null, with the error recorded: on the web player (logged, then tried),
    // an extension the platform's audio module cannot decode (kInvalidOperation), a player without
    // the download (kMissingMethod), a failed download (kIO, its error text); null without an error
    // when the audio module made no clip of the bytes.
    static RazezAraruz::AudioClip* LoadAudio(const std::string& path, const SaveKit3Settings& settings);
    static RazezAraruz::AudioClip* LoadAudio(const std::string& path)
    {
        return LoadAudio(path, SaveKit3Settings());
    }

    // ---- keys and targets ----
    static bool KeyExists(const std::string& key, const SaveKit3Settings& settings);
    static bool KeyExists(const std::string& key) { return KeyExists(key, SaveKit3Settings()); }
    static bool FileExists(const SaveKit3Settings& settings);
    static bool FileExists() { return FileExists(SaveKit3Settings()); }
    static bool FileExists(const std::string& path) { return FileExists(SaveKit3Settings(path)); }
    static bool DirectoryExists(const SaveKit3Settings& settings);
    static std::optional<std::vector<std::string>> GetKeys(const SaveKit3Settings& settings);
    static std::optional<std::vector<std::string>> GetKeys() { return GetKeys(SaveKit3Settings()); }
    static bool DeleteKey(const std::string& key, const SaveKit3Settings& settings);
    static bool DeleteKey(const std::string& key) { return DeleteKey(key, SaveKit3Settings()); }
    static bool DeleteFile(const SaveKit3Settings& settings);
    static bool DeleteFile() { return DeleteFile(SaveKit3Settings()); }
    static bool DeleteFile(const std::string& path) { return DeleteFile(SaveKit3Settings(path)); }
    static bool CopyFile(const SaveKit3Settings& oldSettings, const SaveKit3Settings& newSettings);
    static bool RenameFile(const SaveKit3Settings& oldSettings, const SaveKit3Settings& newSettings);
    static bool DeleteDirectory(const SaveKit3Settings& settings);
    static std::optional<std::vector<std::string>> GetFiles(const SaveKit3Settings& settings);
    static std::optional<std::vector<std::string>> GetDirectories(const SaveKit3Settings& settings);
    static bool CreateBackup(const SaveKit3Settings& settings);
    // True when a backup was restored; false when there is none or the restore failed.
    static bool RestoreBackup(const SaveKit3Settings& settings);
    // The target's last write as a UTC date: a file's modification time, the time stamp a preference
    // write stored; 1970-01-01 00:00:00 UTC for a missing target and for the other locations. None
    // (kFormat) for a stored time stamp that is no tick count of a date.
    static std::optional<scripting::DateTime> GetTimestamp(const SaveKit3Settings& settings);
    static std::optional<scripting::DateTime> GetTimestamp() { return GetTimestamp(SaveKit3Settings()); }
    static std::optional<scripting::DateTime> GetTimestamp(const std::string& path)
    {
        return GetTimestamp(SaveKit3Settings(path));
    }
    static std::optional<scripting::DateTime> GetTimestamp(const std::string& path, const SaveKit3Settings& settings)
    {
        return GetTimestamp(SaveKit3Settings(path, &settings));
    }

    // Loads the defaults and the type registry.
    static void Init();

    // ---- managed values ----
    // A managed value saved through its class's serializer (SaveKit3ReflectedTypes.h); `value` is an
    // object, or a box for a value type. The declared class is `type` (the value's own when null).
    static bool SaveManaged(const std::string& key, scripting::ClassRecord* type, scripting::Object* value,
                            const SaveKit3Settings& settings);
    // The value under `key` read as `type` over `value` (an object of the class is read into, a box
    // of a value type too; otherwise a new one is made); false with the error recorded otherwise,
    // `value` then as it was.
    static bool LoadManaged(const std::string& key, scripting::ClassRecord* type, scripting::Object*& value,
                            const SaveKit3Settings& settings);
    // The managed collection under `key`, stored as `type`, read into the existing elements of the
    // collection `value` (LoadElementsInto's errors: kNullReference for a stored null or no collection,
    // kIndexOutOfRange for a stored collection of another length, kKeyNotFound for a stored key the
    // dictionary lacks).
    static bool LoadManagedElementsInto(const std::string& key, scripting::ClassRecord* type,
                                        scripting::Object* value, const SaveKit3Settings& settings);

private:
    // Raise kFileNotFound (reader) when the target cannot be opened, kNotSupported for another format.
    static std::unique_ptr<SaveKit3Writer> OpenWriter(const SaveKit3Settings& settings);
    static std::unique_ptr<SaveKit3Reader> OpenReader(const SaveKit3Settings& settings);
};
