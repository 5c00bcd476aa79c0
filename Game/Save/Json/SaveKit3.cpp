/*
 * Carries out raw, keyed and whole-file operations on save targets, along with backups, time
 * stamps and managed values. The helpers raise on failure, and the public calls run them inside
 * Guard, whose first argument is the result a failed call gives; OpenWriter and OpenReader are the
 * exception and raise to their caller. The effective location in the settings decides whether a
 * call turns to the file system, the preference store or the resources. Raw calls pass whole byte
 * buffers through a stream, which must be disposed before a backup is committed. Keyed calls use a
 * writer, whose Save comes last, or a reader.
 */
#include "Game/Save/Json/SaveKit3.h"

#include "Game/Save/Json/SaveKit3Files.h"
#include "Game/Save/Json/SaveKit3ReflectedTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Text.h"

#include <cstring>
#include <limits>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"

using savekit3_detail::Guard;

namespace
{
// The attribute matters to the switches below: cases that end in this call have no break, and the
// compiler may rely on control not running into the next case.
[[noreturn]] void RaiseNotSupported(const char* message)
{
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, message);
}

// Callers convert the text before a stream is opened, so text that is not valid leaves the target
// untouched. An empty text is accepted and gives no bytes.
std::vector<std::uint8_t> Utf8Bytes(const std::string& text)
{
    if (!SaveKit3IsValidUtf8(text))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The text to be saved is not valid UTF-8.");
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Replaces the whole content. The order counts: the buffer is filled, Dispose finishes the stream,
// and only then is the backup committed. A raise at an earlier step skips the commit.
void WriteRaw(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& settings)
{
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(settings, SaveKit3StreamMode::kWrite);
    if (stream == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The save target cannot be written.");
    stream->Bytes() = bytes;
    stream->Dispose();
    SaveKit3Stream::CommitBackup(settings);
}

void AppendRawBytes(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& given)
{
    // The caller's settings are constant, so encryption is switched off in a copy that takes
    // everything else from them.
    SaveKit3Settings settings(given.path, &given);
    settings.encryptionType = SaveKit3EncryptionType::kNone;
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(settings, SaveKit3StreamMode::kAppend);
    // A target that yields no stream is passed over without a raise, so AppendRaw returns true for
    // it, whereas WriteRaw raises in that case.
    if (stream == nullptr)
        return;
    stream->Bytes() = bytes;
    stream->Dispose();
}

std::vector<std::uint8_t> ReadRaw(const SaveKit3Settings& settings)
{
    std::unique_ptr<SaveKit3Stream> stream = SaveKit3Stream::CreateStream(settings, SaveKit3StreamMode::kRead);
    if (stream == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFileNotFound, "The save target '" + settings.path + "' does not exist.");
    // Exactly 2147483647 bytes still pass; one more raises, so a size handed on from here fits a
    // signed 32-bit integer.
    if (stream->Bytes().size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        SaveKit3Raise(SaveKit3ErrorKind::kOverflow, "Arithmetic operation resulted in an overflow.");
    // Bytes gives a reference into the stream, so without the move the whole buffer would be
    // copied. The stream is discarded right after, so emptying it does no harm.
    return std::move(stream->Bytes());
}

// Asks the store that the effective location names. The full path serves as file path, preference
// key or resource path, and any other location counts as not existing.
bool TargetExists(const SaveKit3Settings& settings)
{
    switch (settings.EffectiveLocation())
    {
        case SaveKit3Location::kFile: return GetSaveKit3FileSystem().FileExists(settings.FullPath());
        case SaveKit3Location::kPlayerPrefs: return GetSaveKit3Services().Preferences().HasKey(settings.FullPath());
        case SaveKit3Location::kResources: return GetSaveKit3Services().ResourceExists(settings.FullPath());
        default: return false;
    }
}

// The location of the source alone picks the branch, and the destination contributes only its full
// path. Both settings must therefore mean the same kind of store.
void CopyTarget(const SaveKit3Settings& from, const SaveKit3Settings& to, bool move)
{
    switch (from.EffectiveLocation())
    {
        case SaveKit3Location::kFile:
        {
            // A missing source is no error: nothing is copied, and CopyFile and RenameFile still
            // return true.
            const std::string source = from.FullPath();
            if (!GetSaveKit3FileSystem().FileExists(source))
                return;
            // The copy replaces the new file atomically: no delete before it.
            if (move)
                SaveKit3MoveFile(source, to.FullPath());
            else
                SaveKit3CopyFile(source, to.FullPath());
            return;
        }
        case SaveKit3Location::kPlayerPrefs:
        {
            SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
            const std::string oldKey = from.FullPath();
            // A missing entry copies nothing (an empty copy would wipe the new entry).
            if (!prefs.HasKey(oldKey))
                return;
            // The new entry is written before the old one is deleted, so a refused write raises
            // while the old entry is still there.
            if (!prefs.SetString(to.FullPath(), prefs.GetString(oldKey)))
                SaveKit3Raise(SaveKit3ErrorKind::kIO, "The preference store refused the copy.");
            if (move)
                prefs.DeleteKey(oldKey);
            // One save after both changes covers the new entry and the removal of the old one.
            if (!prefs.Save())
                SaveKit3Raise(SaveKit3ErrorKind::kIO, "The preference store could not be saved.");
            return;
        }
        case SaveKit3Location::kResources:
            RaiseNotSupported(move ? "Resources cannot be renamed." : "Resources cannot be copied.");
        default: return;
    }
}

// The suffix goes onto the plain path, and the full path is worked out from the result. With the
// given settings as a base, the backup keeps the same location and the other options.
SaveKit3Settings BackupSettings(const SaveKit3Settings& settings)
{
    return SaveKit3Settings(settings.path + kSaveKit3BackupSuffix, &settings);
}
} // namespace

// Turns a missing writer into a raise, so callers use the result unchecked. Call it inside Guard,
// as the members below do.
std::unique_ptr<SaveKit3Writer> SaveKit3::OpenWriter(const SaveKit3Settings& settings)
{
    std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(settings, true, true);
    if (writer == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "The save target cannot be written in this format.");
    return writer;
}

// The counterpart for reading: it never returns null. KeyExists creates its reader directly
// instead, because there a missing target is an ordinary answer.
std::unique_ptr<SaveKit3Reader> SaveKit3::OpenReader(const SaveKit3Settings& settings)
{
    std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(settings);
    if (reader == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kFileNotFound,
                      "The save target '" + settings.FullPath() + "' does not exist or cannot be read.");
    return reader;
}

bool SaveKit3::SaveRaw(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        WriteRaw(bytes, settings);
        return true;
    });
}

