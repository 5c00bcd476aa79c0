/*
 * Opens the byte stream behind a save target and puts its content in place when the operation
 * ends. Create picks a storage class from the settings, and the class's constructor opens a stream
 * suited to the location, the write mode and the direction. Writers fill that stream; Store then
 * calls the class's DoStore, which moves the bytes to the file, the preferences or a kept vector,
 * and drops cached records of the path on success. File work goes through the JSON kit's helpers,
 * whose exceptions are turned into this kit's. The savekit2_files functions at the end work on
 * paths directly, without a storage object.
 */
#include "Game/Save/Binary/SaveKit2Storage.h"

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Files.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "ScriptingRuntime/Base64.h"

#include <algorithm>
#include <climits>

namespace
{
SaveKit2ErrorKind KindOf(SaveKit3ErrorKind kind)
{
    // Three kinds keep their meaning; any other failure of the JSON kit is reported as an I/O
    // error.
    switch (kind)
    {
        case SaveKit3ErrorKind::kFileNotFound:
            return SaveKit2ErrorKind::kFileNotFound;
        case SaveKit3ErrorKind::kFormat:
            return SaveKit2ErrorKind::kFormat;
        case SaveKit3ErrorKind::kOverflow:
            return SaveKit2ErrorKind::kOverflow;
        default:
            return SaveKit2ErrorKind::kIO;
    }
}

// Runs a step of the JSON kit's file helpers, its failure raised as this kit's.
template <typename Step>
auto FileStep(Step&& step)
{
    try
    {
        // The step's result is passed through, so steps with and without a return value both work.
        // An exception of another type is not caught here and travels on unchanged.
        return step();
    }
    catch (const SaveKit3Exception& error)
    {
        SaveKit2Raise(KindOf(error.Kind()), error.Message());
    }
}

std::vector<std::uint8_t> DecodePreference(const std::string& key)
{
    return FileStep([&] { return SaveKit3PlayerPrefsStream::GetData(key); });
}

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes)
{
    return scripting::Base64Encode(bytes.data(), bytes.size());
}

std::string TemporaryPath(const SaveKit2Settings& settings)
{
    return settings.path.fullPath + kSaveKit2TemporarySuffix;
}

std::unique_ptr<SaveKit2Stream> OpenFileStream(const SaveKit2Settings& settings, SaveKit2StorageMode mode)
{
    const std::string& path = settings.path.fullPath;
    if (mode == SaveKit2StorageMode::kRead)
    {
        // Temporary-file mode reads from the open file through a buffer of bufferSize, while
        // memory mode loads the whole file first. In memory mode a missing file raises
        // kFileNotFound here, before a storage object exists.
        if (settings.writeMode == SaveKit2WriteMode::kTemporaryFile)
            return std::make_unique<SaveKit2FileStream>(path, SaveKit2FileOpenMode::kReadOnly,
                                                        settings.bufferSize);
        std::vector<std::uint8_t> bytes;
        if (!GetSaveKit3FileSystem().ReadAll(path, bytes))
            SaveKit2Raise(SaveKit2ErrorKind::kFileNotFound, "Could not find file '" + path + "'.");
        return std::make_unique<SaveKit2MemoryStream>(std::move(bytes), false);
    }
    if (settings.writeMode == SaveKit2WriteMode::kTemporaryFile)
    {
        // The folder must exist before the temporary file can be created in it. An empty folder
        // path means there is nothing to create.
        std::string folder = settings.path.FolderPath();
        if (!folder.empty() && !GetSaveKit3FileSystem().DirectoryExists(folder) &&
            !GetSaveKit3FileSystem().CreateDirectories(folder))
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "Could not create the folder '" + folder + "'.");
        return std::make_unique<SaveKit2FileStream>(TemporaryPath(settings), SaveKit2FileOpenMode::kCreate,
                                                    settings.bufferSize);
    }
    // In memory mode opening for writing does not touch the disk; the target first changes in
    // DoStore.
    return std::make_unique<SaveKit2MemoryStream>();
}

std::unique_ptr<SaveKit2Stream> OpenPrefsStream(const SaveKit2Settings& settings, SaveKit2StorageMode mode)
{
    const std::string& key = settings.path.relativePath;
    // Reading a key that does not exist gives an empty stream rather than an error, unlike a
    // missing file. Callers that need the difference ask Exists.
    if (mode == SaveKit2StorageMode::kRead && GetSaveKit3Services().Preferences().HasKey(key))
        return std::make_unique<SaveKit2MemoryStream>(DecodePreference(key), false);
    return std::make_unique<SaveKit2MemoryStream>();
}

