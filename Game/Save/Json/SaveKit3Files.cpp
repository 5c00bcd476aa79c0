/*
 * Wraps POSIX file calls in a replaceable object and builds the save kit's whole-file steps on it.
 * The object's methods report failure through their return values; the free functions that write,
 * copy and move turn a failure into an IO error naming the step and the path. A replacing save
 * writes and flushes a temporary file beside the target, renames it over the target, then syncs
 * the folder. That order means a failure before the rename leaves the old target intact.
 */
#include "Game/Save/Json/SaveKit3Files.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Not owned: whoever sets it must keep the object alive while it is in use. Null selects the
// built-in one.
SaveKit3FileSystem* g_FileSystem = nullptr;

[[noreturn]] void RaiseStep(const char* step, const std::string& path)
{
    SaveKit3Raise(SaveKit3ErrorKind::kIO, std::string("Could not ") + step + " '" + path + "'.");
}
} // namespace

int SaveKit3FileSystem::OpenForWrite(const std::string& path, bool append)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// One `write` may take only part of the data: if 4096 of 10000 bytes go out, the loop continues
// with the remaining 5904. An interrupted call is retried from the same position, and a count of
// zero succeeds without a call.
bool SaveKit3FileSystem::Write(int handle, const std::uint8_t* data, std::size_t count)
{
    while (count > 0)
    {
        ssize_t written = ::write(handle, data, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SaveKit3FileSystem::Sync(int handle)
{
    return ::fsync(handle) == 0;
}

bool SaveKit3FileSystem::Close(int handle)
{
    return ::close(handle) == 0;
}

bool SaveKit3FileSystem::Rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Syncing a file does not make its name in the folder durable, so a rename needs this as well. An
// empty folder means a relative path without a slash, hence ".".
bool SaveKit3FileSystem::SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SaveKit3FileSystem::FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SaveKit3FileSystem::DirectoryExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads until `read` returns 0 instead of asking for the size first, so a file that changes length
// meanwhile is still read to its end. A failure clears the partial data.
bool SaveKit3FileSystem::ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::uint8_t chunk[16384];
    bool ok = true;
    for (;;)
    {
        ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

// A file that is already absent counts as removed.
bool SaveKit3FileSystem::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SaveKit3FileSystem::RemoveDirectory(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}

bool SaveKit3FileSystem::CreateDirectories(const std::string& path)
{
    if (path.empty())
        return true;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The outcome is judged by whether the folder is there, not by `error`, so one that already
    // existed or was just made by another process counts as success.
    return DirectoryExists(path);
}

std::vector<std::string> SaveKit3FileSystem::List(const std::string& path, bool directories)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        bool isDirectory = it->is_directory(error);
        if (isDirectory == directories)
            names.push_back(it->path().filename().string());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable. A folder that
    // cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t SaveKit3FileSystem::LastWriteTicks(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    // A tick is 100 nanoseconds, so half a second, 500,000,000 ns, adds 5,000,000 ticks. The cast
    // comes before the multiplication so that it is done in 64 bits.
    return kSaveKit3UnixEpochTicks + static_cast<std::int64_t>(info.st_mtim.tv_sec) * scripting::kTicksPerSecond +
           info.st_mtim.tv_nsec / 100;
}

SaveKit3FileSystem& GetSaveKit3FileSystem()
{
    static SaveKit3FileSystem posix;
    return g_FileSystem != nullptr ? *g_FileSystem : posix;
}

void SetSaveKit3FileSystem(SaveKit3FileSystem* fileSystem)
{
    g_FileSystem = fileSystem;
}

std::string SaveKit3DirectoryName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    // "a/b.json" gives "a" and "b.json" gives an empty string. "/b.json" gives "/", since cutting
    // at the slash would lose the root.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string SaveKit3Extension(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "saves.v2/slot" has no extension,
    // while "saves.v2/slot.JSON" gives ".json".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

namespace
{
// Keeps the name of the first step that failed. A failed write skips the flush, but the handle is
// closed in every case, and a close error counts because it can be the first sign of lost data.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, bool append, bool removeOnFailure)
{
    SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
    if (!fs.CreateDirectories(SaveKit3DirectoryName(path)))
        RaiseStep("create the folder of", path);
    int handle = fs.OpenForWrite(path, append);
    if (handle < 0)
        RaiseStep("open", path);
    const char* failed = nullptr;
    if (!bytes.empty() && !fs.Write(handle, bytes.data(), bytes.size()))
        failed = "write";
    else if (!fs.Sync(handle))
        failed = "flush";
    if (!fs.Close(handle) && failed == nullptr)
        failed = "close";
    if (failed != nullptr)
    {
        // Must come before `RaiseStep`, which does not return. Appending passes false here,
        // because that file may hold earlier data.
        if (removeOnFailure)
            fs.Remove(path);
        RaiseStep(failed, path);
    }
}
} // namespace

void SaveKit3WriteTemporary(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The suffix keeps the temporary file in the target's folder, so the later rename stays within
    // one file system. Opening without append truncates any leftover of the same name.
    WriteWhole(path + kSaveKit3TemporarySuffix, bytes, false, true);
}

// Needs a finished `SaveKit3WriteTemporary` for the same path. If the rename fails, the temporary
// file is dropped and the old target remains.
void SaveKit3CommitTemporary(const std::string& path)
{
    SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
    const std::string temporary = path + kSaveKit3TemporarySuffix;
    if (!fs.Rename(temporary, path))
    {
        fs.Remove(temporary);
        RaiseStep("replace", path);
    }
    // The new file is in place; a folder that cannot be synced is reported but the data stands.
    if (!fs.SyncFolder(SaveKit3DirectoryName(path)))
        RaiseStep("sync the folder of", path);
}

void SaveKit3WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    SaveKit3WriteTemporary(path, bytes);
    SaveKit3CommitTemporary(path);
}

void SaveKit3AppendFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteWhole(path, bytes, true, false);
}

void SaveKit3CopyFile(const std::string& from, const std::string& to)
{
    std::vector<std::uint8_t> bytes;
    // The source is read completely first, so an unreadable one raises before the destination is
    // touched.
    if (!GetSaveKit3FileSystem().ReadAll(from, bytes))
        RaiseStep("read", from);
    SaveKit3WriteFileAtomically(to, bytes);
}

void SaveKit3MoveFile(const std::string& from, const std::string& to)
{
    SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
    // The destination folder must exist before the rename, and the rename is not tried if it
    // cannot be made. An existing file at the destination is replaced.
    if (!fs.CreateDirectories(SaveKit3DirectoryName(to)) || !fs.Rename(from, to))
        RaiseStep("move", from);
    fs.SyncFolder(SaveKit3DirectoryName(to));
}