bool SaveKit3::SaveRaw(const std::string& text, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        // The conversion happens inside Guard too, so text that is not valid UTF-8 makes the call
        // return false and raises nothing to the caller.
        WriteRaw(Utf8Bytes(text), settings);
        return true;
    });
}

bool SaveKit3::AppendRaw(const std::vector<std::uint8_t>& bytes, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        AppendRawBytes(bytes, settings);
        return true;
    });
}

bool SaveKit3::AppendRaw(const std::string& text, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        AppendRawBytes(Utf8Bytes(text), settings);
        return true;
    });
}

// The optional keeps two cases apart: an empty target gives an empty vector, a failed read gives
// no value.
std::optional<std::vector<std::uint8_t>> SaveKit3::LoadRawBytes(const SaveKit3Settings& settings)
{
    return Guard(std::optional<std::vector<std::uint8_t>>(),
                 [&] { return std::optional<std::vector<std::uint8_t>>(ReadRaw(settings)); });
}

std::optional<std::string> SaveKit3::LoadRawString(const SaveKit3Settings& settings)
{
    return Guard(std::optional<std::string>(), [&] {
        std::vector<std::uint8_t> bytes = ReadRaw(settings);
        std::string text(bytes.begin(), bytes.end());
        // Checked on the way in as well, since the target may hold any bytes. Callers who want
        // those unchanged use LoadRawBytes.
        if (!SaveKit3IsValidUtf8(text))
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored text is not valid UTF-8.");
        return std::optional<std::string>(std::move(text));
    });
}

namespace
{
bool MissingMethod(const char* operation)
{
    // The body only raises, so its return type would be deduced as void; it is spelled out to
    // match the false that Guard returns.
    return Guard(false, [&]() -> bool {
        SaveKit3Raise(SaveKit3ErrorKind::kMissingMethod,
                      std::string(operation) + " is not available: this player has no image or audio module.");
    });
}
} // namespace

bool SaveKit3::SaveImage(const SaveKit3Settings&)
{
    return MissingMethod("SaveImage");
}

bool SaveKit3::LoadImage(const SaveKit3Settings&)
{
    return MissingMethod("LoadImage");
}

namespace
{
// The path's extension with its dot, lower-cased; empty without one.
std::string LowerCaseExtension(const std::string& path)
{
    // A dot counts only behind the last slash of either kind. For "a.b/Clip.OGG" the result is
    // ".ogg"; for "a.b/clip" the dot belongs to the folder and the result is empty.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    // Only the letters A to Z are changed, so the outcome does not depend on the locale and other
    // bytes stay as they are.
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}
} // namespace