std::unique_ptr<SaveKit2Stream> OpenResourcesStream(const SaveKit2Settings& settings)
{
    // A wrong extension is only logged and the load is still tried; a missing asset is what ends
    // the operation, with kNullReference.
    if (settings.path.extension != kSaveKit2ResourcesExtension)
        SaveKit2LogError("a resources target must have the extension '" +
                         std::string(kSaveKit2ResourcesExtension) + "': '" + settings.path.Loggable() + "'");
    std::vector<std::uint8_t> bytes;
    std::string resource = settings.path.ResourcesPath();
    if (!GetSaveKit3Services().LoadTextAsset(resource, bytes))
    {
        SaveKit2LogError("there is no text asset at '" + resource + "' in the resources");
        SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "The text asset '" + resource + "' is missing.");
    }
    return std::make_unique<SaveKit2MemoryStream>(std::move(bytes), true);
}

// Appends the temporary file's content to the target in pieces, fsync'ed.
void AppendTemporaryFile(const SaveKit2Settings& settings, SaveKit2Stream& temporary)
{
    SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
    const std::string& path = settings.path.fullPath;
    int handle = fs.OpenForWrite(path, true);
    if (handle < 0)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Could not open '" + path + "' to append to it.");
    // At least one byte, because a piece of size zero would make Read return 0 and the loop end
    // with nothing copied.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::max<std::int32_t>(settings.bufferSize, 1)));
    temporary.Seek(0);
    bool ok = true;
    for (std::size_t n; ok && (n = temporary.Read(piece.data(), piece.size())) > 0;)
        ok = fs.Write(handle, piece.data(), n);
    // Sync is skipped after a failed write, but Close stands first in its expression so that the
    // handle is closed either way. The error is raised after that.
    ok = ok && fs.Sync(handle);
    ok = fs.Close(handle) && ok;
    if (!ok)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Could not append to '" + path + "'.");
}
} // namespace

// ---- base ----

std::unique_ptr<SaveKit2Storage> SaveKit2Storage::Create(const SaveKit2Settings& settings,
                                                         SaveKit2StorageMode mode)
{
    // The web check comes before the location, so a web path gets a memory stream whatever
    // location the settings name.
    if (settings.path.IsWeb())
        return std::make_unique<SaveKit2MemoryStorage>(settings, std::make_unique<SaveKit2MemoryStream>());
    switch (settings.location)
    {
        case SaveKit2Location::kPlayerPrefs:
            return std::make_unique<SaveKit2PrefsStorage>(settings, mode);
        case SaveKit2Location::kFile:
            // On the web player a file target falls back to the preferences, where the path's
            // relativePath serves as the key. The change is logged and the operation goes on.
            if (GetSaveKit3Services().Platform() == kSaveKit2WebPlayerPlatform)
            {
                SaveKit2LogError("files cannot be used on this platform: '" + settings.path.Loggable() +
                                 "' is kept in the preferences");
                return std::make_unique<SaveKit2PrefsStorage>(settings, mode);
            }
            return std::make_unique<SaveKit2FileStorage>(settings, mode);
        case SaveKit2Location::kResources:
            return std::make_unique<SaveKit2ResourcesStorage>(settings, mode);
        case SaveKit2Location::kMemory:
            return std::make_unique<SaveKit2MemoryStorage>(settings,
                                                           std::make_unique<SaveKit2MemoryStream>());
    }
    // Reached only when the location holds a number outside the enum, for example one cast from an
    // integer.
    return nullptr;
}

std::unique_ptr<SaveKit2Storage> SaveKit2Storage::CreateOver(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<SaveKit2MemoryStorage>(
        SaveKit2Settings(SaveKit2Location::kMemory),
        std::make_unique<SaveKit2MemoryStream>(std::move(bytes), true));
}

bool SaveKit2Storage::Store()
{
    bool stored = DoStore();
    // Cached records are dropped after the write, since they describe the old content. A false
    // result or a raised error leaves them, and a storage without a full path has none to drop.
    if (stored && !m_Settings.path.fullPath.empty())
        SaveKit2FileCache::DropRecords(m_Settings.path.fullPath);
    return stored;
}

std::vector<std::uint8_t> SaveKit2Storage::ReadAll()
{
    // Reading starts at the beginning wherever the stream stood, and leaves the position after the
    // bytes read. Callers that go on using the stream must seek again.
    m_Stream->Seek(0);
    std::int64_t length = m_Stream->Length();
    if (length > INT_MAX)
        SaveKit2Raise(SaveKit2ErrorKind::kOverflow, "The target is longer than 2 GiB.");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t read = m_Stream->Read(bytes.data(), bytes.size());
    // The vector is cut to what was really read, so a short read leaves no zero bytes at the end.
    bytes.resize(read);
    return bytes;
}

