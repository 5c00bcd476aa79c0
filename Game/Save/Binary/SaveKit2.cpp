/*
 * Turns identifiers into parsed settings, built from the identifier alone or re-parsed into a copy
 * of the caller's, and runs raw, tagged and whole-target operations on them. Public calls do their
 * work inside one Guard, which clears the last error first; the workers ending in With have no
 * Guard of their own, so they may raise and must be called from inside one. Existence, deletion
 * and renames open a reader or writer only for a tag and otherwise go straight to the files,
 * preferences or resources. The file cache, keyed by full path, outlives a call, so deleting a
 * target or moving a file drops its entry.
 */
#include "Game/Save/Binary/SaveKit2.h"

#include "Game/Save/Binary/SaveKit2Format.h"
#include "Game/Save/Binary/SaveKit2Storage.h"
#include "Game/Save/Json/SaveKit3Settings.h"

using savekit2_detail::Guard;

namespace
{
// Copies the string byte for byte: there is no conversion, no length prefix and no terminator, so
// the result is UTF-8 only if the text already was. Empty text gives an empty vector.
std::vector<std::uint8_t> Utf8Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Keeps what follows the last '/' or '\\'. In "saves/slot1/a.bin" the last slash is at index 11,
// so the result starts at 12: "a.bin". A name without a slash comes back unchanged, and one ending
// in a slash gives an empty string.
std::string BareName(const std::string& entry)
{
    std::size_t slash = entry.find_last_of("/\\");
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

SaveKit3PreferenceStore& Preferences()
{
    return GetSaveKit3Services().Preferences();
}
} // namespace

bool SaveKit2::Init()
{
    return Guard(false,
                 []
                 {
                     // The registration has to run before the flag is read, so the answer is the
                     // state it left behind.
                     SaveKit2EnsureInitialised();
                     return SaveKit2IsInitialised();
                 });
}

// ---- raw targets ----

bool SaveKit2::StoreRaw(const std::vector<std::uint8_t>& bytes, SaveKit2Settings settings, bool append)
{
    return Guard(false,
                 [&]
                 {
                     settings.append = append;
                     SaveKit2Writer writer(settings);
                     writer.WriteRaw(bytes);
                     // Stores through the storage directly instead of the writer's Save, which the
                     // tagged operations use: raw bytes have no tag or entry around them.
                     return writer.Storage().Store();
                 });
}

bool SaveKit2::SaveRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier)
{
    return StoreRaw(bytes, SaveKit2Settings(identifier), false);
}

bool SaveKit2::SaveRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier,
                       const SaveKit2Settings& settings)
{
    return StoreRaw(bytes, settings.CopyAndReparse(identifier), false);
}

// The text forms only convert and delegate, leaving the single Guard to StoreRaw. Wrapping them in
// a second one would gain nothing, as no error gets past the inner one.
bool SaveKit2::SaveRaw(const std::string& text, const std::string& identifier)
{
    return SaveRaw(Utf8Bytes(text), identifier);
}

bool SaveKit2::AppendRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier)
{
    return StoreRaw(bytes, SaveKit2Settings(identifier), true);
}

bool SaveKit2::AppendRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier,
                         const SaveKit2Settings& settings)
{
    return StoreRaw(bytes, settings.CopyAndReparse(identifier), true);
}

bool SaveKit2::AppendRaw(const std::string& text, const std::string& identifier)
{
    return AppendRaw(Utf8Bytes(text), identifier);
}

std::optional<std::vector<std::uint8_t>> SaveKit2::LoadRaw(const std::string& identifier)
{
    return LoadRaw(identifier, SaveKit2Settings());
}

std::optional<std::vector<std::uint8_t>> SaveKit2::LoadRaw(const std::string& identifier,
                                                           const SaveKit2Settings& settings)
{
    return Guard(std::optional<std::vector<std::uint8_t>>(),
                 [&]
                 {
                     SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                     // Wrapping the bytes keeps two results apart: an empty target yields an
                     // optional holding an empty vector, while a raised error yields one holding
                     // nothing.
                     return std::optional<std::vector<std::uint8_t>>(reader.ReadAllBytes());
                 });
}

namespace
{
// Raises inside its own Guard, so the failure is logged and recorded like any other and the caller
// just gets false. The lambda needs its explicit bool result: with no return statement it would be
// deduced as void, which Guard could not return as a bool. The argument opens the message, as in
// "Image encoding is not built into this player."
bool MissingMethod(const char* what)
{
    return Guard(false,
                 [&]() -> bool {
                     SaveKit2Raise(SaveKit2ErrorKind::kMissingMethod,
                                   std::string(what) + " is not built into this player.");
                 });
}
} // namespace