RazezAraruz::AudioClip* SaveKit3::LoadAudio(const std::string& path, const SaveKit3Settings& settings)
{
    // The cast gives Guard the pointer type for its fallback; a bare nullptr would have a type of
    // its own.
    return Guard(
        static_cast<RazezAraruz::AudioClip*>(nullptr),
        [&]() -> RazezAraruz::AudioClip*
        {
            SaveKit3Services& services = GetSaveKit3Services();
            const std::int32_t platform = services.Platform();
            // Logged, then tried: the web player keeps files as preference entries.
            if (platform == kSaveKit3WebPlayerPlatform)
                SaveKit3ReportError(SaveKit3ErrorKind::kNotSupported,
                                    "LoadAudio cannot load local files on the web player.");
            // The path argument replaces the one in the settings, and the rest, such as the
            // location, carries over into the full path used for the download.
            const SaveKit3Settings target(path, &settings);
            const std::string extension = LowerCaseExtension(path);
            // The extension is already in lower case and keeps its dot, so the constants compared
            // with it must have that form. A refused extension raises before the download starts.
            if (extension == kSaveKit3DesktopUndecodedAudioExtension && (platform == 1 || platform == 2))
                SaveKit3Raise(SaveKit3ErrorKind::kInvalidOperation,
                              "LoadAudio: this desktop player cannot decode " + extension + " files.");
            if (extension == kSaveKit3HandheldUndecodedAudioExtension &&
                (platform == 8 || platform == 11 || platform == 20))
                SaveKit3Raise(SaveKit3ErrorKind::kInvalidOperation,
                              "LoadAudio: this handheld player cannot decode " + extension + " files.");
            SaveKit3AudioDownload download =
                services.DownloadAudioClip(std::string(kSaveKit3LocalFilePrefix) + target.FullPath());
            // Availability is tested before the error text, so a player without the modules gets
            // the missing-method error and not a read error. The clip is returned only when both
            // tests pass.
            if (!download.available)
                SaveKit3Raise(SaveKit3ErrorKind::kMissingMethod,
                              "LoadAudio is not available: this player has no web or audio module.");
            if (!download.error.empty())
                SaveKit3Raise(SaveKit3ErrorKind::kIO, "LoadAudio: " + download.error);
            return download.clip;
        });
}

// No reader means no target, which gives a plain false without an error being raised here.
bool SaveKit3::KeyExists(const std::string& key, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(settings);
        return reader != nullptr && reader->SeekKey(key);
    });
}

bool SaveKit3::FileExists(const SaveKit3Settings& settings)
{
    return Guard(false, [&] { return TargetExists(settings); });
}

// Only file targets can give an answer. Preferences and resources raise, so for them false comes
// with an error, while a missing folder gives false alone.
bool SaveKit3::DirectoryExists(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        switch (settings.EffectiveLocation())
        {
            case SaveKit3Location::kFile: return GetSaveKit3FileSystem().DirectoryExists(settings.FullPath());
            case SaveKit3Location::kPlayerPrefs: RaiseNotSupported("Preference entries have no folders.");
            case SaveKit3Location::kResources: RaiseNotSupported("Resources have no folders to test.");
            default: return false;
        }
    });
}

std::optional<std::vector<std::string>> SaveKit3::GetKeys(const SaveKit3Settings& settings)
{
    using Result = std::optional<std::vector<std::string>>;
    // The temporary reader lives until the end of the full expression, so it is still there while
    // the result is built from its names.
    return Guard(Result(), [&] { return Result(OpenReader(settings)->PropertyNames()); });
}

bool SaveKit3::DeleteKey(const std::string& key, const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        if (settings.EffectiveLocation() == SaveKit3Location::kResources)
            RaiseNotSupported("Keys cannot be deleted from resources.");
        // With no target there is no key to remove, so the call succeeds without opening a writer.
        if (!TargetExists(settings))
            return true;
        std::unique_ptr<SaveKit3Writer> writer = OpenWriter(settings);
        // Marking changes nothing in the target yet; the key goes when the writer saves, so the
        // mark has to come first.
        writer->MarkKeyForDeletion(key);
        writer->Save(true);
        return true;
    });
}

bool SaveKit3::DeleteFile(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        switch (settings.EffectiveLocation())
        {
            case SaveKit3Location::kFile:
                // The file system reports failure by its return value, which is turned into an
                // error that names the full path.
                if (!GetSaveKit3FileSystem().Remove(settings.FullPath()))
                    SaveKit3Raise(SaveKit3ErrorKind::kIO, "Could not delete '" + settings.FullPath() + "'.");
                return true;
            case SaveKit3Location::kPlayerPrefs:
                GetSaveKit3Services().Preferences().DeleteKey(settings.FullPath());
                return true;
            case SaveKit3Location::kResources: RaiseNotSupported("Resources cannot be deleted.");
            default: return true;
        }
    });
}

