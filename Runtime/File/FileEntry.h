#pragma once
// FileEntry names one path for the file system: the path text, the handler that answers path
// operations on it, the handler that serves the file once it is open, that handler's open-file
// state and the error of the last failing operation. This header also holds the value types every
// handler operation takes (error codes, open modes, seek origins, lock modes, file flags).
//
// Entries are plain values owned by their holder and used by one thread at a time. Building an
// entry attaches it to its handler, destroying it detaches it; a copy never carries an open file
// over (fileData is cleared). Handlers must outlive every entry that names them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/EnumFlags.h"

// Longest path an entry holds, terminator included; a longer path gets no handler.
inline constexpr size_t kFileEntryPathCapacity = 1040;
// Size a caller may treat as "not known"; handlers report 0 for a size they cannot read.
inline constexpr uint64_t kFileSizeUnknown = UINT64_MAX;

// Kept in FileEntry::error by the operation that failed last.
enum FileSystemError : uint32_t
{
    kFileNoError = 0,
    kFileNotFound = 1,
    kFileAlreadyExists = 7,
    kFileAccessDenied = 9,
    kFileCrossDevice = 10,
    kFileUnknownError = 14,
    kFileNotSupported = 15,
};

// The one mapping from a system error number: EPERM/EACCES, ENOENT, EEXIST, EXDEV, anything else.
FileSystemError FileSystemErrorFromSystemError(int errorNumber);

enum class FileOpenMode : int
{
    kRead = 0,      // read only
    kWrite = 1,     // write: created or truncated
    kReadWrite = 2, // read and write; created when missing
    kAppend = 3,    // write at the end; created when missing
};

// Options of open calls. kRetryOpen: FileOpen (FileUtilities) retries a failed open; handlers
// ignore the flags.
enum class FileOpenFlags : uint32_t
{
    kNone = 0,
    kRetryOpen = 1u << 1,
};
ENGINE_ENUM_FLAGS(FileOpenFlags)

// Seek origins; handlers treat any other value as kBegin.
enum class FileOrigin : int
{
    kBegin = 1,
    kCurrent = 2,
    kEnd = 3,
};

// Advisory whole-file locks (Lock); kRelease unlocks and closes.
enum class FileLockMode : int
{
    kShared = 1,
    kExclusive = 2,
    kRelease = 8,
};

// SetFileFlags bits: either backup bit asks the platform to keep the file out of backups.
enum class FileFlags : uint32_t
{
    kNone = 0,
    kExcludeFromBackup = 1u << 0,
    kNoCloudBackup = 1u << 3,
};
ENGINE_ENUM_FLAGS(FileFlags)

// What IsAvailable asks: is the file there now, or may it be fetched on demand.
enum class FileAvailability : int
{
    kPresent = 0,
    kOnDemand = 1,
};

// Enumerate filter bits; kNone lists everything.
enum class FileEnumerateFilter : uint32_t
{
    kNone = 0,
    kSkipHiddenFiles = 1u << 1,
    kSkipHiddenDirectories = 1u << 2,
    kSkipFiles = 1u << 3,       // files whose names do not begin with "."
    kSkipDirectories = 1u << 4, // directories whose names do not begin with "."
    kSkipSystemNames = 1u << 5, // names beginning with ".", "cvs" in any case, names ending in "~"
    kSkipTempFiles = 1u << 6,   // files ending in ".tmp" in any case
    kMeasureOnly = 1u << 7,     // list nothing, add file sizes to the size sum
};
ENGINE_ENUM_FLAGS(FileEnumerateFilter)

// Modification times: 100-ns ticks since 0001-01-01; 0 when unknown.
using FileTime = uint64_t;
inline constexpr uint64_t kFileTimeUnixEpochTicks = 621355968000000000ull;

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;
class FileInfoList;

struct FileEntry
{
    char path[kFileEntryPathCapacity];
    FileSystemHandler* handler;       // answers path operations; null when nothing serves the path
    FileAccessorHandler* fileHandler; // serves the open file; an adapter entry has only this one
    void* fileData;                   // open-file state owned by fileHandler; null while closed
    FileSystemError error;

    // An entry that names nothing (empty path, no handler).
    FileEntry();
    // Makes the path absolute through the file system, turns backslashes into "/", lets the file
    // system choose the handler and attaches the entry to it. A path whose absolute form does not
    // fit logs an error and leaves the entry without a handler.
    explicit FileEntry(const char* path);
    // Keeps the path as given (backslashes turned) and attaches the entry to the given handler
    // without a lookup: for handlers that are never mounted (the memory file system). A path that
    // does not fit logs an error and leaves the entry without a handler.
    FileEntry(const char* path, FileSystemHandler* handler);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    bool IsOpen() const { return fileData != nullptr; }

    // Helpers over the entry's handler; false, 0 or a zero time without one.
    bool Exists();
    bool IsDirectory();
    bool DirectoryExists();
    uint64_t Size(); // through fileHandler; 0 without one
    bool CreateAsFile();
    bool CreateDirectory();
    bool Delete(bool recursive);
    bool IsLocked();
    bool SetFileFlags(FileFlags mask, FileFlags values);
    bool GetSourceRange(core::string& outPath, uint64_t& outOffset, uint64_t& outSize);
    FileTime GetLastModified();
    bool Enumerate(FileInfoList& out, bool recursive, FileEnumerateFilter filter);
    // Locks through the handler; on success with an accessor given, the accessor's entry becomes
    // this one and takes over its open file (this entry is left closed).
    bool Lock(FileLockMode mode, FileAccessor* accessor = nullptr);

private:
    void Clear();
    bool CopyPath(const char* text);
};