std::vector<std::uint8_t> SaveKit2Storage::ReadBytes(std::size_t count)
{
    // Unlike ReadAll this does not seek: it reads from the stream's current position.
    SaveKit2BinaryReader reader(*m_Stream);
    return reader.ReadBytes(count);
}

void SaveKit2Storage::CopyAllTo(SaveKit2Stream& target)
{
    std::vector<std::uint8_t> bytes = ReadAll();
    target.Write(bytes.data(), bytes.size());
}

void SaveKit2Storage::CopyChunkedTo(SaveKit2Stream& target)
{
    m_Stream->Seek(0);
    // With a bufferSize of 4098, a stream of 10000 bytes is copied as 4098, 4098 and 1804 bytes
    // when reads fill the piece. A size of zero or less is raised to 1 so that the loop still
    // makes progress.
    std::vector<std::uint8_t> piece(
        static_cast<std::size_t>(std::max<std::int32_t>(m_Settings.bufferSize, 1)));
    for (std::size_t n; (n = m_Stream->Read(piece.data(), piece.size())) > 0;)
        target.Write(piece.data(), n);
}

std::vector<std::uint8_t> SaveKit2Storage::CopyOut()
{
    SaveKit2MemoryStream copy;
    // Both branches give the same bytes from the stream's start; temporary-file mode goes piece by
    // piece so that no second full-size buffer is needed beside the copy.
    if (m_Settings.writeMode == SaveKit2WriteMode::kTemporaryFile)
        CopyChunkedTo(copy);
    else
        CopyAllTo(copy);
    return copy.TakeBytes();
}

void SaveKit2Storage::Close()
{
    if (m_Stream)
        m_Stream->Close();
}

// ---- file ----

SaveKit2FileStorage::SaveKit2FileStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode)
    : SaveKit2Storage(settings, OpenFileStream(settings, mode))
{
}

bool SaveKit2FileStorage::Exists()
{
    return GetSaveKit3FileSystem().FileExists(m_Settings.path.fullPath);
}

bool SaveKit2FileStorage::DoStore()
{
    const std::string& path = m_Settings.path.fullPath;
    // The stream's type tells how the target was opened: OpenFileStream gives a SaveKit2FileStream
    // in temporary-file mode and a memory stream otherwise.
    auto* temporary = dynamic_cast<SaveKit2FileStream*>(m_Stream.get());
    if (temporary == nullptr)
    {
        std::vector<std::uint8_t> bytes = ReadAll();
        FileStep(
            [&]
            {
                if (m_Settings.append)
                    SaveKit3AppendFile(path, bytes);
                else
                    SaveKit3WriteFileAtomically(path, bytes);
            });
        return true;
    }
    if (m_Settings.append)
    {
        // The order matters: buffered bytes are flushed before the stream is read back, and the
        // temporary file is removed only after its content has been appended and synced. If the
        // append raises, the temporary file is still there.
        temporary->Flush();
        AppendTemporaryFile(m_Settings, *temporary);
        temporary->Close();
        GetSaveKit3FileSystem().Remove(TemporaryPath(m_Settings));
        return true;
    }
    // For a replacement the stream is committed first, and then the JSON kit's helper is given the
    // target's path, not the temporary one, to finish the exchange.
    temporary->Commit();
    FileStep([&] { SaveKit3CommitTemporary(path); });
    return true;
}

// ---- preferences ----

SaveKit2PrefsStorage::SaveKit2PrefsStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode)
    : SaveKit2Storage(settings, OpenPrefsStream(settings, mode))
{
}

bool SaveKit2PrefsStorage::Exists()
{
    return GetSaveKit3Services().Preferences().HasKey(m_Settings.path.relativePath);
}

bool SaveKit2PrefsStorage::DoStore()
{
    const std::string& key = m_Settings.path.relativePath;
    std::vector<std::uint8_t> bytes = CopyOut();
    SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
    if (m_Settings.append && prefs.HasKey(key))
    {
        // Appending decodes the old value and encodes the joined bytes again, because two Base64
        // texts cannot simply be joined once one has padding. Old byte 1 ("AQ==") and new byte 2
        // ("Ag==") become "AQI=", not "AQ==Ag==". The swap leaves the old bytes first.
        std::vector<std::uint8_t> old = DecodePreference(key);
        old.insert(old.end(), bytes.begin(), bytes.end());
        bytes.swap(old);
    }
    if (!prefs.SetString(key, EncodeBase64(bytes)))
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "The preference '" + key + "' could not be stored.");
    return true;
}