bool SaveKit3::CopyFile(const SaveKit3Settings& oldSettings, const SaveKit3Settings& newSettings)
{
    return Guard(false, [&] {
        // The last argument selects copying, which keeps the source; RenameFile passes true and
        // goes through the same branches.
        CopyTarget(oldSettings, newSettings, false);
        return true;
    });
}

bool SaveKit3::RenameFile(const SaveKit3Settings& oldSettings, const SaveKit3Settings& newSettings)
{
    return Guard(false, [&] {
        CopyTarget(oldSettings, newSettings, true);
        return true;
    });
}

bool SaveKit3::DeleteDirectory(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        switch (settings.EffectiveLocation())
        {
            case SaveKit3Location::kFile:
                // A removal that fails raises with the path; the two other stores have no folders
                // and refuse the call.
                if (!GetSaveKit3FileSystem().RemoveDirectory(settings.FullPath()))
                    SaveKit3Raise(SaveKit3ErrorKind::kIO, "Could not delete the folder '" + settings.FullPath() + "'.");
                return true;
            case SaveKit3Location::kPlayerPrefs: RaiseNotSupported("Preference entries have no folders to delete.");
            case SaveKit3Location::kResources: RaiseNotSupported("Resource folders cannot be deleted.");
            default: return true;
        }
    });
}

namespace
{
// Shared by GetFiles and GetDirectories, with the flag choosing both the kind of entry and the
// wording of the error. An empty list means nothing was found; no value means the call failed.
std::optional<std::vector<std::string>> List(const SaveKit3Settings& settings, bool directories)
{
    using Result = std::optional<std::vector<std::string>>;
    return Guard(Result(), [&] {
        if (settings.EffectiveLocation() != SaveKit3Location::kFile)
            RaiseNotSupported(directories ? "Only file targets have sub-folders to list."
                                          : "Only file targets have files to list.");
        return Result(GetSaveKit3FileSystem().List(settings.FullPath(), directories));
    });
}
} // namespace

std::optional<std::vector<std::string>> SaveKit3::GetFiles(const SaveKit3Settings& settings)
{
    return List(settings, false);
}

std::optional<std::vector<std::string>> SaveKit3::GetDirectories(const SaveKit3Settings& settings)
{
    return List(settings, true);
}

bool SaveKit3::CreateBackup(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        // An earlier backup under the same name is replaced. If the target does not exist, nothing
        // is copied and the call still returns true.
        CopyTarget(settings, BackupSettings(settings), false);
        return true;
    });
}

bool SaveKit3::RestoreBackup(const SaveKit3Settings& settings)
{
    return Guard(false, [&] {
        SaveKit3Settings backup = BackupSettings(settings);
        // CopyTarget passes silently over a missing source, so without this test a restore with no
        // backup would report success.
        if (!TargetExists(backup))
            return false;
        // The backup is moved, not copied, so it is used up: a second restore returns false until
        // a new backup is made.
        CopyTarget(backup, settings, true);
        return true;
    });
}

std::optional<scripting::DateTime> SaveKit3::GetTimestamp(const SaveKit3Settings& settings)
{
    using Result = std::optional<scripting::DateTime>;
    return Guard(Result(), [&] {
        // The Unix epoch is the answer wherever no time is known: a file whose last write is given
        // as 0, a preference entry without a stamp, and the remaining locations.
        std::int64_t ticks = kSaveKit3UnixEpochTicks;
        switch (settings.EffectiveLocation())
        {
            case SaveKit3Location::kFile:
            {
                const std::int64_t written = GetSaveKit3FileSystem().LastWriteTicks(settings.FullPath());
                if (written != 0)
                    ticks = written;
                break;
            }
            case SaveKit3Location::kPlayerPrefs:
            {
                SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
                // Preferences have no write time of their own, so the stamp is a separate entry,
                // held as text under a prefix joined to the full path.
                const std::string key = kSaveKit3TimestampPrefix + settings.FullPath();
                if (!prefs.HasKey(key))
                    break;
                bool overflow = false;
                std::optional<std::int64_t> stored = SaveKit3ParseInt64(prefs.GetString(key), overflow);
                // Text that is not a number, a negative count and one beyond the largest DateTime
                // are all refused here, before the conversion below. Zero and the maximum itself
                // pass.
                if (!stored.has_value() || *stored < 0 || *stored > scripting::kDateTimeMaxTicks)
                    SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The stored time stamp of '" + settings.FullPath() +
                                                                  "' is not a tick count.");
                ticks = *stored;
                break;
            }
            default: break;
        }
        scripting::DateTime date{};
        scripting::DateTimeFromTicks(ticks, scripting::DateTimeKind::Utc, date);
        return Result(date);
    });
}