bool SaveKit2::SaveImage(const std::string&)
{
    return MissingMethod("Image encoding");
}

bool SaveKit2::LoadImage(const std::string&)
{
    return MissingMethod("Image decoding");
}

RazezAraruz::AudioClip* SaveKit2::LoadAudio(const std::string& identifier)
{
    return Guard(
        static_cast<RazezAraruz::AudioClip*>(nullptr),
        [&]() -> RazezAraruz::AudioClip*
        {
            SaveKit3Services& services = GetSaveKit3Services();
            const std::int32_t platform = services.Platform();
            if (platform == kSaveKit2WebPlayerPlatform)
                SaveKit2LogError("audio cannot be loaded from local files on the web player");
            const SaveKit2Settings settings(identifier);
            std::string extension = settings.path.extension;
            // Lowers ASCII letters only, independent of the locale, so that the comparisons below
            // match any casing: 'G' (71) becomes 71 - 65 + 97 = 103, which is 'g'. The path used
            // for the download keeps its original casing.
            for (char& c : extension)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if ((extension == kSaveKit3DesktopUndecodedAudioExtension && (platform == 1 || platform == 2)) ||
                (extension == kSaveKit3HandheldUndecodedAudioExtension && (platform == 8 || platform == 11)))
                SaveKit2LogError("this player cannot decode " + extension + " audio files");
            SaveKit3AudioDownload download =
                services.DownloadAudioClip(std::string(kSaveKit3LocalFilePrefix) + settings.path.fullPath);
            // Availability is tested before the error text because the two end differently: a
            // player without the download raises and records an error kind, while a failed
            // download is logged here and returns null without raising.
            if (!download.available)
                SaveKit2Raise(SaveKit2ErrorKind::kMissingMethod,
                              "Audio loading is not built into this player.");
            if (!download.error.empty())
            {
                // No clip of what did not arrive.
                SaveKit2LogError("the audio download of '" + settings.path.Loggable() +
                                 "' failed: " + download.error);
                return nullptr;
            }
            return download.clip;
        });
}

// ---- tagged values ----

std::any SaveKit2::LoadObject(const std::string& identifier)
{
    return LoadObject(identifier, SaveKit2Settings());
}

std::any SaveKit2::LoadObject(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(std::any(),
                 [&]
                 {
                     SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                     // The tag is taken from the reader's settings because those were re-parsed
                     // from the identifier; the caller's settings may still hold another path and
                     // tag.
                     return reader.ReadObject(reader.Settings().Tag());
                 });
}

SaveKit2Data SaveKit2::LoadAll(const std::string& identifier)
{
    return LoadAll(identifier, SaveKit2Settings());
}

SaveKit2Data SaveKit2::LoadAll(const std::string& identifier, const SaveKit2Settings& settings)
{
    // A failure returns a default-constructed SaveKit2Data, so a caller who must tell that from a
    // target without entries has to check the last error.
    return Guard(SaveKit2Data(),
                 [&]
                 {
                     SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                     return reader.LoadAll();
                 });
}

std::vector<std::string> SaveKit2::GetTags(const std::string& identifier)
{
    return GetTags(identifier, SaveKit2Settings());
}

std::vector<std::string> SaveKit2::GetTags(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(std::vector<std::string>(),
                 [&]
                 {
                     SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                     return reader.GetTags();
                 });
}

bool SaveKit2::CacheFile(const std::string& identifier)
{
    return Guard(false,
                 [&]
                 {
                     SaveKit2Settings settings(identifier);
                     SaveKit2Reader reader(settings);
                     // The reader is built before the cache entry is created, so an error raised
                     // while opening the target leaves no new entry behind.
                     SaveKit2FileCache::Create(settings.path.fullPath);
                     reader.CacheTags();
                     return true;
                 });
}

// ---- existence ----

bool SaveKit2::Exists(const std::string& identifier)
{
    // False can mean absent or failed, since Guard returns false for a raised error too; the last
    // error tells them apart.
    return Guard(false, [&] { return ExistsWith(SaveKit2Settings(identifier)); });
}

bool SaveKit2::Exists(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(false, [&] { return ExistsWith(settings.CopyAndReparse(identifier)); });
}

