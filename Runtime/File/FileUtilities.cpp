/*
 * Offers path helpers and a File object on top of the file system. The path helpers build a
 * temporary FileEntry, which makes the path absolute and picks its handler, and then ask that
 * entry. A File owns a heap copy of an entry and the accessor opened on it; FileOpen creates both,
 * and FileClose or the destructor releases them. Sequential reads follow readPosition, which
 * positioned reads leave alone.
 */
#include "Runtime/File/FileUtilities.h"

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
std::atomic<FileRetrySleepFunction> g_RetrySleep{ThreadSleep};

// Cuts prefix from path when path lies inside it (the prefix is followed by "/" or the end, so
// "/a/b" is not taken as inside "/a/bc"), then drops leading separators. A path outside the prefix
// is kept whole, so it stays absolute.
core::string CutPrefix(const core::string& path, const core::string& prefix)
{
    const size_t n = prefix.size();
    // The n > 0 test must come first, because back() needs a non-empty prefix. An empty prefix
    // thus leaves the path whole.
    const bool inside = n > 0 && path.size() >= n && memcmp(path.data(), prefix.data(), n) == 0 &&
                        (path.size() == n || path[n] == '/' || prefix.back() == '/');
    if (!inside)
        return path;
    // Cutting "/a/b" from "/a/b//c" gives "c"; a path equal to the prefix gives an empty string.
    size_t cut = n;
    while (cut < path.size() && path[cut] == '/')
        ++cut;
    return path.substr(cut);
}

void ReleaseFileParts(File& file)
{
    DeleteWithLabel(file.accessor, kMemResource);
    DeleteWithLabel(file.entry, kMemResource);
    file.accessor = nullptr;
    file.entry = nullptr;
}
} // namespace

File::~File()
{
    // The result of the close is lost here, so a writer that must know whether closing worked
    // calls FileClose itself.
    if (entry != nullptr || accessor != nullptr)
        FileClose(*this);
}

FileRetrySleepFunction SetFileOpenRetrySleep(FileRetrySleepFunction sleep)
{
    // Returns the previous function so a caller can put it back; null selects ThreadSleep, so the
    // stored pointer is never null.
    return g_RetrySleep.exchange(sleep != nullptr ? sleep : ThreadSleep);
}

bool DirectoryExists(const core::string& path)
{
    return FileEntry(path.c_str()).IsDirectory();
}