// ---- memory ----

SaveKit2MemoryStorage::SaveKit2MemoryStorage(const SaveKit2Settings& settings,
                                             std::unique_ptr<SaveKit2Stream> stream)
    : SaveKit2Storage(settings, std::move(stream))
{
}

std::vector<std::uint8_t> SaveKit2MemoryStorage::ReadAll()
{
    // The separate flag lets an empty result count as stored; testing m_Stored for emptiness would
    // send such a read back to the stream.
    if (m_HasStored)
        return m_Stored;
    return SaveKit2Storage::ReadAll();
}

bool SaveKit2MemoryStorage::DoStore()
{
    // The bytes are kept in the object itself, so they last as long as this storage and can be
    // fetched with ReadAll after Store.
    m_Stored = CopyOut();
    m_HasStored = true;
    return true;
}

// ---- resources ----

SaveKit2ResourcesStorage::SaveKit2ResourcesStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode)
    : SaveKit2Storage(settings, mode == SaveKit2StorageMode::kRead ? OpenResourcesStream(settings)
                                                                   : std::make_unique<SaveKit2MemoryStream>())
{
}

bool SaveKit2ResourcesStorage::Exists()
{
    SaveKit2LogError("the resources cannot be asked whether '" + m_Settings.path.Loggable() + "' exists");
    return false;
}

bool SaveKit2ResourcesStorage::DoStore()
{
    // Writes go into a memory stream and are discarded here. The result is false rather than an
    // exception, so callers must check it.
    SaveKit2LogError("the resources are read-only: '" + m_Settings.path.Loggable() + "' was not written");
    return false;
}

// ---- file-system helpers ----

namespace savekit2_files
{
bool FileExists(const std::string& path)
{
    return GetSaveKit3FileSystem().FileExists(path);
}

bool DeleteFile(const std::string& path)
{
    return GetSaveKit3FileSystem().Remove(path);
}

void MoveFile(const std::string& from, const std::string& to)
{
    FileStep([&] { SaveKit3MoveFile(from, to); });
}

std::vector<std::uint8_t> ReadAllBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!GetSaveKit3FileSystem().ReadAll(path, bytes))
        SaveKit2Raise(SaveKit2ErrorKind::kFileNotFound, "Could not find file '" + path + "'.");
    return bytes;
}

bool DeleteFolder(const std::string& path, bool recursive)
{
    SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
    // Without the recursive flag a folder holding files or subfolders is left alone and false is
    // returned. The two List calls ask for files and for folders.
    if (!recursive && (!fs.List(path, false).empty() || !fs.List(path, true).empty()))
        return false;
    return fs.RemoveDirectory(path);
}

bool FolderExists(const std::string& path)
{
    return GetSaveKit3FileSystem().DirectoryExists(path);
}

void MoveFolder(const std::string& from, const std::string& to)
{
    if (!GetSaveKit3FileSystem().Rename(from, to))
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Could not move the folder '" + from + "' to '" + to + "'.");
}

void CreateFolder(const std::string& path)
{
    if (!GetSaveKit3FileSystem().CreateDirectories(path))
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "Could not create the folder '" + path + "'.");
}

std::vector<std::string> GetFolders(const std::string& path)
{
    return GetSaveKit3FileSystem().List(path, true);
}

namespace
{
bool Matches(const char* pattern, const char* name)
{
    // Iterative wildcard match with one back-tracking point: linear in practice, never recursive.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name)
    {
        // A '?' takes one character, and a '*' first takes none. On a mismatch the last star takes
        // one more character and matching resumes after it. For "*.dat" and "a.b.dat" the first
        // dot matches, 'b' fails against 'd', and the star grows until ".dat" fits the end.
        if (*pattern == '?' || *pattern == *name)
        {
            ++pattern;
            ++name;
        }
        else if (*pattern == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (star)
        {
            pattern = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    // The name is used up here, so leftover stars match nothing and are skipped; any other
    // leftover pattern character means no match. An empty pattern thus matches only an empty name.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}
} // namespace

std::vector<std::string> GetFiles(const std::string& path, const std::string& pattern)
{
    std::vector<std::string> names;
    // The pattern is tested against the names as List gives them, and their order is kept. No
    // match gives an empty list, not an error.
    for (const std::string& name : GetSaveKit3FileSystem().List(path, false))
        if (Matches(pattern.c_str(), name.c_str()))
            names.push_back(name);
    return names;
}
} // namespace savekit2_files