// Answers by location: a target without a tag needs only the existence test, while a tag also
// needs a reader to search the entries. Web targets are answered false without being contacted.
bool SaveKit2::ExistsWith(const SaveKit2Settings& settings)
{
    const SaveKit2Path& path = settings.path;
    switch (settings.location)
    {
        case SaveKit2Location::kResources:
        {
            // A wrong extension is only logged; the lookup below still runs and decides the
            // answer.
            if (path.extension != kSaveKit2ResourcesExtension)
                SaveKit2LogError("a resources target must have the extension '" +
                                 std::string(kSaveKit2ResourcesExtension) + "': '" + path.Loggable() + "'");
            std::vector<std::uint8_t> bytes;
            bool found = GetSaveKit3Services().LoadTextAsset(path.ResourcesPath(), bytes);
            if (!path.HasTag() || !found)
                return found;
            // The asset is already loaded, so the tag is searched in those bytes, with fresh
            // memory settings instead of the resources ones. The bytes are moved, so the vector
            // must not be used after this.
            SaveKit2Reader reader(std::move(bytes), SaveKit2Settings(SaveKit2Location::kMemory));
            return reader.TagExists(path.tag);
        }
        case SaveKit2Location::kPlayerPrefs:
        {
            bool found = Preferences().HasKey(path.relativePath);
            if (!path.HasTag() || !found)
                return found;
            SaveKit2Reader reader(settings);
            return reader.TagExists(path.tag);
        }
        case SaveKit2Location::kFile:
        case SaveKit2Location::kMemory:
        {
            if (path.IsWeb())
                return false;
            // Memory targets share this branch, so they too are looked up on disk by their path.
            if (!path.HasTag())
                return path.IsFolder() ? savekit2_files::FolderExists(path.FolderPath())
                                       : savekit2_files::FileExists(path.fullPath);
            // Checked first so that no reader is opened on a file that is not there.
            if (!savekit2_files::FileExists(path.fullPath))
                return false;
            SaveKit2Reader reader(settings);
            return reader.TagExists(path.tag);
        }
    }
    return false;
}

// ---- deletion ----

bool SaveKit2::Delete(const std::string& identifier)
{
    return Guard(false, [&] { return DeleteWith(SaveKit2Settings(identifier)); });
}

bool SaveKit2::Delete(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(false, [&] { return DeleteWith(settings.CopyAndReparse(identifier)); });
}

bool SaveKit2::DeleteWith(const SaveKit2Settings& settings)
{
    const SaveKit2Path& path = settings.path;
    if (settings.location == SaveKit2Location::kResources)
        SaveKit2LogError("the resources are read-only: '" + path.Loggable() + "' is not deleted");
    // Deleting a tag is a save without a value: the tag is marked as written, no entry is supplied
    // for it, and the target is then saved. The other entries are not handled here, and the
    // whole-target steps below are skipped.
    if (path.HasTag())
    {
        SaveKit2Writer writer(settings);
        writer.MarkWritten(path.tag);
        return writer.Save(true);
    }
    // Runs before the location is looked at, so entries are dropped for web and preference targets
    // as well. Positions kept for a deleted file would mislead a later read if a new file took its
    // path.
    SaveKit2FileCache::Remove(path.fullPath);
    if (path.IsWeb())
        return true;
    if (settings.location == SaveKit2Location::kFile)
    {
        if (path.IsFolder())
        {
            if (savekit2_files::FolderExists(path.FolderPath()))
                return savekit2_files::DeleteFolder(path.FolderPath(), true);
        }
        else if (savekit2_files::FileExists(path.fullPath))
            return savekit2_files::DeleteFile(path.fullPath);
    }
    else if (settings.location == SaveKit2Location::kPlayerPrefs)
    {
        if (path.IsFolder())
            SaveKit2LogError("a folder cannot be deleted from the preferences: '" + path.Loggable() + "'");
        else
            Preferences().DeleteKey(path.relativePath);
    }
    // Reached when there was no file or folder to delete as well as after a preference key was
    // removed, so deleting an absent target succeeds.
    return true;
}

bool SaveKit2::DeleteDefaultFolder()
{
    if (SaveKit2Settings::DefaultLocation() == SaveKit2Location::kPlayerPrefs)
    {
        // The preference seam has no way to list its keys, so they cannot all be deleted here.
        SaveKit2LogError("the preferences cannot all be deleted by the binary save format");
        return false;
    }
    // The added separator makes the identifier a folder path, which is what leads DeleteWith to
    // its folder branch. Delete supplies the Guard.
    return Delete(SaveKit2Settings::DefaultFolder() + kSaveKit2Separator);
}

// ---- renames ----

bool SaveKit2::Rename(const std::string& oldIdentifier, const std::string& newIdentifier)
{
    return Guard(false, [&]
                 { return RenameWith(SaveKit2Settings(oldIdentifier), SaveKit2Settings(newIdentifier)); });
}

bool SaveKit2::Rename(const std::string& oldIdentifier, const std::string& newIdentifier,
                      const SaveKit2Settings& settings)
{
    return Guard(false,
                 [&] {
                     return RenameWith(settings.CopyAndReparse(oldIdentifier),
                                       settings.CopyAndReparse(newIdentifier));
                 });
}