bool RegularFileExists(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool PathExists(const core::string& path)
{
    // The empty path is ruled out first, since FileEntry would make it absolute and it could then
    // name an existing folder.
    return !path.empty() && FileEntry(path.c_str()).Exists();
}

bool MakeDirectory(const core::string& path, bool recursive)
{
    FileEntry entry(path.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (!recursive)
        return entry.CreateDirectory();
    return MakeDirectoryTree(core::string(entry.path));
}

// Works upwards through MakeDirectory until a parent exists, then creates on the way back. For
// "/a/b/c" with only "/a" present, the call for "/a/b" finds its parent and creates it, then
// "/a/b/c" follows. A failure at any level stops the levels below it.
bool MakeDirectoryTree(const core::string& path)
{
    if (path.empty())
        return false;
    const core::string absolute = PathToAbsolutePath(path);
    if (absolute.empty())
        return MakeDirectoryChecked(path); // logs the failure
    const core::string parent = ParentPath(absolute);
    if (!parent.empty() && !DirectoryExists(parent) && !MakeDirectory(parent, true))
        return false;
    return MakeDirectoryChecked(absolute);
}

// A file already at the path gives false without a log line; only a failed creation is logged.
bool MakeDirectoryChecked(const core::string& path)
{
    FileEntry entry(path.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;
    if (entry.error == kFileAlreadyExists && entry.IsDirectory())
        return true; // made by someone else in the meantime
    ErrorStringMsg("CreateDirectory '%s' failed: %s (current dir: %s)\n", entry.path,
                   GetFileSystem().GetLastErrorText().c_str(), GetFileSystem().GetCurrentDirectory().c_str());
    return false;
}

bool MakeEmptyFile(const core::string& path)
{
    FileEntry entry(path.c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool RemovePath(const core::string& path, bool recursive)
{
    FileEntry entry(path.c_str());
    return entry.Exists() && entry.Delete(recursive);
}

uint64_t QueryFileSize(const core::string& path)
{
    return FileEntry(path.c_str()).Size();
}

bool LoadFileAsString(const core::string& path, core::string& out)
{
    FileEntry entry(path.c_str());
    // Taken before opening and used as the exact amount to read: a file that shrinks in between
    // fails the load, one that grows is cut at this size.
    const uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone))
        return false;
    out.resize(static_cast<size_t>(size));
    bool ok = out.size() == size; // the resize fails (logged) when the storage cannot be had
    uint64_t read = 0;
    if (ok && size != 0)
        ok = FileAccessorReadAt(accessor, 0, static_cast<size_t>(size), &out[0], &read) && read == size;
    // The close stands first so it runs even after a failed read.
    ok = FileAccessorClose(accessor) && ok;
    if (!ok)
    {
        // Swapping with a fresh string under the same label gives up the storage, so a failed load
        // leaves out empty. If the open failed, out keeps its old text.
        core::string released(out.get_memory_label());
        out.swap(released);
    }
    return ok;
}

bool LoadFileRange(const core::string& path, void* buffer, uint64_t position, size_t size)
{
    FileEntry entry(path.c_str());
    FileAccessor accessor;
    if (!FileAccessorOpen(accessor, entry, FileOpenMode::kRead, FileOpenFlags::kNone))
        return false;
    uint64_t read = 0;
    // A short read counts as failure, though buffer may already hold some of the bytes.
    const bool ok = FileAccessorReadAt(accessor, position, size, buffer, &read) && read == size;
    return FileAccessorClose(accessor) && ok;
}

// Adds to whatever out already holds. The result of Enumerate is not passed on, so a folder that
// cannot be listed looks like an empty one. Item paths are full and compared byte by byte, so base
// must be in the same absolute form to be cut.
bool ListFolder(const core::string& path, FileStringSet& out, ListFolderMode mode, const core::string& base)
{
    const core::string prefix =
        mode == ListFolderMode::kRelativeToBase ? base : PathToAbsolutePath(core::string());
    FileInfoList items;
    FileEntry(path.c_str()).Enumerate(items, false, FileEnumerateFilter::kNone);
    for (size_t i = 0; i < items.size(); ++i)
    {
        core::string entryPath(items[i].path);
        out.insert(mode == ListFolderMode::kFullPath ? entryPath : CutPrefix(entryPath, prefix));
    }
    return true;
}

core::string PathToAbsolutePath(const core::string& path)
{
    return GetFileSystem().ToAbsolute(path.c_str());
}

core::string GetApplicationFolderPath()
{
    return GetFileSystem().GetApplicationFolder();
}

bool SetCurrentDirectory(const core::string& path)
{
    return GetFileSystem().SetCurrentDirectory(path.c_str());
}

bool HandlerChainAddHandler(HandlerChain& chain, FileSystemHandler* handler)
{
    return chain.Add(handler);
}

bool FileOpen(File& file, const FileEntry& entry, FileOpenMode mode, FileOpenFlags flags)
{
    // Reusing a File closes its previous file first. The entry passed in must not be the File's
    // own, as that one is freed before the copy below.
    if (file.accessor != nullptr)
        FileAccessorClose(*file.accessor);
    ReleaseFileParts(file);
    file.position = 0;
    file.readPosition = 0;
    file.path.assign(entry.path);
    file.entry = NEW_WITH_LABEL(FileEntry, kMemResource)(entry);
    file.accessor = NEW_WITH_LABEL(FileAccessor, kMemResource)();
    bool opened = FileAccessorOpen(*file.accessor, *file.entry, mode, flags);
    const bool retry = HasFlag(flags, FileOpenFlags::kRetryOpen);
    // One first try plus up to kFileOpenRetryCount more, with a pause before each retry. The cause
    // is not examined, so a missing file also blocks the thread for the whole series.
    for (int attempt = 0; !opened && retry && attempt < kFileOpenRetryCount; ++attempt)
    {
        g_RetrySleep.load()(kFileOpenRetryPauseSeconds);
        opened = FileAccessorOpen(*file.accessor, *file.entry, mode, flags);
    }
    // Frees both parts so FileIsOpen reports false; file.path keeps the name that failed.
    if (!opened)
        FileClose(file);
    return opened;
}

bool FileOpen(File& file, const core::string& path, FileOpenMode mode, FileOpenFlags flags)
{
    return FileOpen(file, FileEntry(path.c_str()), mode, flags);
}

uint64_t FileReadAt(File& file, uint64_t position, size_t size, void* buffer)
{
    uint64_t read = 0;
    if (file.accessor == nullptr || !FileAccessorReadAt(*file.accessor, position, size, buffer, &read))
        return 0;
    // Only position moves. After FileRead took 10 bytes, reading 20 at 100 sets position to 120,
    // while the next FileRead still starts at 10.
    file.position = position + read;
    return read;
}

// Returns 0 for a closed file, a failed read or the end of the file alike.
size_t FileRead(File& file, void* buffer, size_t size)
{
    uint64_t read = 0;
    if (file.accessor == nullptr ||
        !FileAccessorReadAt(*file.accessor, file.readPosition, size, buffer, &read))
        return 0;
    file.readPosition += read;
    file.position += read;
    return static_cast<size_t>(read);
}

uint64_t FileSize(const File& file)
{
    if (file.entry == nullptr)
        return 0;
    return file.entry->Size();
}

bool FileIsOpen(const File& file)
{
    return file.entry != nullptr && file.accessor != nullptr;
}

bool FileClose(File& file)
{
    bool ok = true;
    if (file.accessor != nullptr && !FileAccessorClose(*file.accessor))
    {
        ErrorStringMsg("Closing file %s", file.path.c_str());
        ok = false;
    }
    // Runs even when the close failed, so the File is always empty afterwards and can be opened
    // again.
    ReleaseFileParts(file);
    return ok;
}