void SaveKit3::Init()
{
    Guard(false, [] {
        // The reset comes first, so the default settings asked for next are those that apply after
        // it.
        SaveKit3Settings::ResetDefaultSettings();
        SaveKit3Settings::DefaultSettings();
        SaveKit3TypeRegistry::Count();
        return true;
    });
}

bool SaveKit3::SaveManaged(const std::string& key, scripting::ClassRecord* type, scripting::Object* value,
                           const SaveKit3Settings& settings)
{
    return savekit3_detail::Guard(false,
                                  [&]
                                  {
                                      // Without a declared type, the object's own class selects
                                      // the serializer. A declared type takes precedence over it.
                                      scripting::ClassRecord* declared =
                                          type != nullptr ? type : scripting::ObjectGetClass(value);
                                      const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(declared);
                                      // A value type's data is in its box; a reference is its own slot.
                                      const bool boxed = scripting::ClassIsValueType(declared);
                                      // A null reference can be saved, since its slot simply holds
                                      // null, but a value type without a box has no data to read.
                                      // The check stands before OpenWriter, so a refused call
                                      // opens no target.
                                      if (boxed && value == nullptr)
                                          SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No value was given to save.");
                                      // For a reference this is the address of the parameter
                                      // itself, valid only during this call, so the writer has to
                                      // be done with it before the lambda returns.
                                      const void* slot = boxed ? scripting::ObjectUnbox(value) : &value;
                                      std::unique_ptr<SaveKit3Writer> writer = OpenWriter(settings);
                                      writer->WriteKey(key, serializer, slot);
                                      writer->Save(true);
                                      return true;
                                  });
}

bool SaveKit3::LoadManaged(const std::string& key, scripting::ClassRecord* type, scripting::Object*& value,
                           const SaveKit3Settings& settings)
{
    return savekit3_detail::Guard(false,
                                  [&]
                                  {
                                      // Unlike in SaveManaged, the type cannot be taken from the
                                      // value, which may well be null before a load.
                                      if (type == nullptr)
                                          SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No type was given to load.");
                                      const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(type);
                                      std::unique_ptr<SaveKit3Reader> reader = OpenReader(settings);
                                      // A reference type starts with the caller's object in the
                                      // slot, so the serializer can see it and may fill or replace
                                      // it.
                                      scripting::Object* read = value;
                                      if (scripting::ClassIsValueType(type))
                                      {
                                          // Read over a copy, so a failed load leaves the value as it was.
                                          read = scripting::ObjectNew(type);
                                          if (read == nullptr)
                                              SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded value.");
                                          // The present value is copied in only if its class is
                                          // exactly the requested one, so members missing from the
                                          // save keep their values. The size is that of the data
                                          // inside the box, without the object header.
                                          if (value != nullptr && scripting::ObjectGetClass(value) == type)
                                              std::memcpy(scripting::ObjectUnbox(read), scripting::ObjectUnbox(value),
                                                          scripting::ClassArrayElementSize(type));
                                          reader->ReadKeyInto(key, serializer, scripting::ObjectUnbox(read));
                                      }
                                      else
                                          reader->ReadKeyInto(key, serializer, &read);
                                      // Reached only when nothing was raised, so after a failed
                                      // load the caller's reference still points to the same
                                      // object.
                                      value = read;
                                      return true;
                                  });
}

bool SaveKit3::LoadManagedElementsInto(const std::string& key, scripting::ClassRecord* type,
                                       scripting::Object* value, const SaveKit3Settings& settings)
{
    return savekit3_detail::Guard(
        false,
        [&]
        {
            // A value type is not a collection that can be filled in place, so it is refused
            // before the target is opened.
            if (type == nullptr || scripting::ClassIsValueType(type))
                SaveKit3Raise(SaveKit3ErrorKind::kArgument, "No collection type was given to load into.");
            const SaveKit3Type& serializer = *SaveKit3TypeRegistry::GetOrCreate(type);
            std::unique_ptr<SaveKit3Reader> reader = OpenReader(settings);
            // The slot is this function's own copy of the pointer. The caller sees the elements
            // put into the object passed in, but would not see another object placed in the slot.
            reader->ReadKeyElementsInto(key, serializer, &value);
            return true;
        });
}