// The location and the presence of a tag are both read from the source settings. For a tagged
// rename only the tag of the destination is used: the entry is renamed inside the source target
// and nothing moves to another file.
bool SaveKit2::RenameWith(const SaveKit2Settings& from, const SaveKit2Settings& to)
{
    if (from.location == SaveKit2Location::kResources)
        SaveKit2LogError("the resources are read-only: '" + from.path.Loggable() + "' is not renamed");
    if (from.path.HasTag())
    {
        SaveKit2Writer writer(from);
        // When the writer reports that it did not rename the tag, nothing is stored and the target
        // stays as it was.
        if (!writer.Rename(from.path.tag, to.path.tag))
            return false;
        return writer.Storage().Store();
    }
    if (from.path.IsWeb())
        return true;
    if (from.location == SaveKit2Location::kFile)
    {
        if (from.path.IsFile())
        {
            // A missing source file counts as success with nothing done; a missing source folder
            // ends the same way.
            if (!savekit2_files::FileExists(from.path.fullPath))
                return true;
            std::string folder = to.path.FolderPath();
            // The destination folder must exist before the move. An empty folder path means the
            // destination names no folder, so there is none to create.
            if (!folder.empty() && !savekit2_files::FolderExists(folder))
                savekit2_files::CreateFolder(folder);
            savekit2_files::MoveFile(from.path.fullPath, to.path.fullPath);
            // The old path no longer holds the file, so the positions cached for it must go.
            SaveKit2FileCache::Remove(from.path.fullPath);
        }
        else if (savekit2_files::FolderExists(from.path.FolderPath()))
            savekit2_files::MoveFolder(from.path.FolderPath(), to.path.FolderPath());
    }
    else if (from.location == SaveKit2Location::kPlayerPrefs)
    {
        if (from.path.IsFolder())
        {
            SaveKit2LogError("a folder cannot be renamed in the preferences: '" + from.path.Loggable() + "'");
            return true;
        }
        // The value is read before its key is deleted, and the new key is set last. With that
        // order, renaming a key to itself keeps the value: it is read, deleted and written back.
        // Setting before deleting would lose it.
        std::string value = Preferences().GetString(from.path.relativePath);
        Preferences().DeleteKey(from.path.relativePath);
        Preferences().SetString(to.path.relativePath, value);
    }
    return true;
}

// ---- listings ----

std::vector<std::string> SaveKit2::GetFiles(const std::string& identifier)
{
    return Guard(std::vector<std::string>(),
                 [&] { return ListWith(SaveKit2Settings(identifier), false, "*"); });
}

std::vector<std::string> SaveKit2::GetFiles(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(std::vector<std::string>(),
                 [&] { return ListWith(settings.CopyAndReparse(identifier), false, "*"); });
}

std::vector<std::string> SaveKit2::GetFiles(const std::string& identifier, const std::string& pattern)
{
    return Guard(std::vector<std::string>(),
                 [&] { return ListWith(SaveKit2Settings(identifier), false, pattern); });
}

std::vector<std::string> SaveKit2::GetFolders(const std::string& identifier)
{
    return Guard(std::vector<std::string>(),
                 [&] { return ListWith(SaveKit2Settings(identifier), true, "*"); });
}

std::vector<std::string> SaveKit2::GetFolders(const std::string& identifier, const SaveKit2Settings& settings)
{
    return Guard(std::vector<std::string>(),
                 [&] { return ListWith(settings.CopyAndReparse(identifier), true, "*"); });
}

// Lists one folder on disk and returns bare names without their path. The two log calls do not
// stop the listing; only a folder that does not exist raises, which the callers' Guard turns into
// an empty list. An empty list may therefore also be a real, empty folder, and the last error
// tells which.
std::vector<std::string> SaveKit2::ListWith(const SaveKit2Settings& settings, bool folders,
                                            const std::string& pattern)
{
    if (settings.location == SaveKit2Location::kPlayerPrefs ||
        settings.location == SaveKit2Location::kResources)
        SaveKit2LogError("only folders on disk can be listed: '" + settings.path.Loggable() + "'");
    if (!settings.path.IsFolder())
        SaveKit2LogError("'" + settings.path.Loggable() + "' is not a folder (it must end in '/')");
    std::string folder = settings.path.FolderPath();
    if (!savekit2_files::FolderExists(folder))
        SaveKit2Raise(SaveKit2ErrorKind::kFileNotFound,
                      "Could not find a part of the path '" + folder + "'.");
    // The pattern applies to files only; a folder listing ignores it, and its callers pass "*".
    std::vector<std::string> names =
        folders ? savekit2_files::GetFolders(folder) : savekit2_files::GetFiles(folder, pattern);
    for (std::string& name : names)
        name = BareName(name);
    return names;
}
